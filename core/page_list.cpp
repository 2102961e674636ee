/*
 * Keeps the pages in the order they were added, with three parallel vectors (entries, keys,
 * hashes) and an open-addressing table of entry indexes over them. Add works out the path's key
 * and hash, probes the table, and appends only when the key is not there yet. Grow keeps the table
 * a power of two in size and at most half full, which lets probing wrap with a mask and always
 * reach an empty slot. Remove closes the gaps in the vectors, keeping their order, and then
 * rebuilds the table, because every index after a removed entry moves down.
 */
#include "core/page_list.h"

#include <algorithm>
#include <functional>

#include "engine/platform/path_text.h"

namespace core {

std::size_t PageList::FindSlot(std::string_view key, std::size_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    // Linear probing. The loop ends because the table always has a free slot, so a key that is
    // absent stops at the first one.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t i = slots_[slot];
        if (i == kEmpty || (hashes_[i] == hash && KeyOf(i) == key)) return slot;
    }
}

void PageList::Grow(std::size_t count)
{
    // The size starts at 64 and doubles until it is at least twice count. For example, count 40
    // needs 80 slots, so the table gets 128.
    std::size_t capacity = slots_.empty() ? 64 : slots_.size();
    while (capacity < 2 * count) capacity *= 2;
    // The table never shrinks. When the size is unchanged nothing is placed again.
    if (capacity == slots_.size()) return;
    slots_.assign(capacity, kEmpty);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        slots_[FindSlot(KeyOf(i), hashes_[i])] = static_cast<std::uint32_t>(i);
}

bool PageList::Add(std::string path)
{
    return Add(std::move(path), platform::FileIdentity{});
}

bool PageList::Add(std::string path, const platform::FileIdentity& identity)
{
    std::string key = platform::PathKey(path);
    const std::size_t hash = std::hash<std::string_view>()(key);
    if (slots_.empty()) Grow(1);
    std::size_t slot = FindSlot(key, hash);
    // A duplicate is refused, and the entry added first stays.
    if (slots_[slot] != kEmpty) return false;
    // The check comes before the append. Growing places every entry again, so the slot found
    // earlier is no longer valid and is looked up again.
    if (2 * (entries_.size() + 1) > slots_.size()) {
        Grow(entries_.size() + 1);
        slot = FindSlot(key, hash);
    }
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
    hashes_.push_back(hash);
    // An empty string means the key equals the path, and KeyOf then reads the path itself.
    keys_.push_back(key == path ? std::string() : std::move(key));
    PageEntry& entry = entries_.emplace_back();
    entry.display = platform::DisplayPath(path);
    entry.path = std::move(path);
    entry.identity = identity;
    return true;
}

bool PageList::Contains(std::string_view path) const
{
    if (slots_.empty()) return false;
    const std::string key = platform::PathKey(path);
    return slots_[FindSlot(key, std::hash<std::string_view>()(key))] != kEmpty;
}

void PageList::Remove(std::vector<std::size_t> indexes)
{
    // Sorting and removing repeats lets a single forward pass skip each index once.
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
        if (write != read) {
            entries_[write] = std::move(entries_[read]);
            keys_[write] = std::move(keys_[read]);
            hashes_[write] = hashes_[read];
        }
        ++write;
    }
    entries_.resize(write);
    keys_.resize(write);
    hashes_.resize(write);
    RebuildIndex();
}

void PageList::Clear()
{
    entries_.clear();
    keys_.clear();
    hashes_.clear();
    slots_.clear();
}

void PageList::Reserve(std::size_t count)
{
    entries_.reserve(count);
    keys_.reserve(count);
    hashes_.reserve(count);
    Grow(count);
}

void PageList::RebuildIndex()
{
    // Clearing first makes Grow start again from 64 slots. An empty list leaves no table, which
    // Add and Contains check for.
    slots_.clear();
    if (!entries_.empty()) Grow(entries_.size());
}

}  // namespace core
