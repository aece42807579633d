// The filters that domains offer the host's browse dialog (IGxFilterInfo):
// identifiers beginning with "kavo_browseDialogFilters_", each held by a
// GPString value in a platform array, built from one constant table per
// domain; or one browse filter object in an array.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/ArrayObject.h"
#include "veltraxis/IGxFilterInfo.h"

#include <array>
#include <span>
#include <string_view>

namespace kavo {

inline constexpr std::wstring_view kBrowseFilterPrefix = L"kavo_browseDialogFilters_";

// A row of a table: a key (a type code, or a file extension, matched
// without regard to case) and the identifiers it adds, in order, written
// without the prefix; the unused places are null.
template <class Key>
struct BrowseFilterRowOf {
    Key key;
    std::array<const wchar_t*, 4> filters;
};
using BrowseFilterRow = BrowseFilterRowOf<LONG>;
using BrowseExtensionRow = BrowseFilterRowOf<const wchar_t*>;

// What a key without a row adds.
enum class UnlistedKey : unsigned char {
    AddsNothing,
    // One GPString whose text is never set.
    AddsUnsetFilter,
    // The filters of the table's fallback row.
    AddsFallback,
};

template <class Key>
struct BrowseFilterTableOf {
    std::span<const BrowseFilterRowOf<Key>> rows;
    UnlistedKey unlisted = UnlistedKey::AddsNothing;
    BrowseFilterRowOf<Key> fallback{};
    // Whether a list without filters is handed out as an empty array (else
    // no array is handed out).
    bool handsOutEmpty = true;
};
using BrowseFilterTable = BrowseFilterTableOf<LONG>;
using BrowseExtensionTable = BrowseFilterTableOf<const wchar_t*>;

// The filters being gathered into a new platform array.
class BrowseFilterList {
public:
    // E_FAIL when the array cannot be created.
    HRESULT Start() noexcept;
    // A filter identifier: the prefix and the suffix.
    HRESULT AddFilter(std::wstring_view suffix) noexcept;
    // A text as it is given.
    HRESULT AddText(std::wstring_view text) noexcept;
    // A GPString whose text is never set.
    HRESULT AddUnsetFilter() noexcept;
    // Every element of another array, in order.
    HRESULT AddAll(IArray* filters) noexcept;
    // Every filter that another object offers for opening (IGxFilterInfo),
    // in order; offered tells whether it handed out an array.
    HRESULT AddFiltersOf(IUnknown* object, bool& offered) noexcept;
    // The identifiers of a row (null places skipped).
    HRESULT AddRow(std::span<const wchar_t* const> suffixes) noexcept;
    LONG Count() const noexcept;
    // Hands the array out as IArray; with emptyToo false an empty list
    // hands out nothing and answers S_OK.
    HRESULT HandOut(IArray** filters, bool emptyToo) noexcept;

private:
    ComPtr<IArray> array_;
};

bool BrowseFilterKeyEquals(LONG a, LONG b) noexcept;
bool BrowseFilterKeyEquals(const wchar_t* a, const wchar_t* b) noexcept;

// The filters of the keys, in their order, by the table: E_POINTER for a
// null out; E_FAIL when an object cannot be created.
template <class Key>
HRESULT BuildBrowseFilters(const BrowseFilterTableOf<Key>& table, std::span<const Key> keys,
                           IArray** filters) noexcept
{
    CLEAR_OUT_OR_RETURN(filters);
    BrowseFilterList list;
    RETURN_IF_FAILED(list.Start());
    for (const Key& key : keys) {
        const BrowseFilterRowOf<Key>* found = nullptr;
        for (const auto& row : table.rows)
            if (BrowseFilterKeyEquals(row.key, key)) {
                found = &row;
                break;
            }
        if (found)
            RETURN_IF_FAILED(list.AddRow(found->filters));
        else if (table.unlisted == UnlistedKey::AddsUnsetFilter)
            RETURN_IF_FAILED(list.AddUnsetFilter());
        else if (table.unlisted == UnlistedKey::AddsFallback)
            RETURN_IF_FAILED(list.AddRow(table.fallback.filters));
    }
    return list.HandOut(filters, table.handsOutEmpty);
}

// An array holding one browse filter object; a null filter (one that could
// not be created) hands out nothing and answers S_OK. E_POINTER for a null
// out.
HRESULT HandOutFilterObject(IUnknown* filter, IArray** filters) noexcept;
// The same with a new object of the filter class.
HRESULT HandOutFilterObject(REFCLSID filterClass, IArray** filters) noexcept;

// IGxFilterInfo whose save filters are its open filters.
class SaveFiltersAsOpen : public IGxFilterInfo {
public:
    HRESULT get_SaveGxObjectFilters(IArray** filters) override { return get_OpenGxObjectFilters(filters); }

protected:
    ~SaveFiltersAsOpen() = default;
};

} // namespace kavo
