#pragma once
// How a converter touches a page file: opened (for a run that writes, read+
// write and locked against other writers), read whole, then handed over with
// its new bytes to the caller that writes it, or closed untouched. The
// engine itself never writes a page: the core's group commit does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace engine {

// A page ConvertPage opened (and locked) once for both converters; a PageFile
// of the same path uses it instead of opening the page again.
struct OpenPage {
    const std::string* path = nullptr;
    int fd = -1;
    std::uint64_t size = 0;
    // The bytes a converter read and left unconverted, for the next one:
    // the page is read once (set by ConvertPage; may be null).
    struct Kept {
        std::string bytes;
        bool read = false;
    };
    Kept* kept = nullptr;
};

// A hidden name in the page's own folder (so on its file system) for a
// copy of it under way: "<folder>/.<name>.<tag>.hc-tmp".
std::string TemporaryNameBeside(const std::string& pagePath, const std::string& tag);

// The suffix of every such name.
inline constexpr const char* kTemporarySuffix = ".hc-tmp";

class PageFile {
public:
    enum class ReadStatus {
        Text,       // the page holds at least one byte
        Empty,      // length 0: the page gets NothingToConvert
        ReadError,  // reported; the page gets NothingToConvert, as any page that could not be read
        TooLarge,   // cannot be held in memory; reported; the page gets Failed
        Withdrawn,  // not read: the caller's admission said no; NothingToConvert, nothing reported
    };

    explicit PageFile(const EngineContext& context);
    ~PageFile();  // closes without writing
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // Opens the existing page. For a page prepared for writing
    // (context.prepared) it is opened for reading and writing with an
    // exclusive lock (a page locked by another program is a sharing
    // violation); otherwise for reading only. Errors are reported to
    // context.errors; false then.
    bool Open(const std::string& path);

    // Reads the whole page (all 64 bits of its size). An error is reported.
    ReadStatus Read();

    // The result a converter gives for a read status other than Text.
    static ConvertResult ResultFor(ReadStatus status);

    // The page text: the bytes read up to, not including, the first NUL.
    std::string_view Text() const;
    // Every byte read, the ones from the first NUL on included.
    std::string_view Bytes() const { return bytes_; }
    // Whether bytes were cut off at a NUL (they go behind the new text in
    // the bytes handed over).
    bool HasTail() const { return textLength_ < bytes_.size(); }

    // The converted page. With context.prepared it is handed over there
    // (descriptor, old bytes, newText followed by the bytes from the first
    // NUL on, last-write time) and nothing is written; otherwise (a
    // conversion in memory) it is closed. Returns false when the page must
    // count as Failed (error reported).
    bool HandOver(std::string_view newText);

    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

private:
    void Report(int error, const std::string& path) const;

    EngineContext context_;
    std::string path_;
    std::string bytes_;
    std::size_t textLength_ = 0;
    std::uint64_t size_ = 0;  // as the open found it
    int fd_ = -1;
    bool borrowed_ = false;  // fd_ belongs to context_.openPage: not closed here
    OpenPage::Kept* kept_ = nullptr;  // with a borrowed page: where the bytes read go for the next converter
    bool readWhole_ = false;          // Read gave Text and the bytes were not handed over
};

}  // namespace engine
