/*
 * Thread-safe storage for ListView rows and ListBox items. Each mutator changes state under
 * m_mutex, releases the lock and only then calls changed().Notify, so observers run on the writing
 * thread outside the lock. The notified pair is (row, -1) for a whole new row, (row, column) for a
 * cell, and empty for a change that moves indexes. Reads return copies, and an index out of range
 * gives empty text or does nothing.
 */
#include "controls/list_view.h"

namespace lumora {

ListView::ListView(std::string name, std::vector<Column> columns, Colour text, int tag)
    : Control(std::move(name), tag), m_columns(std::move(columns)), m_colour(text) {}

// The new row has one empty cell per column, and its index is the last.
int ListView::InsertRow() {
    int index;
    {
        std::lock_guard lock(m_mutex);
        m_rows.emplace_back(m_columns.size());
        index = static_cast<int>(m_rows.size()) - 1;
    }
    // Notifying after the lock is released lets an observer read the list back without deadlocking
    // on the non-recursive mutex.
    changed().Notify({index, -1});
    return index;
}

void ListView::SetCell(int row, int column, Text text) {
    {
        std::lock_guard lock(m_mutex);
        // A missing row is ignored without a notification.
        if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0) return;
        auto& cells = m_rows[static_cast<std::size_t>(row)];
        // A column past the row's cells grows the row, so a row can hold more cells than there are
        // columns: with 3 columns, writing column 5 leaves 6 cells.
        if (column >= static_cast<int>(cells.size())) cells.resize(static_cast<std::size_t>(column) + 1);
        cells[static_cast<std::size_t>(column)] = std::move(text);
    }
    changed().Notify({row, column});
}

Text ListView::Cell(int row, int column) const {
    std::lock_guard lock(m_mutex);
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0) return {};
    const auto& cells = m_rows[static_cast<std::size_t>(row)];
    if (column >= static_cast<int>(cells.size())) return {};
    return cells[static_cast<std::size_t>(column)];
}

int ListView::RowCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_rows.size());
}

int ListView::SelectedRow() const {
    std::lock_guard lock(m_mutex);
    return m_selected;
}

void ListView::SetSelectedRow(int row) {
    std::lock_guard lock(m_mutex);
    // A row out of range clears the selection to -1. No notification is sent.
    m_selected = (row >= 0 && row < static_cast<int>(m_rows.size())) ? row : -1;
}

void ListView::Clear() {
    {
        std::lock_guard lock(m_mutex);
        m_rows.clear();
        // Clearing the rows also drops the selection, so it never points past the end.
        m_selected = -1;
    }
    changed().Notify({});
}

std::vector<std::vector<Text>> ListView::Rows() const {
    std::lock_guard lock(m_mutex);
    return m_rows;
}

int ListBox::Add(Text text) {
    int index;
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back({std::move(text), false});
        index = static_cast<int>(m_items.size()) - 1;
    }
    changed().Notify({index, -1});
    return index;
}

// Later items shift down one index, and their selection flags move with them, since each flag is
// stored in its item.
void ListBox::Delete(int index) {
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<int>(m_items.size())) return;
        m_items.erase(m_items.begin() + index);
    }
    // Sent only after a real deletion, since an index out of range returns early.
    changed().Notify({});
}

int ListBox::Count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_items.size());
}

Text ListBox::ItemText(int index) const {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_items.size())) return {};
    return m_items[static_cast<std::size_t>(index)].text;
}

std::vector<int> ListBox::SelectedIndexes() const {
    std::lock_guard lock(m_mutex);
    std::vector<int> selected;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].selected) selected.push_back(static_cast<int>(i));
    return selected;
}

// Selection changes send no notification.
void ListBox::SetSelected(int index, bool selected) {
    std::lock_guard lock(m_mutex);
    if (index >= 0 && index < static_cast<int>(m_items.size()))
        m_items[static_cast<std::size_t>(index)].selected = selected;
}

}  // namespace lumora
