#include "wizard/app_setup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "wizard/preferences.h"

static void InitCompiledResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace wizard {

void InitResources()
{
    static bool done = false;
    if (done) return;
    done = true;
    InitCompiledResources();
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

void SetUpApplication(QApplication& app)
{
    InitResources();
    QApplication::setOrganizationName(QString::fromUtf8(prefs::kOrganization));
    QApplication::setApplicationName(QString::fromUtf8(prefs::kApplication));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));

    // Standard dialogs (the file dialog, the folder tree's context texts) in
    // Chinese like the rest of the program.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    }

    QFont font(DialogFontFamily());
    font.setPointSize(9);
    QApplication::setFont(font);
}

}  // namespace wizard
