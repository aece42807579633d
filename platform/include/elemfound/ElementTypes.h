// The data types of the platform's dataset elements, one per dataset type
// code, and the kind markers of the datasets that had none. Each type
// answers its kind's marker and the dataset markers (IDEDatasetType, and
// IDEGeoDatasetType for data with a place on the earth); it accepts a data
// type that answers its kind's marker and a value that answers its kind's
// element face. A type whose elements this platform makes also answers
// IDataElementType and creates them.
//
// | code | class                        | element face     | elements made      |
// |------|------------------------------|------------------|--------------------|
// | 4    | CLSID_DEFeatureDatasetType   | IDEFeatureDataset | none              |
// | 5    | CLSID_DEFeatureClassType     | IDEFeatureClass  | CLSID_DEFeatureClass |
// | 7    | CLSID_DEGeometricNetworkType | IDEGeometricNetwork | none            |
// | 8    | CLSID_DETopologyType         | IDETopology      | CLSID_DETopology   |
// | 9    | CLSID_DETextType             | IDEText          | none               |
// | 10   | CLSID_DETableType            | IDETable         | CLSID_DETable      |
// | 11   | CLSID_DERelationshipClassType | IDERelationshipClass | none          |
// | 12   | CLSID_DERasterDatasetType    | IDERasterDataset | CLSID_DERasterDataset |
// | 13   | CLSID_DERasterBandType       | IDERasterBand    | CLSID_DERasterBand |
// | 14   | CLSID_DETinType              | IDETin           | CLSID_DETin        |
// | 15   | CLSID_DECadDrawingType       | IDEDrawing       | CLSID_DEDrawing    |
// | 16   | CLSID_DERasterCatalogType    | IDERasterCatalog | none               |
// | 20   | CLSID_DETerrainType          | IDETerrain       | CLSID_DETerrain    |
// | 30   | CLSID_DELasDatasetType       | IDELasDataset    | CLSID_DELasDataset |
// | 41   | CLSID_DEBuildingType         | IDEBuilding      | CLSID_DEBuilding   |
//
// The network dataset's type (code 19) stands with its element in
// netanalysis/NetworkDataset.h, the utility and trace networks' (33, 43)
// in elemfound/DatasetKindElements.cpp.
#pragma once

#include "com/InterfaceMacros.h"

// Kind markers of the data types, and the element faces, of datasets whose
// elements this platform does not make: only asked for.
VELTRAXIS_MARKER_INTERFACE(IDEFeatureDatasetType, "{F658FA06-F581-5B6C-929C-7E527928D9EF}")
VELTRAXIS_MARKER_INTERFACE(IDEFeatureDataset, "{B0751C51-6F7D-5BD6-8797-3CA581F59023}")
VELTRAXIS_MARKER_INTERFACE(IDEGeometricNetworkType, "{0E4F7836-F9F7-5A34-94A4-766B7EAC00F9}")
VELTRAXIS_MARKER_INTERFACE(IDEGeometricNetwork, "{8F6095C7-9A37-5A3C-AE45-325EB1C66D67}")
VELTRAXIS_MARKER_INTERFACE(IDETextType, "{37F7B860-1289-5278-8BE0-C02F66DBF1E8}")
VELTRAXIS_MARKER_INTERFACE(IDEText, "{F08FEE70-7B77-5603-B478-3D962CCB0CF9}")
VELTRAXIS_MARKER_INTERFACE(IDERelationshipClassType, "{F946E4C9-E573-59A2-A07D-61714DA807C9}")
VELTRAXIS_MARKER_INTERFACE(IDERelationshipClass, "{EBAF0580-84B3-567B-9E13-B6CF5BA2A2D8}")
// Kind markers of data types whose elements have their faces elsewhere.
VELTRAXIS_MARKER_INTERFACE(IDEDrawingType, "{0AE25B2A-CBD2-55F0-B230-AEE3F8A42FEE}")
VELTRAXIS_MARKER_INTERFACE(IDERasterCatalogType, "{8E9953B0-82F4-5E5F-8E0B-DD03A70DD50A}")
VELTRAXIS_MARKER_INTERFACE(IDEBuildingType, "{43777B71-CF69-5733-9876-036BE29B9D03}")

inline constexpr CLSID CLSID_DEFeatureDatasetType = MakeGuid("{B073022C-969E-4E42-BCB4-8CE637CA2332}");
inline constexpr CLSID CLSID_DEGeometricNetworkType = MakeGuid("{D2BA94EF-A424-4FCF-A6D2-5015A1B2080E}");
inline constexpr CLSID CLSID_DETopologyType = MakeGuid("{4C008436-C283-408F-B5F9-F6804C7E3635}");
inline constexpr CLSID CLSID_DETextType = MakeGuid("{9A4700E6-C10C-4ECB-AAE6-90D382AE22C4}");
inline constexpr CLSID CLSID_DETableType = MakeGuid("{D19DD6FC-2460-42C0-9197-5D2E840AC485}");
inline constexpr CLSID CLSID_DERelationshipClassType = MakeGuid("{7693BF47-9E32-40A3-B643-0B093C2A6CFC}");
inline constexpr CLSID CLSID_DERasterDatasetType = MakeGuid("{71414275-578C-466D-B0BE-699747D0D502}");
inline constexpr CLSID CLSID_DERasterBandType = MakeGuid("{14114930-A62A-11D5-931D-0080C71A3226}");
inline constexpr CLSID CLSID_DETinType = MakeGuid("{F0B41A32-EE77-4B16-A5EE-16BCE3D8F3CC}");
inline constexpr CLSID CLSID_DECadDrawingType = MakeGuid("{43A72293-AAC8-4F0C-B8F8-8B2CDB298F85}");
inline constexpr CLSID CLSID_DERasterCatalogType = MakeGuid("{46EE5B40-1292-4C56-B27C-A1F6DFBC0287}");
inline constexpr CLSID CLSID_DETerrainType = MakeGuid("{2D9D8047-6490-41E5-85DA-ECB5926582A2}");
inline constexpr CLSID CLSID_DELasDatasetType = MakeGuid("{160BC182-CE75-4DAB-8ABF-8E6DC866C73B}");
inline constexpr CLSID CLSID_DEBuildingType = MakeGuid("{96BD5652-0011-4FBF-A662-E1DBD160E8AE}");
