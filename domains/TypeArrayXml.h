// The XML form of a type domain's enumeration list: the member "TypeArray",
// an object element holding a string array with the name of each type, in
// list order. The member list writes and reads a named list itself
// (values/MemberList.h, ListMember::InXml); these are the string array
// steps for a list whose names stay the class's.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/StringArrayObject.h"

namespace kavo {

inline constexpr wchar_t kTypeArrayElement[] = L"TypeArray";

// A new string array; writing it as the member; reading the child at an
// index (E_FAIL when it cannot be read as a string array).
HRESULT NewTypeNameArray(ComPtr<IStringArray>& array) noexcept;
HRESULT WriteTypeNameArray(IXMLSerializeData* data, IStringArray* array,
                           const wchar_t* element = kTypeArrayElement) noexcept;
HRESULT ReadTypeNameArrayAt(IXMLSerializeData* data, LONG index, ComPtr<IStringArray>& array) noexcept;

} // namespace kavo
