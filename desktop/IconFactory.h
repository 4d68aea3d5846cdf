#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>

namespace devadire::desktop {

// The application's own pictures, drawn at run time so that they scale to any size.

// The out-bar and menu icon of an app component (its icon name, e.g. "explorer"); a blank icon
// for an empty or unknown name.
QIcon ComponentIcon(const std::string& iconName);
// The window icon: a shield with a keyhole.
QIcon ApplicationIcon();
// The splash picture.
QPixmap SplashPixmap();

} // namespace devadire::desktop
