/*
 * Gives a converter one page's bytes and takes its converted text back. Open either borrows the
 * descriptor ConvertPage already holds for the same path or opens and locks the page itself. Read
 * fills bytes_, and Text is the part before the first NUL. HandOver then passes new and old bytes,
 * the descriptor and the last-write time to context.prepared; Close does nothing more. A borrowed
 * page that was read but not handed over leaves its bytes in OpenPage::Kept, so the next converter
 * does not read it again.
 */
#include "engine/page_file.h"

#include <cstring>
#include <utility>

#include "engine/platform/error_codes.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"

namespace engine {

// For "site/a.htm" with tag "x" this gives "site/.a.htm.x.hc-tmp"; with no separator the name gets
// no folder: ".a.htm.x.hc-tmp".
std::string TemporaryNameBeside(const std::string& pagePath, const std::string& tag)
{
    const std::size_t slash = platform::LastPathSeparator(pagePath);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return pagePath.substr(0, nameStart) + "." + pagePath.substr(nameStart) + "." + tag + kTemporarySuffix;
}

// Release runs first so that this object's own descriptor is closed and its mode restored. Taking
// modeCleared with exchange leaves other without a cleared mode, so other's Release will not
// restore the mode a second time.
PreparedPage& PreparedPage::operator=(PreparedPage&& other) noexcept
{
    if (this == &other) return *this;
    Release();
    // A string moved from an empty one keeps its buffer: free them first.
    std::string().swap(oldBytes);
    std::string().swap(newBytes);
    path = std::move(other.path);
    fd = std::exchange(other.fd, -1);
    oldBytes = std::move(other.oldBytes);
    newBytes = std::move(other.newBytes);
    lastWriteSeconds = other.lastWriteSeconds;
    lastWriteNanoseconds = other.lastWriteNanoseconds;
    copyMode = other.copyMode;
    restoreMode = other.restoreMode;
    modeCleared = std::exchange(other.modeCleared, false);
    return *this;
}

// Clearing modeCleared makes a second Release leave the mode alone.
void PreparedPage::Release()
{
    platform::ClosePage(fd);
    if (modeCleared) platform::RestoreFileMode(path, platform::FileMode{true, restoreMode});
    modeCleared = false;
}

PageFile::PageFile(const EngineContext& context) : context_(context) {}

PageFile::~PageFile()
{
    Close();
}

// Only TooLarge makes the page count as Failed; every other status, Text included, maps to
// NothingToConvert.
ConvertResult PageFile::ResultFor(ReadStatus status)
{
    switch (status) {
        case ReadStatus::TooLarge:
            return ConvertResult::Failed;
        case ReadStatus::Text:
        case ReadStatus::Empty:
        case ReadStatus::ReadError:
        case ReadStatus::Withdrawn:
            break;
    }
    return ConvertResult::NothingToConvert;
}

void PageFile::Report(int error, const std::string& path) const
{
    if (context_.errors) context_.errors->ReportFileError(platform::ErrorKindFor(error), path);
}

bool PageFile::Open(const std::string& path)
{
    // Close first, so an earlier page's descriptor is closed, or its bytes are kept for the next
    // converter.
    Close();
    path_ = path;
    bytes_.clear();
    textLength_ = 0;
    // A borrowed page takes its size and Kept from the opener; it is neither opened nor locked
    // again.
    if (const OpenPage* open = context_.openPage; open && open->fd >= 0 && *open->path == path) {
        fd_ = open->fd;
        size_ = open->size;
        borrowed_ = true;
        kept_ = open->kept;
        return true;
    }
    platform::PageStat stat;
    if (int rc = platform::OpenPageLocked(path, context_.prepared != nullptr, fd_, &stat)) {
        Report(rc, path);
        return false;
    }
    size_ = stat.size;
    return true;
}

PageFile::ReadStatus PageFile::Read()
{
    const std::uint64_t size = size_;
    if (size == 0) return ReadStatus::Empty;
    // Admission is asked before any bytes are allocated.
    if (context_.admission && !context_.admission->Admit(size)) return ReadStatus::Withdrawn;
    if (kept_ && kept_->read) {
        // An earlier converter read the page and left it: its bytes, not a second read.
        bytes_ = std::move(kept_->bytes);
        // Marking it unread lets only one later converter take these bytes.
        kept_->bytes.clear();
        kept_->read = false;
    } else if (int rc = platform::ReadAll(fd_, bytes_, size)) {
        Report(rc, path_);
        bytes_.clear();
        bytes_.shrink_to_fit();
        return rc == platform::kErrorOutOfMemory ? ReadStatus::TooLarge : ReadStatus::ReadError;
    }
    if (bytes_.empty()) return ReadStatus::Empty;  // emptied since its size was taken
    // For "ab\0cd", textLength_ is 2 and HasTail is true.
    const void* nul = std::memchr(bytes_.data(), '\0', bytes_.size());
    textLength_ =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes_.data()) : bytes_.size();
    readWhole_ = true;
    return ReadStatus::Text;
}

std::string_view PageFile::Text() const
{
    return std::string_view(bytes_).substr(0, textLength_);
}

bool PageFile::HandOver(std::string_view newText)
{
    if (fd_ < 0) return false;
    readWhole_ = false;  // the bytes go with the page now, to no other converter
    PreparedPage* prepared = context_.prepared;
    if (!prepared) {
        Close();  // converted in memory only
        return true;
    }
    platform::FileTime before;
    // The time is taken before the descriptor leaves this object.
    if (int rc = platform::ReadLastWriteTime(fd_, before)) {
        Report(rc, path_);
        Close();
        return false;
    }
    // For newText "XY" and bytes "ab\0cd", newBytes becomes "XY\0cd".
    prepared->newBytes.reserve(newText.size() + (bytes_.size() - textLength_));
    prepared->newBytes.assign(newText);
    prepared->newBytes.append(std::string_view(bytes_).substr(textLength_));
    prepared->oldBytes = std::move(bytes_);
    bytes_.clear();
    prepared->lastWriteSeconds = before.seconds;
    prepared->lastWriteNanoseconds = before.nanoseconds;
    prepared->path = path_;
    // A page this object opened goes with the hand-over; a borrowed one
    // is handed over by its opener.
    if (!borrowed_) prepared->fd = std::exchange(fd_, -1);
    Close();
    return true;
}

void PageFile::Close()
{
    if (borrowed_) {
        // A page read and not handed over may go on to the next converter.
        if (kept_ && readWhole_) {
            kept_->bytes = std::move(bytes_);
            kept_->read = true;
        }
        fd_ = -1;  // the opener closes it
        borrowed_ = false;
        kept_ = nullptr;
        readWhole_ = false;
        return;
    }
    platform::ClosePage(fd_);
}

}  // namespace engine
