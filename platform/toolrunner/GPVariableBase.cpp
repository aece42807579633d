/*
 * Holds a named variable with an optional data type, an optional value and a derived flag, and
 * carries it to and from a binary stream or XML. A data type is persisted by name alone and looked
 * up again through the data type factory, so reading resolves the type before it reads the value.
 * Save and Load must keep the same field order, and GetSizeMax must count the same fields. Both
 * readers fill locals first and assign the members last, so a failed read leaves the variable as
 * it was. The setters and Deserialize set dirty_; Load clears it, and Save does so on request.
 */
#include "toolrunner/GPVariableBase.h"

#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "elemfound/IGPDataTypeFactory.h"

#include <vector>

namespace {

// Version 2 is written only for a variable that holds a value but no data
// type: it adds the name of the value's own data type, so that the value's
// class is known before it is created.
constexpr SHORT kTypedVersion = 1;
constexpr SHORT kStreamVersion = 2;

// A null type gives an empty name and S_OK, and DataTypeNamed turns an empty name back into a null
// type, so an untyped variable survives the round trip.
HRESULT NameOf(IGPDataType* type, String& name)
{
    name.Empty();
    if (!type)
        return S_OK;
    BString text;
    RETURN_IF_FAILED(type->get_Name(text.put()));
    name = String::FromBSTR(text.get());
    return S_OK;
}

// The data type of that name, from the data type factory; none for an
// empty name.
HRESULT DataTypeNamed(const String& name, ComPtr<IGPDataType>& type)
{
    // Cleared first, so the caller never keeps an earlier type when the name is empty or the
    // lookup fails.
    type.reset();
    if (name.empty())
        return S_OK;
    ComPtr<IGPDataTypeFactory> factory;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, factory)) || !factory);
    BString asked(name.view());
    // A name the factory cannot resolve is an error, not an untyped variable, so Load and
    // Deserialize fail on it.
    RETURN_HR_IF(E_FAIL, FAILED(factory->GetDataType(asked.get(), type.put())) || !type);
    return S_OK;
}

// The name of the value's own data type, for a variable without a data
// type; empty when the variable has one, holds no value, or the value names
// no type.
HRESULT ValueTypeNameOf(IGPDataType* type, IGPValue* value, String& name)
{
    name.Empty();
    ComPtr<IGPDataType> own;
    // A value that fails to give its data type counts as having no name and still returns S_OK; a
    // failure to read the name of a type it did give is passed on.
    if (type || !value || FAILED(value->get_DataType(own.put())))
        return S_OK;
    return NameOf(own.get(), name);
}

// The classes a stored value may be of: the class of the values the data
// type creates (none without a data type).
std::vector<CLSID> AcceptedValueClasses(IGPDataType* type)
{
    std::vector<CLSID> accepted;
    ComPtr<IGPValue> sample;
    // The class can only be learned from an instance, so a throwaway value is created and asked
    // for its class identifier. The list holds one entry at most, and stays empty if the value
    // cannot be created or has no IPersistStream.
    if (!type || FAILED(type->CreateValue(nullptr, sample.put())) || !sample)
        return accepted;
    CLSID clsid = GUID_NULL;
    if (auto persist = QueryAs<IPersistStream>(sample.get()); persist && SUCCEEDED(persist->GetClassID(&clsid)))
        accepted.push_back(clsid);
    return accepted;
}

HRESULT AddNamed(IXMLSerializeData* data, const wchar_t* element, std::wstring_view text)
{
    BString name(element);
    BString value(text);
    return data->AddText(name.get(), value.get());
}

// S_FALSE when the child is absent.
HRESULT FindNamed(IXMLSerializeData* data, const wchar_t* element, LONG& index)
{
    BString name(element);
    // Each result other than S_OK, failures included, becomes S_FALSE, so Deserialize then keeps
    // the default for that element. The index may be used only after S_OK.
    return data->FindElement(name.get(), &index) == S_OK ? S_OK : S_FALSE;
}

} // namespace

GPVariableBase::GPVariableBase(REFCLSID clsid, const wchar_t* xmlType) noexcept
    : PersistentObject(clsid), xmlType_(xmlType)
{
}

GPVariableBase::~GPVariableBase() = default;

HRESULT GPVariableBase::get_Name(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return name_.CopyTo(name);
}

HRESULT GPVariableBase::put_Name(BSTR name)
{
    return kavo::Boundary([&] {
        name_ = String::FromBSTR(name);
        dirty_ = true;
        return S_OK;
    });
}

// Hands out an additional reference that the caller must release; without a value the result is
// null and still S_OK.
HRESULT GPVariableBase::get_Value(IGPValue** value)
{
    RETURN_IF_NULL_OUT(value);
    *value = ComPtr<IGPValue>(value_).detach();
    return S_OK;
}

// Keeps the caller's object itself, not a clone, and null removes the value. The value is not
// compared with dataType_, so a variable can hold a value without a type, the case for which Save
// writes the extra name.
HRESULT GPVariableBase::putref_Value(IGPValue* value)
{
    value_ = ComPtr<IGPValue>(value);
    dirty_ = true;
    return S_OK;
}

HRESULT GPVariableBase::get_DataType(IGPDataType** type)
{
    RETURN_IF_NULL_OUT(type);
    *type = ComPtr<IGPDataType>(dataType_).detach();
    return S_OK;
}

HRESULT GPVariableBase::putref_DataType(IGPDataType* type)
{
    dataType_ = ComPtr<IGPDataType>(type);
    dirty_ = true;
    return S_OK;
}

HRESULT GPVariableBase::get_Derived(VARIANT_BOOL* derived)
{
    RETURN_IF_NULL_OUT(derived);
    *derived = derived_;
    return S_OK;
}

HRESULT GPVariableBase::put_Derived(VARIANT_BOOL derived)
{
    // Stores one of the two VARIANT_BOOL values whatever nonzero number comes in: 1 becomes
    // VARIANT_TRUE, which is -1. Load and Deserialize normalise in the same way.
    derived_ = derived ? VARIANT_TRUE : VARIANT_FALSE;
    dirty_ = true;
    return S_OK;
}

HRESULT GPVariableBase::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return kavo::Boundary([&]() -> HRESULT {
        SHORT version = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
        String name;
        RETURN_FAIL_IF_FAILED(name.Read(stream));
        SHORT derived = 0;
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, derived));
        String typeName;
        RETURN_FAIL_IF_FAILED(typeName.Read(stream));
        String valueTypeName;
        // A version 1 stream has no such field, so reading it there would consume the first bytes
        // of the value.
        if (version > kTypedVersion)
            RETURN_FAIL_IF_FAILED(valueTypeName.Read(stream));
        ComPtr<IGPDataType> type;
        RETURN_IF_FAILED(DataTypeNamed(typeName, type));
        // Without a data type the value's own type names the one class
        // the value may be of.
        ComPtr<IGPDataType> valueType;
        if (!type)
            RETURN_IF_FAILED(DataTypeNamed(valueTypeName, valueType));
        // The variable's own type takes precedence. valueType serves only to build this list and
        // is not kept, so an untyped variable is still untyped after loading and is saved as
        // version 2 again.
        const std::vector<CLSID> accepted = AcceptedValueClasses(type ? type.get() : valueType.get());
        ComPtr<IGPValue> value;
        const HRESULT loaded = LoadObject(stream, std::span<const CLSID>(accepted), value);
        // Access denied is passed to the caller unchanged, so it must be tested before the general
        // failure check below.
        RETURN_HR_IF(loaded, loaded == E_ACCESSDENIED);
        RETURN_FAIL_IF_FAILED(loaded);
        // Nothing can fail from here on, so the members change together or not at all.
        name_ = std::move(name);
        derived_ = derived ? VARIANT_TRUE : VARIANT_FALSE;
        dataType_ = std::move(type);
        value_ = std::move(value);
        dirty_ = false;
        return S_OK;
    });
}

HRESULT GPVariableBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return kavo::Boundary([&]() -> HRESULT {
        String typeName;
        String valueTypeName;
        // Both names are fetched before the first write, so a type that cannot give its name fails
        // the call with nothing written to the stream.
        RETURN_HR_IF(E_FAIL, FAILED(NameOf(dataType_.get(), typeName)) ||
                                 FAILED(ValueTypeNameOf(dataType_.get(), value_.get(), valueTypeName)));
        // A value whose type is named "Abc" in a variable without a data type gives version 2;
        // once the variable has a data type, the name comes back empty and version 1 is written.
        const SHORT version = valueTypeName.empty() ? kTypedVersion : kStreamVersion;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, version)) || FAILED(name_.Write(stream)) ||
                                 FAILED(OxStreamWrite(stream, static_cast<SHORT>(derived_))) ||
                                 FAILED(typeName.Write(stream)));
        if (version > kTypedVersion)
            RETURN_FAIL_IF_FAILED(valueTypeName.Write(stream));
        RETURN_FAIL_IF_FAILED(SaveObject(stream, value_.get(), clearDirty));
        // With clearDirty false the variable stays marked as changed, as is needed when saving a
        // copy elsewhere.
        if (clearDirty)
            dirty_ = false;
        return S_OK;
    });
}

HRESULT GPVariableBase::GetSizeMax(ULARGE_INTEGER* size)
{
    RETURN_IF_NULL_OUT(size);
    size->QuadPart = 0;
    ULARGE_INTEGER valueSize{};
    if (auto persist = QueryAs<IPersistStream>(value_.get()))
        RETURN_IF_FAILED(persist->GetSizeMax(&valueSize));
    String typeName;
    String valueTypeName;
    RETURN_IF_FAILED(NameOf(dataType_.get(), typeName));
    RETURN_IF_FAILED(ValueTypeNameOf(dataType_.get(), value_.get(), valueTypeName));
    // Nonzero exactly when Save writes version 2: a type name of 8 characters adds 4 + 16 = 20
    // bytes.
    const ULONGLONG valueTypePart = valueTypeName.empty() ? 0 : sizeof(ULONG) + 2 * valueTypeName.length();
    // Counts the version, two string lengths, two bytes per character, the derived flag, a class
    // identifier and the value. A variable named "in" without type or value gives 2 + 8 + 4 + 2 +
    // 0 + 16 + 0 = 32. A field added to Save must be added here too.
    size->QuadPart = sizeof(SHORT) + 2 * sizeof(ULONG) + 2 * (name_.length() + typeName.length()) + sizeof(SHORT) +
                     valueTypePart + sizeof(GUID) + valueSize.QuadPart;
    return S_OK;
}

HRESULT GPVariableBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        BString type(xmlType_);
        BString ns(c_xml_ns_kavo);
        RETURN_IF_FAILED(data->SetTypeName(type.get()));
        RETURN_IF_FAILED(data->SetTypeNamespace(ns.get()));
        RETURN_IF_FAILED(AddNamed(data, L"Name", name_.view()));
        BString derived(L"Derived");
        RETURN_IF_FAILED(data->AddBoolean(derived.get(), derived_));
        String typeName;
        RETURN_IF_FAILED(NameOf(dataType_.get(), typeName));
        // The element is left out for an untyped variable, and Deserialize reads its absence as no
        // type.
        if (!typeName.empty())
            RETURN_IF_FAILED(AddNamed(data, L"DataType", typeName.view()));
        if (value_) {
            BString element(L"Value");
            RETURN_IF_FAILED(data->AddObject(element.get(), value_.get()));
        }
        return S_OK;
    });
}

HRESULT GPVariableBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        // Elements are looked up by name, so their order in the XML does not matter, and a missing
        // one leaves its default: empty name, not derived, no type, no value.
        LONG index = -1;
        String name;
        if (FindNamed(data, L"Name", index) == S_OK) {
            BString text;
            RETURN_FAIL_IF_FAILED(data->ReadText(index, text.put()));
            name = String::FromBSTR(text.get());
        }
        VARIANT_BOOL derived = VARIANT_FALSE;
        if (FindNamed(data, L"Derived", index) == S_OK)
            RETURN_FAIL_IF_FAILED(data->ReadBoolean(index, &derived));
        String typeName;
        if (FindNamed(data, L"DataType", index) == S_OK) {
            BString text;
            RETURN_FAIL_IF_FAILED(data->ReadText(index, text.put()));
            typeName = String::FromBSTR(text.get());
        }
        ComPtr<IGPDataType> type;
        RETURN_IF_FAILED(DataTypeNamed(typeName, type));
        ComPtr<IGPValue> value;
        if (FindNamed(data, L"Value", index) == S_OK) {
            BString ns(c_xml_ns_kavo);
            // The variable's type name is passed along as the type name for reading the value,
            // which is why DataType is read before Value.
            BString valueType(typeName.view());
            ComPtr<IUnknown> read;
            RETURN_FAIL_IF_FAILED(data->ReadObject(index, ns.get(), valueType.get(), read.put()));
            if (read) {
                value = QueryAs<IGPValue>(read.get());
                // An object that is not an IGPValue fails the whole read, while a null object just
                // leaves the variable without a value.
                RETURN_HR_IF_NULL(E_FAIL, value);
            }
        }
        name_ = std::move(name);
        derived_ = derived ? VARIANT_TRUE : VARIANT_FALSE;
        dataType_ = std::move(type);
        value_ = std::move(value);
        // Unlike Load, this marks the variable as changed, since its new state did not come from
        // its stream.
        dirty_ = true;
        return S_OK;
    });
}
