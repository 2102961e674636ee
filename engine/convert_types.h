#pragma once
// The two types the engine shares with every face: the user's options and
// the one result code a page gets.

namespace engine {

// Single bits, so that a set of outcomes is a mask.
enum class ConvertResult : int {
    Failed = 1,
    Converted = 2,
    NothingToConvert = 4,
    ReadOnlySkipped = 8,
    OlderThan40 = 16,
    InvalidCode = 32,
    ForSecondConverter = 64,  // never leaves ConvertPage
};

constexpr int ToInt(ConvertResult r) { return static_cast<int>(r); }

// Why a page whose menu could not be converted (InvalidCode) was declined,
// where the faces tell more than the result.
enum class DeclineReason : int {
    None = 0,
    ScriptWouldBreak = 1,  // converted, one of its scripts would no longer parse
};

// "ScriptWouldBreak"; nullptr for None and other values.
const char* DeclineReasonName(DeclineReason reason);

// "Failed", "Converted", ... (the enumerator's name); nullptr for other values.
const char* ConvertResultName(ConvertResult r);

struct ConvertOptions {
    int backup = 1;        // copy the page to a ".bak" file before rewriting it
    int keepFileTime = 1;  // give the rewritten page back its last-write time
    int skipReadOnly = 1;  // leave read-only pages alone
};

}  // namespace engine
