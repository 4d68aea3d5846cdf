#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace devadire::desktop {

// The bar at the left of the main window: one group with a title and a column of large (or
// small) icons, one per app component. A click on an item reports its text, the component's
// title.
class OutBar final : public QWidget
{
    Q_OBJECT

public:
    explicit OutBar(QWidget* parent = nullptr);

    void setGroupTitle(const QString& title);
    // 32 for large icons, 16 for small ones.
    void setIconSize(int pixels);
    void addItem(const QString& text, const QIcon& icon, uint32_t commandId);
    int itemCount() const;
    QString itemText(int index) const;
    uint32_t itemCommandId(int index) const;
    // Clicks item `index` as the user would.
    void clickItem(int index);

signals:
    void itemClicked(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateGrid();

    QLabel* m_group;
    QListWidget* m_items;
};

} // namespace devadire::desktop
