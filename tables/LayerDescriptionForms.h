// The stored forms of a layer's drawing description, shared by the values
// that carry one for the host's map (the feature set, the raster data
// layer): the document-model object a map engine layer stands for, its
// text through the text serializer, the older product line's wrapping of
// that text in four objects, and copies.
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LegacyDescription.h"
#include "oxbase/BString.h"

namespace kavo {

// What a stored description may read back as: document-model layer
// definitions and data connections, and the older form's four classes.
inline constexpr CLSID kDescriptionClasses[] = {CLSID_CIMLayerDefinition,     CLSID_CIMDataConnection,
                                                CLSID_LegacyDrawingDescription, CLSID_LegacyDrawingPart,
                                                CLSID_LegacyPartList,         CLSID_LegacyTextHolder};

bool IsDocumentModelObject(IUnknown* object);

// The definition a map engine layer gives (none when it has none), or the
// object itself.
ComPtr<IUnknown> DescribedObject(IUnknown* description);

// The described object's text through the text serializer; empty for none,
// E_FAIL for an object the serializer cannot write.
HRESULT DescriptionText(IUnknown* description, BString& text);

// The object the text serializer reads from a text; none for an empty text,
// one it does not read, or one naming neither a document-model object nor
// an older drawing description.
ComPtr<IUnknown> DescriptionFromText(BSTR text);

// The older form of a document-model object's text: a text holder in a part
// list, in a drawing part, in a drawing description.
HRESULT WrapForOlderReaders(BSTR text, ComPtr<ILegacyDrawingDescription>& description);

// The document-model object an older description wraps when its list holds
// exactly one text that reads as one; none otherwise.
ComPtr<IUnknown> UnwrapOlderForm(IUnknown* loaded);

// The description as the older line stores it: a document-model object
// wrapped, any other object (or none) as it is, in the foundation object
// form.
HRESULT SaveOlderDescription(IStream* stream, IUnknown* description);

// A copy of a description: a document-model object through the platform's
// document-model copy, any other through a memory stream; none when it
// cannot be copied.
ComPtr<IUnknown> CopyOfDescription(IUnknown* description);

} // namespace kavo
