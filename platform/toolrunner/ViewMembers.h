// Inside the geoprocessing core stand-in: how the table view and layer
// bases persist, copy and compare their members, so that both read and
// write them the same way.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/StreamHelpers.h"

#include <string>

namespace platform::toolrunner::view_members {

// Objects that do not persist are written as the null object.
template <class I>
inline HRESULT SaveIfPersistent(IStream* stream, I* object, BOOL clearDirty)
{
    return SaveObject(stream, QueryAs<IPersistStream>(object).get(), clearDirty);
}

inline HRESULT WriteText(IStream* stream, const BString& text) { return OxStreamWriteText(stream, text.view()); }

// A stored text; one holding a zero character is refused (E_FAIL).
inline HRESULT ReadText(IStream* stream, BString& text)
{
    std::wstring read;
    RETURN_IF_FAILED(OxStreamReadTextWithoutZero(stream, read));
    text = BString(read);
    return S_OK;
}

inline HRESULT AddText(IXMLSerializeData* data, const wchar_t* name, const BString& text)
{
    return data->AddText(BString(name).get(), BString(text.view()).get());
}

// Objects that are not held or have no XML form are left out.
template <class I>
inline HRESULT AddObjectIfWritable(IXMLSerializeData* data, const wchar_t* name, I* object)
{
    auto writable = QueryAs<IXMLSerialize>(object);
    return writable ? data->AddObject(BString(name).get(), writable.get()) : S_OK;
}

inline HRESULT FindChild(IXMLSerializeData* data, const wchar_t* name, LONG& index)
{
    index = -1;
    return data->FindElement(BString(name).get(), &index);
}

// Readers leave the target alone when the child is absent.
inline HRESULT ReadXmlText(IXMLSerializeData* data, const wchar_t* name, BString& text)
{
    LONG index = -1;
    if (FindChild(data, name, index) != S_OK)
        return S_OK;
    return data->ReadText(index, text.put());
}

inline HRESULT ReadXmlNumber(IXMLSerializeData* data, const wchar_t* name, LONG& number)
{
    LONG index = -1;
    if (FindChild(data, name, index) != S_OK)
        return S_OK;
    return data->ReadInteger(index, &number);
}

template <class I>
inline HRESULT ReadXmlObject(IXMLSerializeData* data, const wchar_t* name, ComPtr<I>& object)
{
    LONG index = -1;
    if (FindChild(data, name, index) != S_OK)
        return S_OK;
    ComPtr<IUnknown> read;
    RETURN_IF_FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(), BString(L"Object").get(), read.put()));
    object = QueryAs<I>(read.get());
    return !read || object ? S_OK : E_FAIL;
}

// Both absent or both present and equal by IClone; an object that cannot
// compare itself is equal only to itself.
inline HRESULT SameMember(IUnknown* own, IUnknown* other, bool& same)
{
    if (own && other && !QueryAs<IClone>(own)) {
        same = IsSameObject(own, other);
        return S_OK;
    }
    return ClonesEqual(own, other, same);
}

// A copy when the object copies itself, else the object itself.
template <class I>
inline HRESULT CopyOrShare(I* object, ComPtr<I>& copy)
{
    if (object && !QueryAs<IClone>(object)) {
        copy = ComPtr<I>(object);
        return S_OK;
    }
    return CopyOf(object, copy);
}


} // namespace platform::toolrunner::view_members
