// How a group of pages is written: the order of the file operations (a
// page changes only after the copy of its old bytes is on disk, a copy goes
// only after the page's new bytes are on disk), a stop after any one of
// them followed by a recovery, and failures of single operations; with
// flushes of whole file systems and, as on Windows, of each file. Also the
// states a power loss may leave, and stops after any operation of an undo
// and of a recovery, which go through the same operations.
#include "core/page_commit.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <unistd.h>
#endif
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "core/backup_name.h"
#include "core/recovery.h"
#include "core/run_journal.h"
#include "core/site_run.h"
#include "engine/page_file.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"
#include "support/test_files.h"
#ifndef _WIN32
#include "engine/support/page_test_support.h"  // a file-size limit in a child, a small file system
#endif

using testfiles::Exists;
using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

// What a failed operation reports: any code of the platform's will do.
#ifdef _WIN32
constexpr int kIoError = 29;  // ERROR_WRITE_FAULT
#else
constexpr int kIoError = EIO;
#endif

bool IsTemporary(const std::string& path)
{
    return path.ends_with(engine::kTemporarySuffix);
}

// Every regular file below folder whose name marks it as a copy under way.
std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const testfiles::FileState& file : testfiles::Snapshot(folder))
        if (IsTemporary(file.relativePath)) found.push_back(file.relativePath);
    return found;
}

// Every backup (a page's, a replaced runtime file's) takes the first name
// of "<file>.bak", "<file>[1].bak", ... that nothing has taken, a folder
// included.
TEST(BackupName, EachNewBackupTakesTheFirstFreeName)
{
    TempDir dir;
    const std::string d = dir.path();
    testfiles::MakeDirs(d + "/site.old");
    testfiles::MakeDirs(d + "/folder.bak");
    for (const char* name : {"page.htm.bak", "page.htm[1].bak", "site.old/README.bak", "one.bak"})
        WriteFile(d + "/" + name, "x");
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"free.htm", "free.htm.bak"},
        {"one", "one[1].bak"},
        {"page.htm", "page.htm[2].bak"},
        {"site.old/README", "site.old/README[1].bak"},  // a dot in a folder name changes nothing
        {"folder", "folder[1].bak"},                    // an existing folder takes the name too
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FirstFreeBackupName(d + "/" + c.file), d + "/" + c.expected) << c.file;
}

// A site of pages that convert, each a little different, prepared by the engine.
class PreparedSite {
public:
    // filler: bytes added to each page (to make it span several 4 KB blocks);
    // sameBytes: the page whose conversion changes no byte (none: -1).
    PreparedSite(const std::string& folder, int pages, std::size_t filler = 0, int sameBytes = -1)
        : sameBytesPage(sameBytes)
    {
        for (int i = 0; i < pages; ++i) {
            const std::string path = folder + "/p" + std::to_string(i) + ".htm";
            std::string old = Fixture("release5_menu.htm") + "<!-- page " + std::to_string(i) +
                              std::string(filler, 'x') + " -->\n";
            WriteFile(path, old);
            testfiles::SetModificationTime(path, 1234567890, 500);
            paths.push_back(path);
            oldBytes.push_back(old);
        }
    }

    // Prepares every page again (after a stop, the pages are as the disk has them).
    void Prepare(const engine::ConvertOptions& options)
    {
        prepared.clear();
        prepared.resize(paths.size());
        outcomes.assign(paths.size(), core::PageOutcome{});
        newBytes.resize(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::string folder;
            outcomes[i].result = engine::PreparePage(paths[i], options, folder, {}, prepared[i]);
            ASSERT_EQ(outcomes[i].result, engine::ConvertResult::Converted) << paths[i];
            ASSERT_TRUE(prepared[i].Held());
            // As a page already in the new form, or converted a second time.
            if (static_cast<int>(i) == sameBytesPage) prepared[i].newBytes = prepared[i].oldBytes;
            newBytes[i] = prepared[i].newBytes;
        }
    }

    // Groups of the given sizes, in page order.
    std::vector<std::vector<core::GroupPage>> Groups(const std::vector<std::size_t>& sizes)
    {
        std::vector<std::vector<core::GroupPage>> groups;
        std::size_t next = 0;
        for (std::size_t size : sizes) {
            auto& group = groups.emplace_back();
            for (std::size_t k = 0; k < size; ++k, ++next)
                group.push_back({&prepared[next], &outcomes[next], {}, {}});
        }
        return groups;
    }

    std::vector<std::string> paths;
    std::vector<std::string> oldBytes;
    std::vector<std::string> newBytes;
    std::vector<engine::PreparedPage> prepared;
    std::vector<core::PageOutcome> outcomes;
    int sameBytesPage = -1;
};

// What a disk holds after a power loss, as ext4 with delayed allocation
// allows: creates, links, renames, removals and sizes persist in the order
// they were made (or, a harsher loss, only those a flush of the file system
// or of a folder covered); the bytes of a write persist once a flush that
// covers it has finished, and until then each 4 KB block of it may be kept
// or lost on its own (a lost block keeps what was there, zeros beyond the
// old end). Names lead to files: two names of one file share its bytes.
class DiskModel {
public:
    enum class Loss { None, All, Random };

    void Add(const std::string& path, std::string bytes)
    {
        Create(path);
        files_[names_[path]].durable = std::move(bytes);
        durableNames_[path] = names_[path];
    }
    void Create(const std::string& path)
    {
        names_[path] = files_.size();
        files_.emplace_back();
    }
    // (A file the model was not told of is taken as new.)
    void Write(const std::string& path, std::uint64_t offset, std::string_view bytes)
    {
        FindOrCreate(path).pending.push_back({offset, std::string(bytes), false});
    }
    void Cut(const std::string& path, std::uint64_t size)
    {
        FindOrCreate(path).pending.push_back({size, {}, true});
    }
    std::uint64_t Size(const std::string& path)
    {
        const File* file = Find(path);
        return file ? Image(*file, Loss::None, nullptr).size() : 0;
    }
    void Flush(const std::string& path)
    {
        if (File* file = Find(path)) {
            file->durable = Image(*file, Loss::None, nullptr);
            file->pending.clear();
        }
    }
    void FlushAll()
    {
        for (File& file : files_) {
            file.durable = Image(file, Loss::None, nullptr);
            file.pending.clear();
        }
        FlushNames();
    }
    // A flush of a folder: on ext4 it commits every name change made before it.
    void FlushNames() { durableNames_ = names_; }
    void Rename(const std::string& from, const std::string& to)
    {
        auto it = names_.find(from);
        if (it == names_.end()) return;
        const std::size_t file = it->second;
        names_.erase(it);
        names_[to] = file;
    }
    void Exchange(const std::string& first, const std::string& second)
    {
        auto one = names_.find(first);
        auto other = names_.find(second);
        if (one != names_.end() && other != names_.end()) std::swap(one->second, other->second);
    }
    void Remove(const std::string& path) { names_.erase(path); }

    // Every file as the disk may hold it after a power loss now; namesLost:
    // the names changed since the last flush are as they were then.
    std::map<std::string, std::string> AfterPowerLoss(Loss loss, unsigned seed, bool namesLost = false) const
    {
        std::mt19937 random(seed);
        std::map<std::size_t, std::string> images;
        std::map<std::string, std::string> state;
        for (const auto& [path, file] : namesLost ? durableNames_ : names_) {
            if (!images.count(file)) images[file] = Image(files_[file], loss, &random);
            state[path] = images[file];
        }
        return state;
    }

private:
    struct Change {
        std::uint64_t offset;  // or the size a cut leaves
        std::string bytes;
        bool cut;
    };
    struct File {
        std::string durable;
        std::vector<Change> pending;
    };

    File* Find(const std::string& path)
    {
        auto it = names_.find(path);
        return it == names_.end() ? nullptr : &files_[it->second];
    }

    File& FindOrCreate(const std::string& path)
    {
        if (!names_.count(path)) Create(path);
        return files_[names_[path]];
    }

    static std::string Image(const File& file, Loss loss, std::mt19937* random)
    {
        std::string bytes = file.durable;
        for (const Change& change : file.pending) {
            if (change.cut) {
                bytes.resize(change.offset, '\0');
                continue;
            }
            const std::uint64_t end = change.offset + change.bytes.size();
            if (bytes.size() < end) bytes.resize(end, '\0');
            for (std::uint64_t at = change.offset; at < end;) {
                const std::uint64_t blockEnd = std::min<std::uint64_t>((at / 4096 + 1) * 4096, end);
                const bool keep = loss == Loss::None || (loss == Loss::Random && (*random)() % 2 == 0);
                if (keep) bytes.replace(at, blockEnd - at, change.bytes, at - change.offset, blockEnd - at);
                at = blockEnd;
            }
        }
        return bytes;
    }

    std::vector<File> files_;
    std::map<std::string, std::size_t> names_;         // as the system has them now
    std::map<std::string, std::size_t> durableNames_;  // as the last flush put them on disk
};

// Writes down each operation as "<operation> <what>", naming descriptors by
// the file they belong to, and can stop the commit (an exception, as a kill
// would) before operation number stopAt, or fail one operation. Flushes
// whole file systems, or (as on Windows) each file.
class WatchingOps : public core::CommitFileOps {
public:
    struct Stop {};

    std::vector<std::string> log;
    std::map<int, std::string> names;  // descriptor -> "page p0.htm", "copy ...", "journal"
    std::map<int, std::string> paths;  // descriptor -> its file, for the disk model
    std::map<std::size_t, std::string> appended;  // log entry of an append -> the bytes appended
    DiskModel* disk = nullptr;         // told of every operation that went through
    long stopAt = -1;
    long count = 0;
    // How a stop in a page's rewrite leaves the page: half written, or with
    // not a byte written but stamped with the time of the stop, as a kill
    // at the start of a write does.
    bool stampOnly = false;
    std::string failWhat;  // the first operation whose "<operation> <name>" starts so fails with failError
    int failTimes = 1;     // and as many after it as make this many
    int failError = kIoError;
    bool wholeFileSystem = true;
    // Whether a page may be replaced by a new file swapped with it (the
    // system says so for a test's pages; off, the pages are rewritten in place).
    bool replaceFiles = false;
    // As a file system that cannot swap two names does.
    bool refuseExchange = false;

    // The copies a stop leaves open, closed as the end of a killed process would.
    void CloseLeftOpen()
    {
        for (int fd : open_) platform::CloseFile(fd);
        open_.clear();
    }

    bool CanFlushFileSystem() override { return wholeFileSystem; }
    // One thread: the log is the order the operations happened in.
    bool InParallel() override { return false; }
    int CreateNewFile(const std::string& path, int& fd) override
    {
        return Run("create", Short(path), [&] {
            const int rc = core::CommitFileOps::CreateNewFile(path, fd);
            if (rc == 0) {
                Opened(fd, "copy ", path);
                if (disk) disk->Create(path);
            }
            return rc;
        });
    }
    int OpenForWriting(const std::string& path, int& fd) override
    {
        return Run("open", Short(path), [&] {
            const int rc = core::CommitFileOps::OpenForWriting(path, fd);
            if (rc == 0) Opened(fd, "page ", path);
            return rc;
        });
    }
    int CloseFile(int& fd) override
    {
        open_.erase(fd);
        return core::CommitFileOps::CloseFile(fd);
    }
    int WriteAll(int fd, std::string_view bytes) override
    {
        return Run(
            "write", Name(fd),
            [&] {
                const int rc = core::CommitFileOps::WriteAll(fd, bytes);
                if (rc == 0 && disk) {
                    disk->Write(PathOf(fd), 0, bytes);
                    disk->Cut(PathOf(fd), bytes.size());
                }
                return rc;
            },
            fd, bytes);
    }
    int RewriteFrom(int fd, std::uint64_t offset, std::string_view bytes, std::uint64_t size) override
    {
        return Run(
            "write", Name(fd),
            [&] {
                const int rc = core::CommitFileOps::RewriteFrom(fd, offset, bytes, size);
                if (rc == 0 && disk) {
                    disk->Write(PathOf(fd), offset, bytes);
                    disk->Cut(PathOf(fd), offset + bytes.size());
                }
                return rc;
            },
            fd, bytes, offset);
    }
    int WriteAt(int fd, std::uint64_t offset, std::string_view bytes) override
    {
        return Run("write", Name(fd), [&] {
            const int rc = core::CommitFileOps::WriteAt(fd, offset, bytes);
            if (rc == 0 && disk) disk->Write(PathOf(fd), offset, bytes);
            return rc;
        });
    }
    int SetFileMode(int fd, unsigned mode) override
    {
        return Run("mode", Name(fd), [&] { return core::CommitFileOps::SetFileMode(fd, mode); });
    }
    int SetLastWriteTime(int fd, std::int64_t s, long ns) override
    {
        return Run("time", Name(fd), [&] { return core::CommitFileOps::SetLastWriteTime(fd, s, ns); });
    }
    int FlushFile(int fd) override
    {
        return Run("flush", Name(fd), [&] {
            const int rc = core::CommitFileOps::FlushFile(fd);
            if (rc == 0 && disk) disk->Flush(PathOf(fd));
            return rc;
        });
    }
    int FlushFileSystem(int fd) override
    {
        return Run("flush-all", Name(fd), [&] {
            const int rc = core::CommitFileOps::FlushFileSystem(fd);
            if (rc == 0 && disk) disk->FlushAll();
            return rc;
        });
    }
    int FlushFileSystemAt(const std::string& folder) override
    {
        return Run("flush-all", "folder", [&] {
            const int rc = core::CommitFileOps::FlushFileSystemAt(folder);
            if (rc == 0 && disk) disk->FlushAll();
            return rc;
        });
    }
    int FlushFolder(const std::string& folder) override
    {
        return Run("flush-folder", "folder", [&] {
            const int rc = core::CommitFileOps::FlushFolder(folder);
            if (rc == 0 && disk) disk->FlushNames();
            return rc;
        });
    }
    int RenameNoReplace(const std::string& from, const std::string& to) override
    {
        return Run("rename", Short(from) + " " + Short(to), [&] {
            const int rc = core::CommitFileOps::RenameNoReplace(from, to);
            if (rc == 0 && disk) disk->Rename(from, to);
            return rc;
        });
    }
    int RenameReplace(const std::string& from, const std::string& to) override
    {
        return Run("rename-over", Short(from) + " " + Short(to), [&] {
            const int rc = core::CommitFileOps::RenameReplace(from, to);
            if (rc == 0 && disk) disk->Rename(from, to);
            return rc;
        });
    }
    int RemoveFile(const std::string& path) override
    {
        return Run("remove", Short(path), [&] {
            const int rc = core::CommitFileOps::RemoveFile(path);
            if (rc == 0 && disk) disk->Remove(path);
            return rc;
        });
    }
    bool CanReplaceByRename(int fd, const std::string& path) override
    {
        return replaceFiles && core::CommitFileOps::CanReplaceByRename(fd, path);
    }
    int ExchangeNames(const std::string& first, const std::string& second) override
    {
        return Run("exchange", Short(first) + " " + Short(second), [&] {
            if (refuseExchange) return platform::kErrorNotSupported;
            const int rc = core::CommitFileOps::ExchangeNames(first, second);
            if (rc == 0 && disk) disk->Exchange(first, second);
            return rc;
        });
    }
    int CopyOwner(int from, int to) override
    {
        return Run("owner", Name(to), [&] { return core::CommitFileOps::CopyOwner(from, to); });
    }
    int AppendAll(int fd, std::string_view bytes) override
    {
        if (bytes.empty()) return 0;
        return Run("append", Name(fd), [&] {
            const std::uint64_t at = disk ? disk->Size(PathOf(fd)) : 0;
            const int rc = core::CommitFileOps::AppendAll(fd, bytes);
            if (rc == 0 && disk) disk->Write(PathOf(fd), at, bytes);
            if (rc == 0) appended[log.size() - 1] = std::string(bytes);
            return rc;
        });
    }

private:
    // The file of a descriptor: named by the test, or (a journal the
    // recovery or the undo opened) as the system knows it.
    std::string PathOf(int fd)
    {
        if (auto it = paths.find(fd); it != paths.end()) return it->second;
#ifdef __linux__
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length > 0) return paths[fd] = std::string(target, static_cast<std::size_t>(length));
#endif
        return {};
    }

    static std::string Short(const std::string& path)
    {
        const std::size_t slash = platform::LastPathSeparator(path);
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::string Name(int fd) const
    {
        auto it = names.find(fd);
        return it == names.end() ? "?" : it->second;
    }
    // A file this watcher opened: named in the log by what it is ("copy ",
    // "page ") and its name, closed at the end if the code under test did not.
    void Opened(int fd, const char* what, const std::string& path)
    {
        names[fd] = what + Short(path);
        paths[fd] = path;
        open_.insert(fd);
    }

    std::set<int> open_;

    template <typename Operation>
    int Run(const std::string& operation, const std::string& what, Operation&& op, int fd = -1,
            std::string_view bytes = {}, std::uint64_t offset = 0)
    {
        if (stopAt >= 0 && count++ == stopAt) {
            if (operation == "write" && Name(fd).starts_with("page") && bytes.size() > 1) {
                if (stampOnly)
                    core::CommitFileOps::SetLastWriteTime(fd, 1700000000, 0);
                else
                    core::CommitFileOps::WriteAt(fd, offset, bytes.substr(0, bytes.size() / 2));
            }
            throw Stop{};
        }
        log.push_back(operation + " " + what);
        if (!failWhat.empty() && log.back().starts_with(failWhat)) {
            if (--failTimes <= 0) failWhat.clear();
            return failError;
        }
        return op();
    }
};

struct Mode {
    const char* name;
    bool backup;
    bool wholeFileSystem;  // one flush of the file system for a group, or one of each file
    bool replace = false;  // pages replaced by new files swapped with them where safe
    bool refuseExchange = false;  // a file system that cannot swap names: found out at the first swap
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.name;
}

class GroupCommitTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        if (GetParam().wholeFileSystem && !platform::CanFlushFileSystem())
            GTEST_SKIP() << "no flush of a whole file system here (Windows, as an ordinary user)";
    }

    WatchingOps Ops() const
    {
        WatchingOps ops;
        ops.wholeFileSystem = GetParam().wholeFileSystem;
        ops.replaceFiles = GetParam().replace;
        ops.refuseExchange = GetParam().refuseExchange;
        return ops;
    }

    engine::ConvertOptions Options() const
    {
        engine::ConvertOptions options;
        options.backup = GetParam().backup ? 1 : 0;
        return options;
    }

    // A site prepared for the commit, its run's journal started and the
    // operations watched, each file by its name.
    void Watch(PreparedSite& site, const std::string& stateFolder, core::RunJournal& journal, WatchingOps& ops)
    {
        site.Prepare(Options());
        ASSERT_EQ(journal.Create(stateFolder, GetParam().backup), 0);
        ops.wholeFileSystem = GetParam().wholeFileSystem;
        ops.replaceFiles = GetParam().replace;
        ops.refuseExchange = GetParam().refuseExchange;
        NameDescriptors(ops, site, journal);
    }

    void NameDescriptors(WatchingOps& ops, PreparedSite& site, core::RunJournal& journal)
    {
        for (std::size_t i = 0; i < site.paths.size(); ++i) {
            ops.names[site.prepared[i].fd] = "page p" + std::to_string(i) + ".htm";
            ops.paths[site.prepared[i].fd] = site.paths[i];
        }
        ops.names[journal.Fd()] = "journal";
        ops.paths[journal.Fd()] = journal.File();
    }

    // Every page holds its old or its new bytes (with its old time when
    // times are kept), a ".bak" only beside a converted page and then with
    // the page's old bytes, and nothing temporary is left.
    void ExpectOldOrNew(const PreparedSite& site, const std::string& folder, bool times) const
    {
        for (std::size_t i = 0; i < site.paths.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const std::string now = ReadFile(site.paths[i]);
            const bool isNew = now == site.newBytes[i];
            const bool isOld = now == site.oldBytes[i];
            EXPECT_TRUE(isNew || isOld) << "page " << i << " is torn";
            if (times) { EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, 1234567890); }
            const std::string bak = site.paths[i] + ".bak";
            if (Exists(bak)) {
                EXPECT_TRUE(GetParam().backup && isNew) << "a backup beside a page not converted";
                EXPECT_EQ(ReadFile(bak), site.oldBytes[i]) << "an incomplete backup";
            } else if (GetParam().backup && isNew) {
                // Only a page whose old and new bytes are the same may be
                // taken as not converted, and keep no backup.
                EXPECT_TRUE(isOld) << "a converted page without its backup";
            }
        }
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }

    void ExpectAllOld(const PreparedSite& site, const std::string& folder) const
    {
        for (std::size_t i = 0; i < site.paths.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            EXPECT_EQ(ReadFile(site.paths[i]), site.oldBytes[i]);
            EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, 1234567890);
            EXPECT_FALSE(Exists(site.paths[i] + ".bak"));
        }
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }

    // The site's prepared pages committed in groups under a new journal in
    // stateFolder, the run stopped before operation stopAt (a kill, or with
    // a disk model a power loss); the pages are no longer held.
    void CommitStoppedAt(PreparedSite& site, const std::string& stateFolder, long stopAt,
                         const std::vector<std::size_t>& groups, DiskModel* disk = nullptr);

    TempDir dir;
    TempDir state;
};

// The copy of a page's old bytes is on disk (with the journal naming it)
// before the page's first byte changes; a copy is removed only once the
// page's new bytes are on disk, and a backup is never removed at all.
TEST_P(GroupCommitTest, APageChangesOnlyAfterItsCopyIsOnDiskAndACopyGoesOnlyAfterThePage)
{
    if (GetParam().replace)
        GTEST_SKIP() << "replaced pages: AReplacedPageChangesOnlyByASwapWithANewFileOnDisk";
    PreparedSite site(dir.path(), 5);
    core::RunJournal journal;
    WatchingOps ops;
    ASSERT_NO_FATAL_FAILURE(Watch(site, state.path(), journal, ops));
    core::GroupCommitter committer(journal, Options(), ops);
    for (auto& group : site.Groups({2, 3})) committer.Commit(group);
    ASSERT_EQ(committer.Finish(5), 0);

    // Whether a log entry makes what was written to file ("page p0.htm",
    // "copy ...", "journal") durable.
    const bool whole = GetParam().wholeFileSystem;
    auto flushes = [&](const std::string& entry, const std::string& file) {
        return whole ? entry.starts_with("flush-all") : entry == "flush " + file;
    };
    auto flushedBetween = [&](std::size_t from, std::size_t to, const std::string& file) {
        for (std::size_t k = from + 1; k < to; ++k)
            if (flushes(ops.log[k], file)) return true;
        return false;
    };
    for (std::size_t i = 0; i < site.paths.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const std::string page = "page p" + std::to_string(i) + ".htm";
        std::size_t firstPageWrite = ops.log.size();
        for (std::size_t k = 0; k < ops.log.size(); ++k)
            if (ops.log[k] == "write " + page || ops.log[k] == "time " + page) {
                firstPageWrite = k;
                break;
            }
        ASSERT_LT(firstPageWrite, ops.log.size());
        // The page's own copy, and the journal record naming it (appended
        // before the copy is made), are on disk before the page changes. The
        // copies of a later group may be written meanwhile: they need not be.
        // Pages are copied in order, one copy write each.
        std::size_t copyWrites = 0;
        std::size_t ownCopy = ops.log.size();
        for (std::size_t k = 0; k < ops.log.size() && ownCopy == ops.log.size(); ++k)
            if (ops.log[k].starts_with("write copy ") && copyWrites++ == i) ownCopy = k;
        ASSERT_LT(ownCopy, firstPageWrite) << "the copy is made before the page changes";
        const std::string copyFile = ops.log[ownCopy].substr(std::string("write ").size());
        EXPECT_TRUE(flushedBetween(ownCopy, firstPageWrite, copyFile)) << copyFile << " before " << page;
        std::size_t record = ownCopy;
        while (record > 0 && ops.log[record] != "append journal") --record;
        ASSERT_EQ(ops.log[record], "append journal");
        EXPECT_TRUE(flushedBetween(record, firstPageWrite, "journal"))
            << "its journal record before " << page;
        if (GetParam().backup) {
            // Its mode and time too: the copy becomes the backup.
            for (std::size_t k = ownCopy; k < firstPageWrite; ++k)
                if (ops.log[k] == "mode " + copyFile || ops.log[k] == "time " + copyFile) {
                    EXPECT_TRUE(flushedBetween(k, firstPageWrite, copyFile)) << ops.log[k];
                }
        }
        // A copy goes, or becomes the page's ".bak", only after a flush
        // that follows the page's last write.
        std::size_t lastPageWrite = firstPageWrite;
        const std::string bak = "p" + std::to_string(i) + ".htm.bak";
        bool named = false;
        for (std::size_t k = firstPageWrite; k < ops.log.size(); ++k) {
            const std::string& entry = ops.log[k];
            if (entry == "write " + page || entry == "time " + page) lastPageWrite = k;
            if (entry.starts_with("remove ") && IsTemporary(entry)) {
                EXPECT_TRUE(flushedBetween(lastPageWrite, k, page)) << entry;
            }
            if (entry.starts_with("rename ") && entry.ends_with(" " + bak)) {
                EXPECT_TRUE(flushedBetween(lastPageWrite, k, page)) << entry;
                named = true;
            }
        }
        EXPECT_EQ(named, GetParam().backup);
    }
    auto count = [&](const std::string& prefix) {
        return std::count_if(ops.log.begin(), ops.log.end(),
                             [&](const std::string& e) { return e.starts_with(prefix); });
    };
    for (const std::string& entry : ops.log)
        if (GetParam().backup) { EXPECT_FALSE(entry.starts_with("remove")) << entry; }
    if (whole) {
        // Flushes are shared: one per group and the end, whatever the number of pages.
        for (const std::string& entry : ops.log)
            if (entry != "flush journal") {
                EXPECT_FALSE(entry.starts_with("flush ")) << "a flush per file: " << entry;
            }
        EXPECT_EQ(count("flush-all"), 3);
    } else {
        // No flush of a whole file system is asked for; each page is flushed once, after its write.
        EXPECT_EQ(count("flush-all"), 0);
        for (std::size_t i = 0; i < site.paths.size(); ++i)
            EXPECT_EQ(count("flush page p" + std::to_string(i) + ".htm"), 1) << i;
    }

    for (std::size_t i = 0; i < site.paths.size(); ++i) {
        EXPECT_EQ(site.outcomes[i].result, engine::ConvertResult::Converted);
        EXPECT_EQ(ReadFile(site.paths[i]), site.newBytes[i]);
        EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, 1234567890);
        EXPECT_EQ(Exists(site.paths[i] + ".bak"), GetParam().backup);
        if (GetParam().backup) { EXPECT_EQ(ReadFile(site.paths[i] + ".bak"), site.oldBytes[i]); }
    }
    EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

// A kill after any operation of the commit, then a recovery: every page
// holds its old or its new bytes, every ".bak" its old bytes (and only a
// converted page has one), nothing temporary is left.
TEST_P(GroupCommitTest, AStopAfterAnyOperationIsPutRightByTheRecovery)
{
    long operations = 0;
    {
        // A full run first, to count the operations.
        TempDir probeDir, probeState;
        PreparedSite site(probeDir.path(), 5);
        site.Prepare(Options());
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(probeState.path(), GetParam().backup), 0);
        WatchingOps ops = Ops();
        core::GroupCommitter committer(journal, Options(), ops);
        for (auto& group : site.Groups({2, 3})) committer.Commit(group);
        committer.Finish(5);
        operations = static_cast<long>(ops.log.size());
    }
    ASSERT_GT(operations, 20);
    for (long stopAt = 0; stopAt <= 2 * operations + 1; ++stopAt) {
        const bool stampOnly = stopAt > operations;
        SCOPED_TRACE("stopped before operation " + std::to_string(stopAt % (operations + 1)) +
                     (stampOnly ? ", a page's write only stamped" : ""));
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), 5, 0, 2);
        {
            core::RunJournal journal;
            WatchingOps ops;
            ASSERT_NO_FATAL_FAILURE(Watch(site, state_dir.path(), journal, ops));
            ops.stopAt = stopAt % (operations + 1);
            ops.stampOnly = stampOnly;
            core::GroupCommitter committer(journal, Options(), ops);
            try {
                for (auto& group : site.Groups({2, 3})) committer.Commit(group);
                committer.Finish(5);
            } catch (const WatchingOps::Stop&) {
            }
            // The killed process's descriptors and locks go.
            ops.CloseLeftOpen();
            site.prepared.clear();
        }
        const core::RecoveryReport report = core::RecoverUnfinishedRuns(state_dir.path());
        EXPECT_TRUE(report.Ok());
        ExpectOldOrNew(site, site_dir.path(), true);
        // A second recovery finds nothing more to do.
        const core::RecoveryReport again = core::RecoverUnfinishedRuns(state_dir.path());
        EXPECT_EQ(again.runs, 0u);
        // Whatever the stop, the run is a run like any other: an undo takes
        // back every page it converted with a backup.
        if (GetParam().backup) {
            const core::UndoReport undo = core::UndoRun({}, state_dir.path());
            EXPECT_TRUE(undo.left.empty());
            ExpectAllOld(site, site_dir.path());
        }
    }
}

// A single operation that fails: the pages it concerns fail with the error
// and keep their old bytes; the others are written; nothing is left behind.
// A page whose old bytes cannot be put back either (its write fails, then
// the one putting them back) is neither old nor new: its error names where
// its old bytes are (with backups its copy became its ".bak"; without, they
// are saved as one).
TEST_P(GroupCommitTest, AFailedOperationFailsOnlyItsPagesAndLeavesThemOld)
{
    if (GetParam().replace)
        GTEST_SKIP() << "replaced pages: AFailedStepOfAReplacementFallsBackOrFailsThePage";
    struct Case {
        const char* name;
        std::string failWhole;     // the operation that fails, flushing file systems ("": no such case)
        std::string failPerFile;   // and flushing each file
        std::vector<bool> failed;  // per page
        int failTimes = 1;         // it and the next ones of the same name: the put-back too
    };
    const Case cases[] = {
        {"the page's own write", "write page p1.htm", "write page p1.htm", {false, true, false}},
        {"the flush of the group's copies", "flush-all", "flush copy", {true, true, true}},
        {"the flush of the group's journal", "", "flush journal", {true, true, true}},
        {"the page's own flush", "", "flush page p1.htm", {false, true, false}},
        {"the page's write and its put-back",
         "write page p1.htm",
         "write page p1.htm",
         {false, true, false},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failWhat = GetParam().wholeFileSystem ? c.failWhole : c.failPerFile;
        if (failWhat.empty()) continue;
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), 3);
        core::RunJournal journal;
        WatchingOps ops;
        ASSERT_NO_FATAL_FAILURE(Watch(site, state_dir.path(), journal, ops));
        ops.failWhat = failWhat;
        ops.failTimes = c.failTimes;
        core::GroupCommitter committer(journal, Options(), ops);
        auto groups = site.Groups({3});
        committer.Commit(groups[0]);
        committer.Finish(3);
        for (std::size_t i = 0; i < site.paths.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const std::string bak = site.paths[i] + ".bak";
            const bool damaged = c.failed[i] && c.failTimes > 1;
            EXPECT_EQ(site.outcomes[i].result == engine::ConvertResult::Failed, c.failed[i]);
            ASSERT_EQ(site.outcomes[i].errors.size(), c.failed[i] ? 1u : 0u);
            // (A failed write here writes nothing: the page still holds its old bytes.)
            EXPECT_EQ(ReadFile(site.paths[i]), c.failed[i] ? site.oldBytes[i] : site.newBytes[i]);
            EXPECT_EQ(Exists(bak), damaged || (GetParam().backup && !c.failed[i]));
            if (damaged) {
                EXPECT_EQ(site.outcomes[i].errors[0].path, site.paths[i]);
                EXPECT_EQ(site.outcomes[i].errors[0].backupPath, bak);
                EXPECT_EQ(ReadFile(bak), site.oldBytes[i]);
            } else if (c.failed[i]) {
                EXPECT_EQ(site.outcomes[i].errors[0].backupPath, "");
            }
        }
        EXPECT_EQ(TemporaryFiles(site_dir.path()), std::vector<std::string>{});
    }
}

// A page is recorded done (and with backups its copy named ".bak") only
// after a flush that began after its rewrite: also when the group after it
// fails as a whole while its copies are made, so that no flush of its own
// comes between.
TEST_P(GroupCommitTest, APageIsRecordedDoneOnlyAfterAFlushBegunAfterItsRewrite)
{
    if (GetParam().replace)
        GTEST_SKIP() << "replaced pages: AReplacedPageChangesOnlyByASwapWithANewFileOnDisk";
    for (const bool nextGroupFails : {false, true}) {
        SCOPED_TRACE(nextGroupFails ? "the next group fails while staging" : "every group committed");
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), 5);
        core::RunJournal journal;
        WatchingOps ops;
        ASSERT_NO_FATAL_FAILURE(Watch(site, state_dir.path(), journal, ops));
        core::GroupCommitter committer(journal, Options(), ops);
        auto groups = site.Groups({2, 3});
        committer.Commit(groups[0]);
        if (nextGroupFails) {
            // Each copy of the next group (with backups), or its copy file, cannot be made.
            ops.failWhat = "create";
            ops.failTimes = 3;
        }
        committer.Commit(groups[1]);
        ASSERT_EQ(committer.Finish(5), 0);

        for (std::size_t i = 0; i < site.paths.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const std::string page = "page p" + std::to_string(i) + ".htm";
            const std::string pageName = "p" + std::to_string(i) + ".htm\"";
            std::size_t lastWrite = ops.log.size(), doneAt = ops.log.size(), namedAt = ops.log.size();
            for (std::size_t k = 0; k < ops.log.size(); ++k) {
                if (ops.log[k] == "write " + page || ops.log[k] == "time " + page) lastWrite = k;
                if (ops.log[k].starts_with("rename ") && ops.log[k].ends_with(" p" + std::to_string(i) + ".htm.bak"))
                    namedAt = k;
                auto it = ops.appended.find(k);
                if (it == ops.appended.end()) continue;
                std::size_t from = 0;
                for (std::size_t end; (end = it->second.find('\n', from)) != std::string::npos; from = end + 1) {
                    const std::string line = it->second.substr(from, end - from);
                    if (line.find("\"type\":\"done\"") != std::string::npos &&
                        line.find(pageName) != std::string::npos)
                        doneAt = k;
                }
            }
            const bool converted = !(nextGroupFails && i >= 2);
            EXPECT_EQ(site.outcomes[i].result == engine::ConvertResult::Converted, converted);
            EXPECT_EQ(ReadFile(site.paths[i]), converted ? site.newBytes[i] : site.oldBytes[i]);
            if (!converted) {
                EXPECT_EQ(doneAt, ops.log.size()) << "a page not written is never done";
                continue;
            }
            ASSERT_LT(lastWrite, ops.log.size());
            ASSERT_LT(doneAt, ops.log.size()) << "a converted page is recorded done";
            auto flushedBefore = [&](std::size_t at) {
                for (std::size_t k = lastWrite + 1; k < at; ++k)
                    if (GetParam().wholeFileSystem ? ops.log[k].starts_with("flush-all") : ops.log[k] == "flush " + page)
                        return true;
                return false;
            };
            EXPECT_TRUE(flushedBefore(doneAt)) << "recorded done before its new bytes were on disk";
            if (GetParam().backup) {
                ASSERT_LT(namedAt, ops.log.size());
                EXPECT_TRUE(flushedBefore(namedAt)) << "named .bak before its new bytes were on disk";
            }
        }
        core::JournalRun run;
        ASSERT_TRUE(core::ReadJournal(journal.File(), run));
        EXPECT_EQ(run.DoneCount(), nextGroupFails ? 2u : 5u);
    }
}

// A failure in the run's last writes of its journal (the records of the
// last group, the flush that puts them and the end on disk) reaches the
// run: Finish reports it, and the run is left for the recovery.
TEST_P(GroupCommitTest, AFailedLastWriteOfTheJournalIsReportedByFinish)
{
    const char* const failures[] = {"append journal", GetParam().wholeFileSystem ? "flush-all" : "flush journal"};
    for (const char* failWhat : failures) {
        SCOPED_TRACE(failWhat);
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), 4);
        core::RunJournal journal;
        WatchingOps ops;
        ASSERT_NO_FATAL_FAILURE(Watch(site, state_dir.path(), journal, ops));
        {
            core::GroupCommitter committer(journal, Options(), ops);
            auto groups = site.Groups({2, 2});
            committer.Commit(groups[0]);
            committer.Commit(groups[1]);
            // From here on: the first group's pages are written, the second's copies made.
            ops.failWhat = failWhat;
            ops.failTimes = 100;
            EXPECT_NE(committer.Finish(4), 0);
        }  // the run's process ends, closing what the commit held (Windows removes no open file)
        EXPECT_TRUE(core::JournalNeedsRecovery(journal.File())) << "a run whose end is not on disk is not over";
        journal.Close();
        EXPECT_TRUE(core::RecoverUnfinishedRuns(state_dir.path()).Ok());
        ExpectOldOrNew(site, site_dir.path(), false);
    }
}

// The journal's disk fills during the run: from some append on, every
// append of the journal fails. The pages whose copies were on disk before
// are written and converted; the group whose records could not be written
// fails with the journal's error (the run stops on it) and keeps its old
// bytes; the run waits for its recovery, and the list of runs counts the
// pages that hold their new bytes (their records never reached the journal),
// as the recovery then finds them.
TEST_P(GroupCommitTest, AJournalThatCannotBeWrittenLeavesTrueCountsForTheListAndTheRecovery)
{
#ifdef _WIN32
    const int diskFull = 112;  // ERROR_DISK_FULL
#else
    const int diskFull = ENOSPC;
#endif
    // The append that fails first: the second group's records, or the records
    // that say the first group is done.
    for (const int failFrom : {1, 2}) {
        SCOPED_TRACE("the journal fills at the append " + std::to_string(failFrom) +
                     " after the first group");
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), 7);
        core::RunJournal journal;
        WatchingOps ops;
        ASSERT_NO_FATAL_FAILURE(Watch(site, state_dir.path(), journal, ops));
        {
            core::GroupCommitter committer(journal, Options(), ops);
            auto groups = site.Groups({2, 2, 3});
            committer.Commit(groups[0]);
            ops.failWhat = "append journal";
            ops.failError = diskFull;
            ops.failTimes = 1000;
            if (failFrom == 2) {
                // One append still goes through: the second group's records.
                ops.failWhat.clear();
                committer.Commit(groups[1]);
                ops.failWhat = "append journal";
                committer.Commit(groups[2]);
            } else {
                committer.Commit(groups[1]);
            }
            EXPECT_EQ(journal.Error(), diskFull);
            EXPECT_EQ(committer.Finish(7, true), diskFull);
        }
        journal.Close();
        std::size_t converted = 0;
        const std::size_t handed = failFrom == 1 ? 4 : 7;  // the pages given to the commit
        for (std::size_t i = 0; i < handed; ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const core::PageOutcome& outcome = site.outcomes[i];
            const bool isNew = ReadFile(site.paths[i]) == site.newBytes[i];
            if (outcome.result == engine::ConvertResult::Converted) {
                EXPECT_TRUE(isNew) << "reported converted, not written";
                ++converted;
            } else if (!outcome.errors.empty()) {
                // Never touched: the one error is the journal's, with its cause.
                EXPECT_FALSE(isNew);
                ASSERT_EQ(outcome.errors.size(), 1u);
                EXPECT_EQ(outcome.errors[0].path, journal.File());
                EXPECT_EQ(outcome.errors[0].kind, engine::FileErrorKind::DiskFull);
            }
        }
        EXPECT_EQ(converted, failFrom == 1 ? 2u : 4u);
        const std::vector<core::RunSummary> runs = core::ListRuns(state_dir.path());
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].state, core::RunState::Running);
        EXPECT_EQ(runs[0].totals.converted, converted);
        EXPECT_EQ(runs[0].totals.backups, GetParam().backup ? converted : 0u);
        ASSERT_EQ(core::RunsToRecover(state_dir.path()).size(), 1u);
        EXPECT_EQ(core::RunsToRecover(state_dir.path())[0].totals.converted, converted);

        const core::RecoveryReport report = core::RecoverUnfinishedRuns(state_dir.path());
        EXPECT_TRUE(report.Ok());
        ExpectOldOrNew(site, site_dir.path(), true);
        ASSERT_EQ(report.stopped.size(), 1u);
        EXPECT_EQ(report.stopped[0].converted, converted);
        EXPECT_EQ(core::ListRuns(state_dir.path())[0].totals.converted, converted);
    }
}

// Runs the commit of a site in groups, its operations watched by ops.
void CommitAll(PreparedSite& site, core::RunJournal& journal, const engine::ConvertOptions& options,
               WatchingOps& ops, const std::vector<std::size_t>& groups)
{
    core::GroupCommitter committer(journal, options, ops);
    try {
        for (auto& group : site.Groups(groups)) committer.Commit(group);
        committer.Finish(site.paths.size());
    } catch (const WatchingOps::Stop&) {
        // The destructor closes what the commit held, as the end of a process would.
        throw;
    }
}

void GroupCommitTest::CommitStoppedAt(PreparedSite& site, const std::string& stateFolder, long stopAt,
                                      const std::vector<std::size_t>& groups, DiskModel* disk)
{
    core::RunJournal journal;
    ASSERT_EQ(journal.Create(stateFolder, GetParam().backup), 0);
    if (disk) disk->Add(journal.File(), ReadFile(journal.File()));
    WatchingOps ops = Ops();
    NameDescriptors(ops, site, journal);
    ops.disk = disk;
    ops.stopAt = stopAt;
    try {
        CommitAll(site, journal, Options(), ops, groups);
    } catch (const WatchingOps::Stop&) {
    }
    ops.CloseLeftOpen();
    site.prepared.clear();
}

// Removes every file below folder (what a power loss replaces).
void RemoveAllFiles(const std::string& folder)
{
    for (const testfiles::FileState& file : testfiles::Snapshot(folder))
        platform::RemoveFile(folder + "/" + file.relativePath);
}

// A power loss after any operation of the commit, with each write not yet
// covered by a finished flush kept or lost block by block: the recovery
// puts every page to its old or its new bytes, leaves only complete ".bak"
// files and nothing temporary; an undo then takes back every converted page.
TEST_P(GroupCommitTest, APowerLossAfterAnyOperationIsPutRightByTheRecovery)
{
    constexpr int kPages = 6;
    constexpr std::size_t kFiller = 9000;  // pages of three 4 KB blocks
    const std::vector<std::size_t> groups{2, 4};
    long operations = 0;
    {
        TempDir probeDir, probeState;
        PreparedSite site(probeDir.path(), kPages, kFiller, 3);
        site.Prepare(Options());
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(probeState.path(), GetParam().backup), 0);
        WatchingOps ops = Ops();
        CommitAll(site, journal, Options(), ops, groups);
        operations = static_cast<long>(ops.log.size());
    }
    struct Loss {
        const char* name;
        DiskModel::Loss loss;
        unsigned seed;
        bool namesLost = false;  // links, renames, creates and removals not yet flushed lost too
    };
    const Loss losses[] = {{"nothing lost", DiskModel::Loss::None, 0},
                           {"every unflushed block lost", DiskModel::Loss::All, 0},
                           {"blocks lost at random", DiskModel::Loss::Random, 1},
                           {"other blocks lost at random", DiskModel::Loss::Random, 2},
                           {"unflushed names lost", DiskModel::Loss::None, 0, true},
                           {"every unflushed block and name lost", DiskModel::Loss::All, 0, true},
                           {"blocks lost at random, names too", DiskModel::Loss::Random, 3, true}};
    for (long stopAt = 0; stopAt <= operations; ++stopAt) {
        for (const Loss& loss : losses) {
            // Flushing each file is Windows' way, where NTFS journals every
            // name change on its own, in order: none is lost there.
            if (loss.namesLost && !GetParam().wholeFileSystem) continue;
            SCOPED_TRACE("power lost before operation " + std::to_string(stopAt) + ", " + loss.name);
            TempDir site_dir, state_dir;
            PreparedSite site(site_dir.path(), kPages, kFiller, 3);
            site.Prepare(Options());
            DiskModel disk;
            for (std::size_t i = 0; i < site.paths.size(); ++i) disk.Add(site.paths[i], site.oldBytes[i]);
            CommitStoppedAt(site, state_dir.path(), stopAt, groups, &disk);
            // The disk as the power loss left it.
            RemoveAllFiles(site_dir.path());
            RemoveAllFiles(state_dir.path());
            for (const auto& [path, bytes] : disk.AfterPowerLoss(loss.loss, loss.seed, loss.namesLost))
                WriteFile(path, bytes);
            for (const std::string& path : site.paths)
                if (Exists(path)) testfiles::SetModificationTime(path, 1234567890, 500);

            const core::RecoveryReport report = core::RecoverUnfinishedRuns(state_dir.path());
            EXPECT_TRUE(report.Ok());
            ExpectOldOrNew(site, site_dir.path(), false);
            if (GetParam().backup) {
                core::UndoRun({}, state_dir.path());
                for (std::size_t i = 0; i < site.paths.size(); ++i) {
                    EXPECT_EQ(ReadFile(site.paths[i]), site.oldBytes[i]) << i;
                    EXPECT_FALSE(Exists(site.paths[i] + ".bak")) << i;
                }
            }
        }
    }
}

// An undo stopped after any of its operations, then the next start's
// recovery: every page holds the run's new bytes with its backup intact, or
// its old bytes with its old time and no backup; a recovery stopped in turn
// changes nothing of that; a second undo completes.
TEST_P(GroupCommitTest, AnUndoStoppedAfterAnyOperationIsPutRightAndCompletedByASecondUndo)
{
    if (!GetParam().backup) GTEST_SKIP() << "a run without backups is not undone";
    const std::vector<std::size_t> groups{2, 3};
    auto convert = [&](PreparedSite& site, const std::string& stateFolder) {
        site.Prepare(Options());
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(stateFolder, true), 0);
        WatchingOps ops = Ops();
        CommitAll(site, journal, Options(), ops, groups);
        site.prepared.clear();
    };
    long operations = 0;
    {
        TempDir probeDir, probeState;
        PreparedSite site(probeDir.path(), 5, 0, 2);
        convert(site, probeState.path());
        WatchingOps ops = Ops();
        EXPECT_EQ(core::UndoRun({}, probeState.path(), {}, ops).undone.size(), 5u);
        operations = static_cast<long>(ops.log.size());
    }
    ASSERT_GT(operations, 15);
    for (long stopAt = 0; stopAt <= 2 * operations + 1; ++stopAt) {
        const bool stampOnly = stopAt > operations;
        const long at = stopAt % (operations + 1);
        // Some of the stops are followed by a recovery stopped in turn.
        for (long recoveryStop = -1; recoveryStop < (at % 6 == 0 ? 16 : 0); ++recoveryStop) {
            SCOPED_TRACE("undo stopped before operation " + std::to_string(at) +
                         (stampOnly ? ", a page's write only stamped" : "") + ", recovery stopped before " +
                         std::to_string(recoveryStop));
            TempDir site_dir, state_dir;
            PreparedSite site(site_dir.path(), 5, 0, 2);
            convert(site, state_dir.path());
            {
                WatchingOps ops = Ops();
                ops.stopAt = at;
                ops.stampOnly = stampOnly;
                try {
                    core::UndoRun({}, state_dir.path(), {}, ops);
                } catch (const WatchingOps::Stop&) {
                }
                ops.CloseLeftOpen();
            }
            if (recoveryStop >= 0) {
                WatchingOps ops = Ops();
                ops.stopAt = recoveryStop;
                try {
                    core::RecoverUnfinishedRuns(state_dir.path(), ops);
                } catch (const WatchingOps::Stop&) {
                }
                ops.CloseLeftOpen();
            }
            const core::RecoveryReport report = core::RecoverUnfinishedRuns(state_dir.path());
            EXPECT_TRUE(report.Ok());
            ExpectOldOrNew(site, site_dir.path(), true);
            for (std::size_t i = 0; i < site.paths.size(); ++i)
                if (ReadFile(site.paths[i]) == site.newBytes[i] && site.newBytes[i] != site.oldBytes[i]) {
                    EXPECT_TRUE(Exists(site.paths[i] + ".bak")) << "page " << i << " lost its backup";
                }
            core::UndoRun({}, state_dir.path());
            ExpectAllOld(site, site_dir.path());
        }
    }
}

// A stop request during an undo, asked before each page and after any of
// the undo's operations: the undo ends cleanly, each page taken back so far
// has its old bytes and time and no backup, every other page keeps the run's
// bytes and its backup, the journal says the undo stopped (nothing for a
// recovery), and a second undo completes it.
TEST_P(GroupCommitTest, AnUndoAskedToStopEndsCleanlyAndASecondUndoCompletesIt)
{
    if (!GetParam().backup) GTEST_SKIP() << "a run without backups is not undone";
    constexpr int kPages = 5;
    auto convert = [&](PreparedSite& site, const std::string& stateFolder) {
        site.Prepare(Options());
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(stateFolder, true), 0);
        WatchingOps ops = Ops();
        CommitAll(site, journal, Options(), ops, {2, 3});
        site.prepared.clear();
    };
    long operations = 0;
    {
        TempDir probeDir, probeState;
        PreparedSite site(probeDir.path(), kPages);
        convert(site, probeState.path());
        WatchingOps ops = Ops();
        EXPECT_EQ(core::UndoRun({}, probeState.path(), {}, ops).undone.size(), std::size_t{kPages});
        operations = static_cast<long>(ops.log.size());
    }
    // Stops on the n-th question (n <= kPages), or once n - kPages - 1 operations are done.
    for (long n = 0; n <= kPages + operations + 1; ++n) {
        const bool byQuestion = n <= kPages;
        SCOPED_TRACE(byQuestion ? "stop asked before page " + std::to_string(n)
                                : "stop asked after operation " + std::to_string(n - kPages - 1));
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), kPages);
        convert(site, state_dir.path());
        const std::string runId = core::ListRuns(state_dir.path()).at(0).id;
        WatchingOps ops = Ops();
        long asked = 0;
        const core::UndoReport undo = core::UndoRun({}, state_dir.path(), {}, ops, [&] {
            return byQuestion ? asked++ >= n : static_cast<long>(ops.log.size()) >= n - kPages - 1;
        });
        EXPECT_EQ(undo.status, core::UndoReport::Status::Done);
        EXPECT_EQ(undo.toUndo, std::size_t{kPages});
        if (byQuestion) {
            EXPECT_EQ(undo.stopped, n < kPages);
        }
        EXPECT_EQ(undo.undone.size() < std::size_t{kPages}, undo.stopped);
        EXPECT_TRUE(undo.left.empty());
        for (std::size_t i = 0; i < site.paths.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const bool undone =
                std::find(undo.undone.begin(), undo.undone.end(), site.paths[i]) != undo.undone.end();
            EXPECT_EQ(ReadFile(site.paths[i]), undone ? site.oldBytes[i] : site.newBytes[i]);
            EXPECT_EQ(Exists(site.paths[i] + ".bak"), !undone);
            if (undone) {
                EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, 1234567890);
            }
        }
        EXPECT_EQ(TemporaryFiles(site_dir.path()), std::vector<std::string>{});
        // Ended: nothing for a recovery; the list says what is left to undo.
        EXPECT_EQ(core::RecoverUnfinishedRuns(state_dir.path()).runs, 0u);
        const core::RunSummary run = core::ListRuns(state_dir.path()).at(0);
        EXPECT_EQ(run.undoStopped, undo.stopped);
        EXPECT_EQ(run.CanUndo(), undo.stopped);
        EXPECT_EQ(run.totals.undone, undo.undone.size());
        if (!undo.stopped) continue;
        const core::UndoReport rest = core::UndoRun(runId, state_dir.path());
        EXPECT_EQ(rest.status, core::UndoReport::Status::Done);
        EXPECT_FALSE(rest.stopped);
        EXPECT_EQ(rest.undone.size() + undo.undone.size(), std::size_t{kPages});
        ExpectAllOld(site, site_dir.path());
    }
}

// A recovery of a stopped run that is itself stopped after any of its
// operations leaves what the next recovery puts right as well.
TEST_P(GroupCommitTest, ARecoveryStoppedAfterAnyOperationIsPutRightByTheNext)
{
    const std::vector<std::size_t> groups{2, 3};
    for (long commitStop : {9L, 17L, 26L, 34L}) {
        for (long recoveryStop = 0; recoveryStop < 40; ++recoveryStop) {
            SCOPED_TRACE("run stopped before operation " + std::to_string(commitStop) +
                         ", its recovery before " + std::to_string(recoveryStop));
            TempDir site_dir, state_dir;
            PreparedSite site(site_dir.path(), 5, 0, 2);
            site.Prepare(Options());
            CommitStoppedAt(site, state_dir.path(), commitStop, groups);
            {
                WatchingOps ops = Ops();
                ops.stopAt = recoveryStop;
                try {
                    core::RecoverUnfinishedRuns(state_dir.path(), ops);
                } catch (const WatchingOps::Stop&) {
                }
                ops.CloseLeftOpen();
            }
            EXPECT_TRUE(core::RecoverUnfinishedRuns(state_dir.path()).Ok());
            ExpectOldOrNew(site, site_dir.path(), true);
            if (GetParam().backup) {
                core::UndoRun({}, state_dir.path());
                ExpectAllOld(site, site_dir.path());
            }
        }
    }
}

// The model of a disk that holds every file below folders, all of it on disk.
DiskModel DurableFiles(const std::vector<std::string>& folders)
{
    DiskModel disk;
    for (const std::string& folder : folders)
        for (const testfiles::FileState& file : testfiles::Snapshot(folder))
            disk.Add(folder + "/" + file.relativePath, ReadFile(folder + "/" + file.relativePath));
    return disk;
}

// Puts on disk what a power loss left of the files below folders.
void PowerLoss(const DiskModel& disk, DiskModel::Loss loss, unsigned seed,
               const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) RemoveAllFiles(folder);
    for (const auto& [path, bytes] : disk.AfterPowerLoss(loss, seed)) WriteFile(path, bytes);
    // Times are not modelled: every file gets the one the site had.
    for (const std::string& folder : folders)
        for (const testfiles::FileState& file : testfiles::Snapshot(folder))
            if (!file.relativePath.ends_with(".jsonl"))
                testfiles::SetModificationTime(folder + "/" + file.relativePath, 1234567890, 500);
}

// A power loss after any operation of an undo, or of a recovery, with
// unflushed writes kept or lost block by block: the next recovery leaves
// every page with its old bytes, or its new bytes and its complete backup,
// and a second undo completes.
TEST_P(GroupCommitTest, APowerLossInAnUndoOrARecoveryIsPutRightByTheNextRecovery)
{
#ifndef __linux__
    GTEST_SKIP() << "descriptors are named through /proc";
#endif
    const std::vector<std::size_t> groups{2, 4};
    const DiskModel::Loss losses[] = {DiskModel::Loss::None, DiskModel::Loss::All, DiskModel::Loss::Random};
    auto convert = [&](PreparedSite& site, const std::string& stateFolder, long stopAt) {
        site.Prepare(Options());
        CommitStoppedAt(site, stateFolder, stopAt, groups);
    };
    struct Case {
        const char* name;
        long commitStop;  // -1: the run finished, and an undo is stopped
    };
    std::vector<Case> cases;
    if (GetParam().backup) cases.push_back({"an undo", -1});
    for (long stop : {11L, 23L, 35L}) cases.push_back({"the recovery of a stopped run", stop});
    for (const Case& c : cases) {
        long operations = 0;
        {
            TempDir probeDir, probeState;
            PreparedSite site(probeDir.path(), 6, 9000, 3);
            convert(site, probeState.path(), c.commitStop);
            WatchingOps ops = Ops();
            if (c.commitStop < 0)
                core::UndoRun({}, probeState.path(), {}, ops);
            else
                core::RecoverUnfinishedRuns(probeState.path(), ops);
            operations = static_cast<long>(ops.log.size());
        }
        for (long stopAt = 0; stopAt <= operations; ++stopAt) {
            for (const DiskModel::Loss loss : losses) {
                SCOPED_TRACE(std::string(c.name) + ": power lost before operation " + std::to_string(stopAt) +
                             ", loss " + std::to_string(static_cast<int>(loss)));
                TempDir site_dir, state_dir;
                PreparedSite site(site_dir.path(), 6, 9000, 3);
                convert(site, state_dir.path(), c.commitStop);
                if (c.commitStop >= 0) {
                    // The killed run's pages as it left them, times put back.
                    for (const std::string& path : site.paths)
                        testfiles::SetModificationTime(path, 1234567890, 500);
                }
                DiskModel disk = DurableFiles({site_dir.path(), state_dir.path()});
                {
                    WatchingOps ops = Ops();
                    ops.disk = &disk;
                    ops.stopAt = stopAt;
                    try {
                        if (c.commitStop < 0)
                            core::UndoRun({}, state_dir.path(), {}, ops);
                        else
                            core::RecoverUnfinishedRuns(state_dir.path(), ops);
                    } catch (const WatchingOps::Stop&) {
                    }
                    ops.CloseLeftOpen();
                }
                PowerLoss(disk, loss, static_cast<unsigned>(stopAt), {site_dir.path(), state_dir.path()});
                EXPECT_TRUE(core::RecoverUnfinishedRuns(state_dir.path()).Ok());
                ExpectOldOrNew(site, site_dir.path(), false);
                if (GetParam().backup) {
                    core::UndoRun({}, state_dir.path());
                    ExpectAllOld(site, site_dir.path());
                }
            }
        }
    }
}

// A converted page whose conversion changes no byte is committed as every
// converted page: with backups it gets its ".bak", and without kept times
// it gets the time of the run.
TEST_P(GroupCommitTest, APageWhoseBytesStayTheSameIsCommittedAsConverted)
{
    for (const bool keepTime : {true, false}) {
        SCOPED_TRACE(keepTime ? "times kept" : "times not kept");
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), 2, 0, 1);
        engine::ConvertOptions options = Options();
        options.keepFileTime = keepTime ? 1 : 0;
        site.Prepare(options);
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(state_dir.path(), GetParam().backup, keepTime), 0);
        WatchingOps ops = Ops();
        const auto before = std::chrono::system_clock::now();
        CommitAll(site, journal, options, ops, {2});
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(site.outcomes[i].result, engine::ConvertResult::Converted);
            const long long seconds = testfiles::ModificationTime(site.paths[i]).tv_sec;
            if (keepTime)
                EXPECT_EQ(seconds, 1234567890) << i;
            else
                EXPECT_GE(
                    seconds,
                    std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() - 1)
                    << "page " << i << " keeps its old time";
            EXPECT_EQ(Exists(site.paths[i] + ".bak"), GetParam().backup) << i;
        }
    }
}

// Each run's backup of a page takes the page's first free backup name and
// keeps the page's old bytes, its last-write time (to the nanosecond the
// file system keeps) and its permission bits; earlier backups stay as they
// were. Without backups, none is made, and the page keeps its time all the same.
TEST_P(GroupCommitTest, EachRunsBackupTakesTheFirstFreeNameWithThePagesTimeAndMode)
{
    const char* expectedBackups[] = {"p0.htm.bak", "p0.htm[1].bak", "p0.htm[2].bak"};
    std::vector<std::string> olds;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        PreparedSite site(dir.path(), 1, static_cast<std::size_t>(run));
#ifndef _WIN32
        ASSERT_EQ(::chmod(site.paths[0].c_str(), run == 1 ? 0640 : 0604), 0);
#endif
        testfiles::SetModificationTime(site.paths[0], 1500000000 + run, 987654321);
        const struct timespec before = testfiles::ModificationTime(site.paths[0]);
        site.Prepare(Options());
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(state.path(), GetParam().backup), 0);
        WatchingOps ops = Ops();
        CommitAll(site, journal, Options(), ops, {1});
        EXPECT_EQ(site.outcomes[0].result, engine::ConvertResult::Converted);
        EXPECT_EQ(ReadFile(site.paths[0]), site.newBytes[0]);
        const struct timespec after = testfiles::ModificationTime(site.paths[0]);
        EXPECT_EQ(after.tv_sec, before.tv_sec);
        EXPECT_EQ(after.tv_nsec, before.tv_nsec);
        const std::string backup = dir.path() + "/" + expectedBackups[run];
        if (!GetParam().backup) {
            EXPECT_FALSE(Exists(backup));
            continue;
        }
        olds.push_back(site.oldBytes[0]);
        EXPECT_EQ(ReadFile(backup), site.oldBytes[0]);
        const struct timespec kept = testfiles::ModificationTime(backup);
        EXPECT_EQ(kept.tv_sec, before.tv_sec);
        EXPECT_EQ(kept.tv_nsec, before.tv_nsec);
        EXPECT_EQ(testfiles::Mode(backup), testfiles::Mode(site.paths[0]));
    }
    for (std::size_t run = 0; run < olds.size(); ++run)
        EXPECT_EQ(ReadFile(dir.path() + "/" + expectedBackups[run]), olds[run]) << "run " << run;
    EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>{});
}

// A read-only page the user asked to convert: written, with its time, and
// read-only again (with every other bit of its mode); its backup was made
// while it was writable, so that it can be removed or undone like any.
TEST_P(GroupCommitTest, AReadOnlyPageIsWrittenAndReadOnlyAgain)
{
    PreparedSite site(dir.path(), 2);
#ifdef _WIN32
    testfiles::SetReadOnly(site.paths[1], true);
#else
    ASSERT_EQ(::chmod(site.paths[1].c_str(), 02555), 0);  // set-group-id and sticky bits come back too
#endif
    const unsigned mode = testfiles::Mode(site.paths[1]);
    engine::ConvertOptions options = Options();
    options.skipReadOnly = 0;
    site.Prepare(options);
    core::RunJournal journal;
    ASSERT_EQ(journal.Create(state.path(), GetParam().backup), 0);
    WatchingOps ops = Ops();
    CommitAll(site, journal, options, ops, {2});
    EXPECT_EQ(site.outcomes[1].result, engine::ConvertResult::Converted);
    EXPECT_EQ(ReadFile(site.paths[1]), site.newBytes[1]);
    EXPECT_EQ(testfiles::Mode(site.paths[1]), mode);
    EXPECT_EQ(testfiles::ModificationTime(site.paths[1]).tv_sec, 1234567890);
    if (GetParam().backup) {
        EXPECT_EQ(ReadFile(site.paths[1] + ".bak"), site.oldBytes[1]);
        EXPECT_FALSE(platform::IsReadOnly(platform::ReadFileMode(site.paths[1] + ".bak")));
    }
}

#ifndef _WIN32
// A file system that refuses the bytes (a file-size limit, a full disk)
// with the system's own operations: the page concerned fails with the
// error on the file that could not be written, keeps its old bytes and
// time, and no backup or temporary file is left of it.
TEST_P(GroupCommitTest, AWriteTheFileSystemRefusesFailsThePageAndLeavesItOld)
{
    struct Case {
        const char* name;
        bool withBackupsOnly;
        std::size_t filler;     // page size: about 500 bytes more
        std::size_t grow;       // bytes the new page has beyond the old
        long sizeLimit;         // a file-size limit (0: none) ...
        std::size_t freeSpace;  // ... or a small file system this full (0: not one)
        bool errorOnBackup;     // the error names the ".bak" (else the page)
        int kind;               // the error's kind (-1: any)
    };
    const Case cases[] = {
        {"a backup beyond the file-size limit", true, 3000, 0, 3000, 0, true, -1},
        {"a rewrite beyond the file-size limit", false, 1000, 5000, 3000, 0, false, -1},
        {"a backup on a full disk", true, 20000, 0, 0, 8192, true,
         static_cast<int>(engine::FileErrorKind::DiskFull)},
        {"a rewrite on a full disk", false, 8000, 40000, 0, 24576, false,
         static_cast<int>(engine::FileErrorKind::DiskFull)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withBackupsOnly && !GetParam().backup) continue;
        std::optional<testsupport::SmallFileSystem> small;
        TempDir siteDir, stateDir;
        std::string folder = siteDir.path();
        if (c.freeSpace) {
            small.emplace("64k");
            if (!small->mounted()) {
                std::cout << "skipped: " << small->why() << "\n";
                continue;
            }
            folder = small->file("site");
            testfiles::MakeDirs(folder);
        }
        PreparedSite site(folder, 1, c.filler);
        site.Prepare(Options());
        site.prepared[0].newBytes += std::string(c.grow, 'n');
        site.newBytes[0] = site.prepared[0].newBytes;
        if (c.freeSpace) {
            ASSERT_TRUE(small->FillLeaving(c.freeSpace));
        }
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(stateDir.path(), GetParam().backup), 0);
        const std::string errorPath = c.errorOnBackup ? site.paths[0] + ".bak" : site.paths[0];
        // The outcome, as an exit code when the commit runs in a child under the limit.
        auto commit = [&]() -> int {
            WatchingOps ops = Ops();
            CommitAll(site, journal, Options(), ops, {1});
            const core::PageOutcome& outcome = site.outcomes[0];
            if (outcome.result != engine::ConvertResult::Failed) return 10;
            if (outcome.errors.size() != 1) return 11;
            if (outcome.errors[0].path != errorPath || !outcome.errors[0].backupPath.empty()) return 12;
            if (c.kind >= 0 && static_cast<int>(outcome.errors[0].kind) != c.kind) return 13;
            return 0;
        };
        if (c.sizeLimit) {
            EXPECT_EQ(testsupport::RunInChild([&]() -> int {
                          ::signal(SIGXFSZ, SIG_IGN);
                          const struct rlimit limit {
                              static_cast<rlim_t>(c.sizeLimit), static_cast<rlim_t>(c.sizeLimit)
                          };
                          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
                          return commit();
                      }),
                      0);
            site.prepared.clear();
        } else {
            EXPECT_EQ(commit(), 0);
        }
        EXPECT_EQ(ReadFile(site.paths[0]), site.oldBytes[0]);
        EXPECT_EQ(testfiles::ModificationTime(site.paths[0]).tv_sec, 1234567890);
        EXPECT_FALSE(Exists(site.paths[0] + ".bak"));
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }
}
#endif  // !_WIN32

// A site whose run converted one page and asks for two runtime files: one
// the user has a customised copy of ("vqmenu.js", replaced), one new.
struct RuntimeSite {
    TempDir program, site;
    std::vector<std::string> sources;
    std::vector<std::string> folders;
    std::string oldMenu = "// customised menu\n" + std::string(6000, 'c') + "\n";
    std::string newMenu = "// release 7 menu\n" + std::string(9000, 'm') + "\n";
    std::string newDom = "// release 7 dom\n" + std::string(5000, 'd') + "\n";

    explicit RuntimeSite(const std::string& stateFolder, bool backup)
    {
        WriteFile(program / "vqmenu.js", newMenu);
        WriteFile(program / "vqdom.js", newDom);
        sources = {program / "vqmenu.js", program / "vqdom.js"};
        WriteFile(site / "menu/vqmenu.js", oldMenu);
        testfiles::SetModificationTime(site / "menu/vqmenu.js", 1234567890, 500);
        folders = {site / "menu/"};
        // The run before the copy: one page converted.
        WriteFile(site / "a.htm", "new");
        if (backup) WriteFile(site / "a.htm.bak", "old");
        core::RunJournal journal;
        EXPECT_EQ(journal.Create(stateFolder, backup), 0);
        journal.AddCopy(site / "a.htm", core::Summarize("old"), core::Summarize("new"), site / ".a.hc-tmp", 0,
                        0, 5, 6);
        journal.AddDone(site / "a.htm", backup ? site / "a.htm.bak" : std::string());
        journal.AddEnd(1);
        EXPECT_EQ(journal.Flush(), 0);
        runId = journal.Id();
    }
    std::string Menu() const { return site / "menu/vqmenu.js"; }
    std::string Dom() const { return site / "menu/vqdom.js"; }

    std::string runId;
};

// Each runtime file holds its old bytes or its new ones, never neither nor
// a part; a ".bak" only beside a new file, with the old bytes complete
// (once settled: a replaced file with its ".bak" when backups are kept).
void ExpectRuntimeOldOrNew(const RuntimeSite& r, bool backup, bool settled = true)
{
    ASSERT_TRUE(Exists(r.Menu())) << "the user's file is gone";
    const std::string menu = ReadFile(r.Menu());
    EXPECT_TRUE(menu == r.oldMenu || menu == r.newMenu) << "a torn vqmenu.js";
    if (Exists(r.Dom())) { EXPECT_TRUE(ReadFile(r.Dom()) == r.newDom) << "a torn vqdom.js"; }
    if (Exists(r.Menu() + ".bak")) {
        EXPECT_TRUE(backup && menu == r.newMenu);
        EXPECT_TRUE(ReadFile(r.Menu() + ".bak") == r.oldMenu) << "an incomplete backup";
    } else if (settled && backup && menu == r.newMenu) {
        ADD_FAILURE() << "a replaced vqmenu.js without its backup";
    }
}

// The runtime copy goes through the run's file operations: a kill or a
// power loss after any of them leaves each file old or new; the recovery
// leaves nothing temporary, and an undo then gives the user's file back.
TEST_P(GroupCommitTest, ARuntimeCopyStoppedOrPoweredOffAfterAnyOperationLeavesEachFileOldOrNew)
{
#ifndef __linux__
    GTEST_SKIP() << "descriptors are named through /proc";
#endif
    const bool backup = GetParam().backup;
    long operations = 0;
    {
        TempDir journals;
        RuntimeSite r(journals.path(), backup);
        WatchingOps ops = Ops();
        core::RunObserver observer;
        const core::CopyReport report =
            core::CopySupportFiles(r.folders, r.sources, false, observer, r.runId, journals.path(), ops);
        for (const core::CopyOutcome& copy : report.copies) EXPECT_EQ(copy.state, core::CopyState::Done);
        EXPECT_TRUE(ReadFile(r.Menu()) == r.newMenu);
        EXPECT_EQ(Exists(r.Menu() + ".bak"), backup);
        EXPECT_EQ(testfiles::ModificationTime(r.Menu()).tv_sec, testfiles::ModificationTime(r.sources[0]).tv_sec);
        operations = static_cast<long>(ops.log.size());
    }
    const std::optional<DiskModel::Loss> losses[] = {std::nullopt, DiskModel::Loss::None, DiskModel::Loss::All,
                                                     DiskModel::Loss::Random};
    for (long stopAt = 0; stopAt <= operations; ++stopAt) {
        for (const auto& loss : losses) {
            SCOPED_TRACE((loss ? "power lost before operation " : "killed before operation ") +
                         std::to_string(stopAt) + (loss ? " loss " + std::to_string(static_cast<int>(*loss)) : ""));
            TempDir journals;
            RuntimeSite r(journals.path(), backup);
            DiskModel disk = DurableFiles({r.site.path(), journals.path()});
            {
                WatchingOps ops = Ops();
                ops.disk = &disk;
                ops.stopAt = stopAt;
                core::RunObserver observer;
                try {
                    core::CopySupportFiles(r.folders, r.sources, false, observer, r.runId, journals.path(), ops);
                } catch (const WatchingOps::Stop&) {
                }
                ops.CloseLeftOpen();
            }
            if (loss) {
                PowerLoss(disk, *loss, static_cast<unsigned>(stopAt), {r.site.path(), journals.path()});
            } else {
                ExpectRuntimeOldOrNew(r, backup, false);
            }
            EXPECT_TRUE(core::RecoverUnfinishedRuns(journals.path()).Ok());
            ExpectRuntimeOldOrNew(r, backup);
            EXPECT_EQ(TemporaryFiles(r.site.path()), std::vector<std::string>{});
            if (backup) {
                core::UndoRun({}, journals.path());
                EXPECT_TRUE(ReadFile(r.Menu()) == r.oldMenu) << "the user's file is not back";
                EXPECT_FALSE(Exists(r.Dom()));
                EXPECT_FALSE(Exists(r.Menu() + ".bak"));
            }
        }
    }
}

#ifndef _WIN32
// A replaced runtime file on a disk that refuses the new bytes (a full
// disk; a file-size limit stands in for one, as the real system gives it):
// the copy fails with the reason, and the user's file keeps its bytes, with
// nothing temporary and no ".bak" left.
TEST_P(GroupCommitTest, ARuntimeCopyTheDiskRefusesLeavesTheUsersFile)
{
    for (const bool limit : {false, true}) {
        SCOPED_TRACE(limit ? "a file-size limit" : "a full disk");
        TempDir journals;
        RuntimeSite r(journals.path(), GetParam().backup);
        auto copy = [&]() -> int {
            WatchingOps ops = Ops();
            if (!limit) {
                ops.failWhat = "write copy .vqmenu.js";
                ops.failError = ENOSPC;
            }
            core::RunObserver observer;
            const core::CopyReport report =
                core::CopySupportFiles(r.folders, r.sources, false, observer, r.runId, journals.path(), ops);
            if (report.copies.size() != 2) return 10;
            if (report.copies[0].state != core::CopyState::Failed) return 11;
            if (limit ? report.copies[0].systemError != EFBIG : report.copies[0].systemError != ENOSPC) return 12;
            return 0;
        };
        if (limit) {
            EXPECT_EQ(testsupport::RunInChild([&]() -> int {
                          ::signal(SIGXFSZ, SIG_IGN);
                          const struct rlimit most {8000, 8000};  // the old file fits, the new one not
                          if (::setrlimit(RLIMIT_FSIZE, &most) != 0) return 90;
                          return copy();
                      }),
                      0);
        } else {
            EXPECT_EQ(copy(), 0);
        }
        EXPECT_TRUE(ReadFile(r.Menu()) == r.oldMenu) << "the user's file is not as it was";
        EXPECT_EQ(testfiles::ModificationTime(r.Menu()).tv_sec, 1234567890);
        EXPECT_FALSE(Exists(r.Menu() + ".bak"));
        EXPECT_EQ(TemporaryFiles(r.site.path()), std::vector<std::string>{});
        EXPECT_FALSE(core::JournalNeedsRecovery(core::JournalFile(journals.path(), r.runId)));
    }
}

// The copy's records name files by absolute paths: a copy made from the
// site's parent folder is undone from another working folder.
TEST_P(GroupCommitTest, ARuntimeCopyIsUndoneFromAnotherWorkingFolder)
{
    if (!GetParam().backup) GTEST_SKIP() << "a run without backups is not undone";
    TempDir journals;
    RuntimeSite r(journals.path(), true);
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(r.site.path().c_str()), 0);
    core::RunObserver observer;
    core::CopySupportFiles({"menu/"}, r.sources, false, observer, r.runId, journals.path());
    ASSERT_EQ(::chdir("/"), 0);
    const core::UndoReport undo = core::UndoRun({}, journals.path());
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
    EXPECT_EQ(undo.status, core::UndoReport::Status::Done);
    EXPECT_TRUE(undo.left.empty());
    EXPECT_EQ(undo.filesRestored, 1u);
    EXPECT_EQ(undo.filesRemoved, 1u);
    EXPECT_TRUE(ReadFile(r.Menu()) == r.oldMenu);
    EXPECT_FALSE(Exists(r.Dom()));
}
#endif  // !_WIN32

#ifndef _WIN32
// The inode of a file: which file a name leads to.
ino_t FileId(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A page replaced: the journal names its copy file (flushed) before it
// exists; the new bytes go to that file with the page's owner, mode and
// time, all on disk before it is swapped with the page in one step; no old
// byte is written; the copy's name, which leads to the page's old file
// then, becomes the ".bak" (and the page is recorded done) only after a
// flush that follows the swap. The backup is the page's old file itself.
TEST_P(GroupCommitTest, AReplacedPageChangesOnlyByASwapWithANewFileOnDisk)
{
    if (!GetParam().replace || GetParam().refuseExchange) GTEST_SKIP() << "pages rewritten in place";
    PreparedSite site(dir.path(), 5);
    std::vector<ino_t> oldFiles;
    for (const std::string& path : site.paths) oldFiles.push_back(FileId(path));
    core::RunJournal journal;
    WatchingOps ops;
    ASSERT_NO_FATAL_FAILURE(Watch(site, state.path(), journal, ops));
    core::GroupCommitter committer(journal, Options(), ops);
    for (auto& group : site.Groups({2, 3})) committer.Commit(group);
    ASSERT_EQ(committer.Finish(5), 0);

    auto find = [&](std::size_t from, auto&& match) {
        for (std::size_t k = from; k < ops.log.size(); ++k)
            if (match(ops.log[k])) return k;
        return ops.log.size();
    };
    auto flushAllBetween = [&](std::size_t from, std::size_t to) {
        return find(from + 1, [](const std::string& e) { return e.starts_with("flush-all"); }) < to;
    };
    for (std::size_t i = 0; i < site.paths.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const std::string name = "p" + std::to_string(i) + ".htm";
        const std::size_t swapped = find(
            0, [&](const std::string& e) { return e.starts_with("exchange ") && e.ends_with(" " + name); });
        ASSERT_LT(swapped, ops.log.size());
        const std::string copy =
            ops.log[swapped].substr(std::string("exchange ").size(),
                                    ops.log[swapped].size() - std::string("exchange ").size() - name.size() - 1);
        EXPECT_TRUE(IsTemporary(copy)) << copy;
        const std::size_t created = find(0, [&](const std::string& e) { return e == "create " + copy; });
        ASSERT_LT(created, swapped);
        // Its record, naming the file as copy and as new file, appended and flushed before it exists.
        std::size_t record = created;
        while (record > 0 && ops.log[record] != "append journal") --record;
        ASSERT_EQ(ops.log[record], "append journal");
        const std::string& appended = ops.appended[record];
        EXPECT_NE(appended.find("\"fresh\":\"" + dir.path() + "/" + copy + "\""), std::string::npos) << appended;
        EXPECT_NE(appended.find("\"copy\":\"" + dir.path() + "/" + copy + "\""), std::string::npos) << appended;
        EXPECT_LT(
            find(record + 1,
                 [](const std::string& e) { return e == "flush journal" || e.starts_with("flush-all"); }),
            created);
        for (const char* step : {"write copy ", "owner copy ", "mode copy ", "time copy "}) {
            const std::size_t at = find(0, [&](const std::string& e) { return e == step + copy; });
            ASSERT_LT(at, swapped) << step;
            EXPECT_TRUE(flushAllBetween(at, swapped)) << step << "not on disk before the swap";
        }
        // Not a byte written to the page, and its copy written once: its new bytes.
        EXPECT_EQ(find(0, [&](const std::string& e) { return e == "write page " + name; }), ops.log.size());
        EXPECT_EQ(std::count(ops.log.begin(), ops.log.end(), "write copy " + copy), 1);
        // The copy named ".bak", and the page recorded done, after a flush that follows the swap.
        const std::size_t named =
            find(0, [&](const std::string& e) { return e == "rename " + copy + " " + name + ".bak"; });
        ASSERT_LT(named, ops.log.size());
        EXPECT_TRUE(flushAllBetween(swapped, named));
        std::size_t done = ops.log.size();
        for (const auto& [at, bytes] : ops.appended)
            if (bytes.find("\"type\":\"done\"") != std::string::npos &&
                bytes.find(name + "\"") != std::string::npos)
                done = std::min(done, at);
        ASSERT_LT(done, ops.log.size());
        EXPECT_TRUE(flushAllBetween(swapped, done));

        EXPECT_EQ(site.outcomes[i].result, engine::ConvertResult::Converted);
        EXPECT_EQ(ReadFile(site.paths[i]), site.newBytes[i]);
        EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, 1234567890);
        EXPECT_EQ(ReadFile(site.paths[i] + ".bak"), site.oldBytes[i]);
        EXPECT_EQ(testfiles::ModificationTime(site.paths[i] + ".bak").tv_sec, 1234567890);
        EXPECT_EQ(FileId(site.paths[i] + ".bak"), oldFiles[i]) << "the backup is the page's old file";
        EXPECT_NE(FileId(site.paths[i]), oldFiles[i]);
    }
    // As many flushes as pages rewritten in place take: one per group and the end.
    EXPECT_EQ(std::count_if(ops.log.begin(), ops.log.end(),
                            [](const std::string& e) { return e.starts_with("flush-all"); }),
              3);
    EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>{});
}

// A page whose file could not be replaced without changing what a user
// sees of it keeps its file and is rewritten in place: one with a second
// name (which sees its new bytes too), one with an extended attribute
// (kept), one reached through a symbolic link (a link still); the page
// beside them is replaced. Each gets its ".bak".
TEST_P(GroupCommitTest, APageThatCannotBeReplacedSafelyKeepsItsFile)
{
    if (!GetParam().replace) GTEST_SKIP() << "pages rewritten in place";
    PreparedSite site(dir.path(), 4);
    const std::string other = dir.path() + "/second-name.htm";
    ASSERT_EQ(::link(site.paths[0].c_str(), other.c_str()), 0);
    const bool attribute = ::setxattr(site.paths[1].c_str(), "user.note", "kept", 4, 0) == 0;
    // A page reached through a symbolic link: the link stays a link.
    const std::string target = dir.path() + "/target.htm";
    ASSERT_EQ(::rename(site.paths[3].c_str(), target.c_str()), 0);
    ASSERT_EQ(::symlink("target.htm", site.paths[3].c_str()), 0);
    std::vector<ino_t> oldFiles;
    for (const std::string& path : site.paths) oldFiles.push_back(FileId(path));
    core::RunJournal journal;
    WatchingOps ops;
    ASSERT_NO_FATAL_FAILURE(Watch(site, state.path(), journal, ops));
    CommitAll(site, journal, Options(), ops, {4});
    const struct {
        const char* name;
        bool kept;  // the page keeps its file
    } pages[] = {{"a second name", true},
                 {"an extended attribute", attribute},
                 {"a plain page", GetParam().refuseExchange},
                 {"a symbolic link", true}};
    for (std::size_t i = 0; i < site.paths.size(); ++i) {
        SCOPED_TRACE(pages[i].name);
        EXPECT_EQ(site.outcomes[i].result, engine::ConvertResult::Converted);
        EXPECT_EQ(ReadFile(site.paths[i]), site.newBytes[i]);
        EXPECT_EQ(ReadFile(site.paths[i] + ".bak"), site.oldBytes[i]);
        EXPECT_EQ(FileId(site.paths[i]) == oldFiles[i], pages[i].kept);
        EXPECT_EQ(FileId(site.paths[i] + ".bak") == oldFiles[i], !pages[i].kept);
    }
    EXPECT_EQ(ReadFile(other), site.newBytes[0]);
    struct stat link {};
    EXPECT_EQ(::lstat(site.paths[3].c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadFile(target), site.newBytes[3]);
    if (attribute) {
        char value[8] = {};
        EXPECT_EQ(::getxattr(site.paths[1].c_str(), "user.note", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>{});
}

// A step of a replacement that fails: before the group's flush, the page is
// copied and rewritten in place instead (converted all the same); the flush
// fails every page of the group; the rename fails its page only. A page
// that fails keeps its old file and gets no ".bak"; nothing hidden is left.
TEST_P(GroupCommitTest, AFailedStepOfAReplacementFallsBackOrFailsThePage)
{
    if (!GetParam().replace || GetParam().refuseExchange) GTEST_SKIP() << "pages rewritten in place";
    const struct {
        const char* failWhat;  // the first operation so named fails
        std::vector<bool> failed;
        std::vector<bool> replaced;
        int error = kIoError;
    } cases[] = {
        {"create", {false, false, false}, {false, true, true}},  // the first new file
        {"write copy", {false, false, false}, {false, true, true}},
        {"owner", {false, false, false}, {false, true, true}},
        {"mode", {false, false, false}, {false, true, true}},
        {"flush-all", {true, true, true}, {false, false, false}},
        {"exchange", {true, false, false}, {false, true, true}},
        // A file system that cannot swap: the page's old bytes go to its
        // copy, and it is rewritten in place.
        {"exchange", {false, false, false}, {false, true, true}, platform::kErrorNotSupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failWhat) + (c.error == kIoError ? "" : ", not supported"));
        TempDir site_dir, state_dir;
        PreparedSite site(site_dir.path(), 3);
        std::vector<ino_t> oldFiles;
        for (const std::string& path : site.paths) oldFiles.push_back(FileId(path));
        core::RunJournal journal;
        WatchingOps ops;
        ASSERT_NO_FATAL_FAILURE(Watch(site, state_dir.path(), journal, ops));
        ops.failWhat = c.failWhat;
        ops.failError = c.error;
        CommitAll(site, journal, Options(), ops, {3});
        for (std::size_t i = 0; i < site.paths.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            EXPECT_EQ(site.outcomes[i].result == engine::ConvertResult::Failed, c.failed[i]);
            EXPECT_EQ(site.outcomes[i].errors.size(), c.failed[i] ? 1u : 0u);
            EXPECT_EQ(ReadFile(site.paths[i]), c.failed[i] ? site.oldBytes[i] : site.newBytes[i]);
            EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, 1234567890);
            EXPECT_EQ(Exists(site.paths[i] + ".bak"), !c.failed[i]);
            if (!c.failed[i]) {
                EXPECT_EQ(ReadFile(site.paths[i] + ".bak"), site.oldBytes[i]);
            }
            EXPECT_EQ(FileId(site.paths[i]) != oldFiles[i], c.replaced[i]);
        }
        EXPECT_EQ(TemporaryFiles(site_dir.path()), std::vector<std::string>{});
        const auto done = static_cast<std::size_t>(std::count(c.failed.begin(), c.failed.end(), false));
        core::JournalRun run;
        if (done == 0) {
            EXPECT_FALSE(Exists(journal.File())) << "a run that converted nothing keeps no journal";
            continue;
        }
        ASSERT_TRUE(core::ReadJournal(journal.File(), run));
        EXPECT_EQ(run.DoneCount(), done);
    }
}
#endif  // !_WIN32

const Mode kModes[] = {
    Mode{"WithBackups", true, true},
#ifndef _WIN32
    // Windows keeps every page's file: it is never replaced there.
    Mode{"WithBackupsReplacingFiles", true, true, true},
    Mode{"WithBackupsSwapRefused", true, true, true, true},
#endif
    Mode{"WithoutBackups", false, true},
    Mode{"WithBackupsFlushingEachFile", true, false},
    Mode{"WithoutBackupsFlushingEachFile", false, false},
};

INSTANTIATE_TEST_SUITE_P(Modes, GroupCommitTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
