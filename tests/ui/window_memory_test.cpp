/*
 * Checks what the main window keeps between runs through a state store. Keywords, intervals and
 * the set of running monitors must come back in a new window, and running monitors resume only
 * when resume is on. A store that fails to open is reported in the status bar, and a push command
 * runs for each new post. A loopback server serves one sitemap page whose text the tests swap
 * under a mutex. The server's hit count shows whether a monitor has read the page.
 */
#include <fstream>
#include <mutex>
#include <sstream>

#include <QStatusBar>

#include <gtest/gtest.h>

#include "controls/toolkit.h"
#include "core/charset.h"
#include "state/state_store.h"
#include "tests/support/board_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_files.h"
#include "tests/ui/ui_support.h"
#include "ui/keyword_window.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSlot = 8;                     // 线报屋: one page a cycle
const Text kLottery = "\xB3\xE9\xBD\xB1";    // GBK 抽奖
const Text kRebate = "\xB7\xB5\xC0\xFB";     // GBK 返利
const Text kRedPacket = "\xBA\xEC\xB0\xFC";  // GBK 红包
const Text kNewWord = "\xD0\xC2\xB4\xCA";    // GBK 新词

// Replaces every requested pause with 20 ms that still ends early on a stop request, so cycles
// follow quickly and shutdown stays prompt.
bool ShortPause(std::chrono::milliseconds, std::stop_token stop) { return InterruptiblePause(20ms, stop); }

std::string ReadAll(const std::filesystem::path& file) {
    // Binary mode keeps the CRLF line ends, so comparisons see the exact bytes on disk.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class WindowMemoryTest : public testing::Test {
protected:
    WindowMemoryTest() {
        // The handler runs on the server's thread, so it reads the page text under the same mutex
        // that SetPage takes.
        server.Get("/sitemap.php", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(page, "text/html");
        });
        SetPage(SitemapPage(server.base(), 5, 1));
    }
    void SetPage(std::string text) {
        std::lock_guard lock(mutex);
        page = std::move(text);
    }
    // Each window points every site at the loopback server, does not paint, and reads this
    // fixture's keyword file. A later Open therefore sees whatever the file holds by then.
    std::unique_ptr<WindowUnderTest> Open(StateStore* store, bool resume = true, std::string exec = {}) {
        WindowConfig config;
        config.settings = SettingsAt(server.base());
        config.settings.resume = resume;
        config.settings.notifyExec = std::move(exec);
        config.pause = ShortPause;
        config.paints = false;
        config.store = store;
        config.keywordFile = keywordFile;
        auto ui = std::make_unique<WindowUnderTest>(std::move(config));
        ui->window->show();
        return ui;
    }
    // Opens the keyword window and collects the words offered in its list box, in the order shown.
    std::vector<Text> Offered(MainWindow& window) {
        window.OpenKeywordWindow();
        ListBox& box = *window.keywordWindow()->form().Find<ListBox>("列表框1");
        std::vector<Text> items;
        for (int i = 0; i < ListBoxCount(box); ++i) items.push_back(ListBoxItemText(box, i));
        return items;
    }

    TempDir dir;
    LoopbackServer server;
    std::mutex mutex;
    std::string page;
    // Written before any window opens, with CRLF line ends and two words.
    std::filesystem::path keywordFile = dir.Write("keywords.txt", kRebate + "\r\n" + kRedPacket + "\r\n");
};

TEST_F(WindowMemoryTest, ANewWindowIsAsTheLastOneWasLeftAndItsMonitorsRunAgain) {
    // Both windows use one store opened on the same file, so the second window sees whatever the
    // first one left in it.
    StateOpen state = OpenStateStore(dir.path() / "lumora.db");
    ASSERT_TRUE(state.store) << state.message;
    {
        auto ui = Open(state.store.get());
        MainWindow& window = *ui->window;
        window.OpenKeywordWindow();
        KeywordWindow& keywords = *window.keywordWindow();
        SetText(*keywords.form().Find<EditBox>("编辑框3"), kLottery);
        keywords.AddTypedKeyword();
        keywords.Accept();
        SetText(window.monitors().IntervalBoxOf(2), "25");
        SetChecked(window.monitors().StartButtonOf(kSlot), true);
        window.monitors().StartMonitor(kSlot);
        // Waiting for one read confirms the monitor really ran before the first window is
        // destroyed.
        ASSERT_TRUE(WaitUntil([&] { return server.Hits("/sitemap.php") >= 1; }));
    }
    // The file now also offers a word in force and a new one.
    keywordFile = dir.Write("keywords.txt", kRebate + "\r\n" + kNewWord + "\r\n" + kLottery + "\r\n");
    // Hits are taken now, so a later increase proves that the restored monitor read the page
    // again.
    const int hits = server.Hits("/sitemap.php");

    auto ui = Open(state.store.get());
    MainWindow& window = *ui->window;
    // Only the word accepted in the keyword window is in force. The words in the file are not
    // added to it.
    EXPECT_EQ(window.keywordList().KeywordText(), kLottery + "\r\n");
    EXPECT_EQ(ReadText(window.monitors().IntervalBoxOf(2)), "25");
    // Slot 1's interval was never changed, so it must show 10.
    EXPECT_EQ(ReadText(window.monitors().IntervalBoxOf(1)), "10");
    EXPECT_TRUE(IsChecked(window.monitors().StartButtonOf(kSlot)));
    EXPECT_TRUE(window.monitors().IsRunning(kSlot));
    EXPECT_FALSE(window.monitors().IsRunning(1));
    EXPECT_TRUE(WaitUntil([&] { return server.Hits("/sitemap.php") > hits; })) << "the monitor reads again";
    // The offered list keeps the words remembered from the earlier window and adds only the file's
    // new word. The word already in force is not offered again.
    EXPECT_EQ(Offered(window), (std::vector<Text>{kRebate, kRedPacket, kNewWord}));
    EXPECT_EQ(ReadAll(keywordFile), kRebate + "\r\n" + kNewWord + "\r\n" + kLottery + "\r\n") << "never written";
}

TEST_F(WindowMemoryTest, WithResumeOffTheMonitorsThatRanStayStopped) {
    StateOpen state = OpenStateStore(dir.path() / "lumora.db");
    ASSERT_TRUE(state.store) << state.message;
    ASSERT_TRUE(
        state.store->SetChoices(std::vector<std::pair<std::string, Text>>{{"running", "8"}, {"interval.8", "40"}}));
    auto ui = Open(state.store.get(), false);
    EXPECT_FALSE(ui->window->monitors().IsRunning(kSlot));
    EXPECT_FALSE(IsChecked(ui->window->monitors().StartButtonOf(kSlot)));
    EXPECT_EQ(ReadText(ui->window->monitors().IntervalBoxOf(kSlot)), "40") << "the rest is restored";
    DrainEvents();
    // No read must happen for the stored running slot once the pending events have run.
    EXPECT_EQ(server.Hits("/sitemap.php"), 0);
}

TEST_F(WindowMemoryTest, AStoreThatCannotBeOpenedIsSaidAndTheWindowRunsOn) {
    // A directory at the database path makes opening fail, which produces a message but no store.
    std::filesystem::create_directory(dir.path() / "lumora.db");  // a folder where the file should be
    StateOpen state = OpenStateStore(dir.path() / "lumora.db");
    ASSERT_FALSE(state.store);
    ASSERT_FALSE(state.message.empty());

    WindowConfig config;
    config.paints = false;
    // No store is given, only its error message. The window must still show and put that message
    // in its status bar.
    config.stateMessage = state.message;
    WindowUnderTest ui(std::move(config));
    ui.window->show();
    EXPECT_TRUE(ui.window->isVisible());
    EXPECT_EQ(ui.window->statusBar()->currentMessage(), QString::fromStdString(state.message));
}

TEST_F(WindowMemoryTest, APushCommandRunsForEveryNewPostAndItsFailureIsShown) {
    const std::filesystem::path pushed = dir.path() / "pushed.txt";
    // The shell command appends the LUMORA_TITLE environment value to the file as one line, then
    // exits with status 7 so that the reported failure can be checked.
    auto ui = Open(nullptr, true, "printf '%s\\n' \"$LUMORA_TITLE\" >> '" + pushed.string() + "'; exit 7");
    MainWindow& window = *ui->window;
    SetChecked(window.monitors().StartButtonOf(kSlot), true);
    window.monitors().StartMonitor(kSlot);
    // Two reads of the unchanged page form the baseline, so posts already listed are not pushed.
    ASSERT_TRUE(WaitUntil([&] { return server.Hits("/sitemap.php") >= 2; })) << "the baseline";
    SetPage(SitemapPage(server.base(), 6, 0));  // post 0 is new

    ASSERT_TRUE(WaitUntil([&] { return ReadAll(pushed).find('\n') != std::string::npos; }));
    // The pushed line must equal the expected post title converted from GBK to UTF-8, from its
    // second byte onward, followed by the newline that printf adds.
    EXPECT_EQ(ReadAll(pushed), GbkToUtf8(ExpectedPost(Site::XianBaoWu, server.base(), 0).title).substr(1) + "\n");
    // The status bar must eventually mention the command's exit status 7.
    EXPECT_TRUE(WaitUntil([&] { return window.statusBar()->currentMessage().contains(QStringLiteral("7")); }))
        << window.statusBar()->currentMessage().toStdString();
    window.monitors().StopAll();
}

}  // namespace
}  // namespace lumora::test
