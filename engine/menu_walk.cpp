#include "engine/menu_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/cross_frame.h"
#include "engine/menu_definition.h"
#include "engine/script_call.h"

namespace engine {

std::size_t FindFixed(std::string_view text, std::string_view needle, std::size_t pivot, std::size_t from)
{
    if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
    const char* const base = text.data();
    const char* p = base + from + pivot;
    const char* const last = base + (text.size() - needle.size()) + pivot;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, needle[pivot], static_cast<std::size_t>(last - p) + 1));
        if (!p) return std::string_view::npos;
        const char* const start = p - pivot;
        if (std::memcmp(start, needle.data(), needle.size()) == 0)
            return static_cast<std::size_t>(start - base);
        ++p;
    }
    return std::string_view::npos;
}

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kMenuBegin = "vqm_bm";
constexpr std::string_view kFrameKey = "mcff";
constexpr std::size_t kWithPivot = 10;                      // the statement's "[", rare in pages
constexpr std::size_t kReach = kCrossFrameWith.size() - 1;  // bytes a statement may hang over a joint

bool IsBlankOrBreak(char b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

// The current text as up to four stretches of bytes, one after the other;
// positions count through all of them.
class Stretches {
public:
    void Add(std::string_view part)
    {
        if (part.empty()) return;
        parts_[count_++] = part;
        size_ += part.size();
    }
    std::size_t size() const { return size_; }

    char At(std::size_t at) const
    {
        for (std::size_t k = 0; k < count_; at -= parts_[k].size(), ++k)
            if (at < parts_[k].size()) return parts_[k][at];
        return 0;
    }

    bool HasAt(std::size_t at, std::string_view needle) const
    {
        if (at > size_ || size_ - at < needle.size()) return false;
        for (std::size_t i = 0; i < needle.size(); ++i)
            if (At(at + i) != needle[i]) return false;
        return true;
    }

    std::size_t Find(char ch, std::size_t from) const
    {
        std::size_t base = 0;
        for (std::size_t k = 0; k < count_; base += parts_[k].size(), ++k) {
            if (from >= base + parts_[k].size()) continue;
            const std::size_t at = parts_[k].find(ch, from > base ? from - base : 0);
            if (at != npos) return base + at;
        }
        return npos;
    }

    // The first needle that starts at or behind from and in front of before.
    std::size_t Find(std::string_view needle, std::size_t pivot, std::size_t from,
                     std::size_t before = npos) const
    {
        std::size_t base = 0;
        for (std::size_t k = 0; k < count_ && base < before; base += parts_[k].size(), ++k) {
            const std::size_t end = base + parts_[k].size();
            if (from >= end) continue;
            const std::size_t inside = FindFixed(parts_[k], needle, pivot, from > base ? from - base : 0);
            if (inside != npos) return base + inside < before ? base + inside : npos;
            // One that starts in this stretch and runs on into the next ones.
            const std::size_t tail = end > needle.size() - 1 ? end - (needle.size() - 1) : 0;
            for (std::size_t at = std::max({from, base, tail}); at < end && at < before; ++at)
                if (HasAt(at, needle)) return at;
        }
        return npos;
    }

    // text[from, to): a view into a stretch, or a copy in scratch.
    std::string_view View(std::size_t from, std::size_t to, std::string& scratch) const
    {
        std::size_t base = 0;
        for (std::size_t k = 0; k < count_; base += parts_[k].size(), ++k)
            if (from >= base && to <= base + parts_[k].size())
                return parts_[k].substr(from - base, to - from);
        scratch.clear();
        base = 0;
        for (std::size_t k = 0; k < count_; base += parts_[k].size(), ++k) {
            const std::size_t end = base + parts_[k].size();
            if (to <= base || from >= end) continue;
            const std::size_t a = std::max(from, base) - base;
            const std::size_t b = std::min(to, end) - base;
            scratch.append(parts_[k].substr(a, b - a));
        }
        return scratch;
    }

private:
    std::array<std::string_view, 4> parts_;
    std::size_t count_ = 0;
    std::size_t size_ = 0;
};

// The walk. Edits never splice the whole page: the current text is the
// edited text in front (out_) followed by the untouched rest of the page
// (buf_ from rest_ on). The walk cursor and the calls found by the scanner
// are positions in buf_; every edit of a call copies the untouched bytes up
// to it into out_ and then writes its replacement, so each byte is copied
// about once.
//
// The one edit that may fall anywhere is the removal of a cross-frame with
// statement: always the first one in the page, wherever the walk stands.
// Each part keeps a hole for it instead of closing the gap at once: out_
// (outHoleAt_, outHoleSize_ bytes) and buf_ ahead of the cursor (holeAt_,
// holeSize_ bytes). A run of removals moves a hole forward, each byte once.
// The scanner sees buf_ only up to its hole; the hole is closed when the scan
// needs what lies behind it.
class MenuWalk {
public:
    MenuWalk(std::string&& text, std::size_t base, std::string_view head, std::string_view includePrefix,
             int codePage, EditRecorder* edits)
        : edits_(edits),
          buf_(std::move(text)),
          rest_(base),
          cursor_(base),
          holeAt_(buf_.size()),
          includePrefix_(includePrefix),
          codePage_(codePage)
    {
        out_.reserve(buf_.size() + buf_.size() / 8 + 64);
        out_.append(head);
        outHoleAt_ = out_.size();
    }

    ConvertResult Run(ConvertResult result);
    std::string Finish();

private:
    enum class Step { Open, Key, Equals, Value };

    std::size_t OutSize() const { return out_.size() - outHoleSize_; }
    std::size_t HoleEnd() const { return holeAt_ + holeSize_; }
    std::size_t RestSize() const { return buf_.size() - rest_ - holeSize_; }
    std::size_t LogicalSize() const { return OutSize() + RestSize(); }
    Stretches Current() const;
    Stretches Rest() const;
    std::size_t ToLogical(std::size_t bufPos) const;
    std::size_t RestToBuf(std::size_t restOffset) const;
    std::size_t NextLive(std::size_t bufPos) const { return bufPos == holeAt_ ? HoleEnd() : bufPos; }

    // A change at the current text's offset from, for a caller that collects edits.
    void Record(std::size_t from, std::size_t length, std::string_view text)
    {
        if (edits_) edits_->Replace(from, from + length, text);
    }
    // Appends text to the edited text, an insertion at its end.
    void Insert(std::string_view text)
    {
        Record(OutSize(), 0, text);
        out_.append(text);
    }

    // Copies the untouched bytes up to bufPos (in front of the hole) behind the edited text.
    void Flush(std::size_t bufPos)
    {
        out_.append(buf_, rest_, bufPos - rest_);
        rest_ = bufPos;
    }

    bool Scan();
    bool JumpToNextMenu();
    void CloseHole();

    void HandleDefinition(const ScriptCall& call, ConvertResult& result, bool& skipMenu);
    void HandleItem(const ScriptCall& call);
    void HandleScroll(const ScriptCall& call);
    void HandleEnd(const ScriptCall& call, ConvertResult& result, bool& skipMenu);

    std::optional<std::size_t> FirstWithStatement();
    bool FrameValueFollows(std::size_t with);
    std::size_t NextInRest(Step step, std::size_t from);
    void EraseLogical(std::size_t from, std::size_t to);
    void EraseInOut(std::size_t from, std::size_t to);
    void EraseAhead(std::size_t a, std::size_t b);
    void ForgetRestSearches(std::size_t clearFrom);

    EditRecorder* edits_;
    std::string buf_;
    std::size_t rest_ = 0;    // buf_[rest_...] without the hole is the untouched rest
    std::size_t cursor_ = 0;  // walk cursor in buf_, at or behind rest_, at or in front of the hole
    std::size_t holeAt_ = 0;  // buf_.size() when there is no hole
    std::size_t holeSize_ = 0;
    std::string out_;
    std::size_t outHoleAt_ = 0;
    std::size_t outHoleSize_ = 0;

    std::string includePrefix_;
    int codePage_;
    bool hasCrossFrame_ = false;

    // Scroll calls lifted out of the page: two slots for the whole page.
    std::string held_[2];
    int heldCount_ = 0;

    // Search state for the first with statement, so that each end marker
    // does not search the page from its start again: no statement starts in
    // out_ before outClearUntil_, none in the rest between rest_ and
    // restClearFrom_, and (when restKnown_) the first one from restClearFrom_
    // on is at restFound_ in buf_ (buf_.size() for none).
    std::size_t outClearUntil_ = 0;
    std::size_t restClearFrom_ = 0;
    std::size_t restFound_ = 0;
    bool restKnown_ = false;

    // What is known of whether the block behind the first with statement
    // gives a frame value. A statement without one stays in the page and is
    // asked about at every later end marker: the answer is worked out again
    // only over what changed. The bytes of out_ from the statement up to
    // probeAt_ are read (probeStep_ is where that left off); in the rest,
    // probeHops_ holds per step the last search: from .first on, the next
    // byte that matters is at .second.
    struct Probe {
        bool active = false;
        bool inOut = false;
        std::size_t anchor = 0;  // the statement: in out_, or in buf_
        std::size_t at = 0;
        Step step = Step::Open;
        std::optional<bool> decided;
        std::array<std::pair<std::size_t, std::size_t>, 4> hops;
    } probe_;

    ScriptScanner scanner_{buf_};
    ScriptCall call_;
    std::string scratch_;
};

Stretches MenuWalk::Current() const
{
    Stretches text;
    const std::string_view out(out_);
    text.Add(out.substr(0, outHoleAt_));
    text.Add(out.substr(outHoleAt_ + outHoleSize_));
    const std::string_view buf(buf_);
    text.Add(buf.substr(rest_, holeAt_ - rest_));
    text.Add(buf.substr(HoleEnd()));
    return text;
}

Stretches MenuWalk::Rest() const
{
    Stretches text;
    const std::string_view buf(buf_);
    text.Add(buf.substr(rest_, holeAt_ - rest_));
    text.Add(buf.substr(HoleEnd()));
    return text;
}

std::size_t MenuWalk::ToLogical(std::size_t bufPos) const
{
    const std::size_t rest = bufPos < holeAt_ ? bufPos - rest_ : (holeAt_ - rest_) + (bufPos - HoleEnd());
    return OutSize() + rest;
}

std::size_t MenuWalk::RestToBuf(std::size_t restOffset) const
{
    if (restOffset < holeAt_ - rest_) return rest_ + restOffset;
    return HoleEnd() + (restOffset - (holeAt_ - rest_));
}

std::string MenuWalk::Finish()
{
    if (outHoleSize_ > 0) out_.erase(outHoleAt_, outHoleSize_);
    out_.append(buf_, rest_, holeAt_ - rest_);
    out_.append(buf_, HoleEnd(), npos);
    return std::move(out_);
}

ConvertResult MenuWalk::Run(ConvertResult result)
{
    // A head byte held in out_ is never a letter (see ConvertMenuText), so
    // neither the statement nor any call can begin there.
    const std::size_t firstWith = FindFixed(buf_, kCrossFrameWith, kWithPivot, rest_);
    hasCrossFrame_ = firstWith != npos;
    restFound_ = hasCrossFrame_ ? firstWith : buf_.size();
    restClearFrom_ = rest_;
    restKnown_ = true;

    for (;;) {
        bool skipMenu = false;
        if (!Scan()) break;  // no further complete call: nothing is left to find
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
        if (skipMenu && !JumpToNextMenu()) break;
    }
    return result;
}

// The next call. While buf_ has a hole the scanner sees only the bytes in
// front of it; a scan that needed more, or a call that ends at the hole,
// closes it and is run again.
bool MenuWalk::Scan()
{
    for (;;) {
        const std::size_t from = cursor_;
        const bool found = scanner_.Next(cursor_, call_);
        if (holeSize_ == 0 || (!scanner_.ReachedEnd() && cursor_ < holeAt_)) return found;
        cursor_ = from;
        CloseHole();
    }
}

bool MenuWalk::JumpToNextMenu()
{
    for (;;) {
        const std::size_t next = FindFixed(std::string_view(buf_).substr(0, holeAt_), kMenuBegin, 1, cursor_);
        if (next != npos) {
            cursor_ = next;
            return true;
        }
        if (holeSize_ == 0) return false;
        CloseHole();  // the text behind the hole, and a name that runs over it
    }
}

// Moves the bytes between the cursor and the hole up against its end.
void MenuWalk::CloseHole()
{
    Flush(cursor_);
    std::memmove(buf_.data() + rest_ + holeSize_, buf_.data() + rest_, holeAt_ - rest_);
    scanner_.Forget(rest_, HoleEnd());
    const auto moved = [&](std::size_t p) { return p < holeAt_ ? p + holeSize_ : std::max(p, HoleEnd()); };
    restClearFrom_ = moved(restClearFrom_);
    restFound_ = moved(restFound_);
    rest_ += holeSize_;
    cursor_ += holeSize_;
    holeAt_ = buf_.size();
    holeSize_ = 0;
    scanner_.SetLength(buf_.size());
    probe_.active = false;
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
    if (!RewriteMenuDefinition(call.arguments, version, includePrefix_, newArray, codePage_)) {
        result = ConvertResult::InvalidCode;
        return;
    }
    Flush(call.openOffset);
    Record(OutSize(), call.closeOffset + 1 - call.openOffset, newArray);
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
    Record(OutSize(), call.arguments[1].size(), decoded);
    out_.append(decoded);
    rest_ = at + call.arguments[1].size();
}

void MenuWalk::HandleScroll(const ScriptCall& call)
{
    // Only two calls are held for the whole page; a further one stays where
    // it is, and so does one that has no "]" to take the two new arguments.
    if (heldCount_ == 2) return;
    // The call and the one byte behind its parenthesis (normally the ";"),
    // which lies in front of any hole (see Scan).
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
    Record(OutSize(), end - call.nameStart, {});
    rest_ = end;
    cursor_ = end;  // the scan goes on with what followed the call
}

void MenuWalk::HandleEnd(const ScriptCall& call, ConvertResult& result, bool& skipMenu)
{
    skipMenu = true;
    Flush(call.nameStart);  // out_ now ends right in front of the name "vqm_em"
    if (heldCount_ > 0) {
        Insert(held_[0]);
        if (heldCount_ == 2) {
            Insert("\r\n");
            Insert(held_[1]);
        }
        Insert("\r\n");
    }
    if (hasCrossFrame_) {
        std::string crossFrameCall;
        bool built = false;
        const std::optional<std::size_t> with = FirstWithStatement();
        if (with && FrameValueFollows(*with)) {
            const Stretches text = Current();
            const std::size_t open = text.Find('{', *with);
            const std::size_t close = text.Find('}', open);
            const std::size_t blockEnd = close == npos ? text.size() : close + 1;
            built = BuildCrossFrameCall(text.View(open, blockEnd, scratch_), 0, crossFrameCall, codePage_);
        }
        if (!built) {
            result = ConvertResult::InvalidCode;
            return;
        }
        crossFrameCall.push_back('\n');
        Insert(crossFrameCall);
        if (const std::optional<std::size_t> first = FirstWithStatement()) {
            const std::size_t brace = Current().Find('}', *first);
            EraseLogical(*first, brace == npos ? LogicalSize() : brace + 1);
        }
    }
    result = ConvertResult::Converted;
}

std::optional<std::size_t> MenuWalk::FirstWithStatement()
{
    const Stretches text = Current();
    const std::size_t boundary = OutSize();
    if (outClearUntil_ < boundary) {
        // One that starts in the edited text, maybe running on into the rest.
        const std::size_t at = text.Find(kCrossFrameWith, kWithPivot, outClearUntil_, boundary);
        if (at != npos) {
            outClearUntil_ = at;
            return at;
        }
        outClearUntil_ = std::max(outClearUntil_, boundary > kReach ? boundary - kReach : 0);
    }

    const std::size_t from = std::max(rest_, restClearFrom_);
    if (!restKnown_ || from > restFound_) {
        const Stretches rest = Rest();
        const std::size_t restFrom = from < holeAt_ ? from - rest_ : (holeAt_ - rest_) + (from - HoleEnd());
        const std::size_t at = rest.Find(kCrossFrameWith, kWithPivot, restFrom);
        restFound_ = at == npos ? buf_.size() : RestToBuf(at);
        restKnown_ = true;
    }
    restClearFrom_ = from;
    if (restFound_ >= buf_.size()) return std::nullopt;
    return ToLogical(restFound_);
}

// Whether BuildCrossFrameCall finds a frame value for the statement at with:
// a "{" behind it, and in the block up to the next "}" the key "mcff", then
// a "=", then white space and a byte that ends no value. Read as steps: find
// the "{" (Open), then the key or the block's end (Key), then "=" or the end
// (Equals), then the first byte that is no white space (Value).
bool MenuWalk::FrameValueFollows(std::size_t with)
{
    const std::size_t boundary = OutSize();
    const bool inOut = with < boundary;
    const std::size_t anchor = inOut ? with : RestToBuf(with - boundary);
    if (!probe_.active || probe_.inOut != inOut || probe_.anchor != anchor) {
        probe_ = Probe{};
        probe_.active = true;
        probe_.inOut = inOut;
        probe_.anchor = anchor;
        probe_.at = with;
        probe_.hops.fill({npos, 0});
    }
    if (probe_.decided) return *probe_.decided;

    const Stretches text = Current();
    // One step at logical position p: the next position and step, or the answer.
    struct Move {
        std::size_t next;
        Step step;
        std::optional<bool> answer;
    };
    const auto move = [&](Step step, std::size_t p, char b) -> Move {
        switch (step) {
            case Step::Open:
                return {p + 1, b == '{' ? Step::Key : Step::Open, std::nullopt};
            case Step::Key:
                if (b == '}') return {p, step, false};
                if (b == kFrameKey[0] && text.HasAt(p, kFrameKey))
                    return {p + kFrameKey.size(), Step::Equals, {}};
                return {p + 1, step, std::nullopt};
            case Step::Equals:
                if (b == '}') return {p, step, false};
                return {p + 1, b == '=' ? Step::Value : Step::Equals, std::nullopt};
            case Step::Value:
                if (IsBlankOrBreak(b)) return {p + 1, step, std::nullopt};
                return {p, step, b != ';' && b != '}'};
        }
        return {p, step, false};
    };

    // Through the edited text: what only its own bytes decide is kept.
    std::size_t p = inOut ? probe_.at : with;
    Step step = inOut ? probe_.step : Step::Open;
    while (p < boundary) {
        const bool settled = step != Step::Key || p + kFrameKey.size() <= boundary;
        const Move m = move(step, p, out_[p < outHoleAt_ ? p : p + outHoleSize_]);
        if (m.answer) {
            if (settled) probe_.decided = m.answer;
            return *m.answer;
        }
        p = m.next;
        step = m.step;
        if (settled) {
            probe_.at = p;
            probe_.step = step;
        }
    }
    // Through the rest, from one byte that matters to the next.
    std::size_t q = p < LogicalSize() ? RestToBuf(p - boundary) : buf_.size();
    for (;;) {
        q = NextInRest(step, q);
        if (q >= buf_.size()) return false;  // the page ends first
        const std::size_t logical = ToLogical(q);
        const Move m = move(step, logical, buf_[q]);
        if (m.answer) return *m.answer;
        step = m.step;
        q = m.next < LogicalSize() ? RestToBuf(m.next - boundary) : buf_.size();
    }
}

// The first position at or behind from in the rest (a position in buf_) whose
// byte matters to the step; buf_.size() for none.
std::size_t MenuWalk::NextInRest(Step step, std::size_t from)
{
    auto& hop = probe_.hops[static_cast<std::size_t>(step)];
    if (hop.first != npos && from >= hop.first && from <= hop.second) return hop.second;
    const auto matters = [&](std::size_t q) {
        const char b = buf_[q];
        switch (step) {
            case Step::Open:
                return b == '{';
            case Step::Key:
                if (b == '}') return true;
                if (b != kFrameKey[0]) return false;
                for (std::size_t i = 1, at = NextLive(q + 1); i < kFrameKey.size();
                     ++i, at = NextLive(at + 1))
                    if (at >= buf_.size() || buf_[at] != kFrameKey[i]) return false;
                return true;
            case Step::Equals:
                return b == '}' || b == '=';
            case Step::Value:
                return !IsBlankOrBreak(b);
        }
        return true;
    };
    std::size_t q = NextLive(from);
    for (; q < holeAt_ && !matters(q); ++q) {
    }
    if (q >= holeAt_) {
        for (q = std::max(q, HoleEnd()); q < buf_.size() && !matters(q); ++q) {
        }
    }
    hop = {from, q};
    return q;
}

void MenuWalk::EraseLogical(std::size_t from, std::size_t to)
{
    probe_.active = false;  // another statement may now stand where this one stood
    Record(from, to - from, {});
    const std::size_t boundary = OutSize();
    if (from < boundary) outClearUntil_ = std::min(outClearUntil_, from > kReach ? from - kReach : 0);
    if (to <= boundary) {
        EraseInOut(from, to);
        return;
    }
    const std::size_t b = RestToBuf(to - boundary);  // the first byte kept
    if (from < boundary) {
        // From inside the edited text into the rest.
        if (from <= outHoleAt_) {
            out_.resize(from);
            outHoleAt_ = from;
            outHoleSize_ = 0;
        } else {
            out_.resize(from + outHoleSize_);
        }
        scanner_.Forget(rest_, b);
        if (b > holeAt_) {  // the hole goes with the rest's front
            holeAt_ = buf_.size();
            holeSize_ = 0;
            scanner_.SetLength(buf_.size());
        }
        rest_ = b;
        cursor_ = std::max(cursor_, rest_);
        return;
    }
    const std::size_t a = RestToBuf(from - boundary);
    if (a >= cursor_) {
        EraseAhead(a, b);
        return;
    }
    // In the rest, from behind the cursor: the bytes between rest_ and the
    // erased range move up against its end, so only they are copied.
    const std::size_t gap = b - a;
    std::memmove(buf_.data() + rest_ + gap, buf_.data() + rest_, a - rest_);
    scanner_.Forget(rest_, b);
    rest_ += gap;
    if (cursor_ < b) cursor_ = b;
    if (b > holeAt_) {
        holeAt_ = buf_.size();
        holeSize_ = 0;
        scanner_.SetLength(buf_.size());
    }
    // A statement may now hang over the new joint at b.
    ForgetRestSearches(b > kReach ? b - kReach : 0);
}

void MenuWalk::EraseInOut(std::size_t from, std::size_t to)
{
    if (outHoleSize_ > 0) {
        // Move the hole to from: the bytes between its place and from change sides.
        if (from >= outHoleAt_)
            std::memmove(out_.data() + outHoleAt_, out_.data() + outHoleAt_ + outHoleSize_,
                         from - outHoleAt_);
        else
            std::memmove(out_.data() + from + outHoleSize_, out_.data() + from, outHoleAt_ - from);
    }
    outHoleAt_ = from;
    outHoleSize_ += to - from;
}

// Erases buf_[a, b) (live positions, b the first byte kept) at or behind the cursor.
void MenuWalk::EraseAhead(std::size_t a, std::size_t b)
{
    if (holeSize_ == 0) {
        // Scans so far saw the whole page: what they learnt behind a no longer holds.
        scanner_.Forget(cursor_, a);
        holeAt_ = a;
    } else if (a >= HoleEnd()) {
        // Move the hole forward over the bytes between it and a.
        std::memmove(buf_.data() + holeAt_, buf_.data() + HoleEnd(), a - HoleEnd());
        scanner_.Forget(holeAt_, a);
        holeAt_ += a - HoleEnd();
    } else if (b >= HoleEnd()) {
        // A statement that starts in front of the hole runs over it (the first
        // statement never starts further in front): the hole takes it in.
        scanner_.Forget(a, a);
        holeAt_ = a;
    } else {
        // Wholly in front of the hole (not met in practice, see above): the
        // bytes between the range and the hole move up against the hole.
        std::memmove(buf_.data() + HoleEnd() - (holeAt_ - b), buf_.data() + b, holeAt_ - b);
        scanner_.Forget(a, HoleEnd());
        b = HoleEnd();
        holeAt_ = a;
    }
    holeSize_ = b - holeAt_;
    scanner_.SetLength(holeAt_);
    // No statement starts between rest_ and the hole, but one may hang over it.
    ForgetRestSearches(holeAt_ > kReach ? holeAt_ - kReach : 0);
}

void MenuWalk::ForgetRestSearches(std::size_t clearFrom)
{
    restClearFrom_ = std::max(rest_, clearFrom);
    restKnown_ = false;
}

}  // namespace

ConvertResult WalkMenus(std::string& text, std::size_t base, std::string_view head,
                        std::string_view includePrefix, int codePage, ConvertResult result,
                        EditRecorder* edits)
{
    MenuWalk walk(std::move(text), base, head, includePrefix, codePage, edits);
    result = walk.Run(result);
    text = walk.Finish();
    return result;
}

}  // namespace engine
