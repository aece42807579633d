// The shape field's geometry definition inside the data access library:
// made from its parts, copied, compared, and written in a field's stream
// form (kind, Z, M and the spatial reference's text).
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"
#include "geometry/ISpatialReference.h"
#include "storefound/IField.h"

#include <string>

namespace storefound {

HRESULT NewGeometryDef(LONG type, VARIANT_BOOL hasZ, VARIANT_BOOL hasM, ISpatialReference* spatialReference,
                       ComPtr<IGeometryDef>& geometryDef);
// A copy of another definition (any implementation), or none for none.
HRESULT CopyGeometryDef(IGeometryDef* source, ComPtr<IGeometryDef>& copy);
// Kind, Z, M and the spatial references' texts alike (two without alike).
bool SameGeometryDef(IGeometryDef* a, IGeometryDef* b);
HRESULT WriteGeometryDef(IStream* stream, IGeometryDef* geometryDef);
// A definition of a spatial reference's text, which it keeps as its text
// (a text that reads as none leaves the spatial reference unknown), and
// the text a definition keeps or exports.
HRESULT GeometryDefOfText(LONG type, VARIANT_BOOL hasZ, VARIANT_BOOL hasM, std::wstring text,
                          ComPtr<IGeometryDef>& geometryDef);
HRESULT DefinitionText(IGeometryDef* definition, std::wstring& text);
HRESULT ReadGeometryDef(IStream* stream, ComPtr<IGeometryDef>& geometryDef);
// The spatial reference's text (empty for none or one without text), and
// back (none for an empty text).
HRESULT SpatialReferenceText(ISpatialReference* spatialReference, std::wstring& text);
HRESULT SpatialReferenceOfText(const std::wstring& text, ComPtr<ISpatialReference>& spatialReference);

} // namespace storefound
