#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/list_view.h"
#include "controls/place.h"
#include "core/settings.h"
#include "core/site_patterns.h"
#include "core/text.h"

namespace lumora {

/// What a source reads from its page's input boxes at the click, as typed (GBK).
/// The defaults are the boxes' initial texts.
struct SourceInputs {
    Text page = "1";                         // page of the project list
    Text item = "\xB1\xDC\xD4\xD0\xCC\xD7";  // item name: 避孕套
    Text price = "0-1";                      // price range
};

/// How the page text is obtained.
enum class PageFetch {
    WebRequest,    ///< the full web request, default header block, 15 s timeouts
    HttpReadPage,  ///< the plain page read
    StoredPage,    ///< the page carried by the program; no request
};

/// What turns the body (read as Text up to its first NUL) into the working Text.
enum class PageDecoding {
    None,
    Utf8ToAnsi,      ///< the Text form
    UnicodeEscapes,  ///< DecodeUnicodeEscapes with its default procedure
};

struct SourceColumn {
    std::string_view title;  // UTF-8
    int width;
};

/// An input box of the source's page, read at the click: its form name, the
/// field it fills (whose default is the box's initial text) and its place.
struct SourceInputBox {
    std::string_view name;
    Text SourceInputs::*field;
    Place place;
};

/// A caption beside the input boxes.
struct SourceLabel {
    std::string_view text;
    Place place;
};

enum class TriggerKind { Radio, Button };

/// A start control's caption, a source's as a monitor's.
inline constexpr std::string_view kStartCaption = "开始监控";

/// The control whose click runs the source.
struct SourceTrigger {
    std::string_view name;  ///< form name
    TriggerKind kind;
    std::string_view caption;
    Place place;
};

/// What an item of the list's popup menu does with the selected row; the
/// row's link is the source's link rule over its cells.
enum class MenuAction {
    OpenLink,
    CopyLink,
    CopyLinkAndName,  ///< link, CR LF, cell 1
    CopyNameAndLink,  ///< cell 0, CR LF, link
    OpenHome,         ///< the site's base address, whatever the row
    Clear,
};

struct SourceMenuItem {
    std::string_view text;
    MenuAction action;
};

/// The list's popup menu; an empty name: the list has none.
struct SourceMenu {
    std::string_view name;
    std::span<const SourceMenuItem> items;
};

/// The address a row stands for, built from its cells as they stand (a
/// missing cell reads as empty). GBK.
using LinkRule = Text (*)(const std::vector<Text>& cells, const Settings& settings);

struct SourceDescriptor;
/// Builds the address a source requests; the typed inputs go in as typed.
using AddressBuilder = std::string (*)(const SourceDescriptor&, const Settings&, const SourceInputs&);

/// One one-shot source, all the program knows of it: its page's controls and
/// list, where its page comes from and how it is decoded, its list's menu and
/// the link of a row. Names and captions are UTF-8. Its pattern lives in the
/// site pattern table under its page caption.
struct SourceDescriptor {
    std::string_view page;  ///< the tab page's caption; the command line's SOURCE and the patterns' owner
    SourceTrigger trigger;
    std::string_view list;  ///< the list view's form name
    std::array<SourceColumn, 3> columnSlots;
    int columnCount;
    ListView::Colour colour;
    std::span<const SourceInputBox> inputs;
    std::span<const SourceLabel> labels;  ///< the input boxes' captions
    PageFetch fetch;
    std::string_view method;  ///< for PageFetch::WebRequest
    std::optional<Site> site;
    std::string_view path;   ///< fixed path and query after the site's base address
    AddressBuilder address;  ///< null for the stored page
    PageDecoding decoding;
    SourceMenu menu;
    LinkRule link;  ///< null: its rows stand for no address

    std::span<const SourceColumn> columns() const {
        return std::span(columnSlots).first(static_cast<std::size_t>(columnCount));
    }
};

/// Every source, in the order of the window's pages.
std::span<const SourceDescriptor> Sources();

/// The source shown on the page with this caption (UTF-8); null when none.
const SourceDescriptor* FindSource(std::string_view page);

/// The pattern whose groups fill the source's list (group j to column j - 1):
/// GBK Text in the script dialect, matched ignoring case, multiline, global;
/// the built-in one unless patterns override it.
Text SourcePattern(const SourceDescriptor& source, const SitePatterns& patterns = BuiltInPatterns());

/// The list view's columns as the model takes them (titles in GBK).
std::vector<ListView::Column> ListColumns(const SourceDescriptor& source);

}  // namespace lumora
