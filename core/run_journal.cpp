#include "core/run_journal.h"

#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <unordered_map>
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

// The member key of record, or null: read in place, never copied.
const json& Member(const json& record, const char* key)
{
    static const json kNone;
    const auto it = record.find(key);
    return it == record.end() ? kNone : *it;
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

// Records after which nothing is under way: the end of a run that asked
// for its runtime copy is not one; the copy's end is.
bool IsFinalRecord(const json& record)
{
    const std::string type = record.value("type", std::string());
    if (type == "end") return !record.value("copy", false);
    return type == "recovered" || type == "undo-end" || type == "undo-stopped" || type == "support-end";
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

// Reads the last record of a journal: only its end, more only for a longer
// last record, so that looking through many large journals costs little.
// cutShort: the file ends inside a record (a stop in the middle of a write).
bool ReadLastRecord(const std::string& file, json& record, bool& cutShort)
{
    record = json();
    cutShort = false;
    std::string bytes;
    std::uint64_t size = 0;
    std::size_t start = std::string::npos;
    for (std::uint64_t most = 16 * 1024;; most *= 16) {
        if (ReadFileEnd(file, most, bytes, size) != 0 || bytes.empty()) return false;
        if (bytes.back() != '\n') {
            cutShort = true;
            return true;
        }
        start = bytes.size() < 2 ? std::string::npos : bytes.find_last_of('\n', bytes.size() - 2);
        if (start != std::string::npos || bytes.size() == size) break;
    }
    record = json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(start == std::string::npos ? 0 : start + 1),
                         bytes.end() - 1, nullptr, false);
    return true;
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

bool JournalRun::OnlyCopyPending() const
{
    // A runtime file under way is never torn (it takes its name whole): its
    // hidden files are the recovery's to remove, and nothing else waits.
    return state != RunState::Running && CopyPending() && !undoStarted;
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
    run.id = JournalId(file);

    // Each record finds its page (or runtime file) by its path, in constant time.
    std::unordered_map<std::string, std::size_t> pageIndex;
    std::unordered_map<std::string, std::size_t> fileIndex;
    pageIndex.reserve(bytes.size() / 512);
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
            run.copyAsked = record.value("copy", false);
            run.supportFolders.clear();
            if (const auto folders = record.find("folders"); folders != record.end() && folders->is_array())
                for (const json& folder : *folders)
                    if (folder.is_string()) run.supportFolders.push_back(UnescapePath(folder.get<std::string>()));
        } else if (type == "recovered") {
            run.state = RunState::Recovered;
        } else if (type == "undo-begin") {
            run.undoStarted = true;
            run.undoFinished = false;
            run.undoStopped = false;
        } else if (type == "undo-end") {
            run.undoFinished = record.value("left", std::size_t{0}) == 0;
        } else if (type == "undo-stopped") {
            run.undoStopped = true;
        } else if (type == "support-begin") {
            run.supportStarted = true;
            run.supportFinished = false;
        } else if (type == "support-end") {
            run.supportFinished = true;
        } else if (type.starts_with("support") && record.contains("file") && record["file"].is_string()) {
            const std::string path = UnescapePath(record["file"].get<std::string>());
            const auto found = fileIndex.find(path);
            auto it = found == fileIndex.end()
                          ? run.supportFiles.end()
                          : run.supportFiles.begin() + static_cast<std::ptrdiff_t>(found->second);
            if (type == "support") {
                if (found == fileIndex.end()) {
                    fileIndex.emplace(path, run.supportFiles.size());
                    run.supportFiles.emplace_back();
                    it = run.supportFiles.end() - 1;
                }
                JournalSupportFile& support = *it;
                support = JournalSupportFile{};
                support.path = path;
                support.replaced = record.value("replaced", false);
                support.oldBytes = SummaryFrom(Member(record, "old"));
                support.newBytes = SummaryFrom(Member(record, "new"));
                support.copy = UnescapePath(record.value("copy", std::string()));
                support.fresh = UnescapePath(record.value("fresh", std::string()));
            } else if (it != run.supportFiles.end() && type == "support-done") {
                it->done = true;
                if (record.contains("bak") && record["bak"].is_string())
                    it->backup = UnescapePath(record["bak"].get<std::string>());
            } else if (it != run.supportFiles.end() && type == "support-undone") {
                it->undone = true;
            }
        } else if (record.contains("page") && record["page"].is_string()) {
            std::string path = UnescapePath(record["page"].get<std::string>());
            const auto [slot, added] = pageIndex.try_emplace(path, run.pages.size());
            if (added) run.pages.emplace_back().path = std::move(path);
            JournalPage& page = run.pages[slot->second];
            if (type == "copy") {
                page.oldBytes = SummaryFrom(Member(record, "old"));
                page.newBytes = SummaryFrom(Member(record, "new"));
                page.copy = UnescapePath(record.value("copy", std::string()));
                page.copyOffset = record.value("at", std::uint64_t{0});
                page.pageOffset = record.value("from", std::uint64_t{0});
                page.fresh = UnescapePath(record.value("fresh", std::string()));
                const json& time = Member(record, "time");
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
    // Only the last record counts, and every start asks for every journal kept.
    json record;
    bool cutShort = false;
    if (!ReadLastRecord(file, record, cutShort)) return false;
    // A line cut short by a crash means the run stopped there.
    if (cutShort || !record.is_object()) return true;
    return !IsFinalRecord(record);
}

bool ReadRunSummary(const std::string& file, RunSummary& summary)
{
    summary = RunSummary{};
    json record;
    bool cutShort = false;
    if (!ReadLastRecord(file, record, cutShort)) return false;
    // The end of a run that waits for its runtime copy carries the summary too.
    if (!cutShort && record.is_object() && record.contains("summary") && record["summary"].is_object()) {
        const json& s = record["summary"];
        summary.id = JournalId(file);
        summary.startTime = s.value("start", std::int64_t{0});
        summary.backup = s.value("backup", false);
        const std::string state = s.value("state", std::string());
        summary.state = state == "recovered" ? RunState::Recovered : RunState::Finished;
        const std::string undo = s.value("undo", std::string());
        summary.undoFinished = undo == "done";
        summary.undoStopped = undo == "stopped";
        summary.stopped = record.value("stopped", false);
        summary.totals = TotalsFrom(s.value("totals", json::object()));
        summary.copyPending = !IsFinalRecord(record);
        return true;
    }
    // Under way, stopped, or written before summaries: the whole journal.
    JournalRun run;
    if (!ReadJournal(file, run)) return false;
    summary.id = run.id;
    summary.startTime = run.startTime;
    summary.backup = run.backup;
    summary.state = JournalNeedsRecovery(file) && !run.OnlyCopyPending() ? RunState::Running : run.state;
    summary.undoFinished = run.undoFinished;
    summary.undoStopped = run.undoStopped;
    summary.copyPending = run.state != RunState::Running && run.CopyPending();
    summary.stopped = run.stopped;
    // An undo whose end is not written yet: under way, or stopped in the middle.
    summary.undoUnderWay = summary.state == RunState::Running && run.undoStarted && !run.undoFinished;
    summary.totals = run.Totals();
    return true;
}

std::string JournalId(const std::string& file)
{
    const std::size_t slash = platform::LastPathSeparator(file);
    std::string id = file.substr(slash == std::string::npos ? 0 : slash + 1);
    if (id.size() > 6 && id.ends_with(kJournalSuffix)) id.resize(id.size() - 6);
    return id;
}

std::string JournalFile(const std::string& folder, const std::string& id)
{
    return platform::JoinPath(folder, id + kJournalSuffix);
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
        file_ = JournalFile(folder, id_);
        rc = platform::CreateNewFile(file_, fd_);
    }
    if (rc != 0) return rc;
    platform::SetFileMode(fd_, 0600);
    platform::TryLockFile(fd_);  // a new name: nobody else can hold it
    SetRun(NowSeconds(), backup, keepTime);
    changed_ = discarded_ = cutShort_ = false;
    error_ = 0;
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
    id_ = JournalId(file);
    error_ = 0;
    cutShort_ = false;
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
                         std::int64_t lastWriteSeconds, long lastWriteNanoseconds, const std::string& fresh)
{
    json record{{"type", "copy"},
                {"page", EscapePath(page)},
                {"old", SummaryJson(oldBytes)},
                {"new", SummaryJson(newBytes)},
                {"copy", EscapePath(copy)},
                {"at", copyOffset},
                {"from", pageOffset},
                {"time", json::array({lastWriteSeconds, lastWriteNanoseconds})}};
    if (!fresh.empty()) record["fresh"] = EscapePath(fresh);
    AddLine(record.dump());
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

void RunJournal::AddEnd(std::size_t converted, bool stopped, const std::vector<std::string>& folders,
                        bool copyAsked)
{
    json end{{"converted", converted}};
    if (stopped) end["stopped"] = true;
    if (!folders.empty()) {
        json list = json::array();
        for (const std::string& folder : folders) list.push_back(EscapePath(folder));
        end["folders"] = std::move(list);
        if (copyAsked) end["copy"] = true;
    }
    AddFinal("end", end.dump());
}

void RunJournal::AddSupportEnd(bool declined)
{
    AddFinal("support-end", declined ? json{{"declined", true}}.dump() : std::string());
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
                            const ByteSummary& newBytes, const std::string& copy, const std::string& fresh)
{
    changed_ = true;
    AddLine(json{{"type", "support"},
                 {"file", EscapePath(file)},
                 {"replaced", replaced},
                 {"old", SummaryJson(oldBytes)},
                 {"new", SummaryJson(newBytes)},
                 {"copy", EscapePath(copy)},
                 {"fresh", EscapePath(fresh)}}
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
    // Pages it left alone keep the run undoable: a later undo retries them.
    undoState_ = left == 0 ? "done" : "none";
    AddFinal("undo-end", json{{"undone", undone}, {"left", left}}.dump());
}

int RunJournal::Write(CommitFileOps& ops)
{
    int rc = fd_ < 0 ? platform::kErrorBadHandle : 0;
    if (rc == 0 && !pending_.empty()) {
        // After a failed append the records follow on a line of their own:
        // the part written, if any, is a line the reader passes over.
        if (cutShort_) pending_.insert(0, 1, '\n');
        rc = ops.AppendAll(fd_, pending_);
        cutShort_ = rc != 0;
        if (rc == 0) pending_.clear();
    }
    if (rc != 0 && error_ == 0) error_ = rc;
    return rc;
}

int RunJournal::Flush(CommitFileOps& ops)
{
    int rc = Write(ops);
    if (rc == 0) rc = ops.FlushFile(fd_);
    if (rc != 0 && error_ == 0) error_ = rc;
    return rc;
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
