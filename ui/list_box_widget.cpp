#include "ui/list_box_widget.h"

#include <QSignalBlocker>

#include "ui/change_relay.h"
#include "ui/qt_text.h"

namespace lumora {

ListBoxWidget::ListBoxWidget(ListBox& box, QWidget* parent) : QListWidget(parent), m_box(box) {
    setObjectName(QString::fromStdString(box.name()));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        for (int i = 0; i < count(); ++i) m_box.SetSelected(i, item(i)->isSelected());
    });
    new ChangeRelay(
        box, [this](const ChangeRelay::Pending& pending) { Apply(pending.firstRow, pending.lastRow, pending.whole); },
        this);
    ShowModel();
}

// An empty item (an empty keyword keeps every post with a title) would be
// an invisible line: it shows a muted stand-in so it can be seen and removed.
void ListBoxWidget::AddItem(const Text& text) {
    auto* entry = new QListWidgetItem(this);
    if (text.empty()) {
        entry->setText(QStringLiteral("（空）"));
        entry->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        entry->setToolTip(QStringLiteral("空关键字：保留所有有标题的帖子"));
        return;
    }
    entry->setText(OneLine(ToQt(text)));
    entry->setToolTip(ToQt(text));
}

void ListBoxWidget::EndBatch() {
    if (m_batch > 0 && --m_batch == 0) ShowModel();
}

void ListBoxWidget::Apply(int firstRow, int lastRow, bool whole) {
    if (m_batch > 0) return;
    // Appends (the common case) add their items; anything else redraws all.
    if (whole || firstRow != count() || lastRow != m_box.Count() - 1) {
        ShowModel();
        return;
    }
    const QSignalBlocker quiet(this);
    for (int i = firstRow; i <= lastRow; ++i) AddItem(m_box.ItemText(i));
}

void ListBoxWidget::ShowModel() {
    const QSignalBlocker quiet(this);
    clear();
    const int items = m_box.Count();
    for (int i = 0; i < items; ++i) AddItem(m_box.ItemText(i));
    for (int index : m_box.SelectedIndexes())
        if (QListWidgetItem* entry = item(index)) entry->setSelected(true);
}

}  // namespace lumora
