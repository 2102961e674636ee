#include "engine/script_gate.h"

#include <duktape.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/include_block.h"
#include "engine/platform/utf8.h"
#include "engine/script_call.h"

namespace engine {
namespace {

// Compile errors are caught; anything else that reaches the top of the
// parser's stack is a fault of the program.
[[noreturn]] void ParserFault(void*, const char*)
{
    std::abort();
}

struct HeapDeleter {
    void operator()(duk_context* heap) const { duk_destroy_heap(heap); }
};

// The body as the parser reads it (UTF-8). What a script's syntax depends
// on is ASCII in every code page here; a double-byte character becomes one
// CJK letter (valid in a string, a comment and a name alike) and a byte of a
// single-byte code page the Latin-1 character of that value, so that a
// trail byte that looks like a quote or a backslash is never taken for one.
std::string ParserText(std::string_view body, int codePage)
{
    std::string out;
    out.reserve(body.size() + body.size() / 4);
    const bool doubleByte = IsLeadByte(codePage, 0x81);
    for (std::size_t i = 0; i < body.size();) {
        const unsigned char b = static_cast<unsigned char>(body[i]);
        if (b < 0x80 || codePage == 65001) {
            // A run of bytes that stay as they are, in one piece.
            std::size_t end = i + 1;
            if (codePage == 65001)
                end = body.size();
            else
                while (end < body.size() && static_cast<unsigned char>(body[end]) < 0x80) ++end;
            out.append(body, i, end - i);
            i = end;
        } else if (doubleByte) {
            platform::utf8::Append(out, 0x4E00);
            i += IsLeadByte(codePage, b) && i + 1 < body.size() ? 2 : 1;
        } else {
            platform::utf8::Append(out, b);
            ++i;
        }
    }
    // A line that begins with "<!--" or "-->" is a comment in a script element.
    for (std::size_t line = 0; line < out.size();) {
        std::size_t at = line;
        while (at < out.size() && (out[at] == ' ' || out[at] == '\t')) ++at;
        if (out.compare(at, 4, "<!--") == 0)
            out.replace(at, 4, "//  ");
        else if (out.compare(at, 3, "-->") == 0)
            out.replace(at, 3, "// ");
        const std::size_t end = out.find_first_of("\r\n", at);
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return out;
}

// old offset -> new offset, for a position that no edit covers (a position
// inside one maps to where that edit's text starts). Edits at a position
// count as behind it, so that text put in there belongs to what follows.
class OffsetMap {
public:
    explicit OffsetMap(const EditList& edits) : edits_(edits) {}
    // Positions must come in increasing order.
    std::size_t operator()(std::size_t old)
    {
        while (next_ < edits_.size() && edits_[next_].offset + edits_[next_].length <= old &&
               edits_[next_].offset < old) {
            shift_ += static_cast<std::ptrdiff_t>(edits_[next_].text.size()) -
                      static_cast<std::ptrdiff_t>(edits_[next_].length);
            ++next_;
        }
        if (next_ < edits_.size() && edits_[next_].offset < old) return edits_[next_].offset + shift_;
        return old + shift_;
    }

private:
    const EditList& edits_;
    std::size_t next_ = 0;
    std::ptrdiff_t shift_ = 0;
};

std::size_t FindScriptEnd(std::string_view text, std::size_t from)
{
    for (std::size_t at = text.find("</", from); at != std::string_view::npos; at = text.find("</", at + 1)) {
        constexpr std::string_view kName = "script";
        if (text.size() - at < 8) break;
        bool same = true;
        for (std::size_t i = 0; i < kName.size() && same; ++i) {
            char b = text[at + 2 + i];
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
            same = b == kName[i];
        }
        if (same) return at;
    }
    return text.size();
}

// The parser descends once per nested bracket; its own limit (2,500
// levels) may lie beyond what a worker's stack holds on every system. A
// body nested deeper than any page's script is not asked about: it is taken
// as one that does not parse, which stops nothing.
constexpr int kMaxNesting = 200;

bool NestsTooDeep(std::string_view body)
{
    int depth = 0;
    for (const char b : body) {
        if (b == '(' || b == '[' || b == '{') {
            if (++depth > kMaxNesting) return true;
        } else if ((b == ')' || b == ']' || b == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The scripts a parser found to parse, as it read them: a site's pages carry
// the same menu script again and again, and a compile costs far more than
// the rest of a page's conversion. Exact texts, not hashes; emptied when it
// holds more than kCacheBytes.
constexpr std::size_t kCacheBytes = 4u << 20;
constexpr std::size_t kLargestCached = 64u << 10;

// A parser's heap with what it learnt. Pages are converted on several
// threads: each call takes a parser from the pool (or makes one) and gives
// it back, so that no two threads use one heap. (No thread_local: the
// Windows build's thread-exit destructors run after its thread storage is
// gone.)
struct Parser {
    std::unique_ptr<duk_context, HeapDeleter> heap{
        duk_create_heap(nullptr, nullptr, nullptr, nullptr, ParserFault)};
    std::unordered_set<std::string> parsed;
    std::size_t parsedBytes = 0;
};

class ParserPool {
public:
    std::unique_ptr<Parser> Take()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<Parser> parser = std::move(idle_.back());
                idle_.pop_back();
                return parser;
            }
        }
        return std::make_unique<Parser>();
    }
    void Give(std::unique_ptr<Parser> parser)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(parser));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Parser>> idle_;
};

ParserPool& Pool()
{
    static ParserPool pool;
    return pool;
}

}  // namespace

bool ScriptParses(std::string_view body, int codePage)
{
    if (NestsTooDeep(body)) return false;
    std::string text = ParserText(body, codePage);
    std::unique_ptr<Parser> parser = Pool().Take();
    bool parsed = true;  // without a heap there is no parser to ask: nothing is stopped
    if (parser->parsed.contains(text)) {
        parsed = true;
    } else if (duk_context* const heap = parser->heap.get()) {
        parsed = duk_compile_raw(heap, text.data(), text.size(),
                                 DUK_COMPILE_SAFE | DUK_COMPILE_NOSOURCE | DUK_COMPILE_NOFILENAME) == 0;
        duk_pop(heap);  // the compiled function, or the error
        if (parsed && text.size() <= kLargestCached) {
            if (parser->parsedBytes + text.size() > kCacheBytes) {
                parser->parsed.clear();
                parser->parsedBytes = 0;
            }
            parser->parsedBytes += text.size();
            parser->parsed.insert(std::move(text));
        }
    }
    Pool().Give(std::move(parser));
    return parsed;
}

bool EditedScriptsStillParse(std::string_view oldText, const EditList& edits, std::string_view newText,
                             int codePage)
{
    if (edits.empty()) return true;
    const std::vector<ScriptElement> elements = FindScriptElements(oldText);
    OffsetMap toNew(edits);
    std::size_t e = 0;  // the first edit that may touch the element at hand
    for (const ScriptElement& element : elements) {
        while (e < edits.size() && edits[e].offset + edits[e].length < element.start) ++e;
        // The edits that reach into [start, bodyEnd]: an insertion at the
        // body's end counts, one in front of the element does not.
        bool bodyChanged = false;
        bool elementGone = false;
        for (std::size_t k = e; k < edits.size() && edits[k].offset <= element.bodyEnd; ++k) {
            const Edit& edit = edits[k];
            const std::size_t end = edit.offset + edit.length;
            if (edit.offset <= element.start && end > element.start) elementGone = true;
            if (edit.length == 0 ? edit.offset >= element.bodyStart
                                 : edit.offset < element.bodyEnd && end > element.bodyStart)
                bodyChanged = true;
        }
        if (elementGone || !bodyChanged) continue;
        const std::string_view before =
            oldText.substr(element.bodyStart, element.bodyEnd - element.bodyStart);
        const std::size_t bodyStart = toNew(element.bodyStart);
        if (bodyStart > newText.size()) continue;
        const std::string_view after =
            newText.substr(bodyStart, FindScriptEnd(newText, bodyStart) - bodyStart);
        if (before == after) continue;
        if (ScriptParses(after, codePage)) continue;
        if (!ScriptParses(before, codePage)) continue;  // broken already: not the conversion's doing
        return false;
    }
    return true;
}

}  // namespace engine
