/*
 * Draws the application's icons and splash picture with QPainter at run time instead of loading
 * image files. Component icons come from the LOOKS table: a rounded square in the entry's colour
 * with a vertical gradient and a white glyph, drawn at 16, 24, 32 and 48 pixels into one QIcon so
 * Qt can pick the closest size. drawShield, a shield path with a keyhole scaled to any rectangle,
 * is shared by the window icon and the splash picture.
 */
#include "desktop/IconFactory.h"

#include "app/LocalisedStrings.h"
#include "desktop/StringIds.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace devadire::desktop {

namespace {

// One entry per component icon name: the name matched by ComponentIcon, the base colour of the
// square and the text drawn on it.
struct ComponentLook
{
    const char* iconName;
    QColor colour;
    const char* glyph;
};

const ComponentLook LOOKS[] = {
    {"explorer", QColor(0x2e, 0x6d, 0xb4), "E"},
    {"keylink3d", QColor(0x7b, 0x4f, 0xa8), "3D"},
    {"password-management", QColor(0xc0, 0x8a, 0x1a), "P"},
    {"vault", QColor(0x4a, 0x5a, 0x6a), "V"},
    {"wiper", QColor(0xb4, 0x3a, 0x2e), "W"},
    {"desklock", QColor(0x2e, 0x8b, 0x57), "L"},
    {"quiet-pad", QColor(0x3a, 0x8f, 0x9e), "Q"},
    {"help", QColor(0x55, 0x77, 0xcc), "?"},
};

// Every measure is a fraction of size, so all sizes look alike: at 48 pixels the margin is 4, the
// corner radius 8 and the outline 2 pixels wide. Two-character glyphs such as "3D" use 40 % of the
// size (19 pixels at 48), single ones 60 % (28 pixels).
QPixmap drawComponent(const ComponentLook& look, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, look.colour.lighter(135));
    gradient.setColorAt(1, look.colour.darker(115));
    painter.setBrush(gradient);
    painter.setPen(QPen(look.colour.darker(160), size / 24.0));
    const qreal margin = size / 12.0;
    painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 6.0, size / 6.0);
    QFont font;
    font.setBold(true);
    font.setPixelSize(qstrlen(look.glyph) > 1 ? size * 4 / 10 : size * 6 / 10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromLatin1(look.glyph));
    return pixmap;
}

// The outline runs from the top centre to the right shoulder at 18 % of the height, curves down to
// the bottom centre and mirrors back to the left shoulder, so the shape fills any rectangle it is
// given.
void drawShield(QPainter& painter, const QRectF& area)
{
    QPainterPath shield;
    const qreal w = area.width();
    const qreal h = area.height();
    shield.moveTo(area.left() + w / 2, area.top());
    shield.lineTo(area.right(), area.top() + h * 0.18);
    shield.cubicTo(area.right(), area.top() + h * 0.65, area.left() + w * 0.7, area.top() + h * 0.88,
                   area.left() + w / 2, area.bottom());
    shield.cubicTo(area.left() + w * 0.3, area.top() + h * 0.88, area.left(), area.top() + h * 0.65, area.left(),
                   area.top() + h * 0.18);
    shield.closeSubpath();
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, QColor(0x3d, 0x8b, 0xd9));
    gradient.setColorAt(1, QColor(0x15, 0x3e, 0x75));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(0x0d, 0x25, 0x47), w / 28));
    painter.drawPath(shield);
    // The keyhole.
    painter.setBrush(QColor(0xf2, 0xc1, 0x4e));
    painter.setPen(Qt::NoPen);
    // The keyhole's circle sits 42 % down with a radius of 11 % of the width; the slot below it
    // widens from 12 % to 18 % of the width over 28 % of the height.
    const QPointF centre(area.left() + w / 2, area.top() + h * 0.42);
    painter.drawEllipse(centre, w * 0.11, w * 0.11);
    QPainterPath slot;
    slot.moveTo(centre.x() - w * 0.06, centre.y());
    slot.lineTo(centre.x() + w * 0.06, centre.y());
    slot.lineTo(centre.x() + w * 0.09, centre.y() + h * 0.28);
    slot.lineTo(centre.x() - w * 0.09, centre.y() + h * 0.28);
    slot.closeSubpath();
    painter.drawPath(slot);
}

} // namespace

// The first exact match of the name wins. An unknown or empty name gets one transparent 32 × 32
// pixmap, so the icon is blank but still holds a picture.
QIcon ComponentIcon(const std::string& iconName)
{
    QIcon icon;
    for (const ComponentLook& look : LOOKS) {
        if (iconName == look.iconName) {
            for (int size : {16, 24, 32, 48})
                icon.addPixmap(drawComponent(look, size));
            return icon;
        }
    }
    QPixmap blank(32, 32);
    blank.fill(Qt::transparent);
    icon.addPixmap(blank);
    return icon;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shield keeps a 12 % margin at each side and 4 % at top and bottom: at 64 pixels it
        // fills about 48.6 × 58.9 pixels from (7.7, 2.6).
        drawShield(painter, QRectF(size * 0.12, size * 0.04, size * 0.76, size * 0.92));
        // Painting is ended before the pixmap is handed to the icon, so it is complete when added.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap SplashPixmap()
{
    // The pixmap is not filled first because the gradient below covers every pixel.
    QPixmap pixmap(480, 260);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, pixmap.height());
    background.setColorAt(0, QColor(0x1b, 0x2a, 0x41));
    background.setColorAt(1, QColor(0x2f, 0x4f, 0x7a));
    painter.fillRect(pixmap.rect(), background);
    drawShield(painter, QRectF(36, 50, 120, 150));
    painter.setPen(Qt::white);
    // "Devadire II" large, the rest of the title below it.
    const QString title = QString::fromStdString(GetString(STRING_APPLICATION_TITLE));
    QFont large;
    large.setPixelSize(30);
    large.setBold(true);
    painter.setFont(large);
    // For a title of four words, the first two go on the large line and section(' ', 2) puts the
    // remaining words on the subtitle line.
    painter.drawText(QRect(176, 80, 290, 44), Qt::AlignLeft | Qt::AlignVCenter, title.section(' ', 0, 1));
    QFont subtitle;
    subtitle.setPixelSize(18);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xf2, 0xc1, 0x4e));
    painter.drawText(QRect(176, 126, 290, 30), Qt::AlignLeft | Qt::AlignVCenter, title.section(' ', 2));
    painter.setPen(QColor(0xb0, 0xc4, 0xde));
    QFont small;
    small.setPixelSize(12);
    painter.setFont(small);
    // Only the first line of the formatted about text fits under the title.
    painter.drawText(
        QRect(176, 170, 290, 24), Qt::AlignLeft | Qt::AlignVCenter,
        QString::fromStdString(FormatString(GetString(STRING_ABOUT_TEXT), DEVADIRE_VERSION)).section('\n', 0, 0));
    return pixmap;
}

} // namespace devadire::desktop
