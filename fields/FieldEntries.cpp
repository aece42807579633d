/*
 * Keeps a list of field entries that several values can share, copied when one of them changes it.
 * Edits, appends, renames and removals first pass through Own, which clones a shared block; the
 * last three then update the name index and the pointer array together, so that each entry's node
 * carries its current position. Lookups fold the name and search the index alone.
 */
#include "fields/FieldEntries.h"

#include "com/casefold.h"
#include "com/errors.h"

#include <atomic>
#include <limits>
#include <new>

namespace kavo {

BString CopyKeepingNull(BSTR text)
{
    if (!text)
        return BString();
    return BString(text, SysStringLen(text));
}

std::size_t Fnv1aUtf16(std::wstring_view text) noexcept
{
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t hash = kOffsetBasis;
    const auto mix = [&hash](std::uint32_t unit) {
        hash = (hash ^ (unit & 0xFF)) * kPrime;
        hash = (hash ^ ((unit >> 8) & 0xFF)) * kPrime;
    };
    for (const wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        // Reached only where wchar_t is wider than 16 bits: the character is hashed as its
        // surrogate pair, so U+1F600 mixes 0xD83D and then 0xDE00.
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            mix(0xD800 + ((cp - 0x10000) >> 10));
            mix(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            mix(cp);
        }
    }
    return static_cast<std::size_t>(hash);
}

// ---------------------------------------------------------------------------
// FieldNameIndex

FieldNameIndex::FieldNameIndex() { nodes_.max_load_factor(1.0f); }

std::wstring FieldNameIndex::KeyOf(std::wstring_view name) { return FoldedText(name); }

void FieldNameIndex::Insert(std::wstring_view name, LONG position) { nodes_.emplace(KeyOf(name), position); }

void FieldNameIndex::Rename(std::wstring_view oldName, std::wstring_view newName, LONG position)
{
    const std::wstring oldKey = KeyOf(oldName);
    // The new node goes in first because adding can throw, and the old node is then still in
    // place. When both names fold to one key, two equal nodes exist briefly and EraseNode removes
    // just one.
    nodes_.emplace(KeyOf(newName), position);
    EraseNode(oldKey, position);
}

void FieldNameIndex::EraseNode(const std::wstring& key, LONG position) noexcept
{
    auto [first, last] = nodes_.equal_range(key);
    for (auto node = first; node != last; ++node) {
        if (node->second == position) {
            nodes_.erase(node);
            return;
        }
    }
}

void FieldNameIndex::RemoveAt(std::wstring_view name, LONG position) noexcept
{
    // Lower-casing allocates; should it fail, the node is found by position.
    try {
        EraseNode(KeyOf(name), position);
    } catch (...) {
        for (auto node = nodes_.begin(); node != nodes_.end(); ++node) {
            if (node->second == position) {
                nodes_.erase(node);
                break;
            }
        }
    }
    // Positions above the removed one close the gap, as the array's do: nodes 0, 1, 2, 3 less 1
    // become 0, 1, 2.
    for (auto& node : nodes_)
        if (node.second > position)
            --node.second;
}

LONG FieldNameIndex::Find(std::wstring_view name) const
{
    auto [first, last] = nodes_.equal_range(KeyOf(name));
    // Nodes with equal keys come in no useful order, so all are compared: positions 4 and 1 give
    // 1.
    LONG found = -1;
    for (auto node = first; node != last; ++node)
        if (found == -1 || node->second < found)
            found = node->second;
    return found;
}

// ---------------------------------------------------------------------------
// FieldEntries

FieldEntries::Block::Block(const Block& other) : index(other.index)
{
    try {
        for (const FieldEntry* entry : other.entries) {
            auto copy = std::make_unique<FieldEntry>(*entry);
            if (!entries.Add(copy.get()))
                throw std::bad_alloc();
            copy.release();
        }
    } catch (...) {
        // No destructor runs for a block whose constructor throws, so the copies made so far are
        // deleted here.
        for (FieldEntry* entry : entries)
            delete entry;
        throw;
    }
}

FieldEntries::Block::~Block()
{
    for (FieldEntry* entry : entries)
        delete entry;
}

HRESULT FieldEntries::Own() noexcept
{
    // A block no other value holds is changed in place; only the value
    // that holds it can hand it to another, so the count cannot grow
    // meanwhile. The fence orders the change after whatever the last other
    // holder, on another thread, read before letting go.
    if (block_ && block_.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
        return S_OK;
    }
    return Boundary([&] {
        block_ = block_ ? std::make_shared<Block>(*block_) : std::make_shared<Block>();
        return S_OK;
    });
}

// Changing fieldName through the returned pointer would leave the index node under the old key;
// Rename moves both.
FieldEntry* FieldEntries::Edit(LONG position) noexcept
{
    if (FAILED(Own()))
        return nullptr;
    return block_->entries[position];
}

HRESULT FieldEntries::Append(std::unique_ptr<FieldEntry> entry) noexcept
{
    RETURN_IF_FAILED(Own());
    return Boundary([&]() -> HRESULT {
        const LONG position = Count();
        RETURN_HR_IF(E_OUTOFMEMORY, position == std::numeric_limits<LONG>::max());
        // The node goes in first: if this throws, nothing has changed yet, and if the array then
        // cannot grow, the node is taken out again.
        block_->index.Insert(entry->fieldName.view(), position);
        if (!block_->entries.Add(entry.get())) {
            block_->index.RemoveAt(entry->fieldName.view(), position);
            return E_OUTOFMEMORY;
        }
        entry.release();
        return S_OK;
    });
}

HRESULT FieldEntries::Rename(LONG position, BString name) noexcept
{
    RETURN_IF_FAILED(Own());
    FieldEntry& entry = *block_->entries[position];
    return Boundary([&]() -> HRESULT {
        // The index needs the old name to find its node, so the entry's name is overwritten last.
        block_->index.Rename(entry.fieldName.view(), name.view(), position);
        entry.fieldName = std::move(name);
        return S_OK;
    });
}

HRESULT FieldEntries::RemoveAt(LONG position) noexcept
{
    RETURN_IF_FAILED(Own());
    // Holding the entry here keeps its name readable for the index and deletes it on return.
    std::unique_ptr<FieldEntry> entry(block_->entries[position]);
    block_->index.RemoveAt(entry->fieldName.view(), position);
    // The entry is out of the array even when its block could not shrink.
    block_->entries.RemoveAt(position);
    return S_OK;
}

LONG FieldEntries::Find(std::wstring_view name) const { return block_ ? block_->index.Find(name) : -1; }

} // namespace kavo
