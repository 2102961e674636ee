/*
 * Prepares the application before the wizard opens: names the settings store, sets the window
 * icon, decides the language and installs its translator, then sets a 9-point font chosen for that
 * language. SetUpApplication runs these steps in this order because the font family depends on the
 * language. A static flag registers compiled resources only once. ApplyLanguage keeps its
 * installed translator in a static pointer, and a later call removes and deletes it first.
 */
#include "wizard/app_setup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "wizard/preferences.h"

static void InitCompiledResources()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, hence this file-scope helper.
    Q_INIT_RESOURCE(resources);
}

namespace wizard {

void InitResources()
{
    // The static flag lets tests and SetUpApplication both call this while registering the
    // resources only once.
    static bool done = false;
    if (done) return;
    done = true;
    InitCompiledResources();
}

QString DialogFontFamily(texts::Language language)
{
    if (language == texts::Language::English) {
        // A Latin font for English: a CJK font draws its quotes and
        // punctuation full-width.
        static const char* const kLatin[] = {"Segoe UI", "Tahoma", "DejaVu Sans", "Liberation Sans",
                                             "Noto Sans"};
        const QStringList installed = QFontDatabase::families();
        // The first installed candidate in list order wins, compared case-insensitively; if none
        // is installed, the system's general font family is used.
        for (const char* candidate : kLatin) {
            const QString family = QString::fromUtf8(candidate);
            if (installed.contains(family, Qt::CaseInsensitive)) return family;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    // Chinese, and any language other than English, takes the CJK list.
    return DialogFontFamily();
}

QString DialogFontFamily()
{
    static const char* const kCandidates[] = {
        "Noto Sans CJK SC",  "Source Han Sans SC", "WenQuanYi Micro Hei",
        "WenQuanYi Zen Hei", "Microsoft YaHei",    "SimSun",
        "Noto Sans SC",
    };
    const QStringList installed = QFontDatabase::families();
    for (const char* candidate : kCandidates) {
        const QString family = QString::fromUtf8(candidate);
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return QApplication::font().family();
}

texts::Language ChooseLanguage(const QStringList& uiLanguages, int preference)
{
    // Only 1 and 2 force a language; any other stored value follows the system's UI languages.
    if (preference == 1) return texts::Language::Chinese;
    if (preference == 2) return texts::Language::English;
    // No languages at all (a "C" locale) keeps the program's own Chinese, as
    // the batch command does.
    if (uiLanguages.isEmpty()) return texts::Language::Chinese;
    // Only the first UI language is consulted; later tags are ignored.
    return texts::LanguageForTag(uiLanguages.first().toStdString());
}

void ApplyLanguage(texts::Language language)
{
    InitResources();
    static QTranslator* installed = nullptr;
    // The earlier translator is removed and deleted first, so repeated calls leave at most one
    // installed.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // The texts table switches even when no translator loads below.
    texts::SetLanguage(language);
    auto translator = std::make_unique<QTranslator>();
    // The sources speak Chinese, so English needs the wizard's translation;
    // Qt's own texts are English already and need one only for Chinese.
    const bool loaded = language == texts::Language::English
                            ? translator->load(QStringLiteral(":/translations/html-convertor_en.qm"))
                            : translator->load(QStringLiteral("qtbase_zh_CN"),
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The translator is kept only if it loaded and installed. Otherwise the unique_ptr deletes it,
    // and no translator remains from this call.
    if (loaded && QCoreApplication::installTranslator(translator.get())) {
        installed = translator.release();
    }
}

void SetUpApplication(QApplication& /*app*/)
{
    InitResources();
    QApplication::setOrganizationName(QString::fromUtf8(prefs::kOrganization));
    QApplication::setApplicationName(QString::fromUtf8(prefs::kApplication));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));

    const texts::Language language =
        ChooseLanguage(QLocale::system().uiLanguages(), prefs::ReadInt(prefs::Key::Language));
    ApplyLanguage(language);

    QFont font(DialogFontFamily(language));
    font.setPointSize(9);
    QApplication::setFont(font);
}

}  // namespace wizard
