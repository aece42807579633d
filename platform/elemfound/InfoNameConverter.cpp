// The INFO name converter as a platform class: one table of names per kind
// of code.
#include "elemfound/InfoNameConverter.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/com_ptr.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "com/errors.h"
#include "elemfound/CoverageElements.h"
#include "oxbase/String.h"

#include <span>

namespace {

// One row of a lookup table. Both search directions return the first matching row, so codes and
// names must each stay unique within a table for a name to convert to its code and back.
struct InfoName {
    LONG code;
    const wchar_t* name;
};

constexpr InfoName kCoverageFeatureClassTypes[] = {
    {1, L"Point"},   {2, L"Arc"},     {3, L"Polygon"}, {4, L"Node"},   {5, L"Tic"},    {6, L"Annotation"},
    {7, L"Section"}, {8, L"Route"},   {9, L"Link"},    {10, L"Region"}, {11, L"Label"}, {12, L"File"},
};
constexpr InfoName kItemTypes[] = {
    {1, L"Date"}, {2, L"Character"}, {3, L"Integer"}, {4, L"Number"}, {5, L"Binary"}, {6, L"Float"},
};

// Walks the table in order and compares without regard to case, so "integer" against kItemTypes
// gives 3. An unknown name returns E_INVALIDARG with *code at 0, a value neither table uses.
HRESULT CodeFromName(std::span<const InfoName> names, BSTR name, LONG* code)
{
    RETURN_IF_NULL_OUT(code);
    *code = 0;
    const std::wstring_view text = BstrView(name);
    for (const InfoName& entry : names)
        if (String(entry.name).EqualsNoCase(text)) {
            *code = entry.code;
            return S_OK;
        }
    return E_INVALIDARG;
}

// The reverse search returns the table's own spelling: item type 4 gives "Number". A code outside
// the table, such as 13 for a feature class type, fails with E_INVALIDARG and leaves *name
// cleared.
HRESULT NameOfCode(std::span<const InfoName> names, LONG code, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    for (const InfoName& entry : names)
        if (entry.code == code)
            return CopyToBstr(entry.name, name);
    return E_INVALIDARG;
}

class InfoNameConverter final : public platform::PlatformObject<IInfoNameConverter> {
public:
    HRESULT CoverageFeatureClassTypeFromName(BSTR name, LONG* type) override
    {
        return CodeFromName(kCoverageFeatureClassTypes, name, type);
    }
    HRESULT CoverageFeatureClassTypeName(LONG type, BSTR* name) override
    {
        return NameOfCode(kCoverageFeatureClassTypes, type, name);
    }
    HRESULT ItemTypeFromName(BSTR name, LONG* type) override { return CodeFromName(kItemTypes, name, type); }
    HRESULT ItemTypeName(LONG type, BSTR* name) override { return NameOfCode(kItemTypes, type, name); }
    // Not finding the item is S_FALSE, also when the table has no readable item list. S_FALSE
    // passes SUCCEEDED, so a caller must compare with S_OK or test *item.
    HRESULT FindItem(IUnknown* table, BSTR name, IUnknown** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        auto info = QueryAs<IDEInfoTable>(table);
        ComPtr<IArray> items;
        LONG count = 0;
        if (!info || FAILED(info->get_Items(items.put())) || !items || FAILED(items->get_Count(&count)))
            return S_FALSE;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            BString own;
            // An element that cannot be fetched is passed over, so later items can still match.
            if (FAILED(items->get_Element(i, element.put())))
                continue;
            auto candidate = QueryAs<IDEInfoItem>(element.get());
            if (candidate && SUCCEEDED(candidate->get_Name(own.put())) && kavo::EqualsNoCase(own.view(), BstrView(name)))
                return QueryTo<IUnknown>(candidate, item);
        }
        return S_FALSE;
    }

private:
    ~InfoNameConverter() override = default;
};

// The initializer exists for its side effect: it registers the class's creation function under its
// CLSID.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_InfoNameConverter, &platform::CreatePlatformObject<InfoNameConverter>));

} // namespace
