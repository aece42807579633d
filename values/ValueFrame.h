// The frame every value and data type class shares: the identity test of
// IClone, the document-version bodies, the replacement bodies, the steps of
// the text readers, the variant conversion, the stream version and XML type
// steps.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/Variant.h"
#include "toolrunner/GPMessage.h"

#include <string_view>

namespace kavo {

// IClone::IsIdentical: VARIANT_TRUE when other is the same object as self
// (the same IUnknown), VARIANT_FALSE otherwise, also for a null other.
HRESULT IsIdenticalObject(IUnknown* self, IClone* other, VARIANT_BOOL* identical);

// IDocumentVersionSupport::IsSupportedAtVersion: supported at and above the
// threshold (signed comparison); from version 0 on; at every version but 0.
HRESULT SupportedFromVersion(kavoTerrixVersion threshold, kavoTerrixVersion version,
                             VARIANT_BOOL* supported);
HRESULT SupportedFromVersionZero(kavoTerrixVersion version, VARIANT_BOOL* supported);
HRESULT SupportedExceptVersionZero(kavoTerrixVersion version, VARIANT_BOOL* supported);

// IDocumentVersionSupport::ConvertToSupportedObject. A replacement that
// cannot be created leaves a null object and the creation's status.
// A new GPString holding the value's text form.
HRESULT ReplaceWithText(IGPValue* value, IUnknown** replacement);
// A new GPString holding the given text.
HRESULT ReplaceWithStoredText(std::wstring_view text, IUnknown** replacement);
// A new GPStringType.
HRESULT ReplaceWithStringType(IUnknown** replacement);
// A new GPString with no value.
HRESULT ReplaceWithEmptyString(IUnknown** replacement);
// Nothing stands in: a null object and S_OK.
HRESULT ReplaceWithNothing(IUnknown** replacement);
// E_NOTIMPL.
HRESULT ReplacementNotImplemented(IUnknown** replacement);

// Text readers. NewTextMessage creates the platform's message object and
// hands it to the caller (E_POINTER for a null out, E_FAIL when it cannot be
// created); the reader keeps no reference of its own. SetMessageError
// records a numbered error (type 100) on it.
HRESULT NewTextMessage(IGPMessage** message);
HRESULT SetMessageError(IGPMessage* message, LONG code);
// A number reader's error for a text it cannot read as vt: message 854
// with vt's limits when the text is a number beyond them, the reader's own
// code (notANumber) otherwise.
inline constexpr LONG kMessageOutOfRange = 854;
HRESULT SetNumberTextError(IGPMessage* message, BSTR text, VARTYPE vt, LONG notANumber);

// The variant form: source converted to vt under the user's default locale
// (no flags); E_FAIL when it cannot be.
HRESULT ConvertVariant(const VARIANT& source, VARTYPE vt, Variant& converted);

// Stream forms: the class's 16-bit version first. Reading refuses a
// version above the newest the class knows, or below 0, with E_FAIL.
HRESULT WriteStreamVersion(IStream* stream, SHORT version);
HRESULT ReadStreamVersion(IStream* stream, SHORT newest, SHORT& version);

// XML forms: the element's type name and namespace (c_xml_ns_kavo unless
// the class names another).
HRESULT SetXmlType(IXMLSerializeData* data, const wchar_t* typeName, const wchar_t* typeNamespace = nullptr);

} // namespace kavo
