#pragma once
// A small object wrapper over PCRE2 (8-bit): one pattern, one subject, the
// matches of the last run as byte offsets into the object's own subject copy.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace regexx {

class CompiledPattern;  // PCRE2 code (+ JIT), immutable once built

class Regexx {
public:
    // Run flags, combined by or.
    enum Flags : int {
        FindAll = 1,          // every match, not only the first
        IgnoreCase = 2,       // compile caseless
        CountOnly = 4,        // only count; keep no Match records
        NoSubMatches = 8,     // keep Match records without SubMatch records
        Study = 16,           // JIT-compile the pattern once
        Multiline = 32,       // ^ and $ at line breaks
        NotAtStart = 64,      // the subject start is no line start
        NotAtEnd = 128,       // the subject end is no line end
        DotMatchesAll = 256,  // . matches line breaks too
    };

    class Exception : public std::runtime_error {
    public:
        explicit Exception(const std::string& what) : std::runtime_error(what) {}
    };
    class CompileException : public Exception {
    public:
        explicit CompileException(const std::string& what) : Exception(what) {}
    };

    // One capturing group of a match; a group that took no part has start 0
    // and length 0. Every match of a run has one per capturing group of the
    // pattern, whatever its number.
    struct SubMatch {
        const std::string* subject = nullptr;
        std::size_t start = 0;
        std::size_t length = 0;
        std::string_view text() const { return std::string_view(*subject).substr(start, length); }
        std::string str() const { return std::string(text()); }
    };

    struct Match {
        const std::string* subject = nullptr;
        std::size_t start = 0;
        std::size_t length = 0;
        std::vector<SubMatch> subMatches;  // groups 1, 2, ... in order
        std::string_view text() const { return std::string_view(*subject).substr(start, length); }
        std::string str() const { return std::string(text()); }
    };

    Regexx();
    explicit Regexx(std::string expression);
    ~Regexx();
    Regexx(const Regexx&) = delete;
    Regexx& operator=(const Regexx&) = delete;

    // A wrapper whose pattern comes from a process-wide, thread-safe cache:
    // the first call for an (expression, compileFlags) pair compiles and
    // JIT-compiles it, every later call (from any thread) reuses that code.
    // compileFlags takes IgnoreCase, Multiline and DotMatchesAll; other bits
    // are ignored. The compile options of later exec() calls are those given
    // here, whatever their flags say. Matches are exactly those of a wrapper
    // that compiles the same pattern itself. Throws CompileException.
    static Regexx Shared(const std::string& expression, int compileFlags);
    Regexx(Regexx&& other) noexcept;
    Regexx& operator=(Regexx&& other) noexcept;

    // Stores the pattern; the next exec compiles it afresh.
    void setExpression(std::string expression);
    const std::string& expression() const { return expression_; }

    // Copies the text; all match positions refer to this copy.
    void setSubject(std::string_view text);
    const std::string& subject() const { return *subject_; }

    // Compiles on first use (throws CompileException), runs, refills the
    // match list and returns the match count. A run that PCRE2 ends with an
    // error counts as no match.
    int exec(int flags = 0);

    int matchCount() const { return matchCount_; }
    int captureCount() const { return captureCount_; }
    const std::vector<Match>& matches() const { return matches_; }
    const Match& match(std::size_t index) const { return matches_.at(index); }

private:
    void compile(int flags);

    void releaseMatchData();

    std::string expression_;
    // Held on the heap so that the matches' subject references survive a move.
    std::unique_ptr<std::string> subject_;
    std::shared_ptr<const CompiledPattern> pattern_;
    void* matchData_ = nullptr;  // pcre2_match_data sized for the pattern
    bool studied_ = false;
    bool shared_ = false;
    int captureCount_ = 0;
    int matchCount_ = 0;
    std::vector<Match> matches_;
};

}  // namespace regexx
