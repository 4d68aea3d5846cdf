/*
 * Reads a GIF or PCX picture through the picture converter provider, shows it in a modal dialog,
 * and writes a 24-bit bitmap only after the user accepts. convertAfterAsking carries the whole
 * flow: decode into a CPicture, stop with the reader's code on failure, run the dialog through
 * RunOnUiThread, then answer CONVERSION_CANCELLED or whatever WriteBmp returns. The dialog takes
 * its preview from PictureThumbnail, which samples rows through CPicture::RowAsRgb before handing
 * the smaller copy to Qt's scaling, and its size and colour line from PictureDetails. Labels are
 * localised strings whose "%s" markers filled() replaces in order.
 */
#include "desktop/GraphicConverterDialog.h"

#include "app/LocalisedStrings.h"
#include "desktop/StringIds.h"
#include "desktop/UiThread.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace devadire::desktop {

namespace {

QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

// Replaces the "%s" markers of the localised text one value at a time, first marker first: a text
// "%s of %s" with values "a" and "b" gives "a of b". Values beyond the number of markers are
// dropped, and markers beyond the number of values stay as they are.
QString filled(uint32_t id, std::initializer_list<QString> values)
{
    QString shown = text(id);
    for (const QString& value : values)
        if (qsizetype at = shown.indexOf(QLatin1String("%s")); at >= 0)
            shown.replace(at, 2, value);
    return shown;
}

using Reader = uint8_t (*)(const std::string& source, CPicture& picture);

// The picture is read before any dialog appears, so an unreadable or undecodable file returns the
// reader's code at once and the user is never asked. The dialog lives inside the lambda, and
// `accepted`, captured by reference, is the only thing read back after RunOnUiThread returns.
uint8_t convertAfterAsking(const std::string& source, const std::string& target, Reader read)
{
    CPicture picture;
    const uint8_t readResult = read(source, picture);
    if (readResult != IGraphicConverterComponent::CONVERSION_OK)
        return readResult;
    bool accepted = false;
    RunOnUiThread([&] {
        // The active window may be null, in which case the dialog has no parent.
        GraphicConverterDialog dialog(picture, QString::fromStdString(source), QString::fromStdString(target),
                                      QApplication::activeWindow());
        accepted = dialog.exec() == QDialog::Accepted;
    });
    if (!accepted)
        return IGraphicConverterComponent::CONVERSION_CANCELLED;
    // Writing happens only on this path, so Cancel leaves the target file exactly as it was.
    return CPictureConverterComponent::WriteBmp(target, picture);
}

} // namespace

// Builds a downsampled copy of at most 4 × side on its longest edge, then lets Qt scale it to the
// square. Example with side 160: a 2000 × 1000 picture has limit 640, so it is sampled to 640 ×
// 320 and smoothly scaled to 160 × 80; a 20 × 10 picture is copied whole and enlarged to 160 × 80.
// A picture with a zero width or height, or a side of zero or less, gives a null image.
QImage PictureThumbnail(const CPicture& picture, int side)
{
    const int width = static_cast<int>(picture.Width());
    const int height = static_cast<int>(picture.Height());
    if (width <= 0 || height <= 0 || side <= 0)
        return {};
    // Only as many pixels are picked as the smooth scaling below needs, so a huge picture costs
    // no second full copy.
    const int longest = std::max(width, height);
    const int limit = 4 * side;
    const int sampledWidth = longest > limit ? std::max(1, width * limit / longest) : width;
    const int sampledHeight = longest > limit ? std::max(1, height * limit / longest) : height;
    QImage sampled(sampledWidth, sampledHeight, QImage::Format_RGB888);
    // One full source row of 3 bytes per pixel, reused for every sampled row that RowAsRgb fills.
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < sampledHeight; ++y) {
        // Nearest-row sampling: sampled row y takes source row y × height / sampledHeight,
        // computed in 64 bits so large pictures cannot overflow int; with height 1000 and
        // sampledHeight 320, row 100 reads source row 312.
        picture.RowAsRgb(static_cast<uint32_t>(int64_t(y) * height / sampledHeight), row.data());
        uchar* line = sampled.scanLine(y);
        for (int x = 0; x < sampledWidth; ++x) {
            // Nearest-column sampling in the same way, times 3 for the RGB bytes of one pixel.
            const size_t from = size_t(int64_t(x) * width / sampledWidth) * 3;
            std::copy_n(row.data() + from, 3, line + size_t(x) * 3);
        }
    }
    // Only pictures smaller than the square are enlarged, and FastTransformation keeps their
    // pixels as sharp blocks; pictures of side pixels or more are scaled smoothly.
    const bool enlarge = longest < side;
    return sampled.scaled(side, side, Qt::KeepAspectRatio, enlarge ? Qt::FastTransformation : Qt::SmoothTransformation);
}

QString PictureDetails(const CPicture& picture)
{
    // The palette holds 3 bytes per colour, so a palette of 192 bytes shows as 64 colours.
    QString size = filled(STRING_CONVERT_SIZE, {QString::number(picture.Width()), QString::number(picture.Height())});
    QString colours = picture.IsIndexed()
        ? filled(STRING_CONVERT_COLOURS, {QString::number(picture.Palette().size() / 3)})
        : text(STRING_CONVERT_TRUE_COLOUR);
    return size + QStringLiteral(", ") + colours;
}

// Lays out the preview on the left, the picture facts and target on the right, and Convert and
// Cancel below; accept and reject end exec() with the answer convertAfterAsking reads.
GraphicConverterDialog::GraphicConverterDialog(const CPicture& picture, const QString& source, const QString& target,
                                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("graphicConverterDialog"));
    setWindowTitle(text(STRING_CONVERT_TITLE));
    setModal(true);

    auto* preview = new QLabel;
    preview->setObjectName(QStringLiteral("preview"));
    preview->setPixmap(QPixmap::fromImage(PictureThumbnail(picture, THUMBNAIL_SIDE)));
    preview->setAlignment(Qt::AlignCenter);
    // The label is 16 pixels larger than the thumbnail each way, leaving a margin inside the
    // styled border.
    preview->setFixedSize(THUMBNAIL_SIDE + 16, THUMBNAIL_SIDE + 16);
    preview->setStyleSheet(QStringLiteral("background: #f4f4f4; border: 1px solid #b8b8b8;"));

    auto* introduction = new QLabel(text(STRING_CONVERT_INTRODUCTION));
    introduction->setStyleSheet(QStringLiteral("font-weight: bold;"));

    // Each value label is selectable with the mouse and carries an object name so it can be found
    // with findChild.
    auto value = [](const QString& shown, const char* name) {
        auto* label = new QLabel(shown);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    // Only the file name of the source is shown, with the full path in its tool tip; the target is
    // shown whole and wraps.
    auto* sourceName = value(QFileInfo(source).fileName(), "source");
    sourceName->setToolTip(source);
    auto* targetPath = value(target, "target");
    targetPath->setWordWrap(true);
    targetPath->setMinimumWidth(240);

    auto* form = new QFormLayout;
    form->addRow(text(STRING_CONVERT_PICTURE), sourceName);
    form->addRow(QString(), value(PictureDetails(picture), "details"));
    form->addRow(text(STRING_CONVERT_TARGET), targetPath);
    form->addRow(text(STRING_CONVERT_FORMAT), value(text(STRING_CONVERT_BITMAP_24), "format"));

    auto* facts = new QVBoxLayout;
    facts->addWidget(introduction);
    facts->addSpacing(8);
    facts->addLayout(form);
    facts->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(preview, 0, Qt::AlignTop);
    body->addSpacing(12);
    body->addLayout(facts, 1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* convert = buttons->addButton(text(STRING_CONVERT_BUTTON), QDialogButtonBox::AcceptRole);
    convert->setObjectName(QStringLiteral("convert"));
    // As the default button, Convert also answers Enter.
    convert->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(STRING_CANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
}

// The reserved argument is ignored by both conversions.
void GraphicConverterDialogComponent::ConvertGifToBmp(const std::string& source, const std::string& target,
                                                      int32_t /*reserved*/, uint8_t& result)
{
    result = convertAfterAsking(source, target, &CPictureConverterComponent::ReadGif);
}

void GraphicConverterDialogComponent::ConvertPcxToBmp(const std::string& source, const std::string& target,
                                                      int32_t /*reserved*/, uint8_t& result)
{
    result = convertAfterAsking(source, target, &CPictureConverterComponent::ReadPcx);
}

} // namespace devadire::desktop
