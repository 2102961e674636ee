// The menu-page converter: pages whose menus were written by the old
// releases (runtime "vqm31.js") are pointed at the new runtime and their
// menu script calls are upgraded in place.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/converters.h"
#include "engine/cross_frame.h"
#include "engine/menu_definition.h"
#include "engine/page_file.h"
#include "engine/platform/path_text.h"
#include "engine/regexx.h"
#include "engine/script_call.h"

namespace engine {
namespace {

constexpr std::string_view kOldRuntime = "vqm31.js";
constexpr std::string_view kNewRuntime = "vqmenu.js";
constexpr std::string_view kMenuBegin = "vqm_bm";
constexpr std::string_view kOldMarker = "beginVQM";
constexpr std::size_t npos = std::string::npos;

// A short script element (at most 4096 bytes between the tags) with the
// CR LF that may follow its closing tag. The CR, LF and tab below are real
// control bytes, not escapes for the pattern compiler.
const std::string kScriptBlockPattern = "(<script.{0,4096}?</script>(?:\r\n)?)";
// A script element that only loads a script file.
const std::string kIncludePattern = "\\s+src[ \t]*=[ \t]*.*?\\w\\.js.*?>\\s*</script>";

constexpr int kScriptBlockFlags =
    regexx::Regexx::FindAll | regexx::Regexx::IgnoreCase | regexx::Regexx::DotMatchesAll;
constexpr int kIncludeFlags =
    regexx::Regexx::IgnoreCase | regexx::Regexx::CountOnly | regexx::Regexx::DotMatchesAll;

// A plain, case-sensitive byte search for a fixed text. It runs memchr on
// the byte at pivot, one that is rare in pages, rather than on the first
// byte: the searches for the menu texts cross whole pages whose first
// letters ("b", "v", "w") turn up every few bytes.
std::size_t FindFixed(std::string_view text, std::string_view needle, std::size_t pivot, std::size_t from = 0)
{
    if (from > text.size() || needle.size() > text.size() - from) return npos;
    const char* const base = text.data();
    const char* p = base + from + pivot;
    const char* const last = base + (text.size() - needle.size()) + pivot;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, needle[pivot], static_cast<std::size_t>(last - p) + 1));
        if (!p) return npos;
        const char* const start = p - pivot;
        if (std::memcmp(start, needle.data(), needle.size()) == 0)
            return static_cast<std::size_t>(start - base);
        ++p;
    }
    return npos;
}

// The byte that leads each search is one that ordinary page text seldom holds.
std::size_t FindMenuBegin(std::string_view text, std::size_t from = 0)
{
    return FindFixed(text, kMenuBegin, 1, from);
}
std::size_t FindOldMarker(std::string_view text)
{
    return FindFixed(text, kOldMarker, 6);  // "beginVQM": its 'Q'
}
std::size_t FindWithStatement(std::string_view text, std::size_t from = 0)
{
    return FindFixed(text, kCrossFrameWith, 10, from);  // its "["
}

char LowerAscii(char b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
}

// The folder part of an include's src value: from behind the first
// src = (any letter case, blanks or tabs around "=", an optional opening
// quote of either kind) up to the runtime file name at or behind it. Empty
// when there is no such attribute or no runtime name behind it.
std::string IncludePrefix(std::string_view block, std::string_view runtimeName)
{
    const std::size_t n = block.size();
    for (std::size_t i = 0; i + 3 <= n; ++i) {
        if (LowerAscii(block[i]) != 's' || LowerAscii(block[i + 1]) != 'r' || LowerAscii(block[i + 2]) != 'c')
            continue;
        std::size_t j = i + 3;
        while (j < n && (block[j] == ' ' || block[j] == '\t')) ++j;
        if (j >= n || block[j] != '=') continue;
        ++j;
        while (j < n && (block[j] == ' ' || block[j] == '\t')) ++j;
        if (j < n && (block[j] == '"' || block[j] == '\'')) ++j;
        const std::size_t name = block.find(runtimeName, j);
        if (name == npos) return {};
        return std::string(block.substr(j, name - j));
    }
    return {};
}

struct IncludeEdit {
    std::size_t start = 0;
    std::size_t length = 0;  // bytes replaced
    std::string_view replacement;
};

bool IsAsciiLetter(char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The include phase: decides, from the last script block to the first, which
// runtime include survives and which are dropped. Each edit lies inside its
// own block; edits come back in page order.
ConvertResult FindIncludeEdits(const std::string& text, bool hasOldMarker, std::string& includePrefix,
                               std::vector<IncludeEdit>& edits)
{
    ConvertResult result = ConvertResult::NothingToConvert;

    regexx::Regexx blocks = regexx::Regexx::Shared(kScriptBlockPattern, kScriptBlockFlags);
    blocks.setSubject(text);
    if (blocks.exec(kScriptBlockFlags) == 0) return result;

    std::optional<regexx::Regexx> includeTest;
    bool includeSeen = false;
    const auto& matches = blocks.matches();
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const regexx::Regexx::SubMatch& whole = it->subMatches.at(0);
        const std::string_view block = whole.text();
        const std::size_t oldName = block.find(kOldRuntime);
        const bool hasNew = oldName == npos && block.find(kNewRuntime) != npos;
        if (oldName == npos && !hasNew) continue;  // no runtime include, whatever else it is
        if (!includeTest) includeTest.emplace(regexx::Regexx::Shared(kIncludePattern, kIncludeFlags));
        includeTest->setSubject(block);
        if (includeTest->exec(kIncludeFlags) == 0) continue;

        if (oldName != npos) {
            if (includeSeen) {
                edits.push_back({whole.start, whole.length, {}});
            } else if (!hasOldMarker) {
                edits.push_back({whole.start + oldName, kOldRuntime.size(), kNewRuntime});
                includePrefix = IncludePrefix(block, kOldRuntime);
                includeSeen = true;
            }
            result = ConvertResult::OlderThan40;
        } else {
            if (includeSeen) {
                edits.push_back({whole.start, whole.length, {}});
            } else {
                includePrefix = IncludePrefix(block, kNewRuntime);
                includeSeen = true;
            }
            result = ConvertResult::ForSecondConverter;
        }
    }
    std::reverse(edits.begin(), edits.end());
    return result;
}

// text[0, end) with the edits (all inside that stretch) applied.
std::string EditedHead(const std::string& text, const std::vector<IncludeEdit>& edits, std::size_t end)
{
    std::string edited;
    edited.reserve(end + 1);
    std::size_t copied = 0;
    for (const IncludeEdit& edit : edits) {
        edited.append(text, copied, edit.start - copied);
        edited.append(edit.replacement);
        copied = edit.start + edit.length;
    }
    edited.append(text, copied, end - copied);
    return edited;
}

// The menu walk over the page text. Edits never splice the whole page: the
// current text is kept as the edited text in front (out_) followed by the
// untouched rest of the page (buf_ from rest_ on). The walk cursor and the
// calls found by the scanner are positions in buf_; every edit of a call
// copies the untouched bytes up to it into out_ and then writes its
// replacement, so each byte is copied about once. The only edit that may
// reach behind out_'s end or in front of the cursor is the removal of a
// cross-frame with statement; it works on whichever part holds the bytes.
class MenuWalk {
public:
    // The current text starts as head followed by text from base on.
    MenuWalk(std::string&& text, std::size_t base, std::string_view head, std::string_view includePrefix,
             int codePage)
        : buf_(std::move(text)),
          rest_(base),
          cursor_(base),
          includePrefix_(includePrefix),
          codePage_(codePage)
    {
        out_.reserve(buf_.size() + buf_.size() / 8 + 64);
        out_.append(head);
    }

    ConvertResult Run(ConvertResult result);

    // The converted page text.
    std::string Finish()
    {
        out_.append(buf_, rest_, npos);
        return std::move(out_);
    }

private:
    // Logical positions are offsets into the current text: out_ + buf_[rest_...].
    std::size_t Boundary() const { return out_.size(); }
    std::size_t LogicalSize() const { return out_.size() + (buf_.size() - rest_); }
    std::size_t ToLogical(std::size_t bufPos) const { return out_.size() + (bufPos - rest_); }

    // Copies the untouched bytes up to bufPos behind the edited text.
    void Flush(std::size_t bufPos)
    {
        out_.append(buf_, rest_, bufPos - rest_);
        rest_ = bufPos;
    }

    void HandleDefinition(const ScriptCall& call, ConvertResult& result, bool& skipMenu);
    void HandleItem(const ScriptCall& call);
    void HandleScroll(const ScriptCall& call);
    void HandleEnd(const ScriptCall& call, ConvertResult& result, bool& skipMenu);

    std::optional<std::size_t> FindLogical(char ch, std::size_t from) const;
    std::optional<std::size_t> FirstWithStatement();
    std::string_view LogicalView(std::size_t from, std::size_t to, std::string& scratch) const;
    void EraseLogical(std::size_t from, std::size_t to);

    std::string buf_;
    std::size_t rest_ = 0;    // buf_[rest_...] is the untouched rest of the current text
    std::size_t cursor_ = 0;  // walk cursor, a position in buf_ at or behind rest_
    std::string out_;

    std::string includePrefix_;
    int codePage_;
    bool hasCrossFrame_ = false;

    // Scroll calls lifted out of the page: two slots for the whole page.
    std::string held_[2];
    int heldCount_ = 0;

    // Search state for the first with statement, so that each end marker
    // does not search the page from its start again: no statement starts in
    // out_ before outClearUntil_, none in buf_ between rest_ and
    // restClearFrom_, and (when restKnown_) the first one from restClearFrom_
    // on in buf_ is restFound_ (buf_.size() for none).
    std::size_t outClearUntil_ = 0;
    std::size_t restClearFrom_ = 0;
    std::size_t restFound_ = 0;
    bool restKnown_ = false;

    ScriptCall call_;
    std::string scratch_;
};

ConvertResult MenuWalk::Run(ConvertResult result)
{
    // A head byte held in out_ is never a letter (see ConvertMenuText), so
    // neither the statement nor any call can begin there.
    const std::size_t firstWith = FindWithStatement(buf_, rest_);
    hasCrossFrame_ = firstWith != npos;
    restFound_ = hasCrossFrame_ ? firstWith : buf_.size();
    restClearFrom_ = rest_;
    restKnown_ = true;

    for (;;) {
        bool skipMenu = false;
        if (!ScanScriptCall(buf_, cursor_, call_)) {
            break;  // no further complete call: nothing is left to find
        }
        const std::string& name = call_.name;
        if (name == "vqm_bm") {
            HandleDefinition(call_, result, skipMenu);
        } else if (name == "vqm_ai" || name == "vqm_aix") {
            HandleItem(call_);
        } else if (name == "vqm_sc") {
            HandleScroll(call_);
        } else if (name == "vqm_em") {
            HandleEnd(call_, result, skipMenu);
        }
        if (skipMenu) {
            const std::size_t next = FindMenuBegin(buf_, cursor_);
            if (next == npos) break;
            cursor_ = next;
        }
    }
    return result;
}

void MenuWalk::HandleDefinition(const ScriptCall& call, ConvertResult& result, bool& skipMenu)
{
    skipMenu = true;
    // Without a version (no arguments, or only one) there is nothing to rewrite.
    if (call.arguments.size() < 2) return;
    const int version = ArgumentNumber(call.arguments[1]);
    if (version == 600) {
        result = ConvertResult::ForSecondConverter;
        return;
    }
    if (version > 600) return;  // already new: left alone
    std::string newArray;
    if (!RewriteMenuDefinition(call.arguments, version, includePrefix_, newArray)) {
        result = ConvertResult::InvalidCode;
        return;
    }
    Flush(call.openOffset);
    out_.append(newArray);
    rest_ = call.closeOffset + 1;
    skipMenu = false;  // the menu's items follow
}

void MenuWalk::HandleItem(const ScriptCall& call)
{
    std::string decoded;
    if (!DecodeCaption(call, codePage_, decoded)) return;
    // The caption starts behind the "[", the whole first argument and its comma.
    const std::size_t at = call.openOffset + 1 + call.arguments[0].size() + 1;
    Flush(at);
    out_.append(decoded);
    rest_ = at + call.arguments[1].size();
}

void MenuWalk::HandleScroll(const ScriptCall& call)
{
    // Only two calls are held for the whole page; a further one stays where
    // it is, and so does one that has no "]" to take the two new arguments.
    if (heldCount_ == 2) return;
    // The call and the one byte behind its parenthesis (normally the ";").
    const std::size_t end = std::min(cursor_ + 1, buf_.size());
    const std::string_view stretch = std::string_view(buf_).substr(call.nameStart, end - call.nameStart);
    const std::size_t bracket = stretch.find(']');
    if (bracket == npos) return;
    std::string& held = held_[heldCount_++];
    held.reserve(stretch.size() + 4);
    held.assign(stretch.substr(0, bracket));
    held.append(",0,2");
    held.append(stretch.substr(bracket));

    Flush(call.nameStart);
    rest_ = end;
    cursor_ = end;  // the scan goes on with what followed the call
}

void MenuWalk::HandleEnd(const ScriptCall& call, ConvertResult& result, bool& skipMenu)
{
    skipMenu = true;
    Flush(call.nameStart);  // out_ now ends right in front of the name "vqm_em"
    if (heldCount_ > 0) {
        out_.append(held_[0]);
        if (heldCount_ == 2) out_.append("\r\n").append(held_[1]);
        out_.append("\r\n");
    }
    if (hasCrossFrame_) {
        std::string crossFrameCall;
        bool built = false;
        if (const std::optional<std::size_t> with = FirstWithStatement()) {
            if (const std::optional<std::size_t> open = FindLogical('{', *with)) {
                const std::optional<std::size_t> close = FindLogical('}', *open);
                const std::size_t blockEnd = close ? *close + 1 : LogicalSize();
                built = BuildCrossFrameCall(LogicalView(*open, blockEnd, scratch_), 0, crossFrameCall);
            }
        }
        if (!built) {
            result = ConvertResult::InvalidCode;
            return;
        }
        out_.append(crossFrameCall).append("\n");
        if (const std::optional<std::size_t> with = FirstWithStatement()) {
            const std::optional<std::size_t> brace = FindLogical('}', *with);
            EraseLogical(*with, brace ? *brace + 1 : LogicalSize());
        }
    }
    result = ConvertResult::Converted;
}

std::optional<std::size_t> MenuWalk::FindLogical(char ch, std::size_t from) const
{
    const std::size_t boundary = Boundary();
    if (from < boundary) {
        const std::size_t at = out_.find(ch, from);
        if (at != npos) return at;
        from = boundary;
    }
    const std::size_t at = buf_.find(ch, rest_ + (from - boundary));
    if (at == npos) return std::nullopt;
    return ToLogical(at);
}

std::optional<std::size_t> MenuWalk::FirstWithStatement()
{
    constexpr std::size_t kReach = kCrossFrameWith.size() - 1;  // bytes a match may hang over a joint
    const std::size_t boundary = Boundary();

    if (outClearUntil_ < boundary) {
        const std::size_t at = FindWithStatement(out_, outClearUntil_);
        if (at != npos) {
            outClearUntil_ = at;
            return at;
        }
        outClearUntil_ = std::max(outClearUntil_, boundary > kReach ? boundary - kReach : 0);
    }
    if (outClearUntil_ < boundary) {
        // A statement that begins in out_ and ends in the rest.
        std::string joint = out_.substr(outClearUntil_);
        joint.append(buf_, rest_, kReach);
        const std::size_t at = joint.find(kCrossFrameWith);
        if (at != npos && outClearUntil_ + at < boundary) return outClearUntil_ + at;
    }

    const std::size_t from = std::max(rest_, restClearFrom_);
    if (!restKnown_ || from > restFound_) {
        const std::size_t at = FindWithStatement(buf_, from);
        restFound_ = at == npos ? buf_.size() : at;
        restKnown_ = true;
    }
    restClearFrom_ = from;
    if (restFound_ >= buf_.size()) return std::nullopt;
    return ToLogical(restFound_);
}

std::string_view MenuWalk::LogicalView(std::size_t from, std::size_t to, std::string& scratch) const
{
    const std::size_t boundary = Boundary();
    if (to <= boundary) return std::string_view(out_).substr(from, to - from);
    if (from >= boundary) return std::string_view(buf_).substr(rest_ + (from - boundary), to - from);
    scratch.assign(out_, from, npos);
    scratch.append(buf_, rest_, to - boundary);
    return scratch;
}

void MenuWalk::EraseLogical(std::size_t from, std::size_t to)
{
    constexpr std::size_t kReach = kCrossFrameWith.size() - 1;
    const std::size_t boundary = Boundary();
    if (to <= boundary) {
        out_.erase(from, to - from);
    } else if (from < boundary) {
        // From inside the edited text into the rest.
        out_.resize(from);
        rest_ += to - boundary;
        cursor_ = std::max(cursor_, rest_);
    } else {
        // Entirely in the rest: the bytes between rest_ and the erased range
        // move up against its end, so only they are copied.
        const std::size_t a = rest_ + (from - boundary);
        const std::size_t b = rest_ + (to - boundary);
        const std::size_t gap = b - a;
        std::memmove(buf_.data() + rest_ + gap, buf_.data() + rest_, a - rest_);
        rest_ += gap;
        if (cursor_ < a)
            cursor_ += gap;
        else if (cursor_ < b)
            cursor_ = b;
        // A statement may now hang over the new joint at b.
        restClearFrom_ = std::max(rest_, b > kReach ? b - kReach : 0);
        restKnown_ = false;
    }
    if (from < boundary) outClearUntil_ = std::min(outClearUntil_, from > kReach ? from - kReach : 0);
}

}  // namespace

MenuTextOutcome ConvertMenuText(std::string& text, int codePage)
{
    MenuTextOutcome outcome;

    // Marker test: any menu script at all?
    const std::size_t oldMarker = FindOldMarker(text);
    if (oldMarker == npos && FindMenuBegin(text) == npos) return outcome;
    outcome.markerFound = true;

    // Include phase.
    std::vector<IncludeEdit> edits;
    outcome.result = FindIncludeEdits(text, oldMarker != npos, outcome.includePrefix, edits);
    const std::size_t editsEnd = edits.empty() ? 0 : edits.back().start + edits.back().length;
    if (outcome.result != ConvertResult::OlderThan40 || oldMarker != npos) {
        if (!edits.empty()) text = EditedHead(text, edits, editsEnd) + text.substr(editsEnd);
        return outcome;
    }

    // Menu walk: the page loads the old runtime and carries no menu older
    // than 4.0. The include edits lie in front of editsEnd, normally in the
    // page's head: they are written in place rather than by copying the
    // whole page. Renaming the runtime adds one byte, which the walk then
    // holds in front of the rest.
    std::size_t base = 0;
    std::string head;
    if (!edits.empty()) {
        std::string edited = EditedHead(text, edits, editsEnd);
        if (edited.size() <= editsEnd) {
            base = editsEnd - edited.size();
            std::memcpy(text.data() + base, edited.data(), edited.size());
        } else if (edited.size() == editsEnd + 1 && !IsAsciiLetter(edited[0])) {
            head.assign(1, edited[0]);
            std::memcpy(text.data(), edited.data() + 1, editsEnd);
        } else {
            text = edited + text.substr(editsEnd);
        }
    }
    MenuWalk walk(std::move(text), base, head, outcome.includePrefix, ResolveCodePage(codePage));
    outcome.result = walk.Run(outcome.result);
    text = walk.Finish();
    return outcome;
}

std::string JoinSupportFolder(const std::string& pagePath, const std::string& includePrefix)
{
    const std::size_t slash = platform::LastPathSeparator(pagePath);
    std::string folder;
    if (slash == npos) {
        folder = ".";  // a page named without a folder lies in the current one
    } else {
        folder = pagePath.substr(0, slash);
        while (!folder.empty() && platform::IsPathSeparator(folder.back())) folder.pop_back();
    }
    // The root folder keeps its separator ("/"; on Windows "C:\\").
    if (includePrefix.empty() &&
        (folder.empty() || (platform::IsPathSeparator('\\') && folder.back() == ':')))
        return folder + platform::kPathSeparator;
    if (includePrefix.empty()) return folder;
    // A page may name its runtime folder with backslashes; where they are no
    // separators, that folder is written with slashes.
    std::string prefix = includePrefix;
    if (!platform::IsPathSeparator('\\')) std::replace(prefix.begin(), prefix.end(), '\\', '/');
    return folder + platform::kPathSeparator + prefix;
}

ConvertResult ConvertMenuPage(const std::string& pagePath, const ConvertOptions& options,
                              std::string& supportFolder, const EngineContext& context)
{
    PageFile page(context);
    if (!page.Open(pagePath)) return ConvertResult::Failed;
    const PageFile::ReadStatus status = page.Read();
    if (status != PageFile::ReadStatus::Text) return PageFile::ResultFor(status);  // errors were reported

    std::string text(page.Text());
    const MenuTextOutcome outcome = ConvertMenuText(text, context.codePage);
    if (outcome.markerFound) supportFolder = JoinSupportFolder(pagePath, outcome.includePrefix);
    if (outcome.result != ConvertResult::Converted) {
        page.Close();
        return outcome.result;
    }
    if (!page.Commit(text, options.backup != 0, options.keepFileTime != 0)) return ConvertResult::Failed;
    return ConvertResult::Converted;
}

}  // namespace engine
