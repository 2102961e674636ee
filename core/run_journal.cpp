#include "core/run_journal.h"

#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/platform/dir_enum.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"
#include "engine/platform/process.h"

namespace core {
namespace {

using nlohmann::json;

constexpr const char* kJournalSuffix = ".jsonl";

std::string HashText(std::uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

json SummaryJson(const ByteSummary& summary)
{
    return json{{"size", summary.size}, {"xxh3", HashText(summary.hash)}};
}

ByteSummary SummaryFrom(const json& value)
{
    ByteSummary summary;
    if (!value.is_object()) return summary;
    summary.size = value.value("size", std::uint64_t{0});
    summary.hash = std::strtoull(value.value("xxh3", std::string("0")).c_str(), nullptr, 16);
    return summary;
}

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "20250131-235959-123-4567": UTC time to the millisecond and the process,
// so that names sort by time and two programs never pick the same one.
std::string NewRunId(int attempt)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{floor<milliseconds>(now - day)};
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d-%03d-%ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()),
                  platform::ProcessId());
    std::string id = text;
    if (attempt > 0) id += "-" + std::to_string(attempt);
    return id;
}

// Records after which nothing is under way.
bool IsFinalRecord(const std::string& type)
{
    return type == "end" || type == "recovered" || type == "undo-end" || type == "undo-stopped" ||
           type == "support-end";
}

json TotalsJson(const RunTotals& totals)
{
    return json{{"pages", totals.pages},
                {"converted", totals.converted},
                {"backups", totals.backups},
                {"undone", totals.undone},
                {"filesAdded", totals.filesAdded},
                {"filesReplaced", totals.filesReplaced},
                {"filesUndone", totals.filesUndone},
                {"folder", EscapePath(totals.folder)}};
}

RunTotals TotalsFrom(const json& value)
{
    RunTotals totals;
    totals.pages = value.value("pages", std::size_t{0});
    totals.converted = value.value("converted", std::size_t{0});
    totals.backups = value.value("backups", std::size_t{0});
    totals.undone = value.value("undone", std::size_t{0});
    totals.filesAdded = value.value("filesAdded", std::size_t{0});
    totals.filesReplaced = value.value("filesReplaced", std::size_t{0});
    totals.filesUndone = value.value("filesUndone", std::size_t{0});
    totals.folder = UnescapePath(value.value("folder", std::string()));
    return totals;
}

}  // namespace

int ReadFileBytes(const std::string& file, std::string& bytes)
{
    std::uint64_t size = 0;
    return ReadFileEnd(file, std::numeric_limits<std::uint64_t>::max(), bytes, size);
}

int ReadFileEnd(const std::string& file, std::uint64_t most, std::string& bytes, std::uint64_t& size)
{
    int fd = -1;
    if (int rc = platform::OpenForReading(file, fd)) return rc;
    int rc = platform::PageSize(fd, size);
    const std::uint64_t take = std::min(size, most);
    if (rc == 0) rc = platform::ReadAll(fd, bytes, take, size - take);
    platform::ClosePage(fd);
    return rc;
}

namespace {

JournalPage& PageFor(JournalRun& run, std::vector<std::pair<std::string, std::size_t>>& index,
                     const std::string& path)
{
    // Records of one page are few and usually close together: look back a little first.
    for (std::size_t k = index.size(); k-- > 0 && index.size() - k <= 512;)
        if (index[k].first == path) return run.pages[index[k].second];
    for (const auto& [name, at] : index)
        if (name == path) return run.pages[at];
    index.emplace_back(path, run.pages.size());
    run.pages.emplace_back().path = path;
    return run.pages.back();
}

}  // namespace

ByteSummary Summarize(std::string_view bytes)
{
    return {bytes.size(), XXH3_64bits(bytes.data(), bytes.size())};
}

std::string EscapePath(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (unsigned char c : path) {
        if (c >= 0x20 && c < 0x7F && c != '%') {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back('%');
            text.push_back(kHex[c >> 4]);
            text.push_back(kHex[c & 15]);
        }
    }
    return text;
}

std::string UnescapePath(std::string_view text)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string path;
    path.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
            path.push_back(static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2])));
            i += 2;
        } else {
            path.push_back(text[i]);
        }
    }
    return path;
}

std::string JournalFolder(const std::string& folder)
{
    if (!folder.empty()) return folder;
    const std::string state = platform::UserStateFolder();
    return state.empty() ? std::string() : platform::JoinPath(state, "html-convertor");
}

std::size_t JournalRun::DoneCount() const
{
    return static_cast<std::size_t>(
        std::count_if(pages.begin(), pages.end(), [](const JournalPage& p) { return p.done; }));
}

std::size_t JournalRun::UndoneCount() const
{
    return static_cast<std::size_t>(
        std::count_if(pages.begin(), pages.end(), [](const JournalPage& p) { return p.undone; }));
}

std::string CommonFolder(const std::string& folder, const std::string& path)
{
    if (folder.empty()) return platform::FolderOfPath(path);
    std::size_t common = 0;
    const std::size_t most = std::min(folder.size(), path.size());
    while (common < most && folder[common] == path[common]) ++common;
    if (common == folder.size() && (common == path.size() || platform::IsPathSeparator(path[common])))
        return folder;
    // Back to the last separator both share.
    while (common > 0 && !platform::IsPathSeparator(folder[common - 1])) --common;
    if (common > 1) --common;
    return folder.substr(0, common);
}

RunTotals JournalRun::Totals() const
{
    RunTotals totals;
    for (const JournalPage& page : pages) {
        ++totals.pages;
        totals.folder = CommonFolder(totals.folder, page.path);
        if (page.done) {
            ++totals.converted;
            if (!page.backup.empty()) ++totals.backups;
        }
        if (page.undone) ++totals.undone;
    }
    for (const JournalSupportFile& support : supportFiles) {
        if (!support.done) continue;
        ++(support.replaced ? totals.filesReplaced : totals.filesAdded);
        if (support.undone) ++totals.filesUndone;
    }
    return totals;
}

std::size_t JournalRun::Undoable() const
{
    return static_cast<std::size_t>(std::count_if(pages.begin(), pages.end(), [](const JournalPage& p) {
        return p.done && !p.backup.empty() && !p.undone;
    }));
}

bool RunSummary::CanUndo() const
{
    return state != RunState::Running && backup && !undoFinished && totals.backups > totals.undone;
}

bool ReadJournal(const std::string& file, JournalRun& run)
{
    run = JournalRun{};
    std::string bytes;
    if (ReadFileBytes(file, bytes) != 0) return false;
    run.file = file;
    const std::size_t slash = platform::LastPathSeparator(file);
    run.id = file.substr(slash == std::string::npos ? 0 : slash + 1);
    if (run.id.size() > 6 && run.id.ends_with(kJournalSuffix)) run.id.resize(run.id.size() - 6);

    std::vector<std::pair<std::string, std::size_t>> index;
    bool first = true;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) break;  // the last line was cut short
        const json record = json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        at = end + 1;
        // A record a stop cut short, ended by a later recovery.
        if (!record.is_object()) continue;
        const std::string type = record.value("type", std::string());
        if (first) {
            if (type != "run") return false;
            run.startTime = record.value("time", std::int64_t{0});
            run.backup = record.value("backup", false);
            run.keepTime = record.value("keepTime", true);
            first = false;
            continue;
        }
        if (type == "end") {
            run.state = RunState::Finished;
            run.stopped = record.value("stopped", false);
        } else if (type == "recovered") {
            run.state = RunState::Recovered;
        } else if (type == "undo-begin") {
            run.undoStarted = true;
            run.undoFinished = false;
            run.undoStopped = false;
        } else if (type == "undo-end") {
            run.undoFinished = true;
        } else if (type == "undo-stopped") {
            run.undoStopped = true;
        } else if (type == "support-begin") {
            run.supportStarted = true;
        } else if (type == "support-end") {
            run.supportFinished = true;
        } else if (type.starts_with("support") && record.contains("file") && record["file"].is_string()) {
            const std::string path = UnescapePath(record["file"].get<std::string>());
            auto it = std::find_if(run.supportFiles.begin(), run.supportFiles.end(),
                                   [&](const JournalSupportFile& f) { return f.path == path; });
            if (type == "support") {
                JournalSupportFile& support =
                    it == run.supportFiles.end() ? run.supportFiles.emplace_back() : *it;
                support = JournalSupportFile{};
                support.path = path;
                support.replaced = record.value("replaced", false);
                support.oldBytes = SummaryFrom(record.value("old", json()));
                support.newBytes = SummaryFrom(record.value("new", json()));
                support.copy = UnescapePath(record.value("copy", std::string()));
            } else if (it != run.supportFiles.end() && type == "support-done") {
                it->done = true;
                if (record.contains("bak") && record["bak"].is_string())
                    it->backup = UnescapePath(record["bak"].get<std::string>());
            } else if (it != run.supportFiles.end() && type == "support-undone") {
                it->undone = true;
            }
        } else if (record.contains("page") && record["page"].is_string()) {
            JournalPage& page = PageFor(run, index, UnescapePath(record["page"].get<std::string>()));
            if (type == "copy") {
                page.oldBytes = SummaryFrom(record.value("old", json()));
                page.newBytes = SummaryFrom(record.value("new", json()));
                page.copy = UnescapePath(record.value("copy", std::string()));
                page.copyOffset = record.value("at", std::uint64_t{0});
                page.pageOffset = record.value("from", std::uint64_t{0});
                const json time = record.value("time", json::array());
                if (time.is_array() && time.size() == 2) {
                    page.lastWriteSeconds = time[0].get<std::int64_t>();
                    page.lastWriteNanoseconds = time[1].get<long>();
                }
                // A page written again (a retry) starts over.
                page.done = page.failed = false;
            } else if (type == "done") {
                page.done = true;
                page.failed = false;
                page.backup.clear();
                if (record.contains("bak") && record["bak"].is_string())
                    page.backup = UnescapePath(record["bak"].get<std::string>());
            } else if (type == "failed") {
                page.failed = true;
                page.done = false;
            } else if (type == "undoing") {
                page.undoing = true;
            } else if (type == "undone") {
                page.undone = true;
            }
        }
    }
    return !first;
}

bool JournalNeedsRecovery(const std::string& file)
{
    // Only the last record counts, and every start asks for every journal
    // kept: read the end of the file, more only for a longer last record.
    std::string bytes;
    std::uint64_t size = 0;
    std::size_t start = std::string::npos;
    for (std::uint64_t most = 16 * 1024;; most *= 16) {
        if (ReadFileEnd(file, most, bytes, size) != 0) return false;
        if (bytes.empty()) return false;
        // A line cut short by a crash means the run stopped there.
        if (bytes.back() != '\n') return true;
        start = bytes.size() < 2 ? std::string::npos : bytes.find_last_of('\n', bytes.size() - 2);
        if (start != std::string::npos || bytes.size() == size) break;
    }
    const json record =
        json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(start == std::string::npos ? 0 : start + 1),
                    bytes.end() - 1, nullptr, false);
    if (!record.is_object()) return true;
    const std::string type = record.value("type", std::string());
    return !IsFinalRecord(type);
}

bool ReadRunSummary(const std::string& file, RunSummary& summary)
{
    summary = RunSummary{};
    std::string bytes;
    std::uint64_t size = 0;
    if (ReadFileEnd(file, 64 * 1024, bytes, size) != 0 || bytes.empty()) return false;
    if (bytes.back() == '\n') {
        const std::size_t start =
            bytes.size() < 2 ? std::string::npos : bytes.find_last_of('\n', bytes.size() - 2);
        if (start != std::string::npos || bytes.size() == size) {
            const json record = json::parse(
                bytes.begin() + static_cast<std::ptrdiff_t>(start == std::string::npos ? 0 : start + 1),
                bytes.end() - 1, nullptr, false);
            if (record.is_object() && record.contains("summary") && record["summary"].is_object()) {
                const json& s = record["summary"];
                const std::size_t slash = platform::LastPathSeparator(file);
                summary.id = file.substr(slash == std::string::npos ? 0 : slash + 1);
                if (summary.id.ends_with(kJournalSuffix)) summary.id.resize(summary.id.size() - 6);
                summary.startTime = s.value("start", std::int64_t{0});
                summary.backup = s.value("backup", false);
                const std::string state = s.value("state", std::string());
                summary.state = state == "recovered" ? RunState::Recovered : RunState::Finished;
                const std::string undo = s.value("undo", std::string());
                summary.undoFinished = undo == "done";
                summary.undoStopped = undo == "stopped";
                summary.stopped = record.value("stopped", false);
                summary.totals = TotalsFrom(s.value("totals", json::object()));
                return true;
            }
        }
    }
    // Under way, stopped, or written before summaries: the whole journal.
    JournalRun run;
    if (!ReadJournal(file, run)) return false;
    summary.id = run.id;
    summary.startTime = run.startTime;
    summary.backup = run.backup;
    summary.state = JournalNeedsRecovery(file) ? RunState::Running : run.state;
    summary.undoFinished = run.undoFinished;
    summary.undoStopped = run.undoStopped;
    summary.stopped = run.stopped;
    // An undo whose end is not written yet: under way, or stopped in the middle.
    summary.undoUnderWay = summary.state == RunState::Running && run.undoStarted && !run.undoFinished;
    summary.totals = run.Totals();
    return true;
}

std::vector<std::string> ListJournals(const std::string& folder)
{
    std::vector<std::string> files;
    platform::DirectoryListing listing;
    if (!listing.Read(folder)) return files;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const platform::DirectoryEntry entry = listing[i];
        if (entry.kind != platform::EntryKind::RegularFile || !entry.name.ends_with(kJournalSuffix)) continue;
        files.push_back(platform::JoinPath(folder, entry.name));
    }
    std::sort(files.begin(), files.end());
    return files;
}

RunJournal::~RunJournal()
{
    Close();
}

int RunJournal::Create(const std::string& folder, bool backup, bool keepTime)
{
    Close();
    if (folder.empty()) return platform::kErrorNotFound;
    if (int rc = platform::MakeFolders(folder)) return rc;
    int rc = platform::kErrorExists;
    for (int attempt = 0; attempt < 100 && rc == platform::kErrorExists; ++attempt) {
        id_ = NewRunId(attempt);
        file_ = platform::JoinPath(folder, id_ + kJournalSuffix);
        rc = platform::CreateNewFile(file_, fd_);
    }
    if (rc != 0) return rc;
    platform::SetFileMode(fd_, 0600);
    platform::TryLockFile(fd_);  // a new name: nobody else can hold it
    SetRun(NowSeconds(), backup, keepTime);
    changed_ = discarded_ = false;
    totals_ = RunTotals{};
    AddLine(json{{"type", "run"},
                 {"id", id_},
                 {"time", startTime_},
                 {"backup", backup},
                 {"keepTime", keepTime},
                 {"pid", platform::ProcessId()}}
                .dump());
    if ((rc = Write()) || (rc = Flush()) || (rc = platform::FlushFolder(folder))) {
        Close();
        platform::RemoveFile(file_);
        return rc;
    }
    return 0;
}

int RunJournal::OpenExisting(const std::string& file)
{
    Close();
    int fd = -1;
    if (int rc = platform::OpenPageLocked(file, true, fd)) {
        // Windows refuses the open itself while the running program has it open.
        return rc == platform::kErrorInUse ? platform::kErrorLocked : rc;
    }
    fd_ = fd;
    file_ = file;
    const std::size_t slash = platform::LastPathSeparator(file);
    id_ = file.substr(slash == std::string::npos ? 0 : slash + 1);
    if (id_.ends_with(kJournalSuffix)) id_.resize(id_.size() - 6);
    // A record cut short by a stop is ended first, so that what is added
    // comes on lines of its own.
    std::string last;
    std::uint64_t size = 0;
    if (ReadFileEnd(file, 1, last, size) == 0 && last.size() == 1 && last[0] != '\n') pending_ = "\n";
    return 0;
}

void RunJournal::SetRun(std::int64_t startTime, bool backup, bool keepTime)
{
    startTime_ = startTime;
    backup_ = backup;
    keepTime_ = keepTime;
}

void RunJournal::AddFinal(const char* type, std::string extra)
{
    json record{{"type", type}, {"time", NowSeconds()}};
    if (!extra.empty()) record.update(json::parse(extra));
    record["summary"] = json{{"start", startTime_},
                             {"backup", backup_},
                             {"state", finalState_},
                             {"undo", undoState_},
                             {"totals", TotalsJson(totals_)}};
    AddLine(record.dump());
}

void RunJournal::AddLine(std::string line)
{
    pending_ += line;
    pending_ += '\n';
}

void RunJournal::AddCopy(const std::string& page, const ByteSummary& oldBytes, const ByteSummary& newBytes,
                         const std::string& copy, std::uint64_t copyOffset, std::uint64_t pageOffset,
                         std::int64_t lastWriteSeconds, long lastWriteNanoseconds)
{
    AddLine(json{{"type", "copy"},
                 {"page", EscapePath(page)},
                 {"old", SummaryJson(oldBytes)},
                 {"new", SummaryJson(newBytes)},
                 {"copy", EscapePath(copy)},
                 {"at", copyOffset},
                 {"from", pageOffset},
                 {"time", json::array({lastWriteSeconds, lastWriteNanoseconds})}}
                .dump());
    changed_ = true;
    ++totals_.pages;
    totals_.folder = CommonFolder(totals_.folder, page);
}

void RunJournal::AddDone(const std::string& page, const std::string& backup)
{
    ++totals_.converted;
    if (!backup.empty()) ++totals_.backups;
    AddLine(json{{"type", "done"},
                 {"page", EscapePath(page)},
                 {"bak", backup.empty() ? json(nullptr) : json(EscapePath(backup))}}
                .dump());
}

void RunJournal::AddFailed(const std::string& page)
{
    AddLine(json{{"type", "failed"}, {"page", EscapePath(page)}}.dump());
}

void RunJournal::AddEnd(std::size_t converted, bool stopped)
{
    json end{{"converted", converted}};
    if (stopped) end["stopped"] = true;
    AddFinal("end", end.dump());
}

void RunJournal::AddSupportEnd()
{
    AddFinal("support-end", {});
}

void RunJournal::AddRecovered(std::size_t restored, std::size_t left)
{
    finalState_ = "recovered";
    AddFinal("recovered", json{{"restored", restored}, {"left", left}}.dump());
}

void RunJournal::AddUndoStopped()
{
    undoState_ = "stopped";
    AddFinal("undo-stopped", {});
}

void RunJournal::AddSupportBegin()
{
    AddLine(json{{"type", "support-begin"}}.dump());
}

void RunJournal::AddSupport(const std::string& file, bool replaced, const ByteSummary& oldBytes,
                            const ByteSummary& newBytes, const std::string& copy)
{
    changed_ = true;
    AddLine(json{{"type", "support"},
                 {"file", EscapePath(file)},
                 {"replaced", replaced},
                 {"old", SummaryJson(oldBytes)},
                 {"new", SummaryJson(newBytes)},
                 {"copy", EscapePath(copy)}}
                .dump());
}

void RunJournal::AddSupportDone(const std::string& file, const std::string& backup, bool replaced)
{
    ++(replaced ? totals_.filesReplaced : totals_.filesAdded);
    AddLine(json{{"type", "support-done"},
                 {"file", EscapePath(file)},
                 {"bak", backup.empty() ? json(nullptr) : json(EscapePath(backup))}}
                .dump());
}

void RunJournal::AddSupportUndone(const std::string& file)
{
    ++totals_.filesUndone;
    AddLine(json{{"type", "support-undone"}, {"file", EscapePath(file)}}.dump());
}

void RunJournal::AddUndoBegin()
{
    AddLine(json{{"type", "undo-begin"}, {"time", NowSeconds()}}.dump());
}

void RunJournal::AddUndoing(const std::string& page)
{
    AddLine(json{{"type", "undoing"}, {"page", EscapePath(page)}}.dump());
}

void RunJournal::AddUndone(const std::string& page)
{
    ++totals_.undone;
    AddLine(json{{"type", "undone"}, {"page", EscapePath(page)}}.dump());
}

void RunJournal::AddUndoEnd(std::size_t undone, std::size_t left)
{
    undoState_ = "done";
    AddFinal("undo-end", json{{"undone", undone}, {"left", left}}.dump());
}

std::string RunJournal::TakePending()
{
    std::string taken;
    taken.swap(pending_);
    return taken;
}

int RunJournal::Write()
{
    if (fd_ < 0) return platform::kErrorBadHandle;
    if (pending_.empty()) return 0;
    const int rc = platform::AppendAll(fd_, pending_);
    if (rc == 0) pending_.clear();
    return rc;
}

int RunJournal::Flush()
{
    return fd_ < 0 ? platform::kErrorBadHandle : platform::FlushFile(fd_);
}

void RunJournal::Close()
{
    platform::CloseFile(fd_);
}

void RunJournal::Discard()
{
    if (fd_ < 0) return;
    pending_.clear();
    platform::RemoveHeldFile(fd_, file_);
    fd_ = -1;
    discarded_ = true;
}

void PruneJournals(const std::string& folder, std::size_t keep)
{
    std::vector<std::string> files = ListJournals(folder);
    if (files.size() <= keep) return;
    files.resize(files.size() - keep);
    for (const std::string& file : files) {
        // A journal a running program holds is not ours to remove, nor one
        // whose run stopped in the middle and still waits for its recovery.
        int fd = -1;
        if (platform::OpenPageLocked(file, true, fd) != 0) continue;
        if (JournalNeedsRecovery(file))
            platform::ClosePage(fd);
        else
            platform::RemoveHeldFile(fd, file);
    }
}

}  // namespace core
