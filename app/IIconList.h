#pragma once

#include <string>

namespace devadire {

// The image list of the out-bar, filled by the component manager (AddIcons): one image per
// component, in the manager's order, so that a component's position is its image.
class IIconList
{
public:
    virtual ~IIconList() = default;

    // Appends the icon named `iconName`; an empty name stands for a component without an icon
    // and should append a blank image, so that later positions still match.
    virtual void AppendIcon(const std::string& iconName) = 0;
};

} // namespace devadire
