/*
 * Formats rows as JSON Lines for the watch and scrape subcommands. WatchRowLine builds one object
 * per watched post from the cycle report and the post. PrintSourceRows writes one object per
 * scraped row, keyed by the source's column titles. Both convert GBK text to UTF-8 and serialise
 * through JsonLine.
 */
#include "cli/row_output.h"

#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "core/charset.h"
#include "scrape/source_links.h"

namespace lumora {
namespace {

template <typename Json>
std::string JsonLine(const Json& value) {
    // An indent of -1 gives a single line; invalid UTF-8 is replaced rather than making dump
    // throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

}  // namespace

std::string WatchRowLine(const CycleReport& report, int row, const PostRecord& post) {
    // Plain json stores keys in sorted order, so the line's key order is alphabetical, not the
    // order they are set below; PrintSourceRows uses ordered_json to keep column order.
    nlohmann::json json = nlohmann::json::object();
    json["slot"] = report.slot;
    if (!report.board.empty()) json["board"] = report.board;
    json["cycle"] = report.cycle;
    json["row"] = row;
    json["category"] = GbkToUtf8(post.category);
    json["title"] = GbkToUtf8(post.title);
    json["author"] = GbkToUtf8(post.author);
    json["link"] = GbkToUtf8(post.link);
    return JsonLine(json);
}

void PrintSourceRows(const SourceDescriptor& source, const SourceRows& rows, const Settings& settings,
                     std::ostream& out) {
    const auto columns = source.columns();
    for (const std::vector<Text>& cells : rows) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < columns.size(); ++i)
            row[std::string(columns[i].title)] = i < cells.size() ? GbkToUtf8(cells[i]) : std::string();
        // "link" is written only when RowLink yields an address for the row, and it comes after
        // every column.
        if (std::optional<Text> link = RowLink(source, cells, settings)) row["link"] = GbkToUtf8(*link);
        out << JsonLine(row);
    }
    out << std::flush;
}

}  // namespace lumora
