#pragma once
// Entry into the conversion engine for one page file.
#include <cstdint>
#include <string>

#include "engine/convert_types.h"
#include "engine/edits.h"
#include "engine/file_error.h"
#include "engine/page_encoding.h"

namespace engine {

struct OpenPage;
struct PreparedPage;

// Lets a caller that converts several pages at once hold a page back until
// its bytes fit in memory beside the pages of the others.
class PageAdmission {
public:
    virtual ~PageAdmission() = default;
    // Called once a page's size is known, before its bytes are read; false:
    // the page is not read (the caller is ending its run and drops it).
    virtual bool Admit(std::uint64_t size) = 0;
};

// A converted page's changes, for a preview: its bytes as they were read
// (the bytes from the first NUL on included; they are never edited) and the
// edits that give the bytes the conversion writes. Filled only for a page
// that converts.
struct PageChanges {
    std::string oldBytes;
    EditList edits;
};

// What a caller hands the engine besides the page and the options.
struct EngineContext {
    FileErrorSink* errors = nullptr;     // may be null: errors are then dropped
    int codePage = 0;                    // forced; 0 = the page's declaration, else the locale's (page_encoding.h)
    PageAdmission* admission = nullptr;  // may be null: pages are read at once
    const OpenPage* openPage = nullptr;  // set by ConvertPage: the page it opened for the converters
    PageChanges* changes = nullptr;      // may be null: no edits are collected
    PreparedPage* prepared = nullptr;    // set by PreparePage: the converted page is handed over to it
    PageEncoding* encoding = nullptr;    // may be null: set to the code page the page was read in, once read
    DeclineReason* decline = nullptr;    // may be null: set when a converted page is declined for a reason
};

// Applies the read-only rule, runs the menu-page converter and, when it hands
// the page on, the second converter, in memory only: the page is opened for
// reading, and nothing is written, backed up or given another mode (a run
// writes what PreparePage holds, through the core's group commit).
// supportFolder is written by the menu-page converter once it looked at the
// includes (page folder + "/" + prefix).
// A page whose conversion would leave one of its scripts unparsable (see
// engine/script_gate.h) is declined: InvalidCode, with the reason
// DeclineReason::ScriptWouldBreak.
ConvertResult ConvertPage(const std::string& pagePath, const ConvertOptions& options,
                          std::string& supportFolder, const EngineContext& context = {});

// A converted page held open and locked, with its old and its new bytes, for
// a caller that writes several pages together and flushes them as a group.
struct PreparedPage {
    PreparedPage() = default;
    ~PreparedPage() { Release(); }
    PreparedPage(const PreparedPage&) = delete;
    PreparedPage& operator=(const PreparedPage&) = delete;
    PreparedPage(PreparedPage&& other) noexcept { *this = std::move(other); }
    PreparedPage& operator=(PreparedPage&& other) noexcept;

    // Closes the page and gives a read-only page its mode back.
    void Release();
    bool Held() const { return fd >= 0; }

    std::string path;
    int fd = -1;                        // read+write, locked against other writers
    std::string oldBytes;               // the whole page as it was read
    std::string newBytes;               // the whole page as it is to be
    std::int64_t lastWriteSeconds = 0;  // the page's last-write time before the rewrite
    long lastWriteNanoseconds = 0;
    unsigned copyMode = 0;     // permission bits a copy of the old bytes gets (the page's while rewritten)
    unsigned restoreMode = 0;  // the page's own bits, put back by Release when modeCleared
    bool modeCleared = false;
};

// ConvertPage for a run that writes: the page is opened for writing and
// locked, a read-only page (when not skipped) has its mode cleared until
// Release. When the result is Converted, prepared holds the page open with
// both forms of its bytes and nothing has been written; otherwise prepared
// stays empty and the page is closed with its mode back.
ConvertResult PreparePage(const std::string& pagePath, const ConvertOptions& options,
                          std::string& supportFolder, const EngineContext& context, PreparedPage& prepared);

}  // namespace engine
