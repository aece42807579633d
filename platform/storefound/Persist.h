// Small helpers the geodatabase core's objects share for their XML forms.
#pragma once

#include "com/variant.h"
#include "oxbase/IXMLSerialize.h"

#include <string>
#include <string_view>

namespace storefound {

// A constant element name as the BSTR argument the XML data takes (it
// reads up to the terminating zero).
inline BSTR Lit(const wchar_t* text) noexcept { return const_cast<BSTR>(text); }

// The named child's value, when the element has that child: S_OK and the
// value, S_FALSE (value untouched) when it is absent, or the read's failure.
HRESULT XmlReadTextIf(IXMLSerializeData* data, const wchar_t* name, std::wstring& value);
HRESULT XmlReadLongIf(IXMLSerializeData* data, const wchar_t* name, LONG& value);
HRESULT XmlReadBoolIf(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL& value);
HRESULT XmlAddText(IXMLSerializeData* data, const wchar_t* name, std::wstring_view text);

// Sets the element's XML type (in the platform's current type namespace).
HRESULT XmlSetType(IXMLSerializeData* data, const wchar_t* typeName);

} // namespace storefound
