/*
 * Checks the start-up path from end to end. Command-line arguments are parsed into options or an
 * error text. A settings file is loaded, each problem is reported through a callback, and the
 * window falls back to the defaults. One screenshot is saved per page. A settings error is turned
 * into the Chinese message shown in a dialog with a single button. Tests that touch files build
 * their own temporary folder.
 */
#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "tests/support/temp_files.h"
#include "tests/ui/ui_support.h"
#include "ui/startup.h"

namespace lumora::test {
namespace {

TEST(StartupTest, CommandLineTakesAConfigFile) {
    // The path holds non-ASCII characters, so this checks that the value reaches the filesystem
    // path unchanged.
    ParsedStartup parsed = ParseStartupOptions(
        {QStringLiteral("lumora"), QStringLiteral("--config"), QString::fromUtf8("/tmp/设置.toml")});
    EXPECT_TRUE(parsed.error.isEmpty());
    ASSERT_TRUE(parsed.options.config.has_value());
    EXPECT_EQ(parsed.options.config->string(), "/tmp/设置.toml");
    EXPECT_TRUE(parsed.options.screenshotDir.isEmpty());

    // With no arguments there is no config file. An unknown option, a stray positional word and a
    // --config with no value each produce a non-empty error.
    EXPECT_FALSE(ParseStartupOptions({QStringLiteral("lumora")}).options.config.has_value());
    EXPECT_FALSE(ParseStartupOptions({QStringLiteral("lumora"), QStringLiteral("--bogus")}).error.isEmpty());
    EXPECT_FALSE(ParseStartupOptions({QStringLiteral("lumora"), QStringLiteral("stray")}).error.isEmpty());
    EXPECT_FALSE(ParseStartupOptions({QStringLiteral("lumora"), QStringLiteral("--config")}).error.isEmpty());
}

TEST(StartupTest, BadSettingsAreShownAndTheWindowStartsOnTheDefaults) {
    TempDir dir;
    // Clearing LUMORA_CONFIG and pointing XDG_CONFIG_HOME at the empty temporary folder keeps any
    // user config out of the load.
    EnvGuard config("LUMORA_CONFIG", std::nullopt);
    EnvGuard xdg("XDG_CONFIG_HOME", dir.path().string());
    // The ftp address is rejected, which must give exactly one message naming the file. The site
    // base must stay at the default.
    const auto file = dir.Write("bad.toml", "[sites]\n\"赚客吧\" = \"ftp://example.com\"\n");
    std::vector<QString> shown;
    const Settings settings = LoadWindowSettings(file, [&](const QString& message) { shown.push_back(message); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QString::fromStdString(file.string()))) << shown[0].toStdString();
    EXPECT_EQ(settings.siteBase, DefaultSettings().siteBase);

    // The same site name with a loopback http address is accepted: the value is used as given and
    // no message is reported.
    const auto good = dir.Write("good.toml", "[sites]\n\"赚客吧\" = \"http://127.0.0.1:8080\"\n");
    shown.clear();
    EXPECT_EQ(LoadWindowSettings(good, [&](const QString& message) { shown.push_back(message); }).Base(Site::ZhuanKeBa),
              "http://127.0.0.1:8080");
    EXPECT_TRUE(shown.empty());

    shown.clear();
    // A named path that does not exist must be reported once rather than quietly replaced by the
    // defaults.
    LoadWindowSettings(dir.path() / "missing.toml", [&](const QString& message) { shown.push_back(message); });
    EXPECT_EQ(shown.size(), 1u) << "a named file that is not there is an error";
}

TEST(StartupTest, ScreenshotsOfEveryPage) {
    TempDir dir;
    WindowUnderTest ui;
    ui.window->show();
    const QString folder = QString::fromStdString((dir.path() / "shots").string());
    ASSERT_TRUE(SaveScreenshots(*ui.window, folder));
    // Files are numbered 01 to 13 with two-digit zero padding, so page 7 is saved as page-07.png.
    // Each one must load at 757 by 473.
    for (int page = 1; page <= 13; ++page) {
        const QString file = folder + QStringLiteral("/page-%1.png").arg(page, 2, 10, QLatin1Char('0'));
        QImage picture(file);
        EXPECT_EQ(picture.size(), QSize(757, 473)) << file.toStdString();
    }
}

TEST(StartupTest, TheSettingsErrorDialogSpeaksChinese) {
    TempDir dir;
    const auto file = dir.Write("bad.toml", "[app]\ncolour = \"red\"\n");
    std::vector<QString> shown;
    LoadWindowSettings(file, [&](const QString& message) { shown.push_back(message); });
    ASSERT_EQ(shown.size(), 1u);
    const QString message = shown[0];
    EXPECT_TRUE(message.contains(QString::fromUtf8("第 2 行"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8("没有这个设置项"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("unknown"))) << message.toStdString();

    // The dialog must show the message unchanged and offer only one button, the Chinese confirm
    // caption.
    const auto box = SettingsErrorBox(message);
    EXPECT_EQ(box->text(), message);
    const auto buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QString::fromUtf8("确定"));

    struct Case {
        const char* error;
        const char* said;
    };
    // Each row maps an English error to its Chinese form. The path stays as it is and ":N:"
    // becomes a line phrase. A parse error with no known translation keeps its English text inside
    // full-width brackets.
    const Case cases[] = {
        {"/a/b.toml:3: key sites.x: must be an http:// or https:// address",
         "/a/b.toml 第 3 行，设置项 sites.x：应为 http:// 或 https:// 开头的地址"},
        {"/a/b.toml: no such settings file", "/a/b.toml：设置文件不存在"},
        {"/a/b.toml:7: Error while parsing", "/a/b.toml 第 7 行：格式错误（Error while parsing）"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsErrorText(QString::fromUtf8(c.error)), QString::fromUtf8(c.said)) << c.error;
}

}  // namespace
}  // namespace lumora::test
