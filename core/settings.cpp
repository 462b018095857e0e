/*
 * Loads the program's settings from a TOML file into a Settings value, starting from built-in
 * defaults and checking each key so that the first bad one ends the load with a "file:line: key K:
 * reason" message in SettingsLoad::error. Both parse errors and SettingsError throws leave the
 * returned settings at their defaults. Boards are read before the other sections because
 * [patterns] and [cookies] name them. Pattern overrides are gathered as PendingPattern while the
 * sections are read, then checked and applied only after the whole file, once every site address
 * and board base is known. SiteCookies pairs each configured cookie with a lower-cased base
 * address for lookup by request address, and LoadSettings picks which file to read.
 */
#include "core/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include <curl/curl.h>
#include <toml++/toml.h>

#include "core/charset.h"

namespace lumora {
namespace {

// One row of the built-in site table; SiteName indexes kSites by the enum value, so the row at
// position i must hold the site whose value is i. name is the UTF-8 spelling that settings keys
// and SiteFromName compare against, and defaultBase holds until [sites] replaces it.
struct SiteEntry {
    Site site;
    std::string_view name;
    std::string_view defaultBase;
};

// Built-in addresses: the sites as last known. Sites move; the settings file
// points any of them elsewhere.
constexpr SiteEntry kSites[kSiteCount] = {
    {Site::ZhuanKeBa, "赚客吧", "http://www.zuanke8.com"},
    {Site::FuLiBa, "福利吧", "http://www.wnflb.com"},
    {Site::QiangQiangWang, "抢抢网", "http://www.qiangqiang5.com"},
    {Site::XianBaoWu, "线报屋", "http://www.xianbaowu.com"},
    {Site::ZhuanKeZhiJia, "赚客之家", "http://www.zkzj.net"},
    {Site::XianBaoBa, "线报吧", "http://www.xianbaoba.com"},
    {Site::AiQShengHuo, "爱Q生活网", "http://www.iqshw.com"},
    {Site::XunBaoGe, "寻宝阁", "http://www.xunbaoge.com"},
    {Site::QingShengYuLe, "情圣娱乐网", "http://www.qingshengyule.com"},
    {Site::XiaoGaoJiaoXue, "小高教学网", "http://www.xiaogaojiaoxue.com"},
    {Site::HaoMaDuanZu, "号码短租", "http://api.haomaduanzu.com"},
    {Site::JingDongWuPin, "京东物品", "https://search.jd.com"},
};

// Value of settings.updateUrl until [app] update_url replaces it.
constexpr std::string_view kDefaultUpdateUrl = "https://pan.baidu.com/s/lumora-update";

// Thrown by every check below and caught only in LoadSettingsFile's second try block, so the first
// problem found stops the whole load.
class SettingsError {
public:
    // Formats "path:line: key K: what", with the line where the offending key or value begins,
    // e.g. "lumora.toml:12: key app.notify: must be true or false".
    SettingsError(const std::filesystem::path& file, const toml::source_region& where, std::string_view key,
                  std::string_view what) {
        std::ostringstream text;
        text << file.string() << ':' << where.begin.line << ": key " << key << ": " << what;
        message = text.str();
    }
    std::string message;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// ASCII lower-casing only; bytes outside A-Z, including those of multi-byte characters, are kept
// as they are.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

std::size_t SchemeLength(std::string_view address) {
    if (StartsWithNoCase(address, "http://")) return 7;
    if (StartsWithNoCase(address, "https://")) return 8;
    return 0;
}

// Scheme and host (an optional port), nothing after; one trailing "/" is dropped.
std::optional<std::string> SiteAddress(std::string address) {
    if (!address.empty() && address.back() == '/') address.pop_back();
    std::size_t scheme = SchemeLength(address);
    if (scheme == 0 || address.size() == scheme) return std::nullopt;
    // After the scheme only letters, digits and . - : [ ] _ may follow, so a path, query, user
    // info or space refuses the address; brackets and a port pass here and are judged by
    // AddressProblem.
    for (std::size_t i = scheme; i < address.size(); ++i) {
        auto c = static_cast<unsigned char>(address[i]);
        bool hostChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
        if (!hostChar) return std::nullopt;
    }
    return address;
}

// What is wrong with an address by libcurl's reading of it (as every read
// will take it), empty when nothing is.
std::string AddressProblem(const std::string& address) {
    CURLU* url = curl_url();
    if (!url) return "cannot be checked";
    std::string problem;
    // CURLU_NON_SUPPORT_SCHEME lets libcurl parse schemes it was not built for; callers check the
    // scheme themselves.
    CURLUcode code = curl_url_set(url, CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME);
    char* host = nullptr;
    char* port = nullptr;
    // libcurl reports a port it cannot take as CURLUE_BAD_PORT_NUMBER; a missing host may come
    // back as an error or as an empty host from a successful parse, and both give the same
    // message.
    if (code == CURLUE_BAD_PORT_NUMBER) {
        problem = "has a port outside 1 to 65535";
    } else if (code == CURLUE_NO_HOST ||
               (code == CURLUE_OK && (curl_url_get(url, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host))) {
        problem = "has no host";
    } else if (code != CURLUE_OK) {
        problem = std::string("does not parse as an address (") + curl_url_strerror(code) + ")";
    } else if (curl_url_get(url, CURLUPART_PORT, &port, 0) == CURLUE_OK && port && std::atol(port) == 0) {
        problem = "has a port outside 1 to 65535";
    }
    // host and port are freed on every path, including when they were never filled and are still
    // null.
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(url);
    return problem;
}

// The schemes [app] proxy may use, case ignored.
bool IsProxyScheme(std::string_view address) {
    for (std::string_view scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"})
        if (StartsWithNoCase(address, scheme)) return true;
    return false;
}

// The key a "cannot redefine" parse error is about, as the file spells it on
// the error's line: the parser's own wording garbles a quoted key.
std::string RepeatedKey(const std::filesystem::path& file, const toml::parse_error& error) {
    // Only duplicate-key errors are rewritten; an empty result makes the caller print the parser's
    // own description.
    if (error.description().find("cannot redefine") == std::string_view::npos) return {};
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // The body is empty: reading stops with the error's line (counted from 1) in line.
    for (auto number = error.source().begin.line; number > 0 && std::getline(in, line); --number) {
    }
    // Takes the text before '=' and strips quotes and brackets, e.g. `"my board" = 1` gives "my
    // board" and a repeated header `[app]` gives "app".
    std::string key = line.substr(0, line.find('='));
    key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == '"' || c == '\'' || c == '\r'; }),
              key.end());
    const auto first = key.find_first_not_of(" \t[");
    const auto last = key.find_last_not_of(" \t]");
    // A line of nothing but spaces and brackets gives an empty key, so the parser's description is
    // used instead.
    return first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
}

// A pattern override waits for the whole file: a board pattern's "{base}" is
// checked with the site's address, which may come later in the file.
struct PendingPattern {
    // The known pattern it overrides, whose owner, field and dialect decide how it is checked;
    // pattern keeps the raw GBK text with "{base}" unexpanded, and where and key place the error.
    const PatternEntry* entry;
    Text pattern;
    toml::source_region where;
    std::string key;
    std::optional<std::size_t> board;  // index into Settings::boards; none: the site's or source's own
};

// Any value that is not a TOML string, an integer included, is refused.
std::string StringValue(const std::filesystem::path& file, const toml::node& node, std::string_view key) {
    if (auto value = node.value<std::string>()) return *value;
    throw SettingsError(file, node.source(), key, "must be a string");
}

// A string value in GBK; a character GBK cannot write would turn into "?",
// which means something else in a pattern.
Text GbkValue(const std::filesystem::path& file, const toml::node& node, std::string_view key) {
    std::string utf8 = StringValue(file, node, key);
    if (utf8.find('\0') != std::string::npos)
        throw SettingsError(file, node.source(), key, "must not hold a NUL character");
    // Converting to GBK and back must give the input again, so a character outside GBK is refused
    // instead of silently becoming "?".
    Text gbk = Utf8ToGbk(utf8);
    if (GbkToUtf8(gbk) != utf8) throw SettingsError(file, node.source(), key, "holds a character GBK cannot write");
    return gbk;
}

void ApplyPatterns(const std::filesystem::path& file, std::string_view owner, const toml::node& node,
                   std::string_view ownerKey, std::vector<PendingPattern>& pending,
                   std::optional<std::size_t> board = std::nullopt) {
    // Each field of the owner's table must name a pattern FindPatternEntry knows for that owner;
    // for a board the owner is its layout's site name, so a board takes the same fields as its
    // layout. Nothing is overridden here, only queued with the board tag.
    const toml::table* fields = node.as_table();
    if (!fields) throw SettingsError(file, node.source(), ownerKey, "must be a table of patterns");
    for (const auto& [rawField, value] : *fields) {
        std::string field(rawField.str());
        std::string key = std::string(ownerKey) + "." + field;
        const PatternEntry* entry = FindPatternEntry(owner, field);
        if (!entry) throw SettingsError(file, rawField.source(), key, "unknown pattern");
        pending.push_back({entry, GbkValue(file, value, key), value.source(), key, board});
    }
}

// Only the key is named: a cookie is a credential.
std::string CookieValue(const std::filesystem::path& file, const toml::node& node, std::string_view key) {
    auto value = node.value<std::string>();
    if (!value) throw SettingsError(file, node.source(), key, "must be a string");
    // Bytes below 0x20 and 0x7F are refused, so a CR or LF cannot split the header; bytes from
    // 0x80 up pass. The messages never quote the value.
    for (char c : *value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            throw SettingsError(file, node.source(), key,
                                "must be one line of header text, without control characters");
    }
    return *value;
}

std::optional<std::size_t> BoardIndex(const Settings& settings, std::string_view name) {
    // Names are unique after ReadBoards, so the first hit is the only one.
    for (std::size_t i = 0; i < settings.boards.size(); ++i)
        if (settings.boards[i].name == name) return i;
    return std::nullopt;
}

bool IsBoardSite(Site site) {
    // A site counts as a board layout when its "link" pattern is in the Board dialect, so the
    // pattern table alone decides which layouts exist.
    const PatternEntry* link = FindPatternEntry(SiteName(site), "link");
    return link && link->dialect == PatternDialect::Board;
}

// Numbered from 1 as the file's entries read: index 0 gives "boards[1]".
std::string BoardKey(std::size_t index) { return "boards[" + std::to_string(index + 1) + "]"; }

// Non-empty, one line, writable in GBK (the window shows it), and never
// a site's or source's name nor a number: [patterns] and [cookies] key boards
// and owners alike, and the command line takes slot numbers and board names alike.
std::string BoardName(const std::filesystem::path& file, const toml::node& node, const std::string& key) {
    std::string name = StringValue(file, node, key);
    if (name.empty()) throw SettingsError(file, node.source(), key, "must not be empty");
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            throw SettingsError(file, node.source(), key, "must not hold control characters");
    }
    // Called only for its check that GBK can write the name; the converted text is dropped.
    GbkValue(file, node, key);
    // Only a name made wholly of digits is refused: "12" fails, "12a" passes.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw SettingsError(file, node.source(), key, "must not be a number: the command line reads numbers as slots");
    // A board sharing a site's or source's name could never be reached, since [patterns] and
    // [cookies] try sites and sources before boards.
    if (SiteFromName(name) || HasPatterns(name))
        throw SettingsError(file, node.source(), key, "is the name of a site or source; choose another");
    return name;
}

Site BoardLayout(const std::filesystem::path& file, const toml::node& node, const std::string& key) {
    // The error lists every board-capable site name in table order, so it stays in step with the
    // pattern table.
    auto site = SiteFromName(StringValue(file, node, key));
    if (site && IsBoardSite(*site)) return *site;
    std::string known;
    for (const auto& entry : kSites) {
        if (!IsBoardSite(entry.site)) continue;
        if (!known.empty()) known += ", ";
        known += entry.name;
    }
    throw SettingsError(file, node.source(), key, "unknown layout; one of " + known);
}

// The board's address and its base: scheme and host (and port) as the
// address spells them, which "{base}" in its patterns stands for.
std::pair<std::string, std::string> BoardAddress(const std::filesystem::path& file, const toml::node& node,
                                                 const std::string& key) {
    std::string address = StringValue(file, node, key);
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes up to 0x20 and from 0x7F refused: no spaces, controls or non-ASCII.
        if (byte <= 0x20 || byte >= 0x7F)
            throw SettingsError(file, node.source(), key, "must be plain ASCII, without spaces or control characters");
    }
    std::size_t scheme = SchemeLength(address);
    std::optional<std::string> base;
    if (scheme != 0) base = SiteAddress(address.substr(0, address.find_first_of("/?#", scheme)));
    if (!base) throw SettingsError(file, node.source(), key, "must be an http:// or https:// address with a host");
    // The full address, path included, must still parse for libcurl.
    if (std::string problem = AddressProblem(address); !problem.empty())
        throw SettingsError(file, node.source(), key, problem);
    return {address, *base};
}

// Seconds as the interval box takes them: digits with at most one point,
// kept as written, from 0 up to 24 days.
std::string BoardInterval(const std::filesystem::path& file, const toml::node& node, const std::string& key) {
    // 24 days is 2,073,600 seconds.
    constexpr std::int64_t kLongest = 24 * 86400;  // 24 days
    const std::string range =
        "must be seconds from 0 to " + std::to_string(kLongest) + ", as digits with at most one point";
    // An integer is rewritten as decimal text; an unquoted float is neither integer nor string and
    // is refused.
    if (auto whole = node.as_integer()) {
        if (whole->get() < 0 || whole->get() > kLongest) throw SettingsError(file, node.source(), key, range);
        return std::to_string(whole->get());
    }
    const toml::value<std::string>* value = node.as_string();
    if (!value) throw SettingsError(file, node.source(), key, range);
    const std::string& text = value->get();
    // The character check keeps out signs and exponents that from_chars alone would accept, and
    // from_chars must take the whole text, so an empty string fails. A valid string such as "1.5"
    // is returned exactly as written.
    bool digits = std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
                  std::count(text.begin(), text.end(), '.') <= 1;
    double seconds = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    if (!digits || error != std::errc() || stop != end || seconds > static_cast<double>(kLongest))
        throw SettingsError(file, node.source(), key, range);
    return text;
}

UserBoard ReadBoard(const std::filesystem::path& file, const toml::table& entry, const std::string& entryKey) {
    // name, layout and address are required, interval is optional and otherwise keeps UserBoard's
    // own value; any other key is refused.
    UserBoard board;
    bool named = false, laidOut = false, addressed = false;
    for (const auto& [rawKey, node] : entry) {
        std::string field(rawKey.str());
        std::string key = entryKey + "." + field;
        if (field == "name") {
            board.name = BoardName(file, node, key);
            named = true;
        } else if (field == "layout") {
            board.layout = BoardLayout(file, node, key);
            laidOut = true;
        } else if (field == "address") {
            std::tie(board.address, board.base) = BoardAddress(file, node, key);
            addressed = true;
        } else if (field == "interval") {
            board.interval = BoardInterval(file, node, key);
        } else {
            throw SettingsError(file, rawKey.source(), key, "unknown key");
        }
    }
    if (!named) throw SettingsError(file, entry.source(), entryKey, "has no name");
    if (!laidOut) throw SettingsError(file, entry.source(), entryKey, "has no layout");
    if (!addressed) throw SettingsError(file, entry.source(), entryKey, "has no address");
    return board;
}

std::vector<UserBoard> ReadBoards(const std::filesystem::path& file, const toml::node& node) {
    const toml::array* entries = node.as_array();
    if (!entries) throw SettingsError(file, node.source(), "boards", "must be an array of tables, each [[boards]]");
    std::vector<UserBoard> boards;
    // Each entry must be a table; names are compared byte for byte with every earlier board, and
    // the error points at the later duplicate.
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const toml::node& element = (*entries)[i];
        const toml::table* entry = element.as_table();
        if (!entry) throw SettingsError(file, element.source(), BoardKey(i), "must be a table");
        UserBoard board = ReadBoard(file, *entry, BoardKey(i));
        for (std::size_t earlier = 0; earlier < boards.size(); ++earlier)
            if (boards[earlier].name == board.name)
                throw SettingsError(file, entry->get("name")->source(), BoardKey(i) + ".name",
                                    "given twice, as " + BoardKey(earlier) + ".name too");
        boards.push_back(std::move(board));
    }
    return boards;
}

void ApplySection(const std::filesystem::path& file, Settings& settings, std::string_view section,
                  const toml::table& table, std::vector<PendingPattern>& pending) {
    // A key given again in another table of the same section replaces the earlier value.
    for (const auto& [rawKey, node] : table) {
        std::string key(rawKey.str());
        std::string fullKey = std::string(section) + "." + key;
        if (section == "sites") {
            auto site = SiteFromName(key);
            if (!site) throw SettingsError(file, rawKey.source(), fullKey, "unknown site");
            // Unlike a board address, a site address holds scheme and host only, no path.
            auto address = SiteAddress(StringValue(file, node, fullKey));
            if (!address)
                throw SettingsError(file, node.source(), fullKey,
                                    "must be http:// or https:// followed by a host only");
            if (std::string problem = AddressProblem(*address); !problem.empty())
                throw SettingsError(file, node.source(), fullKey, problem);
            settings.siteBase[static_cast<int>(*site)] = *address;
        } else if (section == "patterns") {
            // Sites and sources are tried before boards; BoardName keeps their names apart.
            if (HasPatterns(key)) {
                ApplyPatterns(file, key, node, fullKey, pending);
            } else if (auto board = BoardIndex(settings, key)) {
                ApplyPatterns(file, SiteName(settings.boards[*board].layout), node, fullKey, pending, board);
            } else {
                throw SettingsError(file, rawKey.source(), fullKey, "no site or source with patterns, nor a board");
            }
        } else if (section == "cookies") {
            if (auto site = SiteFromName(key)) {
                settings.cookie[static_cast<int>(*site)] = CookieValue(file, node, fullKey);
            } else if (auto board = BoardIndex(settings, key)) {
                settings.boards[*board].cookie = CookieValue(file, node, fullKey);
            } else {
                throw SettingsError(file, rawKey.source(), fullKey, "unknown site or board");
            }
        } else if (section == "sms" && key == "uid") {
            settings.smsUid = StringValue(file, node, fullKey);
        } else if (section == "sms" && key == "token") {
            settings.smsToken = StringValue(file, node, fullKey);
        } else if (section == "app" && key == "update_url") {
            std::string address = StringValue(file, node, fullKey);
            // The update address needs only a scheme and something after it; libcurl does not
            // check it.
            if (SchemeLength(address) == 0 || address.size() == SchemeLength(address))
                throw SettingsError(file, node.source(), fullKey, "must be an http:// or https:// address");
            settings.updateUrl = address;
        } else if (section == "app" && key == "browser") {
            settings.browser = StringValue(file, node, fullKey);
        } else if (section == "app" && key == "state") {
            settings.stateFile = StringValue(file, node, fullKey);
        } else if (section == "app" && key == "notify") {
            auto value = node.value<bool>();
            if (!value) throw SettingsError(file, node.source(), fullKey, "must be true or false");
            settings.notify = *value;
        } else if (section == "app" && key == "resume") {
            auto value = node.value<bool>();
            if (!value) throw SettingsError(file, node.source(), fullKey, "must be true or false");
            settings.resume = *value;
        } else if (section == "notify" && key == "exec") {
            settings.notifyExec = StringValue(file, node, fullKey);
        } else if (section == "app" && key == "proxy") {
            std::string proxy = StringValue(file, node, fullKey);
            // "" and "env" skip both checks and are stored as written.
            if (!proxy.empty() && proxy != "env") {
                if (!IsProxyScheme(proxy))
                    throw SettingsError(file, node.source(), fullKey,
                                        "must be \"\", \"env\" or an http://, https://, socks4://, socks4a://, "
                                        "socks5:// or socks5h:// address");
                if (std::string problem = AddressProblem(proxy); !problem.empty())
                    throw SettingsError(file, node.source(), fullKey, problem);
            }
            settings.proxy = proxy;
        } else if (section == "app" && key == "host_gap_ms") {
            auto value = node.value<std::int64_t>();
            if (!value || *value < 0 || *value > kHostGapLongestMs)
                throw SettingsError(
                    file, node.source(), fullKey,
                    "must be a whole number of milliseconds from 0 to " + std::to_string(kHostGapLongestMs));
            settings.hostGapMs = static_cast<int>(*value);
        } else if (section == "filter" && key == "keywords") {
            const toml::array* words = node.as_array();
            if (!words) throw SettingsError(file, node.source(), fullKey, "must be an array of strings");
            // The array replaces the earlier list instead of adding to it; empty strings are
            // skipped.
            settings.keywords.clear();
            for (const auto& word : *words) {
                Text gbk = GbkValue(file, word, fullKey);
                if (!gbk.empty()) settings.keywords.push_back(gbk);
            }
        } else if (section == "filter" && key == "exclude") {
            const toml::array* words = node.as_array();
            if (!words) throw SettingsError(file, node.source(), fullKey, "must be an array of strings");
            settings.exclude.clear();
            for (const auto& word : *words) {
                Text gbk = GbkValue(file, word, fullKey);
                if (!gbk.empty()) settings.exclude.push_back(gbk);
            }
        } else {
            throw SettingsError(file, rawKey.source(), fullKey, "unknown key");
        }
    }
}

}  // namespace

// Reads the table row at the enum's position, so it relies on kSites being in enum order.
std::string_view SiteName(Site site) { return kSites[static_cast<int>(site)].name; }

// Exact byte comparison of the UTF-8 name; ASCII case counts.
std::optional<Site> SiteFromName(std::string_view utf8Name) {
    for (const auto& entry : kSites)
        if (entry.name == utf8Name) return entry.site;
    return std::nullopt;
}

// Each site base from the table, the default update address and fixed sms values, all of which the
// file may replace.
Settings DefaultSettings() {
    Settings settings;
    for (const auto& entry : kSites) settings.siteBase[static_cast<int>(entry.site)] = std::string(entry.defaultBase);
    settings.updateUrl = std::string(kDefaultUpdateUrl);
    settings.smsUid = "qq000000000";
    settings.smsToken = "0123456789abcdef0123456789abcdef";
    return settings;
}

SettingsLoad LoadSettingsFile(const std::filesystem::path& file) {
    SettingsLoad load{DefaultSettings(), std::nullopt, file};
    toml::table root;
    try {
        // toml::parse_file reports a syntax error by throwing toml::parse_error, caught below.
        root = toml::parse_file(file.string());
    } catch (const toml::parse_error& error) {
        std::ostringstream text;
        text << file.string() << ':' << error.source().begin.line << ": ";
        if (auto key = RepeatedKey(file, error); !key.empty())
            text << "key " << key << ": given twice";
        else
            text << error.description();
        load.error = text.str();
        return load;
    }
    try {
        // Built in a local and moved into load only on success, so a failure leaves the defaults
        // with nothing half-applied.
        Settings settings = DefaultSettings();
        // Boards first: [patterns] and [cookies] name them wherever they stand.
        if (const toml::node* boards = root.get("boards")) settings.boards = ReadBoards(file, *boards);
        std::vector<PendingPattern> pending;
        for (const auto& [rawKey, node] : root) {
            std::string section(rawKey.str());
            if (section == "boards") continue;
            const toml::table* table = node.as_table();
            // The section name is checked before its type, so a top-level `foo = 1` reports an
            // unknown section, while `app = 1` reports that app must be a table.
            if (section != "sites" && section != "sms" && section != "app" && section != "filter" &&
                section != "patterns" && section != "cookies" && section != "notify")
                throw SettingsError(file, rawKey.source(), section, "unknown section");
            if (!table) throw SettingsError(file, node.source(), section, "must be a table");
            ApplySection(file, settings, section, *table, pending);
        }
        // Checked with the engine that will run it, so that a broken override
        // stops the start instead of quietly finding no rows.
        for (const PendingPattern& item : pending) {
            // A board-dialect pattern has "{base}" expanded first: with the board's own base, else
            // the owner site's base as [sites] left it, else an empty string when the owner is a
            // source and not a site.
            Text compiled = item.pattern;
            if (item.entry->dialect == PatternDialect::Board) {
                auto site = SiteFromName(item.entry->owner);
                std::string base = item.board ? settings.boards[*item.board].base
                                   : site     ? settings.Base(*site)
                                              : std::string();
                compiled = ExpandBase(item.pattern, base);
            }
            if (auto problem = PatternProblem(item.entry->dialect, compiled))
                throw SettingsError(file, item.where, item.key, *problem);
            // The raw text, not the expanded one, is stored, so "{base}" is expanded again
            // wherever the pattern is used; board overrides stay out of the shared table.
            if (!item.board) settings.patterns.Override(item.entry->owner, item.entry->field, item.pattern);
        }
        // A board takes the sites' overrides, and its own on top of them.
        for (std::size_t i = 0; i < settings.boards.size(); ++i) {
            // Done after every override is known, so a site-level override anywhere in the file
            // reaches each board, and the board's own overrides then win.
            settings.boards[i].patterns = settings.patterns;
            for (const PendingPattern& item : pending)
                if (item.board == i)
                    settings.boards[i].patterns.Override(item.entry->owner, item.entry->field, item.pattern);
        }
        load.settings = std::move(settings);
    } catch (const SettingsError& error) {
        load.error = error.message;
    }
    return load;
}

const UserBoard* Settings::FindBoard(std::string_view name) const {
    for (const UserBoard& board : boards)
        if (board.name == name) return &board;
    return nullptr;
}

// Sites first, in table order, then boards; For returns the first base that matches, so a site's
// cookie wins over a board with the same base.
SiteCookies::SiteCookies(const Settings& settings) {
    for (const auto& entry : kSites) {
        const std::string& cookie = settings.cookie[static_cast<int>(entry.site)];
        if (!cookie.empty()) m_byBase.emplace_back(Lowered(settings.Base(entry.site)), cookie);
    }
    for (const UserBoard& board : settings.boards)
        if (!board.cookie.empty()) m_byBase.emplace_back(Lowered(board.base), board.cookie);
}

const std::string& SiteCookies::For(std::string_view address) const {
    // An empty string with static lifetime, so a reference can be returned when no base matches.
    static const std::string kNone;
    for (const auto& [base, cookie] : m_byBase) {
        // The whole host must match: "http://a.test" is not under "http://a.test.evil".
        if (!StartsWithNoCase(address, base)) continue;
        if (address.size() == base.size() || address[base.size()] == '/' || address[base.size()] == '?') return cookie;
    }
    return kNone;
}

SettingsLoad LoadSettings(const std::optional<std::filesystem::path>& configOption) {
    // A file named by option or environment must exist as a regular file; otherwise the defaults
    // come back with an error and nothing is read.
    auto explicitFile = [](const std::filesystem::path& file) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(file, ignored))
            return SettingsLoad{DefaultSettings(), file.string() + ": no such settings file", file};
        return LoadSettingsFile(file);
    };
    if (configOption) return explicitFile(*configOption);
    if (const char* env = std::getenv("LUMORA_CONFIG"); env && *env) return explicitFile(env);

    std::filesystem::path folder;
    // XDG_CONFIG_HOME wins over HOME/.config; when neither is set no file is looked for.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".config";
    if (!folder.empty()) {
        auto file = folder / "lumora" / "lumora.toml";
        std::error_code ignored;
        if (std::filesystem::exists(file, ignored)) return LoadSettingsFile(file);
    }
    // No file found: defaults, no error and no file path.
    return SettingsLoad{DefaultSettings(), std::nullopt, std::nullopt};
}

}  // namespace lumora
