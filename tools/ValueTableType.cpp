/*
 * Builds a value table type from a name such as "GPValueTable:A,B" by collecting the type name of
 * each column in a name object and opening that object.
 */
#include "ValueTableType.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/IGPValueTableTypeName.h"

namespace host {
namespace {

constexpr std::wstring_view kValueTablePrefix = L"GPValueTable:";

} // namespace

bool NamesValueTableType(std::wstring_view name) noexcept { return name.starts_with(kValueTablePrefix); }

// type is cleared first, so it is empty after any failure, and a name without the exact prefix is
// refused.
HRESULT ValueTableTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type)
{
    type.reset();
    RETURN_HR_IF(E_INVALIDARG, !NamesValueTableType(name));
    ComPtr<IGPValueTableTypeName> columns;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPValueTableTypeName, columns));
    RETURN_HR_IF_NULL(E_FAIL, columns);
    std::wstring_view rest = name.substr(kValueTablePrefix.size());
    // Takes one column per pass: "A,B" gives "A" with "B" left, then "B" with nothing left. A
    // trailing comma adds no column, but an empty entry before a comma is still looked up.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(L',');
        const std::wstring_view column = rest.substr(0, comma);
        rest = comma == std::wstring_view::npos ? std::wstring_view() : rest.substr(comma + 1);
        BString columnName(column);
        ComPtr<IGPName> typeName;
        RETURN_IF_FAILED(factory->GetDataTypeName(columnName.get(), typeName.put()));
        auto dataTypeName = QueryAs<IGPDataTypeName>(typeName.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, dataTypeName);
        RETURN_IF_FAILED(columns->AddDataType(dataTypeName.get(), columnName.get(), 0, nullptr));
    }
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(columns.query<IName>()->Open(opened.put()));
    // Opening can succeed with an object that is no data type, which becomes E_NOINTERFACE.
    type = QueryAs<IGPDataType>(opened.get());
    return type ? S_OK : E_NOINTERFACE;
}

} // namespace host
