/*
 * Reads and writes single named children of an XML element for objects that persist themselves as
 * XML. Each reader first looks the name up through Find, then reads by the index it got, so an
 * absent child is told apart from a failed read. The writers pass constant names straight through
 * Lit and copy only the variable text into a BString.
 */
#include "Persist.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/XmlNamespaces.h"

namespace storefound {
namespace {

HRESULT Find(IXMLSerializeData* data, const wchar_t* name, LONG& index)
{
    RETURN_IF_NULL_OUT(data);
    index = -1;
    return data->FindElement(Lit(name), &index);
}

} // namespace

HRESULT XmlReadTextIf(IXMLSerializeData* data, const wchar_t* name, std::wstring& value)
{
    LONG index = -1;
    const HRESULT found = Find(data, name, index);
    // A success code other than S_OK also counts as absent and comes back as S_FALSE, which
    // RETURN_IF_FAILED lets pass.
    if (found != S_OK)
        return FAILED(found) ? found : S_FALSE;
    BString text;
    RETURN_IF_FAILED(data->ReadText(index, text.put()));
    return kavo::Boundary([&] {
        value.assign(text.c_str(), text.length());
        return S_OK;
    });
}

HRESULT XmlReadLongIf(IXMLSerializeData* data, const wchar_t* name, LONG& value)
{
    LONG index = -1;
    const HRESULT found = Find(data, name, index);
    if (found != S_OK)
        return FAILED(found) ? found : S_FALSE;
    return data->ReadInteger(index, &value);
}

HRESULT XmlReadBoolIf(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL& value)
{
    LONG index = -1;
    const HRESULT found = Find(data, name, index);
    if (found != S_OK)
        return FAILED(found) ? found : S_FALSE;
    // Read into a local so that a failed read leaves the caller's value as it was.
    VARIANT_BOOL read = VARIANT_FALSE;
    RETURN_IF_FAILED(data->ReadBoolean(index, &read));
    // Any nonzero value becomes VARIANT_TRUE (-1), so a stored 1 still compares equal to it.
    value = read ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT XmlAddText(IXMLSerializeData* data, const wchar_t* name, std::wstring_view text)
{
    return kavo::Boundary([&] {
        const BString value(text);
        return data->AddText(Lit(name), value.get());
    });
}

HRESULT XmlSetType(IXMLSerializeData* data, const wchar_t* typeName)
{
    RETURN_IF_FAILED(data->SetTypeName(Lit(typeName)));
    return data->SetTypeNamespace(Lit(c_xml_ns_kavo));
}

} // namespace storefound
