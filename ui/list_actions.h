#pragma once

#include <vector>

#include <QString>

#include "controls/list_view.h"
#include "core/settings.h"
#include "core/text.h"
#include "scrape/source_descriptor.h"

namespace lumora {

class Desktop;

/// The cells of the list's selected row, one per column, as they stand (GBK);
/// with no row selected every cell reads as empty.
std::vector<Text> SelectedRowCells(const ListView& list);

/// An item of a source list's popup menu chosen: copies or opens the text it
/// builds from the selected row, or empties the list. A text that is no web
/// address is not opened: the answer then says why, in a few words for the
/// status bar; otherwise it is empty. The window's thread.
QString RunMenuAction(const SourceDescriptor& source, MenuAction action, ListView& list, const Settings& settings,
                      Desktop& desktop);

}  // namespace lumora
