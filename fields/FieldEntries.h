// The entries of a field info value and their name index. The entries are
// an array of entry pointers, owned here; the index maps each entry's field
// name, lower-cased character by character, to the entry's position. It
// admits equal names, hashes keys with 64-bit FNV-1a over their UTF-16
// bytes and holds exactly one node per entry.
#pragma once

#include "com/types.h"
#include "oxbase/BString.h"
#include "server/BaseArray.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavo {

struct FieldEntry {
    // The field's position in its source table; -1 for entries read from text.
    LONG index = -1;
    LONG rangeFirst = -1;
    LONG rangeSecond = -1;
    BString fieldName;
    BString newName;
    // Null until a caller sets it.
    BString alias;
    BString extraText{L""};
    // 0 NONE, any other value RATIO.
    LONG splitRule = 0;
    LONG extraValue = 0;
    VARIANT_BOOL visible = VARIANT_TRUE;
    VARIANT_BOOL hasError = VARIANT_FALSE;
    VARIANT_BOOL extraFlag = VARIANT_FALSE;
};

// A copy of a BSTR that keeps a null one null; std::bad_alloc when memory
// runs out.
BString CopyKeepingNull(BSTR text);

// 64-bit FNV-1a over the UTF-16LE bytes of a text.
std::size_t Fnv1aUtf16(std::wstring_view text) noexcept;

class FieldNameIndex {
public:
    FieldNameIndex();

    // The key of a name: each character lower-cased on its own.
    static std::wstring KeyOf(std::wstring_view name);

    // The operations that add a node may throw std::bad_alloc and then
    // leave the index as it was.
    void Insert(std::wstring_view name, LONG position);
    // Moves the node of that position from the old name's key to the new.
    void Rename(std::wstring_view oldName, std::wstring_view newName, LONG position);
    // Removes the node of that position; later positions move down by one.
    void RemoveAt(std::wstring_view name, LONG position) noexcept;
    // The smallest position held under the name's key; -1 when none.
    LONG Find(std::wstring_view name) const;
    void Clear() noexcept { nodes_.clear(); }

private:
    struct Hash {
        std::size_t operator()(const std::wstring& key) const noexcept { return Fnv1aUtf16(key); }
    };
    using Nodes = std::unordered_multimap<std::wstring, LONG, Hash>;

    void EraseNode(const std::wstring& key, LONG position) noexcept;

    Nodes nodes_;
};

// The entries are shared between values that were assigned from one
// another until one of them changes them: a change first makes the
// entries its value's own.
class FieldEntries {
public:
    FieldEntries() = default;
    FieldEntries(const FieldEntries&) = delete;
    FieldEntries& operator=(const FieldEntries&) = delete;
    ~FieldEntries() = default;

    LONG Count() const noexcept { return block_ ? block_->entries.GetCount() : 0; }
    bool Holds(LONG position) const noexcept { return position >= 0 && position < Count(); }
    // Unchecked: callers test the position with Holds.
    const FieldEntry& At(LONG position) const noexcept { return *block_->entries[position]; }
    // The entry to change, made this value's own first; null when memory
    // runs out. Unchecked like At.
    FieldEntry* Edit(LONG position) noexcept;

    // Appends the entry with its index node: S_OK, or E_OUTOFMEMORY with
    // nothing added.
    HRESULT Append(std::unique_ptr<FieldEntry> entry) noexcept;
    // Renames the entry and moves its index node: S_OK or E_OUTOFMEMORY.
    HRESULT Rename(LONG position, BString name) noexcept;
    // S_OK, or E_OUTOFMEMORY with nothing removed.
    HRESULT RemoveAt(LONG position) noexcept;
    LONG Find(std::wstring_view name) const;
    void Clear() noexcept { block_.reset(); }
    // Shares the other's entries until either value changes them.
    void ShareFrom(const FieldEntries& other) noexcept { block_ = other.block_; }

private:
    struct Block {
        Block() = default;
        Block(const Block& other);
        Block& operator=(const Block&) = delete;
        ~Block();
        BaseArray<FieldEntry*> entries;
        FieldNameIndex index;
    };
    // Makes the entries this value's own: S_OK or E_OUTOFMEMORY.
    HRESULT Own() noexcept;

    std::shared_ptr<Block> block_;
};

} // namespace kavo
