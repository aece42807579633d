// The mapping core library's helpers on layer documents and their
// definitions (docmodel/LayerDocument.h), and the selection of a project's
// map member.
#pragma once

#include "com/unknown.h"

struct IArray;
struct ICIMGroupLayerDefinition;
struct ICIMLayerDocument;
struct ICIMRepository;
struct IDataset;
struct IEnumCIMDefinition;
struct IFIDSet;
struct IPropertySet;

namespace Tavrin {

// The layer document at a local path (docmodel/LayerDocument.h). The
// repository and properties are not used. E_POINTER for a null out (set to
// null first); the file reader's codes, E_INVALIDARG for a refused path, or
// E_FAIL for a text that is no layer document.
HRESULT ReadLayerFile(ICIMRepository* repository, BSTR path, IPropertySet* properties, ICIMLayerDocument** document);

} // namespace Tavrin

namespace Iterators {

// One enumeration over the elements of both arrays, the first's first;
// either may be null.
HRESULT ArraysToEnumerator(IArray* first, IArray* second, IEnumCIMDefinition** definitions);

} // namespace Iterators

namespace LayerUtil {

// The first definition of the enumeration whose document-model path is
// path (letter case aside) and that is a layer or group definition (a table
// definition for FindTableDefinition); null and S_FALSE when none is. The
// enumeration is reset first.
HRESULT FindLayerDefinition(BSTR path, IEnumCIMDefinition* definitions, IUnknown** definition);
HRESULT FindTableDefinition(BSTR path, IEnumCIMDefinition* definitions, IUnknown** definition);
// Every reference of the definition to a sublayer or subtable at oldPath
// (letter case aside) names newPath afterwards. S_FALSE when it held none;
// E_POINTER for a null definition.
HRESULT ReplaceSublayerAndSubtablePath(IUnknown* definition, BSTR oldPath, BSTR newPath);
// A new group layer definition (docmodel/CIMGroupLayerDefinition.h) with
// the name, its flag off and no layers. The second name and the map layer
// type are the host's and not used here. E_POINTER for a null out.
HRESULT CreateGroupLayer(BSTR name, BSTR secondName, LONG layerType, ICIMGroupLayerDefinition** group);

} // namespace LayerUtil

// The selection of a map member of a project (IMEMemberSelection): a new
// identifier set, or null and S_FALSE when the member has none. The
// repository and map path are not used. E_POINTER for a null out.
HRESULT GetFIDSetFromDataset(ICIMRepository* repository, BSTR mapPath, IDataset* member, IFIDSet** selection);
