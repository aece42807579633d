#include "fields/FieldEntries.h"

#include "com/casefold.h"
#include "com/errors.h"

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
    for (auto& node : nodes_)
        if (node.second > position)
            --node.second;
}

LONG FieldNameIndex::Find(std::wstring_view name) const
{
    auto [first, last] = nodes_.equal_range(KeyOf(name));
    LONG found = -1;
    for (auto node = first; node != last; ++node)
        if (found == -1 || node->second < found)
            found = node->second;
    return found;
}

// ---------------------------------------------------------------------------
// FieldEntries

HRESULT FieldEntries::Append(std::unique_ptr<FieldEntry> entry) noexcept
{
    return Boundary([&]() -> HRESULT {
        const LONG position = Count();
        RETURN_HR_IF(E_OUTOFMEMORY, position == std::numeric_limits<LONG>::max());
        index_.Insert(entry->fieldName.view(), position);
        if (!entries_.Add(entry.get())) {
            index_.RemoveAt(entry->fieldName.view(), position);
            return E_OUTOFMEMORY;
        }
        entry.release();
        return S_OK;
    });
}

HRESULT FieldEntries::Rename(LONG position, BString name) noexcept
{
    FieldEntry& entry = At(position);
    return Boundary([&]() -> HRESULT {
        index_.Rename(entry.fieldName.view(), name.view(), position);
        entry.fieldName = std::move(name);
        return S_OK;
    });
}

void FieldEntries::RemoveAt(LONG position) noexcept
{
    std::unique_ptr<FieldEntry> entry(entries_[position]);
    index_.RemoveAt(entry->fieldName.view(), position);
    // The entry is out of the array even when its block could not shrink.
    entries_.RemoveAt(position);
}

LONG FieldEntries::Find(std::wstring_view name) const { return index_.Find(name); }

void FieldEntries::Clear() noexcept
{
    for (FieldEntry* entry : entries_)
        delete entry;
    entries_.RemoveAll();
    index_.Clear();
}

} // namespace kavo
