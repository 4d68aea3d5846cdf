/*
 * Builds a bold title label above an icon-mode list in a vertical layout. Each list item stores
 * its command id under Qt::UserRole and shows its text under the icon. Clicks on the list, whether
 * from the user or from clickItem, are re-emitted as itemClicked with the item's text. updateGrid
 * recomputes one cell size for all items whenever the icon size, the widget size or the item count
 * changes.
 */
#include "desktop/OutBar.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace devadire::desktop {

OutBar::OutBar(QWidget* parent)
    : QWidget(parent)
    , m_group(new QLabel(this))
    , m_items(new QListWidget(this))
{
    setObjectName(QStringLiteral("outBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_group->setAlignment(Qt::AlignCenter);
    m_group->setMinimumHeight(26);
    m_group->setFrameShape(QFrame::Panel);
    m_group->setFrameShadow(QFrame::Raised);
    m_group->setAutoFillBackground(true);
    QFont bold = m_group->font();
    bold.setBold(true);
    m_group->setFont(bold);
    layout->addWidget(m_group);

    // Items on the medium grey of the out-bar, text under the icon.
    m_items->setViewMode(QListView::IconMode);
    m_items->setFlow(QListView::TopToBottom);
    m_items->setMovement(QListView::Static);
    m_items->setResizeMode(QListView::Adjust);
    m_items->setWrapping(false);
    m_items->setWordWrap(true);
    m_items->setFrameShape(QFrame::NoFrame);
    m_items->setStyleSheet(QStringLiteral("QListWidget { background: rgb(128, 128, 128); color: white; }"
                                          "QListWidget::item:selected { background: rgb(96, 96, 96); }"));
    // The default large icons; this call also sets the grid once while the list is still empty.
    setIconSize(32);
    layout->addWidget(m_items, 1);
    connect(m_items, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit itemClicked(item->text()); });
}

void OutBar::setGroupTitle(const QString& title)
{
    m_group->setText(title);
}

void OutBar::setIconSize(int pixels)
{
    m_items->setIconSize(QSize(pixels, pixels));
    updateGrid();
}

void OutBar::updateGrid()
{
    // One item per row across the whole bar, room for two lines of text under the icon.
    const int width = std::max(this->width() - 8, m_items->iconSize().width() * 2);
    const QSize cell(width, m_items->iconSize().height() + 2 * fontMetrics().height() + 12);
    m_items->setGridSize(cell);
    for (int index = 0; index < m_items->count(); ++index)
        m_items->item(index)->setSizeHint(cell);
}

void OutBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGrid();
}

void OutBar::addItem(const QString& text, const QIcon& icon, uint32_t commandId)
{
    auto* item = new QListWidgetItem(icon, text, m_items);
    // The command id that itemCommandId reads back with toUInt.
    item->setData(Qt::UserRole, commandId);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    updateGrid();
}

int OutBar::itemCount() const
{
    return m_items->count();
}

QString OutBar::itemText(int index) const
{
    return m_items->item(index)->text();
}

uint32_t OutBar::itemCommandId(int index) const
{
    return m_items->item(index)->data(Qt::UserRole).toUInt();
}

void OutBar::clickItem(int index)
{
    QListWidgetItem* item = m_items->item(index);
    m_items->setCurrentItem(item);
    // Emits the list's own signal so the forwarding lambda in the constructor turns it into
    // itemClicked, as for a real click.
    emit m_items->itemClicked(item);
}

} // namespace devadire::desktop
