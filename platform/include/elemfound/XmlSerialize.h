// XML persistence: an object writes itself into, and reads itself from, one
// element of a document through the platform's element reader and writer.
//
// The document is a wide property tree (boost::property_tree::wptree). An
// element that holds an object records the object's XML type as the
// attribute xsi:type="typens:TypeName", where the prefix typens is bound to
// the type namespace (xmlns:typens) on that element or an enclosing one;
// typed leaf elements written from a VARIANT name an XML Schema type
// (xsi:type="xs:int"), and an element without a value is marked
// xsi:nil="true". Readers never resolve entities beyond the five predefined
// ones and character references, and refuse a document type declaration.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "oxbase/IXMLSerialize.h"

#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Whole documents

// Writes the object as the root element named elementName and hands out the
// document's text. The object's Serialize status is passed on.
HRESULT XmlSerializeObject(IUnknown* object, const wchar_t* elementName, BSTR* xml);

// Reads the root element of the text as an object (of the root's XML type,
// or of typeName when the root names none) and asks it for riid. The text is
// refused with E_INVALIDARG when it is not well-formed XML, holds a document
// type declaration or nests elements deeper than the reader allows.
HRESULT XmlDeserializeObject(const wchar_t* xml, const wchar_t* typeName, REFIID riid, void** object);

// Lets an existing object read the root element of the text.
HRESULT XmlDeserializeInto(const wchar_t* xml, IUnknown* object);

// An empty element, named elementName, to write into; XmlDataToText gives
// the document's text afterwards. For hosts and tests that drive
// IXMLSerialize themselves.
HRESULT CreateXmlWriter(const wchar_t* elementName, IXMLSerializeData** data);
HRESULT XmlDataToText(IXMLSerializeData* data, BSTR* xml);
// The root element of the text, to read from (refusals as above).
HRESULT CreateXmlReader(const wchar_t* xml, IXMLSerializeData** data);

// Text written into XML by hand: AppendXmlEscaped appends text to out with
// &, < and > written as entities, and besides them the characters the flags
// name: quotation marks as &quot;, apostrophes as &apos;, control characters
// but tab and line feed, and tab and line feed themselves (as attribute
// values want them), as character references (&#13;).
inline constexpr unsigned kXmlEscapeQuotes = 0x1;
inline constexpr unsigned kXmlEscapeApostrophes = 0x2;
inline constexpr unsigned kXmlEscapeControls = 0x4;
inline constexpr unsigned kXmlEscapeTabsAndLineFeeds = 0x8;
void AppendXmlEscaped(std::wstring& out, std::wstring_view text, unsigned flags);
