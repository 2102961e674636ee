#include "core/page_list.h"

#include <algorithm>

#include "engine/platform/path_text.h"

namespace core {

bool PageList::Add(std::string path)
{
    if (!keys_.insert(platform::PathKey(path)).second) return false;
    PageEntry entry;
    entry.display = platform::DisplayPath(path);
    entry.path = std::move(path);
    entries_.push_back(std::move(entry));
    return true;
}

bool PageList::Contains(std::string_view path) const
{
    return keys_.find(std::string_view(platform::PathKey(path))) != keys_.end();
}

void PageList::Remove(std::vector<std::size_t> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.empty()) return;
    std::size_t write = 0;
    std::size_t next = 0;
    for (std::size_t read = 0; read < entries_.size(); ++read) {
        if (next < indexes.size() && indexes[next] == read) {
            ++next;
            continue;
        }
        if (write != read) entries_[write] = std::move(entries_[read]);
        ++write;
    }
    entries_.resize(write);
    RebuildIndex();
}

void PageList::Clear()
{
    entries_.clear();
    keys_.clear();
}

void PageList::Reserve(std::size_t count)
{
    entries_.reserve(count);
    keys_.reserve(count);
}

void PageList::RebuildIndex()
{
    keys_.clear();
    keys_.reserve(entries_.size());
    for (const PageEntry& entry : entries_) keys_.insert(platform::PathKey(entry.path));
}

}  // namespace core
