/*
 * Carries out a chosen popup-menu item of a source list. The text is built from the selected row's
 * cells; it is then copied to the clipboard or opened through the desktop, or the list is cleared.
 */
#include "ui/list_actions.h"

#include "controls/toolkit.h"
#include "scrape/source_links.h"
#include "ui/desktop.h"
#include "ui/qt_text.h"

namespace lumora {
namespace {

QString NotOpenedMessage(const QString& text) {
    constexpr int kShownChars = 40;
    // Blank or whitespace-only text means the row has no address. Otherwise the text is put on one
    // line and cut to 40 characters plus an ellipsis for the status bar.
    if (text.trimmed().isEmpty()) return QStringLiteral("无法打开：这一行没有地址");
    QString shown = OneLine(text);
    if (shown.size() > kShownChars) shown = shown.left(kShownChars) + QStringLiteral("…");
    return QStringLiteral("无法打开“%1”：不是 http 或 https 网址").arg(shown);
}

}  // namespace

std::vector<Text> SelectedRowCells(const ListView& list) {
    const int row = ListViewSelectedRow(list);
    std::vector<Text> cells;
    for (std::size_t column = 0; column < list.columns().size(); ++column)
        cells.push_back(ListViewGetCell(list, row, static_cast<int>(column)));
    return cells;
}

QString RunMenuAction(const SourceDescriptor& source, MenuAction action, ListView& list, const Settings& settings,
                      Desktop& desktop) {
    // The text is built before the switch for every action, Clear included, so it always reads the
    // row before any clearing.
    const QString text = ToQt(MenuActionText(source, action, SelectedRowCells(list), settings));
    switch (action) {
    case MenuAction::Clear:
        ListViewClear(list);
        break;
    case MenuAction::CopyLink:
    case MenuAction::CopyLinkAndName:
    case MenuAction::CopyNameAndLink:
        desktop.SetClipboardText(text);
        break;
    case MenuAction::OpenLink:
    case MenuAction::OpenHome:
        // Only a text that WebAddress accepts is opened; any other falls through to the
        // explanation that is returned.
        if (auto address = WebAddress(text)) {
            desktop.OpenUrl(*address);
            break;
        }
        return NotOpenedMessage(text);
    }
    return {};
}

}  // namespace lumora
