#pragma once
// Entry into the conversion engine for one page file.
#include <cstdint>
#include <string>

#include "engine/convert_types.h"
#include "engine/edits.h"
#include "engine/file_error.h"

namespace engine {

struct OpenPage;

// Lets a caller that converts several pages at once hold a page back until
// its bytes fit in memory beside the pages of the others.
class PageAdmission {
public:
    virtual ~PageAdmission() = default;
    // Called once a page's size is known, before its bytes are read.
    virtual void Admit(std::uint64_t size) = 0;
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
    int codePage = 0;                    // 0 = from the locale; 932, 936, 949, 950 or any single-byte
    bool dryRun = false;                 // convert in memory only: no write, no backup, no attribute change
    PageAdmission* admission = nullptr;  // may be null: pages are read at once
    const OpenPage* openPage = nullptr;  // set by ConvertPage: the page it opened for the converters
    PageChanges* changes = nullptr;      // may be null: no edits are collected
};

// Applies the read-only rule, runs the menu-page converter and, when it hands
// the page on, the second converter. supportFolder is written by the menu-page
// converter once it looked at the includes (page folder + "/" + prefix).
ConvertResult ConvertPage(const std::string& pagePath, const ConvertOptions& options,
                          std::string& supportFolder, const EngineContext& context = {});

}  // namespace engine
