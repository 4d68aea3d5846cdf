/*
 * Builds the placeholder view of a component: its icon at 48 by 48 pixels, its title in bold
 * 16-pixel type and a localised note, centred in one column.
 */
#include "desktop/ComponentPage.h"

#include "app/LocalisedStrings.h"
#include "desktop/StringIds.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace devadire::desktop {

ComponentPage::ComponentPage(const QString& title, const QIcon& icon, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(16);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(QString::fromStdString(GetString(STRING_COMING_LATER)), this);
    note->setAlignment(Qt::AlignCenter);
    // Stretches of 1 and 2 put the block above the middle: a third of the free space goes above
    // it, two thirds below.
    layout->addStretch(1);
    layout->addWidget(picture);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch(2);
}

} // namespace devadire::desktop
