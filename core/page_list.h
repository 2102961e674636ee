#pragma once
// The ordered, duplicate-free list of pages to convert. A path is kept as
// the bytes the file system gave (or the user typed) and goes back to the
// file system unchanged; its display form is for the screen only.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace core {

struct PageEntry {
    std::string path;     // bytes, exactly as given
    std::string display;  // UTF-8, never used to reach the file
};

class PageList {
public:
    // Appends path unless the list holds it already (the first one stays);
    // true when it was added. O(1) on average.
    bool Add(std::string path);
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
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    void RebuildIndex();

    std::vector<PageEntry> entries_;
    // Keys as the file system tells paths apart (exact bytes here; a platform
    // that folds case gives folded keys). Owned strings: entries move.
    std::unordered_set<std::string, KeyHash, KeyEqual> keys_;
};

}  // namespace core
