// Implements Regexx on PCRE2's 8-bit API. A compiled pattern is held by shared_ptr, made per
// object on first exec or once per process by Shared, so many wrappers may run the same code. Each
// object owns its match data, made on first exec and freed on destruction, move assignment or a
// new expression. exec walks the subject from offset 0, records matches as offsets into the
// heap-held subject and, with FindAll, restarts after each match so that one empty match is not
// found twice.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/regexx.h"

#include <pcre2.h>

#include <map>
#include <mutex>
#include <utility>

namespace regexx {

class CompiledPattern {
public:
    CompiledPattern(pcre2_code* code, std::uint32_t captureCount) : code_(code), captureCount_(captureCount)
    {
    }
    ~CompiledPattern() { pcre2_code_free(code_); }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    pcre2_code* code() const { return code_; }
    std::uint32_t captureCount() const { return captureCount_; }

private:
    pcre2_code* code_;
    std::uint32_t captureCount_;
};

namespace {

// Only these bits change compiled code; they are masked before compiling and before forming a
// cache key.
constexpr int kCompileFlags = Regexx::IgnoreCase | Regexx::Multiline | Regexx::DotMatchesAll;

std::string ErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    // A negative result means an unknown code or a too-small buffer; the number is shown instead.
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

std::shared_ptr<const CompiledPattern> Compile(const std::string& expression, int flags)
{
    std::uint32_t options = 0;
    if (flags & Regexx::IgnoreCase) options |= PCRE2_CASELESS;
    if (flags & Regexx::Multiline) options |= PCRE2_MULTILINE;
    if (flags & Regexx::DotMatchesAll) options |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                     options, &error, &errorOffset, nullptr);
    if (!code) throw Regexx::CompileException(ErrorText(error));
    std::uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    return std::make_shared<const CompiledPattern>(code, captures);
}

// JIT compilation. A build of PCRE2 without JIT support is no error: the
// interpreter gives the same matches.
void Jit(const CompiledPattern& pattern)
{
    const int rc = pcre2_jit_compile(pattern.code(), PCRE2_JIT_COMPLETE);
    // Any non-zero result other than a missing JIT is thrown.
    if (rc != 0 && rc != PCRE2_ERROR_JIT_BADOPTION) throw Regexx::CompileException(ErrorText(rc));
}

}  // namespace

Regexx::Regexx() : subject_(std::make_unique<std::string>()) {}

Regexx::Regexx(std::string expression)
    : expression_(std::move(expression)), subject_(std::make_unique<std::string>())
{
}

Regexx::~Regexx()
{
    releaseMatchData();
}

// The subject moves by pointer, so Match records pointing into it stay valid; the source gets an
// empty subject and stays usable.
Regexx::Regexx(Regexx&& other) noexcept
    : expression_(std::move(other.expression_)),
      subject_(std::move(other.subject_)),
      pattern_(std::move(other.pattern_)),
      matchData_(std::exchange(other.matchData_, nullptr)),
      studied_(other.studied_),
      shared_(other.shared_),
      captureCount_(other.captureCount_),
      matchCount_(other.matchCount_),
      matches_(std::move(other.matches_))
{
    other.subject_ = std::make_unique<std::string>();
    other.studied_ = false;
    other.shared_ = false;
    other.captureCount_ = 0;
    other.matchCount_ = 0;
}

Regexx& Regexx::operator=(Regexx&& other) noexcept
{
    if (this != &other) {
        releaseMatchData();
        expression_ = std::move(other.expression_);
        subject_ = std::exchange(other.subject_, std::make_unique<std::string>());
        pattern_ = std::move(other.pattern_);
        matchData_ = std::exchange(other.matchData_, nullptr);
        studied_ = std::exchange(other.studied_, false);
        shared_ = std::exchange(other.shared_, false);
        captureCount_ = std::exchange(other.captureCount_, 0);
        matchCount_ = std::exchange(other.matchCount_, 0);
        matches_ = std::move(other.matches_);
    }
    return *this;
}

Regexx Regexx::Shared(const std::string& expression, int compileFlags)
{
    using Key = std::pair<std::string, int>;
    // Made on first call and shared by all threads; the map is touched only under the mutex.
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const CompiledPattern>> cache;

    // Shared("a+", IgnoreCase | FindAll) and Shared("a+", IgnoreCase) share one entry: FindAll is
    // masked and both keys are {"a+", 2}.
    const Key key{expression, compileFlags & kCompileFlags};
    std::shared_ptr<const CompiledPattern> pattern;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = cache.find(key);
        if (it != cache.end()) {
            pattern = it->second;
        } else {
            // Compiling under the lock makes a new pattern compile once; a compile or JIT error
            // throws before emplace, so nothing bad is cached.
            auto compiled = Compile(expression, key.second);
            Jit(*compiled);
            cache.emplace(key, compiled);
            pattern = std::move(compiled);
        }
    }
    Regexx r(expression);
    r.pattern_ = std::move(pattern);
    // With pattern_ set and studied_ true, exec neither recompiles with its own flags nor
    // JIT-compiles again.
    r.studied_ = true;
    r.shared_ = true;
    r.captureCount_ = static_cast<int>(r.pattern_->captureCount());
    return r;
}

void Regexx::releaseMatchData()
{
    if (matchData_) {
        pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData_));
        matchData_ = nullptr;
    }
}

// Dropping pattern_ and the match data sized for it makes the next exec compile anew; a shared
// pattern is only released here.
void Regexx::setExpression(std::string expression)
{
    releaseMatchData();
    pattern_.reset();
    studied_ = false;
    shared_ = false;
    captureCount_ = 0;
    expression_ = std::move(expression);
}

void Regexx::setSubject(std::string_view text)
{
    subject_->assign(text);
    matches_.clear();
    matchCount_ = 0;
}

void Regexx::compile(int flags)
{
    pattern_ = Compile(expression_, flags & kCompileFlags);
    captureCount_ = static_cast<int>(pattern_->captureCount());
    studied_ = false;
}

int Regexx::exec(int flags)
{
    if (!pattern_) compile(flags);
    if ((flags & Study) && !studied_) {
        Jit(*pattern_);
        studied_ = true;
    }
    if (!matchData_) {
        // Sized for the pattern's groups and reused by every later exec until the expression
        // changes.
        matchData_ = pcre2_match_data_create_from_pattern(pattern_->code(), nullptr);
        if (!matchData_) throw Exception("out of memory");
    }
    matches_.clear();
    matchCount_ = 0;

    auto* data = static_cast<pcre2_match_data*>(matchData_);
    const std::string& subject = *subject_;
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const PCRE2_SIZE length = subject.size();
    std::uint32_t runOptions = 0;
    if (flags & NotAtStart) runOptions |= PCRE2_NOTBOL;
    if (flags & NotAtEnd) runOptions |= PCRE2_NOTEOL;
    const bool keepMatches = !(flags & CountOnly);
    const bool keepGroups = !(flags & NoSubMatches);

    PCRE2_SIZE offset = 0;
    std::uint32_t extra = 0;  // set after an empty match: no empty match at the same place again
    for (;;) {
        const int rc =
            pcre2_match(pattern_->code(), bytes, length, offset, runOptions | extra, data, nullptr);
        // With match data sized from the pattern rc is never 0; a negative rc, no match or an
        // error, ends the run.
        if (rc <= 0) {
            // The retry after an empty match is anchored and must not be empty; when it fails the
            // next try starts one byte on.
            if (extra != 0 && rc == PCRE2_ERROR_NOMATCH && offset < length) {
                // No non-empty match at this offset: move on by one byte.
                extra = 0;
                ++offset;
                continue;
            }
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        ++matchCount_;
        if (keepMatches) {
            Match m;
            m.subject = &subject;
            m.start = ovector[0];
            m.length = ovector[1] - ovector[0];
            if (keepGroups) {
                m.subMatches.reserve(static_cast<std::size_t>(captureCount_));
                for (int g = 1; g <= captureCount_; ++g) {
                    SubMatch s;
                    s.subject = &subject;
                    // A group at or past rc, or unset, keeps start 0 and length 0, so each match
                    // has captureCount_ entries.
                    if (g < rc && ovector[2 * g] != PCRE2_UNSET) {
                        s.start = ovector[2 * g];
                        s.length = ovector[2 * g + 1] - ovector[2 * g];
                    }
                    m.subMatches.push_back(s);
                }
            }
            matches_.push_back(std::move(m));
        }
        if (!(flags & FindAll)) break;
        offset = ovector[1];
        // E.g. "a*" on "ba": empty at 0, the anchored retry fails, offset 1 finds "a", then an
        // empty match at 2 ends the run: 3 matches.
        extra = (ovector[0] == ovector[1]) ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        // An empty match at the end of the subject leaves nothing to try.
        if (extra != 0 && offset >= length) break;
    }
    return matchCount_;
}

}  // namespace regexx
