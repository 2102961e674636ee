#include "core/support_files.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "core/backup_name.h"
#include "core/page_commit.h"
#include "core/run_journal.h"
#include "core/site_run.h"
#include "engine/page_file.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/file_copy.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"
#include "engine/platform/process.h"

#ifndef HC_DATA_DIR
#define HC_DATA_DIR "/usr/local/share/html-convertor"
#endif

namespace core {

const std::array<const char*, 9> SupportFileNames = {
    "vqmenu.js",   "vqdom.js",  "vqfilter.js", "vqhilight.js", "vqie.js",
    "vqscroll.js", "vqinit.js", "vqslip.js",   "vqwinels.js",
};

int CopyFileRetry(const std::string& source, const std::string& target, bool failIfExists,
                  bool clearReadOnlyFirst)
{
    if (clearReadOnlyFirst && platform::PathExists(target)) {
        const platform::FileMode mode = platform::ReadFileMode(target);
        if (platform::IsReadOnly(mode)) platform::ClearReadOnly(target, mode);
    }
    constexpr int kAttempts = 3;
    int error = 0;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        error = platform::CopyFileExact(source, target, failIfExists);
        if (error == 0) return 0;
        // A file briefly held by another program (a virus scanner, an editor
        // saving) is often free again a moment later.
        if (attempt < kAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return error;
}

std::string GetModuleFolder()
{
    // Computed once; the executable does not move while it runs.
    static const std::string folder = [] {
        const std::string path = platform::ExecutablePath();
        const std::size_t slash = platform::LastPathSeparator(path);
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }();
    return folder;
}

namespace {

std::string JsFolderBelow(const std::string& base)
{
    return base + platform::kPathSeparator + "resource" + platform::kPathSeparator + "js";
}

// An installed program lives in <prefix>/bin with its data in
// <prefix>/share/html-convertor; a build or an unpacked copy keeps
// resource/js beside the executable.
std::string InstalledJsFolder(const std::string& programFolder)
{
    const std::string bin = "/bin";
    if (programFolder.size() >= bin.size() &&
        programFolder.compare(programFolder.size() - bin.size(), bin.size(), bin) == 0) {
        const std::string relocated = JsFolderBelow(
            programFolder.substr(0, programFolder.size() - bin.size()) + "/share/html-convertor");
        if (platform::IsDirectory(relocated)) return relocated;
        const std::string configured = JsFolderBelow(HC_DATA_DIR);
        if (platform::IsDirectory(configured)) return configured;
    }
    return {};
}

}  // namespace

std::vector<std::string> SupportFilePathsIn(const std::string& programFolder)
{
    std::string jsFolder = JsFolderBelow(programFolder);
    if (!platform::IsDirectory(jsFolder)) {
        std::string installed = InstalledJsFolder(programFolder);
        if (!installed.empty()) jsFolder = std::move(installed);
    }
    std::vector<std::string> paths;
    paths.reserve(SupportFileNames.size());
    for (const char* name : SupportFileNames) paths.push_back(jsFolder + platform::kPathSeparator + name);
    return paths;
}

std::vector<std::string> SupportFilePaths()
{
    return SupportFilePathsIn(GetModuleFolder());
}

namespace {

// The runtime copy as part of its run: before a file is written, the
// journal records it (new, or over a different file whose bytes are first
// copied beside it under a hidden name and flushed); once written, the
// hidden copy becomes "NAME.bak", as a page's copy does. The end record
// carries the run's totals with the files counted.
class SupportCopyJournal {
public:
    ~SupportCopyJournal() { Finish(); }

    void Open(const std::string& runId, const std::string& journalFolder)
    {
        const std::string folder = JournalFolder(journalFolder);
        if (folder.empty()) return;
        const std::string file = platform::JoinPath(folder, runId + ".jsonl");
        RunSummary summary;
        // A run without backups cannot be undone: nothing to keep for it.
        if (!ReadRunSummary(file, summary) || !summary.backup) return;
        if (journal_.OpenExisting(file) != 0) return;
        runId_ = runId;
        journal_.SetRun(summary.startTime, summary.backup, true);
        journal_.SetTotals(summary.totals);
        journal_.SetStates(summary.state == RunState::Recovered, summary.undoStopped, summary.undoFinished);
        journal_.AddSupportBegin();
    }

    // Records the file about to be written; false when it needs no record
    // (no journal, or it holds the source's bytes already). error: the
    // record could not be made durable.
    bool Before(const std::string& source, const std::string& target, int& error)
    {
        error = 0;
        if (!journal_.IsOpen()) return false;
        std::string sourceBytes;
        if (ReadFileBytes(source, sourceBytes) != 0) return false;  // the copy fails by itself
        Entry entry;
        entry.newBytes = Summarize(sourceBytes);
        std::string oldBytes;
        const bool exists = ReadFileBytes(target, oldBytes) == 0;
        if (exists) {
            entry.oldBytes = Summarize(oldBytes);
            if (entry.oldBytes == entry.newBytes) return false;
            entry.replaced = true;
            entry.copy = engine::TemporaryNameBeside(target, runId_ + "-s" + std::to_string(count_++));
            if ((error = SaveCopy(target, entry.copy, oldBytes)) != 0) return false;
        } else if (platform::PathExists(target)) {
            return false;  // a folder, say: the copy fails by itself
        }
        journal_.AddSupport(target, entry.replaced, entry.oldBytes, entry.newBytes, entry.copy);
        if ((error = journal_.Write()) == 0) error = journal_.Flush();
        if (error != 0) {
            if (entry.replaced) platform::RemoveFile(entry.copy);
            return false;
        }
        entries_[target] = entry;
        folders_.push_back(platform::FolderOfPath(target));
        return true;
    }

    void After(const std::string& target, bool written)
    {
        auto it = entries_.find(target);
        if (it == entries_.end()) return;
        const Entry entry = it->second;
        entries_.erase(it);
        if (!written) {
            // The file keeps what it had: put back if the failed copy touched it.
            if (entry.replaced) {
                std::string now;
                std::string old;
                if (ReadFileBytes(target, now) == 0 && !(Summarize(now) == entry.oldBytes) &&
                    ReadFileBytes(entry.copy, old) == 0)
                    CopyFileRetry(entry.copy, target, false, true);
                platform::RemoveFile(entry.copy);
            }
            return;
        }
        std::string backup;
        if (entry.replaced) {
            if (GiveBackupName(SystemFileOps(), entry.copy, target, backup) != 0)
                return;  // the recovery finds the copy by its record
        }
        journal_.AddSupportDone(target, backup, entry.replaced);
        journal_.Write();
    }

    void Finish()
    {
        if (!journal_.IsOpen()) return;
        std::sort(folders_.begin(), folders_.end());
        folders_.erase(std::unique(folders_.begin(), folders_.end()), folders_.end());
        for (const std::string& folder : folders_) platform::FlushFolder(folder);
        journal_.AddSupportEnd();
        journal_.Write();
        journal_.Flush();
        journal_.Close();
    }

private:
    struct Entry {
        bool replaced = false;
        ByteSummary oldBytes;
        ByteSummary newBytes;
        std::string copy;
    };

    static int SaveCopy(const std::string& target, const std::string& copy, const std::string& bytes)
    {
        int fd = -1;
        int rc = platform::CreateNewFile(copy, fd);
        if (rc != 0) return rc;
        rc = platform::WriteAt(fd, 0, bytes);
        int readFd = -1;
        platform::FileTime time;
        if (rc == 0 && platform::OpenForReading(target, readFd) == 0) {
            if (platform::ReadLastWriteTime(readFd, time) == 0) platform::SetLastWriteTime(fd, time);
            platform::ClosePage(readFd);
        }
        if (rc == 0) rc = platform::FlushFile(fd);
        platform::CloseFile(fd);
        if (rc != 0) platform::RemoveFile(copy);
        return rc;
    }

    RunJournal journal_;
    std::string runId_;
    unsigned count_ = 0;
    std::map<std::string, Entry> entries_;
    std::vector<std::string> folders_;
};

}  // namespace

CopyReport CopySupportFiles(const std::vector<std::string>& folders, const std::vector<std::string>& sources,
                            bool dryRun, RunObserver& observer, const std::string& runId,
                            const std::string& journalFolder)
{
    CopyReport report;
    SupportCopyJournal journal;
    if (!dryRun && !runId.empty()) journal.Open(runId, journalFolder);
    const std::size_t total = folders.size() * sources.size();
    report.copies.reserve(total);
    std::size_t index = 0;
    for (const std::string& folder : folders) {
        for (const std::string& source : sources) {
            if (observer.StopRequested()) {
                report.aborted = true;
                return report;
            }
            const std::size_t slash = platform::LastPathSeparator(source);
            CopyOutcome copy{source, folder + source.substr(slash == std::string::npos ? 0 : slash + 1),
                             CopyState::Planned, 0};
            observer.CopyStarted(index++, total);
            const bool recorded = !dryRun && journal.Before(source, copy.target, copy.systemError);
            if (copy.systemError != 0) {
                // Without a durable record naming it, the file is not touched.
                copy.state = CopyState::Failed;
                report.copies.push_back(copy);
                observer.CopyFinished(copy);
                continue;
            }
            for (;;) {
                if (dryRun) {
                    // Nothing is written; a source that is not there would fail the copy.
                    const bool exists = platform::PathExists(source);
                    if (!exists || platform::IsDirectory(source)) {
                        copy.state = CopyState::Failed;
                        copy.systemError = exists ? platform::kErrorIsDirectory : platform::kErrorNotFound;
                    }
                    break;
                }
                // Overwrite what is there, a read-only target included.
                copy.systemError = CopyFileRetry(source, copy.target, false, true);
                copy.state = copy.systemError == 0 ? CopyState::Done : CopyState::Failed;
                if (copy.state == CopyState::Done) break;
                const CopyDecision decision = observer.CopyFailed(copy);
                if (decision == CopyDecision::Retry) continue;
                if (decision == CopyDecision::Abort) {
                    if (recorded) journal.After(copy.target, false);
                    report.copies.push_back(copy);
                    observer.CopyFinished(copy);
                    report.aborted = true;
                    return report;
                }
                break;
            }
            if (recorded) journal.After(copy.target, copy.state == CopyState::Done);
            report.copies.push_back(copy);
            observer.CopyFinished(copy);
        }
    }
    return report;
}

}  // namespace core
