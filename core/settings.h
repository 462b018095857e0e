#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/site_patterns.h"

namespace lumora {

/// Every site the program reads. Ids are stable; names are the sites' own.
enum class Site {
    ZhuanKeBa,       // 赚客吧
    FuLiBa,          // 福利吧
    QiangQiangWang,  // 抢抢网
    XianBaoWu,       // 线报屋
    ZhuanKeZhiJia,   // 赚客之家
    XianBaoBa,       // 线报吧
    AiQShengHuo,     // 爱Q生活网
    XunBaoGe,        // 寻宝阁
    QingShengYuLe,   // 情圣娱乐网
    XiaoGaoJiaoXue,  // 小高教学网
    HaoMaDuanZu,     // 号码短租 (the SMS platform)
    JingDongWuPin,   // 京东物品 (the shopping search)
};
inline constexpr int kSiteCount = 12;

/// The site's name as the program shows it and as the settings file keys it (UTF-8).
std::string_view SiteName(Site site);
std::optional<Site> SiteFromName(std::string_view utf8Name);

inline constexpr int kHostGapDefaultMs = 500;
inline constexpr int kHostGapLongestMs = 60000;

/// A board of the user's choosing (`[[boards]]`): one list of a forum whose
/// markup a known board site's parser reads.
struct UserBoard {
    std::string name;               // UTF-8, unique; not a site's name, not a number
    Site layout = Site::ZhuanKeBa;  // a site with a board: its parser, patterns, charset and paging rules
    std::string address;            // the board's first list page, plain ASCII
    std::string base;               // the address's scheme and host (and port): "{base}" in its patterns
    std::string interval = "10";    // as an interval box reads it
    /// The patterns in force for this board: the settings' patterns with
    /// `[patterns."NAME"]` on top, under the layout's owner.
    SitePatterns patterns;
    std::string cookie;  // `[cookies]."NAME"`; empty: none. Never printed or logged.
};

/// Addresses and accounts; built-in defaults overridden by a read-only TOML file.
/// Site addresses are scheme and host without a trailing "/", plain ASCII.
struct Settings {
    std::array<std::string, kSiteCount> siteBase;
    std::string updateUrl;
    std::string smsUid;
    std::string smsToken;
    std::string browser;  // empty: the desktop's default
    /// `[app] state`: the state file; absent: the XDG default; "" keeps nothing.
    std::optional<std::string> stateFile;
    bool notify = true;
    /// `[app] resume`: the window restarts the monitors that were running when it was left.
    bool resume = true;
    /// `[notify] exec`: a push command run per new post in the window, as lumora-cli's --exec; empty: none.
    std::string notifyExec;
    std::vector<std::string> exclude;   // GBK; a kept post whose title holds one is dropped
    std::vector<std::string> keywords;  // GBK; lumora-cli watch's keywords when its command line gives none
    /// Every read's proxy: empty goes direct, "env" takes the environment's
    /// variables, else socks5h://…, http://… and the like.
    std::string proxy;
    /// Least time between two requests to one host, in ms; 0 spaces nothing.
    int hostGapMs = kHostGapDefaultMs;
    SitePatterns patterns;  // the built-in parser and source patterns, overridden per site
    /// The Cookie header value per site, empty for none. Never printed or logged.
    std::array<std::string, kSiteCount> cookie;
    /// `[[boards]]`, in the file's order.
    std::vector<UserBoard> boards;

    const std::string& Base(Site site) const { return siteBase[static_cast<int>(site)]; }
    /// The user board of that name; nullptr when there is none.
    const UserBoard* FindBoard(std::string_view name) const;
};

/// The sites' and user boards' cookies with the base addresses they belong
/// to, as a reader keeps them: a cookie goes only to addresses under its own
/// site's or board's base.
class SiteCookies {
public:
    SiteCookies() = default;
    explicit SiteCookies(const Settings& settings);

    /// The cookie for a request to address, empty when none. Where several
    /// share one base address, the first that has a cookie gives it: the
    /// sites in site order, then the boards in the file's order.
    const std::string& For(std::string_view address) const;

private:
    std::vector<std::pair<std::string, std::string>> m_byBase;  // base in lower case, cookie
};

/// The built-in table.
Settings DefaultSettings();

struct SettingsLoad {
    Settings settings;                          // the defaults when error is set
    std::optional<std::string> error;           // "FILE:LINE: key K: what is wrong" (UTF-8)
    std::optional<std::filesystem::path> file;  // the file read, if any
};

/// Reads one TOML file over the defaults.
SettingsLoad LoadSettingsFile(const std::filesystem::path& file);

/// Finds the file as --config, else $LUMORA_CONFIG, else
/// $XDG_CONFIG_HOME/lumora/lumora.toml (or ~/.config/lumora/lumora.toml);
/// none present gives the defaults. An explicit path that does not exist is an error.
SettingsLoad LoadSettings(const std::optional<std::filesystem::path>& configOption);

}  // namespace lumora
