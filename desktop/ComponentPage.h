#pragma once

#include "app/IComponentView.h"

#include <QWidget>

namespace devadire::desktop {

// The view of a component whose own window comes later: its title, icon and a note.
// FIXME: Password Management replaces it with its view.
class ComponentPage final : public QWidget, public IComponentView
{
    Q_OBJECT

public:
    ComponentPage(const QString& title, const QIcon& icon, QWidget* parent = nullptr);
};

} // namespace devadire::desktop
