// What the program sets up before the wizard opens: the CJK dialog font at
// 9 points, the language (the texts, the wizard's English or Qt's Chinese),
// the settings names and the icon.
#include "wizard/app_setup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_preview.h"

namespace {

using AppSetupTest = driver::WizardTest;

TEST_F(AppSetupTest, DialogsUseACjkFontAt9PointsAndQtSpeaksChinese)
{
    wizard::SetUpApplication(*qApp);
    EXPECT_EQ(QApplication::font().pointSize(), 9);
    const QString family = wizard::DialogFontFamily();
    EXPECT_EQ(QApplication::font().family(), family);
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"))) {
        GTEST_SKIP() << "no CJK font installed (scripts/install-deps.sh installs fonts-noto-cjk)";
    }
    EXPECT_EQ(family, QStringLiteral("Noto Sans CJK SC"));
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese));

    // In Chinese the standard dialogs' texts come from Qt's Chinese
    // translation (the language this process's locale picked is replaced).
    wizard::ApplyLanguage(texts::Language::Chinese);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QString::fromUtf8("打开(&O)"));
    EXPECT_EQ(QApplication::organizationName(), QStringLiteral("Harnwick"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Orvane Veltrix"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// The language decision itself: the stored preference first, else the
// first of the user's UI languages.
TEST(ChooseLanguageTest, PreferenceFirstThenTheFirstUiLanguage)
{
    using texts::Language;
    const struct {
        const char* name;
        QStringList uiLanguages;
        int preference;
        Language expected;
    } cases[] = {
        {"an English desktop, automatic", {"en-US", "en"}, 0, Language::English},
        {"a Chinese desktop, automatic", {"zh-CN", "zh-Hans-CN", "zh"}, 0, Language::Chinese},
        {"Chinese after English is not first", {"en-GB", "zh-CN"}, 0, Language::English},
        {"Chinese before English is first", {"zh-TW", "en-US"}, 0, Language::Chinese},
        {"a German desktop gets English", {"de-DE", "de"}, 0, Language::English},
        {"no languages at all (C locale)", {}, 0, Language::Chinese},
        {"the C locale", {"C"}, 0, Language::Chinese},
        {"Chinese chosen on an English desktop", {"en-US"}, 1, Language::Chinese},
        {"English chosen on a Chinese desktop", {"zh-CN"}, 2, Language::English},
        {"an unknown stored value means automatic", {"en-US"}, 7, Language::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wizard::ChooseLanguage(c.uiLanguages, c.preference), c.expected);
    }
}

// The wizard started in a process of its own, offscreen, under a given
// environment and stored preference; it prints the window title, Back,
// Next, Cancel, Finish, the settings page's language note and Qt's own
// "&Open".
QStringList StartWizardUnder(const QString& lang, int preference)
{
    QTemporaryDir config;
    if (preference != 0) {
        QSettings store(config.path() + QStringLiteral("/Harnwick/Orvane Veltrix.conf"),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("HTML Convertor/Language"), preference);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess wizard;
    wizard.setProcessEnvironment(env);
    wizard.start(QStringLiteral(HC_WIZARD_LANGUAGE_PROBE), {});
    if (!wizard.waitForFinished(60000)) return {QStringLiteral("(the wizard did not end)")};
    return QString::fromUtf8(wizard.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QStringList kEnglish = {
    QStringLiteral("Veltrix Conversion Wizard"),
    QStringLiteral("< &Back"),
    QStringLiteral("&Next >"),
    QStringLiteral("Cancel"),
    QStringLiteral("&Finish"),
    QStringLiteral("Takes effect the next time the wizard starts."),
    QStringLiteral("&Open"),
};
const QStringList kChinese = {
    QString::fromUtf8("Veltrix 转换向导"),
    QString::fromUtf8("< 上一步(&B)"),
    QString::fromUtf8("下一步(&N) >"),
    QString::fromUtf8("取消"),
    QString::fromUtf8("完成(&F)"),
    QString::fromUtf8("重新启动后生效。"),
    QString::fromUtf8("打开(&O)"),
};

TEST(WizardLanguageTest, TheEnvironmentOrTheStoredPreferenceChoosesTheWizardsLanguage)
{
    const struct {
        const char* name;
        const char* lang;
        int preference;
        const QStringList& expected;
    } cases[] = {
        {"English desktop", "en_US.UTF-8", 0, kEnglish},
        {"Chinese desktop", "zh_CN.UTF-8", 0, kChinese},
        {"English desktop, Chinese chosen", "en_US.UTF-8", 1, kChinese},
        {"Chinese desktop, English chosen", "zh_CN.UTF-8", 2, kEnglish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartWizardUnder(QString::fromLatin1(c.lang), c.preference), c.expected);
    }
}

}  // namespace

// English is drawn in a Latin font (a CJK font sets its quotes and
// punctuation full-width); the preview's code in the system's fixed-width one.
TEST(DialogFontTest, EnglishGetsALatinFontAndThePreviewAFixedWidthOne)
{
    EXPECT_EQ(wizard::DialogFontFamily(texts::Language::Chinese), wizard::DialogFontFamily());
    const QString english = wizard::DialogFontFamily(texts::Language::English);
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "no Latin UI font installed (fonts-dejavu-core)";
    EXPECT_NE(english, wizard::DialogFontFamily());
    EXPECT_TRUE(QFontDatabase::writingSystems(english).contains(QFontDatabase::Latin))
        << english.toStdString();
    EXPECT_FALSE(QFontDatabase::writingSystems(english).contains(QFontDatabase::SimplifiedChinese));

    CDlgPreview preview;
    for (const QPlainTextEdit* view : {lookup::Child<QPlainTextEdit>(preview, "oldView"),
                                       lookup::Child<QPlainTextEdit>(preview, "newView")}) {
        const QFontMetrics metrics(view->font());
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('M')))
            << QFontInfo(view->font()).family().toStdString();
    }
}
