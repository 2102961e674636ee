#include "engine/page_file.h"

#include <cstring>

#include "engine/platform/error_codes.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/file_copy.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"

namespace engine {

std::string MakeUniquePath(const std::string& path)
{
    if (!platform::PathExists(path)) return path;
    const std::size_t slash = platform::LastPathSeparator(path);
    const std::size_t componentStart = (slash == std::string::npos) ? 0 : slash + 1;
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < componentStart)
        dot = path.size();  // a dot in a folder name is no extension
    const std::string stem = path.substr(0, dot);
    const std::string extension = path.substr(dot);
    for (unsigned long long n = 1;; ++n) {
        std::string candidate = stem + "[" + std::to_string(n) + "]" + extension;
        if (!platform::PathExists(candidate)) return candidate;
    }
}

PageFile::PageFile(const EngineContext& context) : context_(context) {}

PageFile::~PageFile()
{
    Close();
}

ConvertResult PageFile::ResultFor(ReadStatus status)
{
    switch (status) {
        case ReadStatus::TooLarge:
            return ConvertResult::Failed;
        case ReadStatus::Text:
        case ReadStatus::Empty:
        case ReadStatus::ReadError:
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
    Close();
    path_ = path;
    backupPath_.clear();
    bytes_.clear();
    textLength_ = 0;
    if (const OpenPage* open = context_.openPage; open && open->fd >= 0 && *open->path == path) {
        fd_ = open->fd;
        size_ = open->size;
        borrowed_ = true;
        return true;
    }
    platform::PageStat stat;
    if (int rc = platform::OpenPageLocked(path, !context_.dryRun, fd_, &stat)) {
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
    if (context_.admission) context_.admission->Admit(size);
    if (int rc = platform::ReadAll(fd_, bytes_, size)) {
        Report(rc, path_);
        bytes_.clear();
        bytes_.shrink_to_fit();
        return rc == platform::kErrorOutOfMemory ? ReadStatus::TooLarge : ReadStatus::ReadError;
    }
    if (bytes_.empty()) return ReadStatus::Empty;  // emptied since its size was taken
    const void* nul = std::memchr(bytes_.data(), '\0', bytes_.size());
    textLength_ =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes_.data()) : bytes_.size();
    return ReadStatus::Text;
}

std::string_view PageFile::Text() const
{
    return std::string_view(bytes_).substr(0, textLength_);
}

bool PageFile::MakeBackup()
{
    // Another program may take the free name between the test and the
    // create-exclusive copy: then look again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = MakeUniquePath(path_ + ".bak");
        const int rc = platform::CopyFileExact(path_, name, /*failIfExists=*/true);
        if (rc == 0) {
            backupPath_ = name;
            return true;
        }
        if (rc != platform::kErrorExists) {
            Report(rc, name);
            return false;
        }
    }
    Report(platform::kErrorExists, path_ + ".bak");
    return false;
}

bool PageFile::Commit(std::string_view newText, bool backup, bool keepFileTime)
{
    if (fd_ < 0) return false;
    if (context_.dryRun) {
        Close();
        return true;
    }
    // No rewrite without the safety copy the user asked for.
    if (backup && !MakeBackup()) {
        Close();
        return false;
    }
    platform::FileTime before;
    const bool haveTime = platform::ReadLastWriteTime(fd_, before) == 0;
    if (keepFileTime && !haveTime) {
        Report(platform::kErrorBadHandle, path_);
        Close();
        return false;
    }

    const std::string_view tail = std::string_view(bytes_).substr(textLength_);
    bool touched = false;
    if (int rc = platform::RewriteAll(fd_, newText, tail, touched)) {
        // The page is truncated and partly written: put the old bytes back.
        bool again = false;
        const bool restored = !touched || platform::RewriteAll(fd_, bytes_, {}, again) == 0;
        if (restored) {
            if (haveTime && touched) platform::SetLastWriteTime(fd_, before);
            Report(rc, path_);
        } else if (context_.errors) {
            context_.errors->ReportDamagedPage(platform::ErrorKindFor(rc), path_, backupPath_);
        }
        Close();
        return false;
    }
    if (keepFileTime) platform::SetLastWriteTime(fd_, before);
    Close();
    return true;
}

void PageFile::Close()
{
    if (borrowed_) {
        fd_ = -1;  // the opener closes it
        borrowed_ = false;
        return;
    }
    platform::ClosePage(fd_);
}

}  // namespace engine
