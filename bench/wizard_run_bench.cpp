// Times the wizard's conversion run (offscreen, every question answered
// through the seam) over a generated site, against the batch command over a
// fresh copy of the same site in the same run, and prints the ratio; and
// measures how long the wizard's UI thread went without handling events
// during its run (a 10 ms timer that should tick all along).
//
//   wizard_run_bench [--pages N] [--page-kb K] [--rounds R] [--cli PATH] [--keep]
//                    [--master DIR] [--gaps]
//
// --master DIR generates the site into DIR once and reuses it on later
// runs; --gaps prints every gap of the UI thread over 30 ms with its moment.
//
// By default 40,000 pages of about 2 KB. Each round converts fresh copies of
// the site, one with each face, in alternating order; the best time of each
// counts. Both faces do the same file work (a backup and a synced rewrite
// per converted page) through the same run of the core; the CPU times show
// the faces' own costs. The wizard is held against the batch command's
// default run. Targets: at most 1.2 x, and no stall of the UI thread longer
// than 100 ms.
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/folder_scan.h"
#include "support/lookup.h"
#include "support/scripted_seam.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_convert.h"
#include "wizard/pages/page_import_info.h"
#include "wizard/sheet.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard_run_bench_site.h"

namespace {

struct Options {
    int pages = 40000;
    int pageKb = 2;
    int rounds = 3;
    QString cli;
    QString master;
    bool keep = false;
    bool gaps = false;
};

Options ParseOptions(const QStringList& args)
{
    Options options;
    options.cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/html-convertor-cli");
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pages") && i + 1 < args.size())
            options.pages = args[++i].toInt();
        else if (args[i] == QLatin1String("--page-kb") && i + 1 < args.size())
            options.pageKb = std::max(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            options.rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--cli") && i + 1 < args.size())
            options.cli = args[++i];
        else if (args[i] == QLatin1String("--master") && i + 1 < args.size())
            options.master = args[++i];
        else if (args[i] == QLatin1String("--keep"))
            options.keep = true;
        else if (args[i] == QLatin1String("--gaps"))
            options.gaps = true;
    }
    return options;
}

bool CopyTree(const QString& from, const QString& to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

struct Timing {
    double seconds = -1;
    double cpuSeconds = 0;  // user + system
    double firstPage = 0;   // the wizard: when the first page was reported
    double lastPage = 0;    // ... and when the last one was
    double longestGap = 0;  // the wizard: longest time between two ticks of its 10 ms timer, in s
    int ticks = 0;
};

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The batch command over site (its report goes nowhere).
Timing TimeBatchCommand(const QString& cli, const QString& site, const QStringList& extra)
{
    Timing timing;
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(cli, QStringList{QStringLiteral("--no-copy-support")} + extra + QStringList{site});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return timing;
    timing.seconds = timer.nsecsElapsed() / 1e9;
    timing.cpuSeconds = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return timing;
}

// From Next on the settings page until the wizard offers Next after the run
// (the short pause that lets the final state be seen included).
Timing TimeWizardRun(const QString& site, bool printGaps, int* converted)
{
    Timing timing;
    seam::test::SetScripted(true);
    auto sheet = std::make_unique<CSheet>();
    sheet->show();
    sheet->button(QWizard::CommitButton)->click();
    lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet.get()), "acknowledgeBox")->setChecked(true);
    sheet->button(QWizard::NextButton)->click();
    // The same files in the same order as the batch command lists them.
    FileListModel& files = sheet->State().Files();
    core::ScanFolder(QFile::encodeName(site).toStdString(), core::ParseExtensionList("htm;html"), true,
                     [&files](const std::string& path) { files.Add(path); });
    sheet->button(QWizard::NextButton)->click();  // to the settings page

    CPageConvert* page = lookup::Page<CPageConvert>(sheet.get());
    QElapsedTimer timer;
    QEventLoop loop;
    double cpuBefore = 0;
    // Ticks every 10 ms while the UI thread handles events; a longer gap
    // between two ticks is a time the window could not repaint or answer.
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(10);
    QElapsedTimer sinceTick;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e9;
        if (printGaps && gap > 0.030)
            std::printf("  gap of %.0f ms ending at %.3f s\n", gap * 1e3, timer.nsecsElapsed() / 1e9);
        timing.longestGap = std::max(timing.longestGap, gap);
        sinceTick.start();
        ++timing.ticks;
    });
    QObject::connect(page, &CPageConvert::FileStarted, [&](int row) {
        if (row == 0 && timing.firstPage == 0) timing.firstPage = timer.nsecsElapsed() / 1e9;
    });
    QObject::connect(page, &CPageConvert::RunFinished, [&] { timing.lastPage = timer.nsecsElapsed() / 1e9; });
    QObject::connect(page, &QWizardPage::completeChanged, [&] {
        if (!page->isComplete()) return;
        timing.seconds = timer.nsecsElapsed() / 1e9;
        timing.cpuSeconds = CpuSeconds(RUSAGE_SELF) - cpuBefore;
        // The gap up to this moment counts too.
        timing.longestGap = std::max(timing.longestGap, sinceTick.nsecsElapsed() / 1e9);
        watchdog.stop();
        loop.quit();
    });
    cpuBefore = CpuSeconds(RUSAGE_SELF);
    timer.start();
    sinceTick.start();
    watchdog.start();
    // From the event loop, so that the click (which lays out and shows the
    // convert page) is measured by the watchdog too.
    QTimer::singleShot(0, [&] {
        sinceTick.start();
        sheet->button(QWizard::CommitButton)->click();  // to the convert page: the run starts
    });
    loop.exec();
    *converted = sheet->State().tally.convertedFiles;
    sheet.reset();
    return timing;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments());
    if (!QFile::exists(options.cli)) {
        std::fprintf(stderr, "wizard_run_bench: batch command not found at %s (give --cli PATH)\n",
                     qPrintable(options.cli));
        return 2;
    }

    QTemporaryDir work;
    work.setAutoRemove(!options.keep);
    const QString master =
        options.master.isEmpty() ? work.path() + QStringLiteral("/master") : options.master;
    const QString stamp = master + QStringLiteral("/.stats");
    bench::SiteStats stats;
    QFile saved(stamp);
    if (!options.master.isEmpty() && saved.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = saved.readAll().split(' ');
        if (fields.size() == 3) stats = {fields[0].toInt(), fields[1].toInt(), fields[2].toLongLong()};
    }
    if (stats.pages == 0) {
        std::fprintf(stderr, "wizard_run_bench: generating %d pages in %s ...\n", options.pages,
                     qPrintable(master));
        stats = bench::GenerateSite(master.toStdString(), options.pages,
                                    static_cast<std::size_t>(options.pageKb) * 1024);
        if (saved.open(QIODevice::WriteOnly))
            saved.write(QByteArray::number(stats.pages) + ' ' + QByteArray::number(stats.convertible) + ' ' +
                        QByteArray::number(stats.bytes));
        saved.close();
    } else {
        std::fprintf(stderr, "wizard_run_bench: reusing the %d pages in %s\n", stats.pages,
                     qPrintable(master));
    }

    Timing batch;  // the batch command's default run
    Timing wizard;
    int converted = 0;
    std::vector<double> ratios;     // per round, the wizard until Next is offered
    std::vector<double> runRatios;  // per round, the wizard until its last page was shown
    double longestGap = 0;          // over every round
    const auto keepBest = [](Timing& best, const Timing& round) {
        if (best.seconds < 0 || round.seconds < best.seconds) best = round;
    };
    for (int round = 0; round < options.rounds; ++round) {
        const QString sites[2] = {work.path() + QStringLiteral("/batch%1").arg(round),
                                  work.path() + QStringLiteral("/wizard%1").arg(round)};
        for (const QString& site : sites) {
            if (!CopyTree(master, site)) {
                std::fprintf(stderr, "wizard_run_bench: copying the site failed\n");
                return 2;
            }
        }
        ::sync();
        Timing batchRound;
        Timing wizardRound;
        if (round % 2 == 0) {
            batchRound = TimeBatchCommand(options.cli, sites[0], {});
            wizardRound = TimeWizardRun(sites[1], options.gaps, &converted);
        } else {
            wizardRound = TimeWizardRun(sites[1], options.gaps, &converted);
            batchRound = TimeBatchCommand(options.cli, sites[0], {});
        }
        if (batchRound.seconds <= 0 || wizardRound.seconds <= 0) {
            std::fprintf(stderr, "wizard_run_bench: a run did not complete\n");
            return 1;
        }
        std::printf(
            "round %d: batch %.3f s (cpu %.3f s), wizard %.3f s (cpu %.3f s; first page at %.3f s, last at "
            "%.3f s; longest UI stall %.0f ms over %d ticks)\n",
            round + 1, batchRound.seconds, batchRound.cpuSeconds, wizardRound.seconds, wizardRound.cpuSeconds,
            wizardRound.firstPage, wizardRound.lastPage, wizardRound.longestGap * 1e3, wizardRound.ticks);
        std::fflush(stdout);
        ratios.push_back(wizardRound.seconds / batchRound.seconds);
        runRatios.push_back(wizardRound.lastPage / batchRound.seconds);
        longestGap = std::max(longestGap, wizardRound.longestGap);
        keepBest(batch, batchRound);
        keepBest(wizard, wizardRound);
        if (!options.keep) {
            for (const QString& site : sites) QDir(site).removeRecursively();
        }
    }
    std::printf("site: %d pages, %.1f MB, %d expected to convert (wizard converted %d)\n", stats.pages,
                stats.bytes / 1e6, stats.convertible, converted);
    std::printf("batch command, default run: %.3f s (cpu %.3f s)\n", batch.seconds, batch.cpuSeconds);
    std::printf("wizard run (offscreen, seam answering): %.3f s (cpu %.3f s)\n", wizard.seconds,
                wizard.cpuSeconds);
    // Rounds run under the same conditions for both faces; on a busy machine
    // the median of the rounds' ratios says more than the best times.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("wizard's pages all shown after %.3f s; Next offered %.0f ms later (the end pause)\n",
                wizard.lastPage, (wizard.seconds - wizard.lastPage) * 1e3);
    std::printf("ratio wizard / batch command, best times: %.2f (target <= 1.2)\n",
                wizard.seconds / batch.seconds);
    std::printf("ratio wizard / batch command, median of rounds: %.2f; to the last page shown: %.2f\n",
                median(ratios), median(runRatios));
    std::printf(
        "longest time the wizard's UI thread handled no events, over all rounds: %.0f ms "
        "(a 10 ms timer's longest gap; target <= 100 ms)\n",
        longestGap * 1e3);
    return converted == stats.convertible ? 0 : 1;
}
