#pragma once
// Reading the entries of one folder, for the folder scan.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryKind : std::uint8_t {
    RegularFile,      // a regular file, or a symbolic link to one
    Directory,        // a real directory (never reached through a link)
    LinkToDirectory,  // a symbolic link to a directory: not to be entered
    Other,            // device, pipe, socket, dangling link
};

struct DirectoryEntry {
    std::string_view name;
    EntryKind kind;
    // The file's device and inode for a RegularFile, from the listing itself
    // (the folder's device and the entry's inode) or from the stat a link
    // needed anyway; 0 and 0 where the listing could not tell (always on
    // Windows, whose folder listing gives no file index).
    std::uint64_t device;
    std::uint64_t inode;
};

// The entries of one folder in the system's enumeration order, without "."
// and "..". The folder is read completely and closed again before the caller
// looks at the entries, so a deep walk holds no folder open.
class DirectoryListing {
public:
    // False (and no entries) when the folder cannot be opened or read.
    bool Read(const std::string& folder);

    std::size_t size() const { return entries_.size(); }
    DirectoryEntry operator[](std::size_t i) const
    {
        const Entry& e = entries_[i];
        return {std::string_view(names_.data() + e.offset, e.length), e.kind, e.device, e.inode};
    }

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        EntryKind kind;
        std::uint64_t device;
        std::uint64_t inode;
    };
    std::string names_;  // all names back to back: one allocation per folder, not per file
    std::vector<Entry> entries_;
};

}  // namespace platform
