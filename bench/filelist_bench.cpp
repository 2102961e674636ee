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
#include <QWizard>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/folder_scan.h"
#include "support/lookup.h"
#include "support/scripted_seam.h"
#include "wizard/dialogs/dlg_file_filter.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/pages/page_import_info.h"
#include "wizard/preferences.h"
#include "wizard/sheet.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"

namespace {

constexpr int kPaths = 100'000;

std::vector<std::string> MakePaths()
{
    std::vector<std::string> paths;
    paths.reserve(kPaths);
    for (int i = 0; i < kPaths; ++i) {
        paths.push_back("/srv/www/site/section" + std::to_string(i % 10) + "/folder" +
                        std::to_string(i % 100) + "/page" + std::to_string(i) + ".htm");
    }
    return paths;
}

void BM_AddPaths100k(benchmark::State& state)
{
    const std::vector<std::string> paths = MakePaths();
    for (auto _ : state) {
        FileListModel model;
        CListCtrlMain view(&model);
        view.InitColumns();
        view.resize(600, 400);
        view.show();
        for (const std::string& p : paths) model.Add(p);
        QApplication::processEvents();  // the view lays out and paints once
        if (model.Count() != kPaths) state.SkipWithError("paths lost");
        // Adding everything again finds every path listed.
        int refused = 0;
        for (const std::string& p : paths) refused += model.Add(p) ? 0 : 1;
        if (refused != kPaths) state.SkipWithError("duplicates accepted");
    }
    state.counters["paths"] = kPaths;
}
BENCHMARK(BM_AddPaths100k)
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
        auto sheet = std::make_unique<CSheet>();
        sheet->show();
        sheet->button(QWizard::CommitButton)->click();
        lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet.get()), "acknowledgeBox")
            ->setChecked(true);
        sheet->button(QWizard::NextButton)->click();
        seam::test::PushFolder(QString::fromLocal8Bit(tree));
        seam::test::PushDialogHandler([allFiles](QDialog& d) {
            auto& filter = dynamic_cast<CDlgFileFilter&>(d);
            lookup::Child<QRadioButton>(filter, allFiles ? "allFilesRadio" : "extensionRadio")->click();
            lookup::Child<QComboBox>(filter, "filterCombo")->setEditText(QStringLiteral("htm;html"));
            lookup::Child<QCheckBox>(filter, "recursiveBox")->setChecked(true);
            lookup::Child<QPushButton>(filter, "okButton")->click();
            return d.result();
        });
        QApplication::processEvents();
        state.ResumeTiming();

        lookup::Child<QAction>(sheet->PageAddFiles(), "addFolderAction")->trigger();
        QApplication::processEvents();

        state.PauseTiming();
        listed = sheet->State().Files().Count();
        sheet.reset();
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
