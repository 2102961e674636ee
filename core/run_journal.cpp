#include "core/run_journal.h"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <forward_list>
#include <limits>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "engine/platform/dir_enum.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"
#include "engine/platform/process.h"
#include "engine/platform/utf8.h"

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

// Appends the bytes of an escaped path (EscapePath) to path.
void AppendUnescaped(std::string_view text, std::string& path)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    path.reserve(path.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
            path.push_back(static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2])));
            i += 2;
        } else {
            path.push_back(text[i]);
        }
    }
}

// One journal record, found by a single pass over its line without building
// a tree: reading a run of 100,000 pages costs one scan of its bytes. The
// line must be one JSON object as the grammar has it (strings in UTF-8, no
// control characters); anything else is no record, as a record cut short or
// damaged is none. Members are kept as their raw text and read on demand; a
// member given twice counts by its last value.
class RecordScan {
public:
    bool Parse(std::string_view line)
    {
        members_.clear();
        keys_.clear();
        text_ = line;
        at_ = 0;
        SkipBlanks();
        if (!ReadObject(0)) return false;
        SkipBlanks();
        return at_ == text_.size();
    }

    // The raw text of member key's value; empty when there is none.
    std::string_view Raw(std::string_view key) const
    {
        for (auto it = members_.rbegin(); it != members_.rend(); ++it)
            if (it->key == key) return it->value;
        return {};
    }

    // A string member's characters; fallback when missing or no string.
    std::string String(std::string_view key, std::string_view fallback = {}) const
    {
        const std::string_view raw = Raw(key);
        if (raw.empty() || raw.front() != '"') return std::string(fallback);
        return Unquote(raw);
    }
    bool IsString(std::string_view key) const
    {
        const std::string_view raw = Raw(key);
        return !raw.empty() && raw.front() == '"';
    }
    // Whether a string member holds exactly text (compared without a copy
    // when it has no escapes).
    bool StringIs(std::string_view key, std::string_view text) const
    {
        const std::string_view raw = Raw(key);
        if (raw.size() < 2 || raw.front() != '"') return false;
        const std::string_view inner = raw.substr(1, raw.size() - 2);
        if (inner.find('\\') == std::string_view::npos) return inner == text;
        return Unquote(raw) == text;
    }
    // A path member: its string's characters, then its "%XX" escapes
    // undone (one pass when, as always from this program, it has no JSON escape).
    std::string Path(std::string_view key) const
    {
        std::string path;
        PathInto(key, path);
        return path;
    }
    // The same into path, whose room is used again.
    void PathInto(std::string_view key, std::string& path) const
    {
        path.clear();
        const std::string_view raw = Raw(key);
        if (raw.size() < 2 || raw.front() != '"') return;
        const std::string_view inner = raw.substr(1, raw.size() - 2);
        if (inner.find('\\') == std::string_view::npos)
            AppendUnescaped(inner, path);
        else
            AppendUnescaped(Unquote(raw), path);
    }
    // A string member of hexadecimal digits as a number (fallback: none).
    std::uint64_t Hex(std::string_view key, std::uint64_t fallback) const
    {
        const std::string_view raw = Raw(key);
        if (raw.size() < 2 || raw.front() != '"') return fallback;
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(raw.data() + 1, raw.data() + raw.size() - 1, value, 16);
        (void)end;
        return error == std::errc() ? value : fallback;
    }
    bool Bool(std::string_view key, bool fallback) const
    {
        const std::string_view raw = Raw(key);
        return raw == "true" ? true : raw == "false" ? false : fallback;
    }
    template <typename Number>
    Number Integer(std::string_view key, Number fallback) const
    {
        return NumberFrom(Raw(key), fallback);
    }

    // A member that is an object, scanned on its own into inner.
    bool Object(std::string_view key, RecordScan& inner) const
    {
        const std::string_view raw = Raw(key);
        return !raw.empty() && raw.front() == '{' && inner.Parse(raw);
    }
    // The raw texts of an array member's elements; false when it is no array.
    bool Array(std::string_view key, std::vector<std::string_view>& elements) const
    {
        elements.clear();
        const std::string_view raw = Raw(key);
        if (raw.empty() || raw.front() != '[') return false;
        RecordScan scan;
        scan.text_ = raw;
        scan.at_ = 1;
        scan.SkipBlanks();
        if (scan.Peek() == ']') return true;
        for (;;) {
            scan.SkipBlanks();
            const std::size_t start = scan.at_;
            if (!scan.SkipValue(1)) return false;
            elements.push_back(raw.substr(start, scan.at_ - start));
            scan.SkipBlanks();
            if (scan.Peek() == ']') return true;
            if (scan.Peek() != ',') return false;
            ++scan.at_;
        }
    }

    template <typename Number>
    static Number NumberFrom(std::string_view raw, Number fallback)
    {
        if (raw.empty() || !(raw.front() == '-' || (raw.front() >= '0' && raw.front() <= '9'))) return fallback;
        Number value{};
        const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
        if (error == std::errc() && end == raw.data() + raw.size()) return value;
        // A fraction or an exponent: as a conversion of the number would give it.
        double real = 0;
        const auto [realEnd, realError] = std::from_chars(raw.data(), raw.data() + raw.size(), real);
        if (realError != std::errc() || realEnd != raw.data() + raw.size()) return fallback;
        // Beyond the type's range (a negative size, say) is no value of it.
        if (!(real >= static_cast<double>(std::numeric_limits<Number>::lowest()) &&
              real < static_cast<double>(std::numeric_limits<Number>::max())))
            return fallback;
        return static_cast<Number>(real);
    }

    // The characters of a string's raw text (quotes and all); the text was
    // checked by the scan.
    static std::string Unquote(std::string_view raw)
    {
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            const char e = raw[++i];
            switch (e) {
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    std::uint32_t code = Hex4(raw.substr(i + 1, 4));
                    i += 4;
                    if (code >= 0xD800 && code < 0xDC00) {  // a pair, as the scan checked
                        code = 0x10000 + ((code - 0xD800) << 10) + (Hex4(raw.substr(i + 3, 4)) - 0xDC00);
                        i += 6;
                    }
                    platform::utf8::Append(out, code);
                    break;
                }
                default: out.push_back(e); break;  // '"', '\\', '/'
            }
        }
        return out;
    }

private:
    struct Member {
        std::string_view key;  // raw, without quotes; a key with escapes is kept in keys_
        std::string_view value;
    };

    static constexpr int kDeepest = 64;  // our records nest three deep

    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    void SkipBlanks()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    static std::uint32_t Hex4(std::string_view digits)
    {
        std::uint32_t code = 0;
        for (char c : digits) code = code * 16 + static_cast<std::uint32_t>(HexDigit(c));
        return code;
    }
    bool ReadHex4(std::uint32_t& code)
    {
        if (text_.size() - at_ < 4) return false;
        for (std::size_t k = 0; k < 4; ++k)
            if (HexDigit(text_[at_ + k]) < 0) return false;
        code = Hex4(text_.substr(at_, 4));
        at_ += 4;
        return true;
    }

    // A string from its opening quote; escaped: it holds an escape.
    bool SkipString(bool* escaped = nullptr)
    {
        if (Peek() != '"') return false;
        ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (escaped) *escaped = true;
                if (++at_ >= text_.size()) return false;
                const char e = text_[at_++];
                if (e == 'u') {
                    std::uint32_t code = 0;
                    if (!ReadHex4(code)) return false;
                    if (code >= 0xDC00 && code < 0xE000) return false;  // a low half alone
                    if (code >= 0xD800 && code < 0xDC00) {
                        std::uint32_t low = 0;
                        if (text_.substr(at_, 2) != "\\u") return false;
                        at_ += 2;
                        if (!ReadHex4(low) || low < 0xDC00 || low >= 0xE000) return false;
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++at_;
                continue;
            }
            // UTF-8: a lead byte and its continuations, shortest form, no surrogates.
            std::size_t length = 0;
            std::uint32_t code = 0;
            if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
            else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
            else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
            else return false;
            if (text_.size() - at_ < length) return false;
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text_[at_ + k]);
                if ((next & 0xC0) != 0x80) return false;
                code = (code << 6) | (next & 0x3F);
            }
            if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
                (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
                return false;
            at_ += length;
        }
        return false;
    }

    bool SkipDigits()
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool SkipNumber()
    {
        if (Peek() == '-') ++at_;
        if (Peek() == '0') {
            ++at_;
        } else if (!SkipDigits()) {
            return false;
        }
        if (Peek() == '.') {
            ++at_;
            if (!SkipDigits()) return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!SkipDigits()) return false;
        }
        return true;
    }

    bool SkipWord(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool SkipValue(int depth)
    {
        switch (Peek()) {
            case '"': return SkipString();
            case '{': return ReadObject(depth);
            case '[': {
                if (depth >= kDeepest) return false;
                ++at_;
                SkipBlanks();
                if (Peek() == ']') {
                    ++at_;
                    return true;
                }
                for (;;) {
                    SkipBlanks();
                    if (!SkipValue(depth + 1)) return false;
                    SkipBlanks();
                    if (Peek() == ']') {
                        ++at_;
                        return true;
                    }
                    if (Peek() != ',') return false;
                    ++at_;
                }
            }
            case 't': return SkipWord("true");
            case 'f': return SkipWord("false");
            case 'n': return SkipWord("null");
            default: return SkipNumber();
        }
    }

    // An object from its opening brace; at depth 0 its members are kept.
    bool ReadObject(int depth)
    {
        if (Peek() != '{' || depth >= kDeepest) return false;
        ++at_;
        SkipBlanks();
        if (Peek() == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            SkipBlanks();
            const std::size_t keyStart = at_;
            bool escaped = false;
            if (!SkipString(&escaped)) return false;
            const std::string_view rawKey = text_.substr(keyStart, at_ - keyStart);
            SkipBlanks();
            if (Peek() != ':') return false;
            ++at_;
            SkipBlanks();
            const std::size_t valueStart = at_;
            if (!SkipValue(depth + 1)) return false;
            if (depth == 0) {
                std::string_view key = rawKey.substr(1, rawKey.size() - 2);
                if (escaped) key = keys_.emplace_front(Unquote(rawKey));
                members_.push_back({key, text_.substr(valueStart, at_ - valueStart)});
            }
            SkipBlanks();
            if (Peek() == '}') {
                ++at_;
                return true;
            }
            if (Peek() != ',') return false;
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<Member> members_;
    std::forward_list<std::string> keys_;  // keys that had escapes, decoded (rare; no allocation when empty)
};

// scratch: a scan whose room is used again.
ByteSummary SummaryFrom(const RecordScan& record, std::string_view key, RecordScan& scratch)
{
    ByteSummary summary;
    if (!record.Object(key, scratch)) return summary;
    summary.size = scratch.Integer("size", std::uint64_t{0});
    summary.hash = scratch.Hex("xxh3", 0);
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
bool IsFinalRecord(const RecordScan& record)
{
    if (record.StringIs("type", "end") || record.StringIs("type", "recovered")) return !record.Bool("copy", false);
    return record.StringIs("type", "undo-end") ||
           record.StringIs("type", "undo-stopped") || record.StringIs("type", "support-end");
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

RunTotals TotalsFrom(const RecordScan& value)
{
    RunTotals totals;
    totals.pages = value.Integer("pages", std::size_t{0});
    totals.converted = value.Integer("converted", std::size_t{0});
    totals.backups = value.Integer("backups", std::size_t{0});
    totals.undone = value.Integer("undone", std::size_t{0});
    totals.filesAdded = value.Integer("filesAdded", std::size_t{0});
    totals.filesReplaced = value.Integer("filesReplaced", std::size_t{0});
    totals.filesUndone = value.Integer("filesUndone", std::size_t{0});
    totals.folder = value.Path("folder");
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
// cutShort: the file ends inside a record (a stop in the middle of a write);
// parsed: the last line is a record.
bool ReadLastRecord(const std::string& file, std::string& bytes, RecordScan& record, bool& parsed, bool& cutShort)
{
    parsed = cutShort = false;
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
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    parsed = record.Parse(std::string_view(bytes).substr(from, bytes.size() - 1 - from));
    return true;
}

}  // namespace

ByteSummary Summarize(std::string_view bytes)
{
    return {bytes.size(), XXH3_64bits(bytes.data(), bytes.size())};
}

namespace {

// EscapePath's text appended to out; as a JSON string (quoted, its quote
// and backslash escaped) when quoted.
void AppendEscapedPath(std::string& out, std::string_view path, bool quoted)
{
    static const char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + path.size() + 2);
    if (quoted) out.push_back('"');
    for (unsigned char c : path) {
        if (c >= 0x20 && c < 0x7F && c != '%') {
            if (quoted && (c == '"' || c == '\\')) out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    if (quoted) out.push_back('"');
}

void AppendNumber(std::string& out, std::int64_t value)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

void AppendSummary(std::string& out, const ByteSummary& summary)
{
    out += "{\"size\":";
    AppendNumber(out, static_cast<std::int64_t>(summary.size));
    out += ",\"xxh3\":\"";
    out += HashText(summary.hash);
    out += "\"}";
}

}  // namespace

std::string EscapePath(std::string_view path)
{
    std::string text;
    AppendEscapedPath(text, path, false);
    return text;
}

std::string UnescapePath(std::string_view text)
{
    std::string path;
    AppendUnescaped(text, path);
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

namespace {

// Applies a journal's records to its run, one at a time, in their order.
// Each record finds its page (or runtime file) by its path, in constant time.
class RecordReader {
public:
    // bytes: the journal's size, from which the number of its pages is guessed (some 350 bytes each).
    RecordReader(JournalRun& run, std::size_t bytes) : run_(run)
    {
        pageIndex_.reserve(bytes / 256);
        run_.pages.reserve(bytes / 512);
    }

    // The run record that starts a journal: line is it, some other record
    // (no journal of a run), or no record at all.
    enum class First { Run, Other, NoRecord };
    First ReadRunRecord(std::string_view line)
    {
        if (!record_.Parse(line)) return First::NoRecord;
        if (!record_.StringIs("type", "run")) return First::Other;
        run_.startTime = record_.Integer("time", std::int64_t{0});
        run_.backup = record_.Bool("backup", false);
        run_.keepTime = record_.Bool("keepTime", true);
        return First::Run;
    }

    // A line that is no record (cut short by a stop, ended by a later
    // recovery) and a record of a kind this program does not know are passed over.
    void Read(std::string_view line)
    {
        if (!record_.Parse(line)) return;
        const std::string type = record_.String("type");  // short: no allocation
        auto is = [&type](std::string_view kind) { return type == kind; };
        if (is("copy") || is("done") || is("failed") || is("undoing") || is("undone")) {
            if (!record_.IsString("page")) return;
            record_.PathInto("page", path_);
            JournalPage& page = run_.pages[PageSlot()];
            if (is("copy")) {
                page.oldBytes = SummaryFrom(record_, "old", scratch_);
                page.newBytes = SummaryFrom(record_, "new", scratch_);
                page.copy = record_.Path("copy");
                page.copyOffset = record_.Integer("at", std::uint64_t{0});
                page.pageOffset = record_.Integer("from", std::uint64_t{0});
                page.fresh = record_.Path("fresh");
                if (record_.Array("time", elements_) && elements_.size() == 2) {
                    page.lastWriteSeconds = RecordScan::NumberFrom(elements_[0], std::int64_t{0});
                    page.lastWriteNanoseconds = RecordScan::NumberFrom(elements_[1], 0L);
                }
                // A page written again (a retry) starts over.
                page.done = page.failed = false;
            } else if (is("done")) {
                page.done = true;
                page.failed = false;
                page.backup.clear();
                if (record_.IsString("bak")) page.backup = record_.Path("bak");
            } else if (is("failed")) {
                page.failed = true;
                page.done = false;
            } else if (is("undoing")) {
                page.undoing = true;
            } else {
                page.undone = true;
            }
        } else if (is("end")) {
            run_.state = RunState::Finished;
            run_.stopped = record_.Bool("stopped", false);
            run_.copyAsked = record_.Bool("copy", false);
            run_.supportFolders.clear();
            if (record_.Array("folders", elements_))
                for (const std::string_view folder : elements_)
                    if (folder.front() == '"') run_.supportFolders.push_back(UnescapePath(RecordScan::Unquote(folder)));
        } else if (is("folder")) {
            // Until its end, which names them all.
            if (run_.state == RunState::Running && record_.IsString("folder")) {
                run_.supportFolders.push_back(record_.Path("folder"));
                run_.copyAsked = record_.Bool("copy", false);
            }
        } else if (is("recovered")) {
            // A run killed in its pages: its recovery says whether the copy is owed.
            if (run_.state == RunState::Running) {
                run_.copyAsked = record_.Bool("copy", false);
                if (record_.Array("folders", elements_)) {
                    run_.supportFolders.clear();
                    for (const std::string_view folder : elements_)
                        if (folder.front() == '"')
                            run_.supportFolders.push_back(UnescapePath(RecordScan::Unquote(folder)));
                }
            }
            run_.state = RunState::Recovered;
        } else if (is("undo-begin")) {
            run_.undoStarted = true;
            run_.undoFinished = false;
            run_.undoStopped = false;
        } else if (is("undo-end")) {
            run_.undoFinished = record_.Integer("left", std::size_t{0}) == 0;
        } else if (is("undo-stopped")) {
            run_.undoStopped = true;
        } else if (is("support-begin")) {
            run_.supportStarted = true;
            run_.supportFinished = false;
        } else if (is("support-end")) {
            run_.supportFinished = true;
        } else if ((is("support") || is("support-done") || is("support-undone")) && record_.IsString("file")) {
            ReadSupport(type);
        }
    }

private:
    // The page path_ names, added when it is new: found by the hash of its
    // path, the path itself deciding.
    std::size_t PageSlot()
    {
        const std::uint64_t hash = XXH3_64bits(path_.data(), path_.size());
        for (auto [it, end] = pageIndex_.equal_range(hash); it != end; ++it)
            if (run_.pages[it->second].path == path_) return it->second;
        pageIndex_.emplace(hash, run_.pages.size());
        run_.pages.emplace_back().path = path_;
        return run_.pages.size() - 1;
    }

    void ReadSupport(const std::string& type)
    {
        const std::string path = record_.Path("file");
        const auto found = fileIndex_.find(path);
        auto it = found == fileIndex_.end() ? run_.supportFiles.end()
                                            : run_.supportFiles.begin() + static_cast<std::ptrdiff_t>(found->second);
        if (type == "support") {
            if (found == fileIndex_.end()) {
                fileIndex_.emplace(path, run_.supportFiles.size());
                run_.supportFiles.emplace_back();
                it = run_.supportFiles.end() - 1;
            }
            JournalSupportFile& support = *it;
            support = JournalSupportFile{};
            support.path = path;
            support.replaced = record_.Bool("replaced", false);
            support.oldBytes = SummaryFrom(record_, "old", scratch_);
            support.newBytes = SummaryFrom(record_, "new", scratch_);
            support.copy = record_.Path("copy");
            support.fresh = record_.Path("fresh");
        } else if (it != run_.supportFiles.end() && type == "support-done") {
            it->done = true;
            if (record_.IsString("bak")) it->backup = record_.Path("bak");
        } else if (it != run_.supportFiles.end() && type == "support-undone") {
            it->undone = true;
        }
    }

    JournalRun& run_;
    RecordScan record_;
    std::vector<std::string_view> elements_;
    RecordScan scratch_;
    std::string path_;
    std::unordered_multimap<std::uint64_t, std::size_t> pageIndex_;  // by the hash of the path
    std::unordered_map<std::string, std::size_t> fileIndex_;
};

// Calls read with each whole line of text (a last line without its end was
// cut short by a stop and is no record).
template <typename Read>
void ForEachLine(std::string_view text, Read&& read)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;
        read(text.substr(at, end - at));
        at = end + 1;
    }
}

}  // namespace

bool ReadJournal(const std::string& file, JournalRun& run)
{
    run = JournalRun{};
    std::string bytes;
    if (ReadFileBytes(file, bytes) != 0) return false;
    run.file = file;
    run.id = JournalId(file);
    RecordReader reader(run, bytes.size());
    const std::string_view text(bytes);
    // The first record is the run's.
    std::size_t at = 0;
    for (RecordReader::First first = RecordReader::First::NoRecord; first != RecordReader::First::Run;) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;
        first = reader.ReadRunRecord(text.substr(at, end - at));
        if (first == RecordReader::First::Other) return false;
        at = end + 1;
    }
    ForEachLine(text.substr(at), [&reader](std::string_view line) { reader.Read(line); });
    return true;
}

bool JournalNeedsRecovery(const std::string& file)
{
    // Only the last record counts, and every start asks for every journal kept.
    std::string bytes;
    RecordScan record;
    bool parsed = false, cutShort = false;
    if (!ReadLastRecord(file, bytes, record, parsed, cutShort)) return false;
    // A line cut short by a crash means the run stopped there.
    return cutShort || !parsed || !IsFinalRecord(record);
}

namespace {

// The summary a record that ends something carries (false: it has none).
bool SummaryFromRecord(const RecordScan& record, RunSummary& summary)
{
    RecordScan s;
    if (!record.Object("summary", s)) return false;
    summary.startTime = s.Integer("start", std::int64_t{0});
    summary.backup = s.Bool("backup", false);
    summary.state = s.StringIs("state", "recovered") ? RunState::Recovered : RunState::Finished;
    summary.undoFinished = s.StringIs("undo", "done");
    summary.undoStopped = s.StringIs("undo", "stopped");
    summary.stopped = record.Bool("stopped", false);
    RecordScan totals;
    if (s.Object("totals", totals)) summary.totals = TotalsFrom(totals);
    return true;
}

bool IsCopyRecord(const RecordScan& record)
{
    return record.StringIs("type", "support-begin") || record.StringIs("type", "support") ||
           record.StringIs("type", "support-done") || record.StringIs("type", "support-end");
}

// The summary of a run stopped in its runtime copy, read from the run's end
// record on: that record carries the totals of its pages, and only the
// copy's records (a few per runtime file) follow it, so that the cost does
// not grow with the run's pages. False when something else follows it or
// no end record is found: the whole journal is read then.
bool ReadFromRunEnd(const std::string& file, RunSummary& summary)
{
    std::string bytes;
    std::uint64_t size = 0;
    RecordScan record;
    for (std::uint64_t most = 64 * 1024;; most *= 16) {
        if (ReadFileEnd(file, most, bytes, size) != 0) return false;
        const bool whole = bytes.size() == size;
        std::string_view text(bytes);
        // Whole lines only: the read may begin inside one, and a stop may
        // have cut the last one short.
        if (!whole) {
            const std::size_t first = text.find('\n');
            text.remove_prefix(first == std::string_view::npos ? text.size() : first + 1);
        }
        const std::size_t last = text.rfind('\n');
        text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
        // Back through the lines to the end record.
        std::size_t lineEnd = text.size();
        while (lineEnd > 0) {
            // The line whose "\n" is at lineEnd - 1.
            const std::size_t before = lineEnd < 2 ? std::string_view::npos : text.rfind('\n', lineEnd - 2);
            const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
            const std::string_view line = text.substr(lineStart, lineEnd - 1 - lineStart);
            lineEnd = lineStart;
            if (!record.Parse(line)) continue;  // no record: passed over, as the reader does
            if (IsCopyRecord(record)) continue;
            if (!record.StringIs("type", "end") || !SummaryFromRecord(record, summary)) return false;
            JournalRun run;
            RecordReader reader(run, 0);
            ForEachLine(text.substr(lineStart), [&reader](std::string_view copyLine) { reader.Read(copyLine); });
            summary.id = JournalId(file);
            summary.copyPending = run.CopyPending();
            if (summary.copyPending) summary.copyFolders = run.supportFolders;
            const RunTotals files = run.Totals();
            summary.totals.filesAdded = files.filesAdded;
            summary.totals.filesReplaced = files.filesReplaced;
            summary.totals.filesUndone = files.filesUndone;
            return true;
        }
        if (whole) return false;
    }
}

}  // namespace

bool ReadRunSummary(const std::string& file, RunSummary& summary)
{
    summary = RunSummary{};
    std::string bytes;
    RecordScan record;
    bool parsed = false, cutShort = false;
    if (!ReadLastRecord(file, bytes, record, parsed, cutShort)) return false;
    const bool needsRecovery = cutShort || !parsed || !IsFinalRecord(record);
    // The end of a run that waits for its runtime copy carries the summary too.
    if (parsed && !cutShort && SummaryFromRecord(record, summary)) {
        summary.id = JournalId(file);
        summary.copyPending = needsRecovery;
        // Only the end of a run waits for its copy; its folders are on it.
        std::vector<std::string_view> folders;
        if (summary.copyPending && record.Array("folders", folders))
            for (const std::string_view folder : folders)
                if (folder.front() == '"') summary.copyFolders.push_back(UnescapePath(RecordScan::Unquote(folder)));
        return true;
    }
    // Stopped in its runtime copy: from the run's end on.
    if (parsed && !cutShort && IsCopyRecord(record)) {
        RunSummary fromEnd;
        if (ReadFromRunEnd(file, fromEnd)) {
            summary = std::move(fromEnd);
            return true;
        }
    }
    // Under way, stopped, or written before summaries: the whole journal.
    JournalRun run;
    if (!ReadJournal(file, run)) return false;
    summary.id = run.id;
    summary.startTime = run.startTime;
    summary.backup = run.backup;
    summary.state = needsRecovery && !run.OnlyCopyPending() ? RunState::Running : run.state;
    summary.undoFinished = run.undoFinished;
    summary.undoStopped = run.undoStopped;
    summary.copyPending = run.state != RunState::Running && run.CopyPending();
    if (summary.copyPending) summary.copyFolders = run.supportFolders;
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

// The records written for every page are put together by hand: the same
// text the JSON library would give (members in its order), without a tree
// built and torn down for each.
void RunJournal::AddCopy(const std::string& page, const ByteSummary& oldBytes, const ByteSummary& newBytes,
                         const std::string& copy, std::uint64_t copyOffset, std::uint64_t pageOffset,
                         std::int64_t lastWriteSeconds, long lastWriteNanoseconds, const std::string& fresh)
{
    pending_ += "{\"at\":";
    AppendNumber(pending_, static_cast<std::int64_t>(copyOffset));
    pending_ += ",\"copy\":";
    AppendEscapedPath(pending_, copy, true);
    if (!fresh.empty()) {
        pending_ += ",\"fresh\":";
        AppendEscapedPath(pending_, fresh, true);
    }
    pending_ += ",\"from\":";
    AppendNumber(pending_, static_cast<std::int64_t>(pageOffset));
    pending_ += ",\"new\":";
    AppendSummary(pending_, newBytes);
    pending_ += ",\"old\":";
    AppendSummary(pending_, oldBytes);
    pending_ += ",\"page\":";
    AppendEscapedPath(pending_, page, true);
    pending_ += ",\"time\":[";
    AppendNumber(pending_, lastWriteSeconds);
    pending_ += ',';
    AppendNumber(pending_, lastWriteNanoseconds);
    pending_ += "],\"type\":\"copy\"}\n";
    changed_ = true;
    ++totals_.pages;
    totals_.folder = CommonFolder(totals_.folder, page);
}

void RunJournal::AddDone(const std::string& page, const std::string& backup)
{
    ++totals_.converted;
    if (!backup.empty()) ++totals_.backups;
    pending_ += "{\"bak\":";
    if (backup.empty())
        pending_ += "null";
    else
        AppendEscapedPath(pending_, backup, true);
    pending_ += ",\"page\":";
    AppendEscapedPath(pending_, page, true);
    pending_ += ",\"type\":\"done\"}\n";
}

void RunJournal::AddFailed(const std::string& page)
{
    pending_ += "{\"page\":";
    AppendEscapedPath(pending_, page, true);
    pending_ += ",\"type\":\"failed\"}\n";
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

void RunJournal::AddRecovered(std::size_t restored, std::size_t left, const std::vector<std::string>& folders,
                              bool copyAsked)
{
    finalState_ = "recovered";
    json recovered{{"restored", restored}, {"left", left}};
    if (!folders.empty()) {
        json list = json::array();
        for (const std::string& folder : folders) list.push_back(EscapePath(folder));
        recovered["folders"] = std::move(list);
        if (copyAsked) recovered["copy"] = true;
    }
    AddFinal("recovered", recovered.dump());
}

void RunJournal::AddFolder(const std::string& folder, bool copyAsked)
{
    json record{{"type", "folder"}, {"folder", EscapePath(folder)}};
    if (copyAsked) record["copy"] = true;
    AddLine(record.dump());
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
