// The XML member readers and writers that the Serialize and Deserialize
// bodies of every subsystem share, and the escaping of text for XML that is
// built by hand. Each helper takes the element and the child's name; a
// child counts as absent when FindElement answers anything but S_OK.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavo {

// Text: the result is emptied first. S_FALSE when absent, the read's
// failure code (result empty), else S_OK.
HRESULT XmlReadString(IXMLSerializeData* data, const wchar_t* name, String& result);
HRESULT XmlReadBString(IXMLSerializeData* data, const wchar_t* name, BString& result);

// Children that share one name, taken in document order: the index of the
// occurrence-th child of that name (counted from 0; S_FALSE and -1 when
// there are fewer), and that child's text with XmlReadString's rules.
HRESULT XmlFindElementAt(IXMLSerializeData* data, const wchar_t* name, LONG occurrence, LONG& index);
HRESULT XmlReadStringAt(IXMLSerializeData* data, const wchar_t* name, LONG occurrence, String& result);

// Typed children: S_FALSE when absent (target untouched), the read's
// failure code, else S_OK.
HRESULT XmlReadBool(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL& value);
HRESULT XmlReadLong(IXMLSerializeData* data, const wchar_t* name, LONG& value);
HRESULT XmlReadDouble(IXMLSerializeData* data, const wchar_t* name, double& value);
// A typed child as a VARIANT of the XML Schema type it names (a nil child
// is VT_EMPTY, one that holds an object VT_UNKNOWN).
HRESULT XmlReadVariant(IXMLSerializeData* data, const wchar_t* name, Variant& value);

// An object child of the XML type typeName in the namespace c_xml_ns_kavo.
// When the child is there the caller's object is released first, and stays
// cleared when the read fails. S_FALSE when absent (object untouched).
HRESULT XmlReadObject(IXMLSerializeData* data, const wchar_t* name, const wchar_t* typeName,
                      ComPtr<IUnknown>& object);

// The same for a child that may only be of that XML type: a child naming
// another type gives E_FAIL before any object is created.
HRESULT XmlReadObjectOfType(IXMLSerializeData* data, const wchar_t* name, const wchar_t* typeName,
                            ComPtr<IUnknown>& object);

// An object array child of the XML type arrayTypeName ("ArrayOfGPDomain"),
// read as XmlReadObjectOfType reads it. S_FALSE and no array when the child
// is absent or holds no array; the read's failure code.
HRESULT XmlReadArray(IXMLSerializeData* data, const wchar_t* name, const wchar_t* arrayTypeName,
                     ComPtr<IArray>& array);

// Calls each(I*) for every item of the array that answers I, in order; an
// item that cannot be read or does not answer is passed over. A failure of
// each ends the walk with its status.
template <class I, class Each>
HRESULT ForEachArrayItem(IArray* array, Each each)
{
    RETURN_HR_IF_NULL(E_POINTER, array);
    LONG count = 0;
    RETURN_IF_FAILED(array->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        if (FAILED(array->get_Element(i, item.put())))
            continue;
        if (auto wanted = QueryAs<I>(item.get()))
            RETURN_IF_FAILED(each(wanted.get()));
    }
    return S_OK;
}

// A list of texts as the platform's string array object child: written
// with the texts in order; read back (texts emptied first) from an object
// of the type "ArrayOfString": S_FALSE when absent, E_FAIL when it cannot
// be read as such (with otherIsAbsent, a child holding another object or
// none reads as absent).
HRESULT XmlWriteStringArray(IXMLSerializeData* data, const wchar_t* name, const std::vector<std::wstring_view>& texts);
HRESULT XmlReadStringArray(IXMLSerializeData* data, const wchar_t* name, std::vector<std::wstring>& texts,
                           bool otherIsAbsent = false);

// A new platform object array whose XML form writes its items as the type
// itemTypeName in c_xml_ns_kavo. E_FAIL when it cannot be created.
HRESULT NewXmlItemArray(const wchar_t* itemTypeName, ComPtr<IArray>& array);

// The add's status. The text is taken by reference, so that writing a
// member copies nothing outside the helper's boundary.
HRESULT XmlWriteString(IXMLSerializeData* data, const wchar_t* name, const String& value);
HRESULT XmlWriteBString(IXMLSerializeData* data, const wchar_t* name, BString value);
HRESULT XmlWriteBool(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL value);
HRESULT XmlWriteDouble(IXMLSerializeData* data, const wchar_t* name, double value);
HRESULT XmlWriteObject(IXMLSerializeData* data, const wchar_t* name, IUnknown* object);
// The value is consumed: it is cleared once it has been added.
HRESULT XmlWriteVariant(IXMLSerializeData* data, const wchar_t* name, Variant value);
HRESULT XmlWriteLong(IXMLSerializeData* data, const wchar_t* name, LONG value);
HRESULT XmlWriteLongAsDouble(IXMLSerializeData* data, const wchar_t* name, LONG value);

// The text with ampersands, quotation marks, apostrophes, greater-than and
// less-than signs written as entities; a null text gives an empty one.
std::wstring EscapeXmlText(const wchar_t* text);

} // namespace kavo
