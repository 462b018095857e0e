#pragma once

#include <iosfwd>
#include <string>

#include "core/settings.h"
#include "monitor/monitors.h"
#include "scrape/scrape_to_list.h"
#include "scrape/source_descriptor.h"

namespace lumora {

/// One grid row of a watch cycle as its JSON line (UTF-8, with the line end):
/// {"slot":…,"cycle":…,"row":…,"category":…,"title":…,"author":…,"link":…},
/// and for a user board "slot":0 with "board":NAME.
std::string WatchRowLine(const CycleReport& report, int row, const PostRecord& post);

/// One JSON line per row, keyed by the source's column titles in order, then
/// "link", the address the row stands for, when the source has a link rule;
/// flushed.
void PrintSourceRows(const SourceDescriptor& source, const SourceRows& rows, const Settings& settings,
                     std::ostream& out);

}  // namespace lumora
