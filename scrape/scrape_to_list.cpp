/*
 * Turns a page into list rows with a regular expression and appends them to a list view. MatchRows
 * does the matching, AppendRows fills the list, and ScrapeToList chains the two without a stop
 * token.
 */
#include "scrape/scrape_to_list.h"

#include "controls/toolkit.h"
#include "core/script_regex.h"

namespace lumora {

SourceRows MatchRows(const Text& pageText, const Text& pattern, std::stop_token stop) {
    ScriptRegex regex;
    regex.Search(pattern, pageText, false, true, true, false, std::move(stop));
    const int matches = regex.MatchCount();
    // The group count is read once, so every row gets the same number of cells. Matches and groups
    // are both numbered from 1 in the regex calls.
    const int groups = regex.SubMatchCount();
    SourceRows rows;
    rows.reserve(static_cast<std::size_t>(matches));
    for (int i = 1; i <= matches; ++i) {
        std::vector<Text>& row = rows.emplace_back();
        row.reserve(static_cast<std::size_t>(groups));
        for (int j = 1; j <= groups; ++j) row.push_back(regex.SubMatchText(i, j));
    }
    return rows;
}

void AppendRows(ListView& list, const SourceRows& rows) {
    for (const std::vector<Text>& cells : rows) {
        // Cell k goes into column k, counting from 0. A row with fewer cells than the list has
        // columns leaves the later columns unset.
        const int row = ListViewInsertRow(list);
        for (std::size_t column = 0; column < cells.size(); ++column)
            ListViewSetCell(list, row, static_cast<int>(column), cells[column]);
    }
}

void ScrapeToList(const Text& pageText, const Text& pattern, ListView& list) {
    AppendRows(list, MatchRows(pageText, pattern));
}

}  // namespace lumora
