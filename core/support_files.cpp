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

// The runtime copy, file by file, through the run's file operations. The new
// bytes go to a hidden file beside the target, flushed, which then takes the
// target's name in one step: a stop, a full disk or a power loss at any
// instant leaves the old file or the new one, never neither. As part of a
// run, the journal records each file before it is written (new, or over a
// different file) with absolute paths; with backups the bytes of a file it
// replaces are first copied beside it under a hidden name and flushed, and
// become "NAME.bak" once the new file is in place. The end record carries
// the run's totals with the files counted.
class SupportCopier {
public:
    explicit SupportCopier(CommitFileOps& ops) : ops_(ops), tag_("hc" + std::to_string(platform::ProcessId())) {}
    ~SupportCopier() { journal_.Close(); }

    // Makes the copy part of run runId; false when its journal cannot be
    // opened (a run that changed nothing keeps none: the copy goes alone).
    bool Open(const std::string& runId, const std::string& journalFolder)
    {
        const std::string folder = JournalFolder(journalFolder);
        if (folder.empty()) return false;
        const std::string file = JournalFile(folder, runId);
        // From the end of the journal: a run of any size costs the same.
        RunSummary run;
        if (!ReadRunSummary(file, run) || run.state == RunState::Running) return false;
        if (journal_.OpenExisting(file) != 0) return false;
        tag_ = runId;
        backup_ = run.backup;
        journal_.SetRun(run.startTime, run.backup, true);
        journal_.SetTotals(run.totals);
        journal_.SetStates(run.state == RunState::Recovered, run.undoStopped, run.undoFinished);
        journal_.AddSupportBegin();
        if (journal_.Flush(ops_) != 0) {
            journal_.Close();
            return false;
        }
        return true;
    }

    // Writes source's bytes as target; 0 or the error that left target as it was.
    int Copy(const std::string& source, const std::string& target)
    {
        const std::string path = platform::AbsolutePath(target);
        std::string newBytes;
        if (platform::IsDirectory(source)) return platform::kErrorIsDirectory;
        if (int rc = ReadFileBytes(source, newBytes)) return rc;
        const platform::FileMode sourceMode = platform::ReadFileMode(source);
        platform::FileTime sourceTime;
        ReadTime(source, sourceTime);

        std::string oldBytes;
        const bool exists = platform::PathExists(path);
        if (exists) {
            if (platform::IsDirectory(path)) return platform::kErrorIsDirectory;
            if (int rc = ReadFileBytes(path, oldBytes)) return rc;
            if (oldBytes == newBytes) return 0;  // already there
        }
        const bool keepOld = exists && backup_ && journal_.IsOpen();
        const std::string serial = std::to_string(count_++);
        const std::string fresh = engine::TemporaryNameBeside(path, tag_ + "-n" + serial);
        const std::string copy = keepOld ? engine::TemporaryNameBeside(path, tag_ + "-s" + serial) : std::string();
        if (journal_.IsOpen()) {
            journal_.AddSupport(path, exists, Summarize(oldBytes), Summarize(newBytes), copy, fresh);
            // No file is made that no durable record names.
            if (int rc = journal_.Flush(ops_)) return rc;
        }
        int rc = 0;
        if (keepOld) {
            const platform::FileMode mode = platform::ReadFileMode(path);
            platform::FileTime time;
            ReadTime(path, time);
            rc = WriteNewFile(copy, oldBytes, mode, time);
        }
        if (rc == 0) rc = WriteNewFile(fresh, newBytes, sourceMode, sourceTime);
        if (rc == 0 && exists) {
            // Windows replaces no read-only file.
            const platform::FileMode mode = platform::ReadFileMode(path);
            if (platform::IsReadOnly(mode)) platform::ClearReadOnly(path, mode);
        }
        if (rc == 0) {
            // A file briefly held by another program (a virus scanner, an
            // editor saving) is often free again a moment later.
            for (int attempt = 1; (rc = ops_.RenameReplace(fresh, path)) != 0 && attempt < 3; ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::string folder = platform::FolderOfPath(path);
        if (rc != 0) {
            ops_.RemoveFile(fresh);
            if (keepOld) ops_.RemoveFile(copy);
            return rc;
        }
        // The new name on disk before the old bytes take theirs.
        ops_.FlushFolder(folder);
        std::string backup;
        if (keepOld && GiveBackupName(ops_, copy, path, backup) != 0)
            return 0;  // the file is in place; the recovery names its old bytes by their record
        if (journal_.IsOpen()) {
            journal_.AddSupportDone(path, backup, exists);
            journal_.Write(ops_);
        }
        if (keepOld) folders_.push_back(folder);
        return 0;
    }

    // The end of the copy: complete, or stopped (the next start's recovery completes it).
    void Finish(bool complete)
    {
        if (!journal_.IsOpen()) return;
        std::sort(folders_.begin(), folders_.end());
        folders_.erase(std::unique(folders_.begin(), folders_.end()), folders_.end());
        for (const std::string& folder : folders_) ops_.FlushFolder(folder);
        if (complete) journal_.AddSupportEnd();
        journal_.Flush(ops_);
        journal_.Close();
    }

private:
    static void ReadTime(const std::string& file, platform::FileTime& time)
    {
        int fd = -1;
        if (platform::OpenForReading(file, fd) != 0) return;
        platform::ReadLastWriteTime(fd, time);
        platform::ClosePage(fd);
    }

    int WriteNewFile(const std::string& file, const std::string& bytes, const platform::FileMode& mode,
                     const platform::FileTime& time)
    {
        int fd = -1;
        int rc = ops_.CreateNewFile(file, fd);
        if (rc != 0) return rc;
        rc = ops_.WriteAt(fd, 0, bytes);
        if (rc == 0 && mode.valid) rc = ops_.SetFileMode(fd, mode.mode);
        if (rc == 0 && time.seconds != 0) rc = ops_.SetLastWriteTime(fd, time.seconds, time.nanoseconds);
        if (rc == 0) rc = ops_.FlushFile(fd);
        if (const int closed = ops_.CloseFile(fd); rc == 0) rc = closed;
        if (rc != 0) ops_.RemoveFile(file);
        return rc;
    }

    CommitFileOps& ops_;
    RunJournal journal_;
    std::string tag_;  // in the hidden names: the run's id, which the recovery looks for
    bool backup_ = false;
    unsigned count_ = 0;
    std::vector<std::string> folders_;
};

}  // namespace

CopyReport CopySupportFiles(const std::vector<std::string>& folders, const std::vector<std::string>& sources,
                            bool dryRun, RunObserver& observer, const std::string& runId,
                            const std::string& journalFolder, CommitFileOps& ops)
{
    CopyReport report;
    SupportCopier copier(ops);
    if (!dryRun && !runId.empty() && copier.Open(runId, journalFolder)) report.runId = runId;
    const std::size_t total = folders.size() * sources.size();
    report.copies.reserve(total);
    std::size_t index = 0;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const std::string& folder = folders[f];
        // A folder a page names that is not there: each of its files fails
        // with the reason (it is never made: the page may name the wrong one).
        for (const std::string& source : sources) {
            if (observer.StopRequested()) {
                report.aborted = report.stopped = true;
                report.foldersLeft.assign(folders.begin() + static_cast<std::ptrdiff_t>(f), folders.end());
                copier.Finish(false);
                return report;
            }
            const std::size_t slash = platform::LastPathSeparator(source);
            CopyOutcome copy{source, folder + source.substr(slash == std::string::npos ? 0 : slash + 1),
                             CopyState::Planned, 0};
            observer.CopyStarted(index++, total);
            for (;;) {
                const bool folderThere = platform::IsDirectory(folder);
                if (dryRun) {
                    // Nothing is written; a source or a folder that is not there would fail the copy.
                    const bool exists = platform::PathExists(source);
                    if (!folderThere) {
                        copy.state = CopyState::Failed;
                        copy.systemError = platform::kErrorNotFound;
                        copy.target = folder;
                    } else if (!exists || platform::IsDirectory(source)) {
                        copy.state = CopyState::Failed;
                        copy.systemError = exists ? platform::kErrorIsDirectory : platform::kErrorNotFound;
                    }
                    break;
                }
                if (!folderThere) {
                    copy.systemError = platform::kErrorNotFound;
                    copy.target = folder;
                } else {
                    copy.systemError = copier.Copy(source, copy.target);
                }
                copy.state = copy.systemError == 0 ? CopyState::Done : CopyState::Failed;
                if (copy.state == CopyState::Done) break;
                const CopyDecision decision = observer.CopyFailed(copy);
                if (decision == CopyDecision::Retry) continue;
                if (decision == CopyDecision::Abort) {
                    report.copies.push_back(copy);
                    observer.CopyFinished(copy);
                    report.aborted = true;
                    copier.Finish(true);
                    return report;
                }
                break;
            }
            report.copies.push_back(copy);
            observer.CopyFinished(copy);
        }
    }
    copier.Finish(true);
    return report;
}

std::vector<std::string> FoldersWithoutAllFiles(const std::vector<std::string>& folders, std::size_t sources,
                                                const CopyReport& report)
{
    // The copies come folder by folder, each source in turn.
    std::vector<std::string> left;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        bool complete = sources > 0 && report.copies.size() >= (f + 1) * sources;
        for (std::size_t s = 0; complete && s < sources; ++s)
            complete = report.copies[f * sources + s].state == CopyState::Done;
        if (!complete) left.push_back(folders[f]);
    }
    return left;
}

}  // namespace core
