// The XML form of a type domain's enumeration list: the member "TypeArray",
// an object element holding a string array with the name of each type, in
// list order, named and read back through a name converter. A type the
// converter cannot name is left out; a name it cannot read is skipped.
#pragma once

#include "com/com_ptr.h"
#include "domains/EnumerationList.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"

namespace kavo {

inline constexpr wchar_t kTypeArrayElement[] = L"TypeArray";

// Writes the member (another name than "TypeArray" where a domain keeps
// several lists) when the list holds a type; nameOf(LONG, BSTR*) is the
// converter's naming operation. The failure to make the string array, or
// the writer's, is passed on.
template <class NameOf>
HRESULT WriteTypeArray(IXMLSerializeData* data, const EnumerationList& types, NameOf nameOf,
                       const wchar_t* element = kTypeArrayElement) noexcept;

// Adds to the list, in order, each type the member names (a repeated name
// kept, or read once where the domain's stream form reads repeats once);
// codeOf(BSTR, LONG*) is the converter's reading operation. S_OK when the
// member is absent; E_FAIL when it cannot be read as a string array.
template <class CodeOf>
HRESULT ReadTypeArray(IXMLSerializeData* data, EnumerationList& types, CodeOf codeOf,
                      const wchar_t* element = kTypeArrayElement,
                      EnumerationList::Repeats repeats = EnumerationList::Repeats::Kept) noexcept;
// The same from a string array already read.
template <class CodeOf>
HRESULT AddTypesNamed(IStringArray* names, EnumerationList& types, CodeOf codeOf,
                      EnumerationList::Repeats repeats = EnumerationList::Repeats::Kept) noexcept;

// The string array behind these: a new one; writing it as the member;
// reading the member (S_FALSE when absent; an object that is no string
// array reads as none); reading the child at an index (E_FAIL when it
// cannot be read as a string array).
HRESULT NewTypeNameArray(ComPtr<IStringArray>& array) noexcept;
HRESULT WriteTypeNameArray(IXMLSerializeData* data, IStringArray* array,
                           const wchar_t* element = kTypeArrayElement) noexcept;
HRESULT ReadTypeNameArray(IXMLSerializeData* data, ComPtr<IStringArray>& array,
                          const wchar_t* element = kTypeArrayElement) noexcept;
HRESULT ReadTypeNameArrayAt(IXMLSerializeData* data, LONG index, ComPtr<IStringArray>& array) noexcept;

template <class NameOf>
HRESULT WriteTypeArray(IXMLSerializeData* data, const EnumerationList& types, NameOf nameOf,
                       const wchar_t* element) noexcept
{
    if (types.Count() == 0)
        return S_OK;
    ComPtr<IStringArray> array;
    RETURN_IF_FAILED(NewTypeNameArray(array));
    for (const LONG type : types) {
        BString name;
        if (SUCCEEDED(nameOf(type, name.put())) && !name.empty())
            RETURN_IF_FAILED(array->Add(name.get()));
    }
    return WriteTypeNameArray(data, array.get(), element);
}

template <class CodeOf>
HRESULT ReadTypeArray(IXMLSerializeData* data, EnumerationList& types, CodeOf codeOf, const wchar_t* element,
                      EnumerationList::Repeats repeats) noexcept
{
    ComPtr<IStringArray> array;
    RETURN_IF_FAILED(ReadTypeNameArray(data, array, element));
    return array ? AddTypesNamed(array.get(), types, codeOf, repeats) : S_OK;
}

template <class CodeOf>
HRESULT AddTypesNamed(IStringArray* names, EnumerationList& types, CodeOf codeOf,
                      EnumerationList::Repeats repeats) noexcept
{
    LONG count = 0;
    RETURN_IF_FAILED(names->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        RETURN_IF_FAILED(names->get_Element(i, name.put()));
        LONG type = 0;
        if (FAILED(codeOf(name.get(), &type)))
            continue;
        if (repeats == EnumerationList::Repeats::Kept || !types.Contains(type))
            RETURN_IF_FAILED(types.Append(type));
    }
    return S_OK;
}

} // namespace kavo
