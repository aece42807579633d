/*
 * Builds a key-value data type from a one-line description. The text after the prefix is cut at
 * commas, each entry's type name is looked up through the factory, and the pairs are added to a
 * name object that is finally opened into the type.
 */
#include "KeyValueType.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPKeyValue.h"

namespace host {
namespace {

constexpr std::wstring_view kKeyValuePrefix = L"GPKeyValue:";
// The key-value type's name object, which the factory does not list.
constexpr CLSID kKeyValueTypeName = MakeGuid("{046C0BE0-9FF0-487B-9065-43FB38E86DC9}");

} // namespace

bool NamesKeyValueType(std::wstring_view name) noexcept { return name.starts_with(kKeyValuePrefix); }

// For "GPKeyValue:a=X,b=Y!" the loop adds a with type X as optional, then b with type Y as
// required. The type is reset first, so a failure leaves it null.
HRESULT KeyValueTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type)
{
    type.reset();
    RETURN_HR_IF(E_INVALIDARG, !NamesKeyValueType(name));
    ComPtr<IGPKeyValueTypeName> keys;
    RETURN_IF_FAILED(OxCreateInstance(kKeyValueTypeName, keys));
    RETURN_HR_IF_NULL(E_FAIL, keys);
    std::wstring_view rest = name.substr(kKeyValuePrefix.size());
    while (!rest.empty()) {
        const std::size_t comma = rest.find(L',');
        std::wstring_view entry = rest.substr(0, comma);
        // Without a further comma the rest becomes empty, which ends the loop; substr(comma + 1)
        // would otherwise start from a wrapped position.
        rest = comma == std::wstring_view::npos ? std::wstring_view() : rest.substr(comma + 1);
        const std::size_t equals = entry.find(L'=');
        RETURN_HR_IF(E_INVALIDARG, equals == std::wstring_view::npos);
        std::wstring_view typeName = entry.substr(equals + 1);
        const bool required = typeName.ends_with(L'!');
        if (required)
            typeName.remove_suffix(1);
        BString asked(typeName);
        ComPtr<IGPName> keyType;
        RETURN_IF_FAILED(factory->GetDataTypeName(asked.get(), keyType.put()));
        auto dataTypeName = QueryAs<IGPDataTypeName>(keyType.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, dataTypeName);
        BString key(entry.substr(0, equals));
        const HRESULT added = keys->AddKey(key.get(), dataTypeName.get(), required ? VARIANT_TRUE : VARIANT_FALSE);
        // Whatever the reason AddKey gives, the caller sees bad input.
        RETURN_HR_IF(E_INVALIDARG, FAILED(added));
    }
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(keys.query<IName>()->Open(opened.put()));
    type = QueryAs<IGPDataType>(opened.get());
    return type ? S_OK : E_NOINTERFACE;
}

} // namespace host
