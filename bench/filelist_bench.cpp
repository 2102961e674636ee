// The file list at scale: adding 100,000 paths one by one, and the add-folder
// command scanning a large tree into the list, with the view attached as on
// the add-files page. The tree comes from HC_BENCH_TREE (filelist_bench.sh
// makes one and sets it); without it the scan benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "selection/dlg_file_filter.h"
#include "selection/file_list_model.h"
#include "core/folder_scan.h"
#include "selection/list_ctrl_main.h"
#include "selection/page_add_files.h"
#include "wizard/modal_seam.h"
#include "wizard/page_import_info.h"
#include "wizard/preferences.h"
#include "wizard/sheet.h"

namespace {

constexpr int kPaths = 100'000;

std::vector<QString> MakePaths()
{
    std::vector<QString> paths;
    paths.reserve(kPaths);
    for (int i = 0; i < kPaths; ++i) {
        paths.push_back(
            QStringLiteral("/srv/www/site/section%1/folder%2/page%3.htm").arg(i % 10).arg(i % 100).arg(i));
    }
    return paths;
}

void BM_AddUnique100k(benchmark::State& state)
{
    const std::vector<QString> paths = MakePaths();
    for (auto _ : state) {
        selection::FileListModel model;
        CListCtrlMain view(&model);
        view.InitColumns();
        view.resize(600, 400);
        view.show();
        for (const QString& p : paths) model.AddUnique(p);
        QApplication::processEvents();  // the view lays out and paints once
        if (model.Count() != kPaths) state.SkipWithError("paths lost");
        // Adding everything again finds every path listed.
        int refused = 0;
        for (const QString& p : paths) refused += model.AddUnique(p) < 0;
        if (refused != kPaths) state.SkipWithError("duplicates accepted");
    }
    state.counters["paths"] = kPaths;
}
BENCHMARK(BM_AddUnique100k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

// The add-folder command as a user runs it: browser and filter answered,
// recursive, all files or the extension list.
void ScanThroughThePage(benchmark::State& state, bool allFiles)
{
    const char* tree = std::getenv("HC_BENCH_TREE");
    if (!tree || !*tree) {
        state.SkipWithError("HC_BENCH_TREE not set (run filelist_bench.sh)");
        return;
    }
    seam::test::SetScripted(true);
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CSheet* sheet = GetSheet();
        sheet->show();
        sheet->NextButton()->click();
        sheet->PageImportInfo()->AcknowledgeBox()->setChecked(true);
        sheet->NextButton()->click();
        seam::test::PushFolder(QString::fromLocal8Bit(tree));
        seam::test::PushDialogHandler([allFiles](QDialog& d) {
            auto& filter = dynamic_cast<CDlgFileFilter&>(d);
            (allFiles ? filter.AllFilesRadio() : filter.ExtensionRadio())->click();
            filter.FilterCombo()->setEditText(QStringLiteral("htm;html"));
            filter.RecursiveBox()->setChecked(true);
            filter.OkButton()->click();
            return d.result();
        });
        QApplication::processEvents();
        state.ResumeTiming();

        sheet->PageAddFiles()->AddFolderAction()->trigger();
        QApplication::processEvents();

        state.PauseTiming();
        listed = sheet->Files().Count();
        DestroySheet();
        seam::test::Reset();
        state.ResumeTiming();
    }
    state.counters["files"] = listed;
}

// The walk alone, for comparison: what the scan costs before any list.
void BM_WalkTreeOnly(benchmark::State& state)
{
    const char* tree = std::getenv("HC_BENCH_TREE");
    if (!tree || !*tree) {
        state.SkipWithError("HC_BENCH_TREE not set (run filelist_bench.sh)");
        return;
    }
    std::size_t files = 0;
    for (auto _ : state) {
        files = 0;
        core::ScanFolder(tree, {}, true, [&files](const std::string&) { ++files; });
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_WalkTreeOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ScanTreeAllFiles(benchmark::State& state)
{
    ScanThroughThePage(state, true);
}
BENCHMARK(BM_ScanTreeAllFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ScanTreeHtmHtml(benchmark::State& state)
{
    ScanThroughThePage(state, false);
}
BENCHMARK(BM_ScanTreeHtmHtml)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;  // the benchmark never touches the user's settings
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
