#include "core/page_commit.h"

#include <algorithm>
#include <chrono>

#include "core/backup_name.h"
#include "engine/page_file.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/error_text.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"
#include "engine/platform/process.h"

namespace core {

int CommitFileOps::CreateNewFile(const std::string& path, int& fd)
{
    return platform::CreateNewFile(path, fd);
}

int CommitFileOps::WriteAll(int fd, std::string_view bytes)
{
    bool touched = false;
    return platform::RewriteAll(fd, bytes, {}, touched);
}

int CommitFileOps::RewriteFrom(int fd, std::uint64_t offset, std::string_view bytes, std::uint64_t size)
{
    return platform::RewriteFrom(fd, offset, bytes, size);
}

int CommitFileOps::WriteAt(int fd, std::uint64_t offset, std::string_view bytes)
{
    return platform::WriteAt(fd, offset, bytes);
}

int CommitFileOps::SetFileMode(int fd, unsigned mode)
{
    return platform::SetFileMode(fd, mode);
}

int CommitFileOps::SetLastWriteTime(int fd, std::int64_t seconds, long nanoseconds)
{
    return platform::SetLastWriteTime(fd, platform::FileTime{seconds, nanoseconds});
}

int CommitFileOps::FlushFile(int fd)
{
    return platform::FlushFile(fd);
}

int CommitFileOps::FileSystemOf(int fd, std::uint64_t& fileSystem)
{
    return platform::FileSystemOf(fd, fileSystem);
}

bool CommitFileOps::CanFlushFileSystem()
{
    return platform::CanFlushFileSystem();
}

int CommitFileOps::FlushFileSystem(int fd)
{
    return platform::FlushFileSystem(fd);
}

int CommitFileOps::FlushFileSystemAt(const std::string& folder)
{
    return platform::FlushFileSystemAt(folder);
}

int CommitFileOps::FlushFolder(const std::string& folder)
{
    return platform::FlushFolder(folder);
}

int CommitFileOps::RenameNoReplace(const std::string& from, const std::string& to)
{
    return platform::RenameNoReplace(from, to);
}

int CommitFileOps::RenameReplace(const std::string& from, const std::string& to)
{
    return platform::RenameReplace(from, to);
}

int CommitFileOps::RemoveFile(const std::string& path)
{
    return platform::RemoveFile(path);
}

bool CommitFileOps::CanReplaceByRename(int fd, const std::string& path)
{
    return platform::CanReplaceByRename(fd, path);
}

int CommitFileOps::ExchangeNames(const std::string& first, const std::string& second)
{
    return platform::ExchangeNames(first, second);
}

int CommitFileOps::CopyOwner(int from, int to)
{
    return platform::CopyOwner(from, to);
}

int CommitFileOps::AppendAll(int fd, std::string_view bytes)
{
    return platform::AppendAll(fd, bytes);
}

int CommitFileOps::OpenForWriting(const std::string& path, int& fd)
{
    return platform::OpenPageLocked(path, true, fd);
}

int CommitFileOps::CloseFile(int& fd)
{
    return platform::CloseFile(fd);
}

CommitFileOps& SystemFileOps()
{
    static CommitFileOps ops;
    return ops;
}

PageDigest DigestOf(const engine::PreparedPage& p, CommitFileOps& ops, bool backup)
{
    PageDigest digest;
    const std::size_t common = std::min(p.oldBytes.size(), p.newBytes.size());
    digest.from = static_cast<std::uint64_t>(
        std::mismatch(p.oldBytes.begin(), p.oldBytes.begin() + static_cast<std::ptrdiff_t>(common),
                      p.newBytes.begin())
            .first -
        p.oldBytes.begin());
    digest.oldBytes = Summarize(p.oldBytes);
    digest.newBytes = Summarize(p.newBytes);
    digest.replaceable = backup && ops.CanReplaceByRename(p.fd, p.path);
    digest.known = true;
    return digest;
}

GroupCommitter::GroupCommitter(RunJournal& journal, const engine::ConvertOptions& options, CommitFileOps& ops)
    : journal_(journal),
      options_(options),
      ops_(ops),
      wholeFileSystem_(ops.CanFlushFileSystem()),
      currentFolder_(platform::AbsolutePath("."))
{
    const std::size_t size = currentFolder_.size();
    if (size >= 2 && currentFolder_[size - 1] == '.' && platform::IsPathSeparator(currentFolder_[size - 2]))
        currentFolder_.pop_back();
}

std::string GroupCommitter::Absolute(const std::string& path) const
{
    if (!platform::IsFolderRelativePath(path)) {
        // "\x" or "C:x" on Windows: against the current drive, rarely met.
        return path.empty() || platform::IsAbsolutePath(path) ? path : platform::AbsolutePath(path);
    }
    if (!platform::IsAbsolutePath(currentFolder_)) return path;
    std::string_view rest = path;
    while (rest.size() >= 2 && rest[0] == '.' && platform::IsPathSeparator(rest[1])) rest.remove_prefix(2);
    return platform::JoinPath(currentFolder_, rest);
}

std::string GroupCommitter::NewCopyName(const std::string& page)
{
    return engine::TemporaryNameBeside(page, journal_.Id() + "-" + std::to_string(copyCount_++));
}

template <typename Body>
void GroupCommitter::ForEachPage(std::size_t count, Body&& body)
{
    // Two threads halve the time of the copying; small groups are not worth one.
    if (!ops_.InParallel() || count < 8) {
        for (std::size_t k = 0; k < count; ++k) body(k);
        return;
    }
    const std::size_t half = count / 2;
    auto other = std::async(std::launch::async, [&] {
        for (std::size_t k = half; k < count; ++k) body(k);
    });
    for (std::size_t k = 0; k < half; ++k) body(k);
    other.get();
}

void GroupCommitter::Fail(GroupPage& page, int error, const std::string& path)
{
    page.outcome->result = engine::ConvertResult::Failed;
    page.outcome->errors.push_back({platform::ErrorKindFor(error), path, {}});
}

bool GroupCommitter::PutOldBytesBack(GroupPage& page, std::uint64_t from)
{
    engine::PreparedPage& p = *page.page;
    if (ops_.RewriteFrom(p.fd, from, std::string_view(p.oldBytes).substr(from), p.newBytes.size()) != 0)
        return false;
    ops_.SetLastWriteTime(p.fd, p.lastWriteSeconds, p.lastWriteNanoseconds);
    return ops_.FlushFile(p.fd) == 0;
}

int GroupCommitter::FlushTogether(const std::vector<int>& fds)
{
    int error = 0;
    if (!wholeFileSystem_) {
        // Each file on its own; pages were flushed as they were written.
        std::vector<int> done;
        for (int fd : fds) {
            if (std::find(done.begin(), done.end(), fd) != done.end()) continue;
            done.push_back(fd);
            if (int rc = ops_.FlushFile(fd); rc != 0 && error == 0) error = rc;
        }
        return error;
    }
    std::vector<std::uint64_t> done;
    for (int fd : fds) {
        std::uint64_t fileSystem = 0;
        int rc = ops_.FileSystemOf(fd, fileSystem);
        if (rc == 0) {
            if (std::find(done.begin(), done.end(), fileSystem) != done.end()) continue;
            done.push_back(fileSystem);
            rc = ops_.FlushFileSystem(fd);
        }
        if (rc != 0 && error == 0) error = rc;
    }
    for (const auto& [fileSystem, folder] : unflushedFileSystems_) {
        if (std::find(done.begin(), done.end(), fileSystem) != done.end()) continue;
        if (int rc = ops_.FlushFileSystemAt(folder); rc != 0 && error == 0) error = rc;
    }
    if (error == 0) {
        unflushedFileSystems_.clear();
        lastFolder_.clear();
        renamedFolders_.clear();  // their new names are on disk with the rest
    }
    return error;
}

int GroupCommitter::FlushNow(const std::vector<int>& fds)
{
    const std::uint64_t epoch = ++flushesStarted_;
    const int rc = FlushTogether(fds);
    if (rc == 0) flushedEpoch_ = epoch;
    return rc;
}

void GroupCommitter::SettleWritten()
{
    // Only what was written before the last finished flush began is on
    // disk: a page written since waits for the next one.
    auto onDisk = [&](std::uint64_t writtenBefore) { return writtenBefore < flushedEpoch_; };
    std::vector<ToDone> waiting;
    for (ToDone& page : pagesToNoteDone_) {
        if (onDisk(page.writtenBefore))
            journal_.AddDone(page.journalPath, {});
        else
            waiting.push_back(std::move(page));
    }
    pagesToNoteDone_ = std::move(waiting);
    // A copy file is free once none of the pages its copies are of waits.
    if (pagesToNoteDone_.empty())
        for (CopyBuffer& buffer : buffers_) buffer.busy = false;
    std::vector<ToName> naming;
    std::vector<ToName> later;
    for (ToName& name : copiesToName_) (onDisk(name.writtenBefore) ? naming : later).push_back(std::move(name));
    copiesToName_ = std::move(later);
    NameCopies(naming);
    namedByFlush_.insert(namedByFlush_.end(), std::make_move_iterator(naming.begin()),
                         std::make_move_iterator(naming.end()));
    RecordNamed();
}

void GroupCommitter::Unname()
{
    // The flush failed: its copies wait, still unnamed, for one that does not.
    namedByFlush_.insert(namedByFlush_.end(), std::make_move_iterator(copiesToName_.begin()),
                         std::make_move_iterator(copiesToName_.end()));
    copiesToName_ = std::move(namedByFlush_);
    namedByFlush_.clear();
}

void GroupCommitter::NameCopies(std::vector<ToName>& names)
{
    for (ToName& name : names)
        if (GiveBackupName(ops_, name.copy, name.page, name.backup) != 0) ops_.RemoveFile(name.copy);
}

void GroupCommitter::RecordNamed()
{
    for (const ToName& name : namedByFlush_) {
        journal_.AddDone(name.journalPath, name.backup.empty() ? std::string() : Absolute(name.backup));
        std::string folder = platform::FolderOfPath(name.page);
        if (renamedFolders_.empty() || renamedFolders_.back() != folder)
            renamedFolders_.push_back(std::move(folder));
    }
    namedByFlush_.clear();
}

int GroupCommitter::SaveBackupFromMemory(const engine::PreparedPage& p, std::string& backupPath)
{
    const std::string temporary = NewCopyName(p.path);
    int fd = -1;
    int rc = ops_.CreateNewFile(temporary, fd);
    if (rc != 0) return rc;
    rc = ops_.WriteAll(fd, p.oldBytes);
    if (rc == 0) rc = ops_.SetFileMode(fd, p.copyMode);
    if (rc == 0) rc = ops_.SetLastWriteTime(fd, p.lastWriteSeconds, p.lastWriteNanoseconds);
    if (rc == 0) rc = ops_.FlushFile(fd);
    if (const int closed = ops_.CloseFile(fd); rc == 0) rc = closed;
    if (rc == 0) rc = GiveBackupName(ops_, temporary, p.path, backupPath);
    if (rc != 0) ops_.RemoveFile(temporary);
    return rc;
}

int GroupCommitter::StageReplacement(const engine::PreparedPage& p, Work& w)
{
    int rc = ops_.CreateNewFile(w.copy, w.copyFd);
    if (rc != 0) return rc;
    // The page's owner before its mode: a change of owner clears set-id bits.
    rc = ops_.WriteAt(w.copyFd, 0, p.newBytes);
    if (rc == 0) rc = ops_.CopyOwner(p.fd, w.copyFd);
    if (rc == 0) rc = ops_.SetFileMode(w.copyFd, p.copyMode);
    if (rc == 0 && options_.keepFileTime)
        rc = ops_.SetLastWriteTime(w.copyFd, p.lastWriteSeconds, p.lastWriteNanoseconds);
    if (rc != 0) {
        ops_.CloseFile(w.copyFd);
        ops_.RemoveFile(w.copy);
    }
    return rc;
}

int GroupCommitter::Swap(const engine::PreparedPage& p, Work& w, bool& refused)
{
    refused = false;
    int rc = ops_.ExchangeNames(w.copy, p.path);
    if (rc != platform::kErrorNotSupported) return rc;
    // Found out only now, the new bytes on disk: the copy file takes the old
    // ones after all, and holds them on disk before the page changes.
    refused = true;
    swapRefused_ = true;
    rc = ops_.RewriteFrom(w.copyFd, 0, p.oldBytes, p.newBytes.size());
    if (rc == 0) rc = ops_.SetLastWriteTime(w.copyFd, p.lastWriteSeconds, p.lastWriteNanoseconds);
    if (rc == 0) rc = ops_.FlushFile(w.copyFd);
    return rc;
}

GroupCommitter::Staged GroupCommitter::Stage(std::vector<GroupPage> pages)
{
    Staged staged;
    staged.pages = std::move(pages);
    std::vector<GroupPage>& group = staged.pages;
    std::vector<Work>& work = staged.work;
    work.resize(group.size());
    auto copyErrorPath = [&](const GroupPage& page) {
        // The user knows the copy by the name it would have had.
        return options_.backup ? BackupName(page.page->path, 0) : page.page->path;
    };

    // 1. The old bytes of each page under a hidden name beside it: with
    // backups all of them, one file per page, which becomes the page's
    // ".bak"; without, only the bytes from the first one the conversion
    // changes (the page is written from there on), in one of the run's
    // three copy files, which take turns: a group writes over the copies of
    // the group three before it, whose pages a finished flush put on disk.
    // The journal names each copy before it is made, so that a copy a stop
    // leaves half made is known to the recovery.
    int groupError = 0;
    CopyBuffer* buffer = nullptr;
    if (!options_.backup) {
        buffer = &buffers_[nextBuffer_];
        nextBuffer_ = (nextBuffer_ + 1) % 3;
        // Its copies are still needed while their pages are not on disk:
        // after a failed flush, or a group written out of turn.
        if (buffer->busy) WaitFlush();
        if (buffer->busy) {
            groupError = FlushNow({});
            if (groupError == 0) SettleWritten();
        }
        if (buffer->name.empty()) buffer->name = NewCopyName(group.front().page->path);
    }
    // What each page needs, worked out on two threads where the pages'
    // preparation did not: where it starts to differ, the summaries of its
    // old and new bytes, and whether its file may be replaced.
    const bool allKnown =
        std::all_of(group.begin(), group.end(), [](const GroupPage& page) { return page.digest.known; });
    auto plan = [&](std::size_t k) {
        const engine::PreparedPage& p = *group[k].page;
        if (!group[k].digest.known) group[k].digest = DigestOf(p, ops_, options_.backup != 0);
        work[k].from = group[k].digest.from;
        // Where the page's old file can be its copy, no old byte is written:
        // not where the file system is flushed file by file (Windows), nor for
        // a page whose bytes stay the same (nothing to write at all).
        work[k].replace = options_.backup && wholeFileSystem_ && !swapRefused_ &&
                          !(p.oldBytes.size() == p.newBytes.size() && work[k].from == p.newBytes.size()) &&
                          group[k].digest.replaceable;
    };
    if (allKnown) {
        for (std::size_t k = 0; k < group.size(); ++k) plan(k);
    } else {
        ForEachPage(group.size(), plan);
    }
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < group.size(); ++k) {
        engine::PreparedPage& p = *group[k].page;
        Work& w = work[k];
        if (options_.backup) {
            w.copy = NewCopyName(p.path);
        } else {
            w.copy = buffer->name;
            w.copyOffset = offset;
            offset += p.oldBytes.size() - w.from;
        }
        w.journalPath = Absolute(p.path);
        journal_.AddCopy(w.journalPath, group[k].digest.oldBytes, group[k].digest.newBytes, Absolute(w.copy),
                         w.copyOffset, options_.backup ? 0 : w.from, p.lastWriteSeconds,
                         p.lastWriteNanoseconds, w.replace ? Absolute(w.copy) : std::string());
    }
    // The records naming the copies are on disk before any copy exists: a
    // power loss never leaves a copy no journal knows of.
    if (groupError == 0) groupError = journal_.Flush(ops_);
    // The file the group's error belongs to: the journal, or the shared copy
    // beside the pages (a read-only folder refuses that one).
    std::string groupErrorPath = journal_.File();
    if (groupError == 0 && buffer && buffer->fd < 0) {
        groupError = ops_.CreateNewFile(buffer->name, buffer->fd);
        if (groupError != 0) groupErrorPath = buffer->name;
    }
    std::vector<int> errors(group.size(), groupError);
    if (groupError == 0) {
        ForEachPage(group.size(), [&](std::size_t k) {
            const engine::PreparedPage& p = *group[k].page;
            Work& w = work[k];
            int& rc = errors[k];
            // A page that cannot be replaced after all is copied as any other.
            if (w.replace && StageReplacement(p, w) != 0) w.replace = false;
            if (w.replace) {
                rc = 0;
            } else if (options_.backup) {
                rc = ops_.CreateNewFile(w.copy, w.copyFd);
                const bool created = rc == 0;
                // A new file: nothing to cut behind the bytes.
                if (rc == 0) rc = ops_.WriteAt(w.copyFd, 0, p.oldBytes);
                if (rc == 0) rc = ops_.SetFileMode(w.copyFd, p.copyMode);
                if (rc == 0) rc = ops_.SetLastWriteTime(w.copyFd, p.lastWriteSeconds, p.lastWriteNanoseconds);
                if (rc != 0) {
                    ops_.CloseFile(w.copyFd);
                    if (created) ops_.RemoveFile(w.copy);
                }
            } else {
                rc = ops_.WriteAt(buffer->fd, w.copyOffset, std::string_view(p.oldBytes).substr(w.from));
            }
        });
    }
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (const int rc = errors[k]; rc != 0) {
            journal_.AddFailed(work[k].journalPath);
            Fail(group[k], rc, rc == groupError ? groupErrorPath : copyErrorPath(group[k]));
            work[k].ok = false;
        }
    }

    staged.buffer = buffer;
    return staged;
}

void GroupCommitter::StartFlush(Staged& staged)
{
    // One flush: the copies, their names and the journal naming them are
    // on disk before any page of the group changes (and with them what the
    // group before wrote: its copies may go now).
    std::vector<int> flushed;
    std::string_view lastFolder;
    for (std::size_t k = 0; k < staged.pages.size(); ++k) {
        if (!staged.work[k].ok) continue;
        if (wholeFileSystem_) {
            // One file a folder finds the file system: the flush is of all of it.
            const std::string& path = staged.pages[k].page->path;
            const std::string_view folder(path.data(), std::min(platform::LastPathSeparator(path), path.size()));
            if (!flushed.empty() && folder == lastFolder) continue;
            lastFolder = folder;
        }
        flushed.push_back(options_.backup ? staged.work[k].copyFd : staged.buffer->fd);
    }
    flushResult_ = 0;
    if (flushed.empty()) return;
    flushed.push_back(journal_.Fd());
    if ((flushResult_ = journal_.Write(ops_)) != 0) return;
    // Numbered when it begins: it puts on disk what was written before.
    inFlightEpoch_ = ++flushesStarted_;
    // Every copy waiting for its name has its page on disk once this flush
    // is made: named right after it, on its thread, while this one goes on.
    namedByFlush_ = std::move(copiesToName_);
    copiesToName_.clear();
    auto flushAndName = [this, fds = std::move(flushed)] {
        const int rc = FlushTogether(fds);
        if (rc == 0) NameCopies(namedByFlush_);
        return rc;
    };
    if (ops_.InParallel()) {
        flush_ = std::async(std::launch::async, std::move(flushAndName));
    } else if ((flushResult_ = flushAndName()) == 0) {
        flushedEpoch_ = inFlightEpoch_;
    } else {
        Unname();
    }
}

int GroupCommitter::WaitFlush()
{
    if (flush_.valid()) {
        flushResult_ = flush_.get();
        if (flushResult_ == 0) flushedEpoch_ = inFlightEpoch_;
        if (flushResult_ != 0) Unname();
    }
    if (flushResult_ == 0) SettleWritten();
    return flushResult_;
}

void GroupCommitter::Complete(Staged& staged, int groupError)
{
    std::vector<GroupPage>& group = staged.pages;
    std::vector<Work>& work = staged.work;
    CopyBuffer* buffer = staged.buffer;
    auto copyErrorPath = [&](const GroupPage& page) {
        return options_.backup ? BackupName(page.page->path, 0) : page.page->path;
    };
    for (std::size_t k = 0; k < group.size(); ++k) {
        Work& w = work[k];
        if (!w.ok) continue;
        // A file to swap with its page stays open: should the swap be
        // refused, the page's old bytes go there.
        const int closed = w.replace && groupError == 0 ? 0 : ops_.CloseFile(w.copyFd);
        // Without a durable copy and record no page may change: it stays untouched.
        if (const int rc = groupError ? groupError : closed; rc != 0) {
            if (options_.backup) ops_.RemoveFile(w.copy);
            journal_.AddFailed(w.journalPath);
            Fail(group[k], rc, rc == groupError ? journal_.File() : copyErrorPath(group[k]));
            w.ok = false;
            continue;
        }
        w.copied = true;
    }

    // 3. The pages rewritten in place from their first changed byte, their
    // time put back (on two threads: each page is a file of its own).
    ForEachPage(group.size(), [&](std::size_t k) {
        Work& w = work[k];
        if (!w.ok) return;
        engine::PreparedPage& p = *group[k].page;
        if (w.replace) {
            // In one step: the page holds its old file or its new one, never
            // neither; its copy's name leads to its old file then.
            bool refused = false;
            const int rc = Swap(p, w, refused);
            if (const int closed = ops_.CloseFile(w.copyFd); refused && rc == 0 && closed != 0) {
                w.ok = false;
                Fail(group[k], closed, copyErrorPath(group[k]));
                return;
            }
            if (rc != 0) {
                w.ok = false;
                Fail(group[k], rc, refused ? copyErrorPath(group[k]) : p.path);
                return;
            }
            if (!refused) return;
            w.replace = false;  // rewritten in place from here on
        }
        int rc =
            ops_.RewriteFrom(p.fd, w.from, std::string_view(p.newBytes).substr(w.from), p.oldBytes.size());
        if (rc == 0 && options_.keepFileTime) {
            rc = ops_.SetLastWriteTime(p.fd, p.lastWriteSeconds, p.lastWriteNanoseconds);
        } else if (rc == 0 && w.from == p.newBytes.size() && p.newBytes.size() == p.oldBytes.size()) {
            // Nothing written (old and new bytes are the same), yet the page
            // is converted: it gets the time of the run as every converted page.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
            rc = ops_.SetLastWriteTime(
                p.fd, seconds.count(),
                static_cast<long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count()));
        }
        // Without a flush of the whole file system the page is flushed now,
        // while it is open: its copy may go with the next group's flush.
        if (rc == 0 && !wholeFileSystem_) rc = ops_.FlushFile(p.fd);
        if (rc != 0) {
            w.ok = false;
            w.damaged = !PutOldBytesBack(group[k], w.from);
            Fail(group[k], rc, p.path);
        }
    });
    if (wholeFileSystem_) {
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (!work[k].ok) continue;
            // Pages of one folder share a file system: asked once a folder.
            const engine::PreparedPage& p = *group[k].page;
            std::string folder = platform::FolderOfPath(p.path);
            std::uint64_t fileSystem = 0;
            if (folder != lastFolder_ && ops_.FileSystemOf(p.fd, fileSystem) == 0) {
                unflushedFileSystems_.emplace(fileSystem, folder);
                lastFolder_ = std::move(folder);
            }
        }
    }

    // 4. Each copy becomes the backup, or waits for the next flush to be free.
    for (std::size_t k = 0; k < group.size(); ++k) {
        Work& w = work[k];
        GroupPage& page = group[k];
        engine::PreparedPage& p = *page.page;
        if (w.copied) {
            int rc = 0;
            if (options_.backup && w.damaged)
                rc = GiveBackupName(ops_, w.copy, p.path, page.backupPath);
            else if (w.damaged)
                rc = SaveBackupFromMemory(p, page.backupPath);
            if (options_.backup && (rc != 0 || !(w.ok || w.damaged))) ops_.RemoveFile(w.copy);
            if (rc != 0)
                page.outcome->errors.push_back({platform::ErrorKindFor(rc), BackupName(p.path, 0), {}});
            if (w.damaged) {
                // The page is neither old nor new: the message names where its old bytes are.
                for (FileError& error : page.outcome->errors)
                    if (error.path == p.path) error.backupPath = page.backupPath;
                journal_.AddFailed(w.journalPath);
            } else if (!w.ok) {
                journal_.AddFailed(w.journalPath);  // the old bytes are back
            } else if (options_.backup) {
                // Named ".bak" and recorded done once a flush begun after
                // its rewrite put the page on disk.
                copiesToName_.push_back({w.journalPath, w.copy, p.path, flushesStarted_, {}});
            } else {
                pagesToNoteDone_.push_back({w.journalPath, flushesStarted_});
                buffer->busy = true;
            }
        }
        p.Release();
    }
    // Durable with the next flush; until then a recovery finds each page by
    // its bytes. A failure stays with the journal and reaches Finish.
    journal_.Write(ops_);
}

void GroupCommitter::Commit(std::vector<GroupPage> group)
{
    ++committed_;
    Staged staged = Stage(std::move(group));
    if (pending_) {
        Complete(*pending_, WaitFlush());
        pending_.reset();
        ++completed_;
    }
    // Started after the pages of the group before were written: this flush
    // puts them on disk too.
    StartFlush(staged);
    pending_ = std::move(staged);
}

void GroupCommitter::CommitNow(std::vector<GroupPage> group)
{
    Commit(std::move(group));
    Drain();
}

void GroupCommitter::Drain()
{
    if (!pending_) return;
    Complete(*pending_, WaitFlush());
    pending_.reset();
    ++completed_;
}

GroupCommitter::~GroupCommitter()
{
    // A commit left by an exception: the flush under way ends first, and
    // the copy files are closed (they stay for the recovery).
    if (flush_.valid()) flush_.wait();
    if (pending_)
        for (Work& w : pending_->work) ops_.CloseFile(w.copyFd);
    for (CopyBuffer& buffer : buffers_) ops_.CloseFile(buffer.fd);
}

int GroupCommitter::Finish(std::size_t converted, bool stopped, const std::vector<std::string>& supportFolders,
                           bool copyAsked)
{
    // The last pages on disk, then the copies gone and those names on disk,
    // then the end of the run.
    Drain();
    int rc = FlushNow({journal_.Fd()});
    if (rc == 0) SettleWritten();
    // What the last flush did not put on disk is left to the recovery: the
    // run does not end.
    if (rc != 0 && journal_.Changed()) return rc;
    std::vector<std::string> folders = std::move(renamedFolders_);
    for (CopyBuffer& buffer : buffers_) {
        if (buffer.name.empty()) continue;
        ops_.CloseFile(buffer.fd);
        // Copies still needed (a failed flush) stay for the recovery.
        if (buffer.busy) continue;
        ops_.RemoveFile(buffer.name);
        folders.push_back(platform::FolderOfPath(buffer.name));
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders)
        if (int error = ops_.FlushFolder(folder); error != 0 && rc == 0) rc = error;
    if (!journal_.Changed() || journal_.Totals().converted == 0) {
        // Not a page converted: nothing to recover or undo, no journal to keep.
        journal_.Discard();
        return rc;
    }
    journal_.AddEnd(converted, stopped, supportFolders, copyAsked && !stopped);
    if (int error = journal_.Flush(ops_); error != 0 && rc == 0) rc = error;
    // A record of the run that could not be written earlier counts too.
    if (rc == 0) rc = journal_.Error();
    return rc;
}

}  // namespace core
