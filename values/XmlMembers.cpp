/*
 * Moves single members between C++ variables and the children of an XML element. A read looks the
 * child up by name to get its index and then reads the child at that index; a write turns the name
 * into a BString and passes it to the matching Add call. The object readers are layered:
 * XmlReadArray goes through XmlReadObjectOfType, and that through XmlReadObject. Absence travels
 * up as S_FALSE, which is a success code, so a caller must compare with S_OK, not test FAILED, to
 * learn whether a value arrived. Nothing is kept between calls.
 */
#include "values/XmlMembers.h"

#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/XmlArrayItemType.h"

namespace kavo {
namespace {

// The index of the named child, or a status other than S_OK when it is not
// there.
HRESULT Find(IXMLSerializeData* data, const wchar_t* name, LONG& index)
{
    BString key(name);
    // Set before the call, so that index is defined even where FindElement finds nothing.
    index = -1;
    return data->FindElement(key.get(), &index);
}

// The shared path of the bool, long and double readers: each passes a lambda that makes its own
// typed call, taking the child's index and a pointer to the result.
template <class T, class Read>
HRESULT ReadTyped(IXMLSerializeData* data, const wchar_t* name, T& value, Read read)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        LONG index = -1;
        // A failure code from the lookup ends here too, so it reaches the caller as S_FALSE and
        // not as an error.
        if (Find(data, name, index) != S_OK)
            return S_FALSE;
        // The read goes into a local that is copied out only after success. A caller can thus set
        // a default first: a LONG preset to 5 is still 5 when ReadInteger fails.
        T read_value{};
        RETURN_IF_FAILED(read(index, &read_value));
        value = read_value;
        return S_OK;
    });
}

HRESULT AddText(IXMLSerializeData* data, const wchar_t* name, const wchar_t* text)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        BString value(text);
        return data->AddText(key.get(), value.get());
    });
}

} // namespace

HRESULT XmlReadString(IXMLSerializeData* data, const wchar_t* name, String& result)
{
    result.Empty();
    BString text;
    const HRESULT hr = XmlReadBString(data, name, text);
    // Only S_OK brings text; S_FALSE and failures pass through unchanged. The copy into the String
    // has a Boundary of its own because the one inside XmlReadBString has already ended.
    if (hr == S_OK)
        return Boundary([&] {
            result = text.view();
            return S_OK;
        });
    return hr;
}

HRESULT XmlReadBString(IXMLSerializeData* data, const wchar_t* name, BString& result)
{
    result.reset();
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        LONG index = -1;
        if (Find(data, name, index) != S_OK)
            return S_FALSE;
        BString text;
        RETURN_IF_FAILED(data->ReadText(index, text.put()));
        result = std::move(text);
        return S_OK;
    });
}

HRESULT XmlFindElementAt(IXMLSerializeData* data, const wchar_t* name, LONG occurrence, LONG& index)
{
    index = -1;
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(data->GetElementCount(&count));
        // A wstring_view must not be built from a null pointer, so a null name is searched for as
        // an empty one.
        const std::wstring_view wanted(name ? name : L"");
        for (LONG i = 0, seen = 0; i < count; ++i) {
            BString childName;
            RETURN_IF_FAILED(data->GetElementName(i, childName.put()));
            if (childName.view() != wanted)
                continue;
            // seen counts the matches before this one, and the increment comes after the
            // comparison. With children A, B, A, the name A and occurrence 1, child 0 compares 0
            // with 1 and raises seen to 1, child 1 is skipped, and child 2 compares equal, giving
            // index 2.
            if (seen++ == occurrence) {
                index = i;
                return S_OK;
            }
        }
        return S_FALSE;
    });
}

HRESULT XmlReadStringAt(IXMLSerializeData* data, const wchar_t* name, LONG occurrence, String& result)
{
    result.Empty();
    LONG index = -1;
    const HRESULT found = XmlFindElementAt(data, name, occurrence, index);
    // Stops on S_FALSE as well as on failure, so the index -1 is never passed to ReadText.
    if (found != S_OK)
        return found;
    return Boundary([&]() -> HRESULT {
        BString text;
        RETURN_IF_FAILED(data->ReadText(index, text.put()));
        result = text.view();
        return S_OK;
    });
}

HRESULT XmlReadBool(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL& value)
{
    return ReadTyped(data, name, value, [&](LONG i, VARIANT_BOOL* out) { return data->ReadBoolean(i, out); });
}

HRESULT XmlReadLong(IXMLSerializeData* data, const wchar_t* name, LONG& value)
{
    return ReadTyped(data, name, value, [&](LONG i, LONG* out) { return data->ReadInteger(i, out); });
}

HRESULT XmlReadDouble(IXMLSerializeData* data, const wchar_t* name, double& value)
{
    return ReadTyped(data, name, value, [&](LONG i, double* out) { return data->ReadDouble(i, out); });
}

HRESULT XmlReadVariant(IXMLSerializeData* data, const wchar_t* name, Variant& value)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        LONG index = -1;
        if (Find(data, name, index) != S_OK)
            return S_FALSE;
        Variant read;
        RETURN_IF_FAILED(data->ReadVariant(index, read.put()));
        value = std::move(read);
        return S_OK;
    });
}

HRESULT XmlReadObject(IXMLSerializeData* data, const wchar_t* name, const wchar_t* typeName,
                      ComPtr<IUnknown>& object)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        LONG index = -1;
        if (Find(data, name, index) != S_OK)
            return S_FALSE;
        object.reset();
        BString ns(c_xml_ns_kavo);
        BString type(typeName);
        // The status is handed on as it is, so a success code other than S_OK can reach the
        // callers, which is why they compare with S_OK.
        return data->ReadObject(index, ns.get(), type.get(), object.put());
    });
}

HRESULT XmlReadObjectOfType(IXMLSerializeData* data, const wchar_t* name, const wchar_t* typeName,
                            ComPtr<IUnknown>& object)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        LONG index = -1;
        if (Find(data, name, index) != S_OK)
            return S_FALSE;
        BString typeNamespace, childType;
        RETURN_FAIL_IF_FAILED(data->GetElementType(index, typeNamespace.put(), childType.put()));
        // A child that names no type is let through. For the typeName "ArrayOfGPDomain", an empty
        // type or the same name goes on to the read, while "ArrayOfString" ends here with the
        // caller's object untouched.
        RETURN_HR_IF(E_FAIL, !childType.view().empty() && childType.view() != std::wstring_view(typeName));
        // The index found above served only the type check; XmlReadObject looks the child up again
        // by name.
        return XmlReadObject(data, name, typeName, object);
    });
}

HRESULT XmlReadArray(IXMLSerializeData* data, const wchar_t* name, const wchar_t* arrayTypeName,
                     ComPtr<IArray>& array)
{
    array.reset();
    ComPtr<IUnknown> read;
    const HRESULT found = XmlReadObjectOfType(data, name, arrayTypeName, read);
    RETURN_IF_FAILED(found);
    array = QueryAs<IArray>(read.get());
    // An object that was read but does not answer IArray counts as absent: the query leaves array
    // null and the result is S_FALSE. The object itself is released with the local read.
    return found == S_OK && array ? S_OK : S_FALSE;
}

HRESULT NewXmlItemArray(const wchar_t* itemTypeName, ComPtr<IArray>& array)
{
    array.reset();
    // Success with a null pointer is treated like a failed creation, so the query below always has
    // an object to ask.
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, array)) || !array);
    return Boundary([&]() -> HRESULT {
        // The item type is optional: an array that does not answer this interface is still
        // returned with S_OK, without a type name for its items.
        if (auto itemType = array.query<IXMLArrayItemType>()) {
            BString typeName(itemTypeName);
            BString typeNamespace(c_xml_ns_kavo);
            RETURN_IF_FAILED(itemType->put_ItemTypeName(typeName.get()));
            RETURN_IF_FAILED(itemType->put_ItemTypeNamespace(typeNamespace.get()));
        }
        return S_OK;
    });
}

HRESULT XmlWriteString(IXMLSerializeData* data, const wchar_t* name, const String& value)
{
    return AddText(data, name, value.c_str());
}

HRESULT XmlWriteBString(IXMLSerializeData* data, const wchar_t* name, BString value)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        // A null BSTR is replaced by an allocated empty one, so AddText always gets a string. The
        // parameter is held by value, so the caller's BString is not changed.
        if (!value.get())
            value = BString(L"");
        return data->AddText(key.get(), value.get());
    });
}

HRESULT XmlWriteBool(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL value)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        return data->AddBoolean(key.get(), value);
    });
}

HRESULT XmlWriteDouble(IXMLSerializeData* data, const wchar_t* name, double value)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        return data->AddDouble(key.get(), value);
    });
}

HRESULT XmlWriteObject(IXMLSerializeData* data, const wchar_t* name, IUnknown* object)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        return data->AddObject(key.get(), object);
    });
}

HRESULT XmlWriteVariant(IXMLSerializeData* data, const wchar_t* name, Variant value)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        Variant copy(value);
        // The status is kept before the clearing, which happens whether or not the add succeeded.
        const HRESULT hr = data->AddVariant(key.get(), copy.get());
        value.Clear();
        return hr;
    });
}

HRESULT XmlWriteLong(IXMLSerializeData* data, const wchar_t* name, LONG value)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        return data->AddInteger(key.get(), value);
    });
}

HRESULT XmlWriteLongAsDouble(IXMLSerializeData* data, const wchar_t* name, LONG value)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&] {
        BString key(name);
        // A double holds every 32-bit integer exactly, so the conversion loses nothing.
        return data->AddDouble(key.get(), static_cast<double>(value));
    });
}

std::wstring EscapeXmlText(const wchar_t* text)
{
    std::wstring out;
    if (text)
        AppendXmlEscaped(out, text, kXmlEscapeQuotes | kXmlEscapeApostrophes);
    return out;
}

HRESULT XmlWriteStringArray(IXMLSerializeData* data, const wchar_t* name, const std::vector<std::wstring_view>& texts)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        ComPtr<IStringArray> array;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_StringArrayObject, array)) || !array);
        for (const std::wstring_view text : texts) {
            // A string_view need not end in a null character, and Add takes a BSTR, so each text
            // is copied first.
            BString copy{text};
            RETURN_IF_FAILED(array->Add(copy.get()));
        }
        return XmlWriteObject(data, name, array.get());
    });
}

HRESULT XmlReadStringArray(IXMLSerializeData* data, const wchar_t* name, std::vector<std::wstring>& texts,
                           bool otherIsAbsent)
{
    texts.clear();
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> read;
        const HRESULT found = XmlReadObject(data, name, L"ArrayOfString", read);
        // This test comes before the one for absence, so a read that fails gives E_FAIL even with
        // otherIsAbsent set.
        RETURN_FAIL_IF_FAILED(found);
        if (found != S_OK)
            return S_FALSE;
        auto array = QueryAs<IStringArray>(read.get());
        // Must precede the null check below, which would turn the same case into E_FAIL. The flag
        // thus decides only what a child without a string array means.
        if (!array && otherIsAbsent)
            return S_FALSE;
        RETURN_HR_IF_NULL(E_FAIL, array);
        LONG count = 0;
        RETURN_FAIL_IF_FAILED(array->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            BString text;
            // One unreadable element fails the whole read, unlike ForEachArrayItem, which passes
            // over such items; texts then holds the elements before it.
            RETURN_FAIL_IF_FAILED(array->get_Element(i, text.put()));
            texts.push_back(text.str());
        }
        return S_OK;
    });
}

} // namespace kavo
