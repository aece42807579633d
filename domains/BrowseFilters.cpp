/*
 * Gathers browse filter identifiers, as GPString values, into a platform array. A BrowseFilterList
 * is used in three steps: Start creates the array, the Add methods fill it and HandOut passes it
 * on. Before Start, adding a filter fails with E_UNEXPECTED. The HandOutFilterObject functions do
 * without the list and wrap a single filter object in an array of its own.
 */
#include "domains/BrowseFilters.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "values/GPString.h"
#include "veltraxis/ValueInterfaces.h"

#include <string>

namespace kavo {
namespace {

HRESULT NewFilterString(ComPtr<IGPString>& filter) noexcept
{
    filter.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPString, filter)) || !filter);
    return S_OK;
}

} // namespace

bool BrowseFilterKeyEquals(LONG a, LONG b) noexcept { return a == b; }

bool BrowseFilterKeyEquals(const wchar_t* a, const wchar_t* b) noexcept
{
    // A null text equals nothing, not even another null.
    return a && b && String(a).EqualsNoCase(b);
}

HRESULT BrowseFilterList::Start() noexcept
{
    // Starting again drops the list gathered so far.
    array_.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, array_)) || !array_);
    return S_OK;
}

HRESULT BrowseFilterList::AddFilter(std::wstring_view suffix) noexcept
{
    return Boundary([&] {
        std::wstring identifier(kBrowseFilterPrefix);
        identifier += suffix;
        return AddText(identifier);
    });
}

HRESULT BrowseFilterList::AddText(std::wstring_view text) noexcept
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, array_);
    ComPtr<IGPString> filter;
    RETURN_IF_FAILED(NewFilterString(filter));
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(filter->put_Value(BString(text).get()));
        return array_->Add(filter.get());
    });
}

HRESULT BrowseFilterList::AddUnsetFilter() noexcept
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, array_);
    ComPtr<IGPString> filter;
    // No value is put, so the list receives the GPString just as it was created.
    RETURN_IF_FAILED(NewFilterString(filter));
    return array_->Add(filter.get());
}

HRESULT BrowseFilterList::AddAll(IArray* filters) noexcept
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, array_);
    RETURN_HR_IF_NULL(E_POINTER, filters);
    LONG count = 0;
    RETURN_IF_FAILED(filters->get_Count(&count));
    // The first failure ends the loop, and elements added before it stay in the list.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(filters->get_Element(i, element.put()));
        RETURN_IF_FAILED(array_->Add(element.get()));
    }
    return S_OK;
}

HRESULT BrowseFilterList::AddFiltersOf(IUnknown* object, bool& offered) noexcept
{
    offered = false;
    ComPtr<IArray> filters;
    auto info = QueryAs<IGxFilterInfo>(object);
    // An object that offers no filters, or fails to give them, is not an error; the caller learns
    // it from offered.
    if (!info || FAILED(info->get_OpenGxObjectFilters(filters.put())) || !filters)
        return S_OK;
    // Set before the adding, so an empty array counts as offered too.
    offered = true;
    return AddAll(filters.get());
}

HRESULT BrowseFilterList::AddRow(std::span<const wchar_t* const> suffixes) noexcept
{
    // A null is skipped and does not end the row: eight places with six suffixes add six filters.
    for (const wchar_t* suffix : suffixes)
        if (suffix)
            RETURN_IF_FAILED(AddFilter(suffix));
    return S_OK;
}

LONG BrowseFilterList::Count() const noexcept
{
    LONG count = 0;
    // A missing array and a failed count both read as 0, so HandOut then gives no array unless
    // emptyToo is set.
    if (!array_ || FAILED(array_->get_Count(&count)))
        return 0;
    return count;
}

HRESULT BrowseFilterList::HandOut(IArray** filters, bool emptyToo) noexcept
{
    CLEAR_OUT_OR_RETURN(filters);
    if (!array_ || (!emptyToo && Count() == 0))
        return S_OK;
    return array_.copy_to(filters);
}

HRESULT HandOutFilterObject(IUnknown* filter, IArray** filters) noexcept
{
    CLEAR_OUT_OR_RETURN(filters);
    if (!filter)
        return S_OK;
    ComPtr<IArray> array;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, array)) || !array);
    RETURN_IF_FAILED(array->Add(filter));
    *filters = array.detach();
    return S_OK;
}

HRESULT HandOutFilterObject(REFCLSID filterClass, IArray** filters) noexcept
{
    CLEAR_OUT_OR_RETURN(filters);
    ComPtr<IUnknown> filter;
    // A class that cannot be created is treated like a null filter: the caller gets S_OK and no
    // array.
    if (FAILED(OxCreateInstance(filterClass, filter)))
        filter.reset();
    return HandOutFilterObject(filter.get(), filters);
}

} // namespace kavo
