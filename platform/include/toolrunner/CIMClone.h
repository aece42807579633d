// A copy of a document-model object through its text form.
#pragma once

#include "com/unknown.h"

namespace GeoprocessingUtil {

// The object the text serializer reads from the source's text
// (docmodel/DataConnection.h). E_POINTER for a null source or out,
// E_INVALIDARG for a source without an XML form; the serializer's failure
// otherwise, with none in copy.
HRESULT CIMClone(IUnknown* source, IUnknown** copy);

} // namespace GeoprocessingUtil
