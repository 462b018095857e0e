/*
 * Helpers the program runs at start: parsing the command line into options, loading settings with
 * a fallback to defaults, saying the settings reader's English errors in Chinese for a warning
 * box, installing Qt's Chinese texts and a compact style, and saving a picture of every tab page.
 * The functions share no state; the caller decides their order.
 */
#include "ui/startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/tab_control.h"

namespace lumora {

ParsedStartup ParseStartupOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumora: watches deal boards and collects activity tips."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Read the settings from FILE."),
                              QStringLiteral("FILE"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of every page into DIR and end."),
                                  QStringLiteral("DIR"));
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(config);
    parser.addOption(screenshot);

    ParsedStartup parsed;
    // On a parse error only the error text is set; the options stay at their defaults.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // showHelp and showVersion end the process, so the lines below run only without those options.
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    // Positional arguments are refused, naming the first one.
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().front();
        return parsed;
    }
    // Going through UTF-16 keeps every character of the path; without --config the optional stays
    // empty.
    if (parser.isSet(config)) parsed.options.config = std::filesystem::path(parser.value(config).toStdU16String());
    // Without --screenshot this is an empty string.
    parsed.options.screenshotDir = parser.value(screenshot);
    return parsed;
}

// The settings reader words its errors in English, as "FILE:LINE: key KEY:
// WHAT", "FILE:LINE: WHAT" (the file is no TOML) or "FILE: WHAT"; the
// window says them in Chinese. A phrase it does not know stays as it is.
QString SettingsErrorText(const QString& error) {
    static const std::pair<const char*, const char*> kPhrases[] = {
        {"unknown key", "没有这个设置项"},
        {"unknown section", "没有这个设置段"},
        {"unknown site", "没有这个网站"},
        {"unknown pattern", "没有这个匹配式"},
        {"no site or source with patterns", "没有使用匹配式的网站或来源叫这个名字"},
        {"must be a string", "应为文本"},
        {"must be a table", "应为一个设置段"},
        {"must be a table of patterns", "应为一组匹配式"},
        {"must be an array of strings", "应为文本的列表"},
        {"must be true or false", "应为 true 或 false"},
        {"must be an http:// or https:// address", "应为 http:// 或 https:// 开头的地址"},
        {"must be one line of header text, without control characters", "应为一行请求头文本，不含控制字符"},
        {"must not hold a NUL character", "不能含有 NUL 字符"},
        {"holds a character GBK cannot write", "含有 GBK 无法表示的字符"},
        {"no such settings file", "设置文件不存在"},
    };
    // A phrase must match the whole text exactly; any other text is returned as it came.
    auto words = [](const QString& what) {
        for (const auto& [english, chinese] : kPhrases)
            if (what == QLatin1String(english)) return QString::fromUtf8(chinese);
        return what;
    };
    static const QRegularExpression keyed(QStringLiteral("^(.*):(\\d+): key (.+?): (.+)$"));
    static const QRegularExpression lined(QStringLiteral("^(.*):(\\d+): (.+)$"));
    static const QRegularExpression filed(QStringLiteral("^(.*): ([^:]+)$"));
    // The keyed form is tried first because the lined pattern would match it too. "a.toml:3: key
    // name: must be a string" becomes "a.toml 第 3 行，设置项 name：应为文本". The greedy file part takes up
    // to the last ":digits:", so a drive letter's colon stays in the file name.
    if (const auto match = keyed.match(error); match.hasMatch())
        return QStringLiteral("%1 第 %2 行，设置项 %3：%4")
            .arg(match.captured(1), match.captured(2), match.captured(3), words(match.captured(4)));
    // The lined form is a TOML syntax message, kept untranslated inside the brackets.
    if (const auto match = lined.match(error); match.hasMatch())
        return QStringLiteral("%1 第 %2 行：格式错误（%3）")
            .arg(match.captured(1), match.captured(2), match.captured(3));
    // The last part must hold no colon, so a path with a drive letter still splits at its final ":
    // ".
    if (const auto match = filed.match(error); match.hasMatch())
        return QStringLiteral("%1：%2").arg(match.captured(1), words(match.captured(2)));
    return error;
}

std::unique_ptr<QMessageBox> SettingsErrorBox(const QString& message) {
    // No parent: the caller owns the box through the pointer.
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Lumora 设置"), message);
    box->setObjectName(QStringLiteral("设置错误"));
    // A button of its own with a Chinese caption instead of the standard OK.
    box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    return box;
}

void InstallChineseTranslations(QApplication& app) {
    // Qt's own texts (standard buttons, the edit boxes' menus) in Chinese.
    auto* translator = new QTranslator(&app);
    // The translator's parent is the application, so it lives as long; it is installed only when a
    // Chinese qtbase file is found in Qt's translations folder, otherwise Qt's texts stay as they
    // are.
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

Settings LoadWindowSettings(const std::optional<std::filesystem::path>& config,
                            const std::function<void(const QString& message)>& report) {
    SettingsLoad load = LoadSettings(config);
    // An unusable file is reported, when report is set, and defaults are used.
    if (load.error) {
        if (report)
            report(QStringLiteral("设置文件有误，本次使用默认设置。\n\n") + SettingsErrorText(Utf8(*load.error)));
        return DefaultSettings();
    }
    return std::move(load.settings);
}

namespace {

// The fixed layout was drawn for small tabs and radio buttons whose caption
// sits close to the mark: "开始监控" has to fit 64 px, thirteen tabs one strip.
class CompactStyle : public QProxyStyle {
public:
    // Tabs get 10 px of horizontal padding and radio captions 3 px from the mark; every other
    // metric comes from the underlying style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_TabBarTabHSpace:
            return 10;
        case PM_RadioButtonLabelSpacing:
            return 3;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

}  // namespace

void ApplyWindowStyle(QApplication& app) {
    // The application takes ownership of the style.
    QApplication::setStyle(new CompactStyle);
    QFont font = app.font();
    // A pixel size, not points, so text keeps the size the fixed pixel layout was drawn for.
    font.setPixelSize(12);
    app.setFont(font);
}

bool SaveScreenshots(MainWindow& window, const QString& dir) {
    // If the folder cannot be made, nothing is saved.
    if (!QDir().mkpath(dir)) return false;
    TabControl& tabs = window.tabs();
    const int shown = tabs.currentIndex();
    bool saved = true;
    for (int i = 0; i < tabs.count(); ++i) {
        // Each tab is brought to front before grabbing so the picture shows that page.
        tabs.setCurrentIndex(i);
        // Two-digit numbers from 1: the first tab is page-01.png.
        const QString file = QDir(dir).filePath(QStringLiteral("page-%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
        // The save comes before the && so every page is still attempted after a failed one.
        saved = window.grab().save(file) && saved;
    }
    // The page shown before is brought back; each switch above also emitted currentChanged.
    tabs.setCurrentIndex(shown);
    return saved;
}

}  // namespace lumora
