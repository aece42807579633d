/*
 * Builds a value table type or a key-value type from one text that lists its columns or keys. Both
 * builders work alike: they check the prefix, create an empty name object, let ForEachEntry add
 * each entry with the type name the factory gives for it, and have OpenedType open the filled name
 * object into the type. The opening comes last, since the name object must hold its entries by
 * then. The caller's type is cleared first, so it is empty after a failure.
 */
#include "ListTypes.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/IGPValueTableTypeName.h"
#include "veltraxis/IGPKeyValue.h"

namespace host {
namespace {

constexpr std::wstring_view kValueTablePrefix = L"GPValueTable:";
constexpr std::wstring_view kKeyValuePrefix = L"GPKeyValue:";
// The key-value type's name object, which the factory does not list.
constexpr CLSID kKeyValueTypeName = MakeGuid("{046C0BE0-9FF0-487B-9065-43FB38E86DC9}");

// Hands each comma-separated entry of the list to add, in order, up to the
// first failure.
template <class Add>
HRESULT ForEachEntry(std::wstring_view list, Add add)
{
    // "A,B" gives "A" and then "B". "A,,B" also hands over the empty entry in the middle, but "A,"
    // gives just "A", because nothing is left after the comma. An empty list calls add not once
    // and succeeds.
    while (!list.empty()) {
        const std::size_t comma = list.find(L',');
        const std::wstring_view entry = list.substr(0, comma);
        list = comma == std::wstring_view::npos ? std::wstring_view() : list.substr(comma + 1);
        RETURN_IF_FAILED(add(entry));
    }
    return S_OK;
}

HRESULT DataTypeNameOf(IGPDataTypeFactory* factory, const BString& typeName, ComPtr<IGPDataTypeName>& name)
{
    ComPtr<IGPName> found;
    RETURN_IF_FAILED(factory->GetDataTypeName(typeName.get(), found.put()));
    name = QueryAs<IGPDataTypeName>(found.get());
    return name ? S_OK : E_NOINTERFACE;
}

// The data type that the built name object opens into.
template <class Name>
HRESULT OpenedType(const ComPtr<Name>& built, ComPtr<IGPDataType>& type)
{
    auto name = built.template query<IName>();
    RETURN_HR_IF_NULL(E_NOINTERFACE, name);
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(name->Open(opened.put()));
    type = QueryAs<IGPDataType>(opened.get());
    return type ? S_OK : E_NOINTERFACE;
}

} // namespace

bool NamesValueTableType(std::wstring_view name) noexcept { return name.starts_with(kValueTablePrefix); }

bool NamesKeyValueType(std::wstring_view name) noexcept { return name.starts_with(kKeyValuePrefix); }

HRESULT ValueTableTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type)
{
    type.reset();
    // The prefix has to be checked before the substr below, which cuts off its length without
    // looking at the text.
    RETURN_HR_IF(E_INVALIDARG, !NamesValueTableType(name));
    ComPtr<IGPValueTableTypeName> columns;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPValueTableTypeName, columns));
    RETURN_HR_IF_NULL(E_FAIL, columns);
    RETURN_IF_FAILED(ForEachEntry(name.substr(kValueTablePrefix.size()), [&](std::wstring_view column) {
        const BString columnName(column);
        ComPtr<IGPDataTypeName> typeName;
        RETURN_IF_FAILED(DataTypeNameOf(factory, columnName, typeName));
        // The type's name serves as the column's name too, so two columns of one type are added
        // under the same name.
        return columns->AddDataType(typeName.get(), columnName.get(), 0, nullptr);
    }));
    return OpenedType(columns, type);
}

HRESULT KeyValueTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type)
{
    type.reset();
    RETURN_HR_IF(E_INVALIDARG, !NamesKeyValueType(name));
    ComPtr<IGPKeyValueTypeName> keys;
    RETURN_IF_FAILED(OxCreateInstance(kKeyValueTypeName, keys));
    RETURN_HR_IF_NULL(E_FAIL, keys);
    RETURN_IF_FAILED(ForEachEntry(name.substr(kKeyValuePrefix.size()), [&](std::wstring_view entry) {
        // The first "=" splits the entry: "in=GPLong!" gives the key "in", the type "GPLong" and
        // required set. The "!" is removed before the factory is asked for the type.
        const std::size_t equals = entry.find(L'=');
        RETURN_HR_IF(E_INVALIDARG, equals == std::wstring_view::npos);
        std::wstring_view typeText = entry.substr(equals + 1);
        const bool required = typeText.ends_with(L'!');
        if (required)
            typeText.remove_suffix(1);
        ComPtr<IGPDataTypeName> typeName;
        RETURN_IF_FAILED(DataTypeNameOf(factory, BString(typeText), typeName));
        const HRESULT added = keys->AddKey(BString(entry.substr(0, equals)).get(), typeName.get(),
                                           required ? VARIANT_TRUE : VARIANT_FALSE);
        // Whatever failure AddKey gives, the caller sees E_INVALIDARG.
        return FAILED(added) ? E_INVALIDARG : S_OK;
    }));
    return OpenedType(keys, type);
}

} // namespace host
