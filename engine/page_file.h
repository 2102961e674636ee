#pragma once
// How a page file is touched: opened read+write and locked against other
// writers, read whole, then either rewritten in place (backup first, time
// kept) or closed untouched.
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
};

// A path naming no existing file or folder: path itself when it is free,
// otherwise stem + "[n]" + extension with the smallest free n from 1 (the
// extension is the last component's part from its last dot).
std::string MakeUniquePath(const std::string& path);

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

    // Opens the existing page for reading and writing and takes an exclusive
    // lock on it (a page locked by another program is a sharing violation).
    // With context.dryRun the page is opened for reading only. Errors are
    // reported to context.errors; false then.
    bool Open(const std::string& path);

    // Reads the whole page (all 64 bits of its size). An error is reported.
    ReadStatus Read();

    // The result a converter gives for a read status other than Text.
    static ConvertResult ResultFor(ReadStatus status);

    // The page text: the bytes read up to, not including, the first NUL.
    std::string_view Text() const;
    // Every byte read, the ones from the first NUL on included.
    std::string_view Bytes() const { return bytes_; }
    // Whether bytes were cut off at a NUL (they are written back behind the
    // new text on commit).
    bool HasTail() const { return textLength_ < bytes_.size(); }

    // Writes newText (followed by the bytes from the first NUL on) over the
    // page, in this order: backup (when asked; copied under a hidden name,
    // time and permission bits kept, flushed to disk, then given its ".bak"
    // name without replacing anything), read the last-write time,
    // truncate + write, restore the last-write time, close.
    // Returns false when the page must count as Failed (error reported):
    // a backup that could not be made (nothing written), or a failed write
    // (the old bytes are put back). With context.dryRun nothing is written
    // and the result is true. With context.prepared the page is handed over
    // to it (descriptor, old and new bytes) and nothing is written.
    bool Commit(std::string_view newText, bool backup, bool keepFileTime);

    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // The backup made by the last Commit; empty when none.
    const std::string& BackupPath() const { return backupPath_; }

private:
    void Report(int error, const std::string& path) const;
    bool MakeBackup();

    EngineContext context_;
    std::string path_;
    std::string backupPath_;
    std::string bytes_;
    std::size_t textLength_ = 0;
    std::uint64_t size_ = 0;  // as the open found it
    int fd_ = -1;
    bool borrowed_ = false;  // fd_ belongs to context_.openPage: not closed here
};

}  // namespace engine
