/*
 * Turns a source's decoded page into list rows. A source listed in kDataReaders whose pattern is
 * still the built-in one is read by its own data reader; any other source is matched against its
 * pattern. Every cell then has its HTML character references decoded.
 */
#include "scrape/source_rows.h"

#include "core/html_entities.h"
#include "scrape/project_list.h"

namespace lumora {
namespace {

// Sources whose answer is data, not markup: read as such unless the settings
// give them a pattern of their own.
struct DataReader {
    std::string_view page;
    SourceRows (*rows)(const Text& pageText);
};

constexpr DataReader kDataReaders[] = {
    {"号码短租", ProjectListRows},
};

const DataReader* DataReaderOf(const SourceDescriptor& source, const SitePatterns& patterns) {
    for (const DataReader& reader : kDataReaders) {
        if (reader.page != source.page) continue;
        const PatternEntry* entry = FindPatternEntry(source.page, "pattern");
        // A pattern changed in the settings no longer equals the built-in text, so the pattern
        // match takes over from the data reader.
        if (entry && SourcePattern(source, patterns) == entry->builtIn) return &reader;
    }
    return nullptr;
}

}  // namespace

SourceRows SourceRowsOf(const SourceDescriptor& source, const Text& pageText, const SitePatterns& patterns,
                        std::stop_token stop) {
    const DataReader* reader = DataReaderOf(source, patterns);
    SourceRows rows =
        reader ? reader->rows(pageText) : MatchRows(pageText, SourcePattern(source, patterns), std::move(stop));
    for (std::vector<Text>& row : rows)
        for (Text& cell : row) cell = DecodeCharacterReferences(cell);
    return rows;
}

}  // namespace lumora
