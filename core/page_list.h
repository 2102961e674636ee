#pragma once
// The ordered, duplicate-free list of pages to convert. A path is kept as
// the bytes the file system gave (or the user typed) and goes back to the
// file system unchanged; its display form is for the screen only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/file_attributes.h"

namespace core {

struct PageEntry {
    std::string path;     // bytes, exactly as given
    std::string display;  // UTF-8, never used to reach the file
    // What makes the file one file, when whoever listed it knew (a folder
    // scan does); inode 0: not known, the run asks the file system.
    platform::FileIdentity identity;
};

class PageList {
public:
    // Appends path unless the list holds it already (the first one stays);
    // true when it was added. O(1) on average.
    bool Add(std::string path);
    bool Add(std::string path, const platform::FileIdentity& identity);
    bool Contains(std::string_view path) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const PageEntry& operator[](std::size_t i) const { return entries_[i]; }
    const std::string& Path(std::size_t i) const { return entries_[i].path; }
    const std::string& Display(std::size_t i) const { return entries_[i].display; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Removes the entries at the given indexes (any order, repeats ignored).
    void Remove(std::vector<std::size_t> indexes);
    void Clear();
    void Reserve(std::size_t count);

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    // Where key is, or the free slot where it would go.
    std::size_t FindSlot(std::string_view key, std::size_t hash) const;
    const std::string& KeyOf(std::size_t i) const { return keys_[i].empty() ? entries_[i].path : keys_[i]; }
    void Grow(std::size_t count);
    void RebuildIndex();

    std::vector<PageEntry> entries_;
    // Keys as the file system tells paths apart (exact bytes here; a platform
    // that folds case gives folded keys); empty where the key is the path.
    std::vector<std::string> keys_;
    std::vector<std::size_t> hashes_;
    // Open addressing over entry indexes, at most half full: no allocation
    // per path beyond the path itself.
    std::vector<std::uint32_t> slots_;
};

}  // namespace core
