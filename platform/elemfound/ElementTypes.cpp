// The data types of the platform's elements as platform classes, one record
// each: the file, text file, locator, folder and workspace types, which the elements
// of those kinds name as their type, the dataset types of
// elemfound/ElementTypes.h, and the data type that accepts nothing. Each
// decides by kind: a data type that answers its kind's marker, a value that
// answers its kind's element face.
#include "elemfound/ElementTypes.h"

#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/DEFeatureClassBase.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementBase.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IDETable.h"
#include "elemfound/IDEWorkspace.h"
#include "elemfound/LayerElements.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/SourceDatasets.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

constexpr std::size_t kMostMarkers = 5;

// GUID_NULL stands for none in every identifier of a record.
struct TypeRecord {
    const CLSID* clsid;
    const wchar_t* name;
    // The marker a data type must answer to be valid, and the face a value
    // must answer; none for the type that accepts nothing.
    IID kind;
    IID valueFace;
    // The elements the type creates; none when the platform makes none.
    CLSID valueClass;
    // The markers the type answers, its kind's first.
    std::array<IID, kMostMarkers> markers;
    // Whether the type answers IDataElementType and creates output elements.
    bool outputs;
};

constexpr TypeRecord kElementTypes[] = {
    {&CLSID_DEFileType, L"DEFile", IDEFileType::iid, IDEFile::iid, CLSID_DEFile, {IDEFileType::iid}, false},
    {&CLSID_DETextFileType, L"DETextFile", IDEFileType::iid, IDEFile::iid, CLSID_DETextFile, {IDEFileType::iid},
     false},
    {&CLSID_DELocatorType, L"DELocator", IDEFileType::iid, IDEFile::iid, CLSID_DEFile, {IDEFileType::iid}, false},
    {&CLSID_DEFolderType, L"DEFolder", IDEFolderType::iid, IDEFolder::iid, CLSID_DEFolder,
     {IDEFolderType::iid, IDEContainerType::iid}, false},
    {&CLSID_DEWorkspaceType, L"DEWorkspace", IDEContainerType::iid, IDEWorkspace::iid, CLSID_DEWorkspace,
     {IDEContainerType::iid}, false},
    {&CLSID_DENoneType, L"DENone", GUID_NULL, GUID_NULL, GUID_NULL, {}, false},
    {&CLSID_DEFeatureDatasetType, L"DEFeatureDataset", IDEFeatureDatasetType::iid, IDEFeatureDataset::iid, GUID_NULL,
     {IDEFeatureDatasetType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, false},
    {&CLSID_DEFeatureClassType, L"DEFeatureClass", IDEFeatureClassType::iid, IDEFeatureClass::iid,
     CLSID_DEFeatureClass,
     {IDEFeatureClassType::iid, IDEDatasetType::iid, IDETableType::iid, IDEGeoDatasetType::iid}, true},
    {&CLSID_DEGeometricNetworkType, L"DEGeometricNetwork", IDEGeometricNetworkType::iid, IDEGeometricNetwork::iid,
     GUID_NULL, {IDEGeometricNetworkType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, false},
    {&CLSID_DETopologyType, L"DETopology", IDETopologyType::iid, IDETopology::iid, CLSID_DETopology,
     {IDETopologyType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, true},
    {&CLSID_DETextType, L"DEText", IDETextType::iid, IDEText::iid, GUID_NULL,
     {IDETextType::iid, IDEDatasetType::iid}, false},
    {&CLSID_DETableType, L"DETable", IDETableType::iid, IDETable::iid, CLSID_DETable,
     {IDETableType::iid, IDEDatasetType::iid}, true},
    {&CLSID_DERelationshipClassType, L"DERelationshipClass", IDERelationshipClassType::iid,
     IDERelationshipClass::iid, GUID_NULL, {IDERelationshipClassType::iid, IDEDatasetType::iid}, false},
    {&CLSID_DERasterDatasetType, L"DERasterDataset", IDERasterDatasetType::iid, IDERasterDataset::iid,
     CLSID_DERasterDataset, {IDERasterDatasetType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, true},
    {&CLSID_DERasterBandType, L"DERasterBand", IDERasterBandType::iid, IDERasterBand::iid, CLSID_DERasterBand,
     {IDERasterBandType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, true},
    {&CLSID_DETinType, L"DETin", IDETinType::iid, IDETin::iid, CLSID_DETin,
     {IDETinType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, true},
    {&CLSID_DECadDrawingType, L"DECadDrawing", IDEDrawingType::iid, IDEDrawing::iid, CLSID_DEDrawing,
     {IDEDrawingType::iid, IDEDatasetType::iid}, true},
    // A raster catalog is a feature class of rasters: feature class types
    // take it.
    {&CLSID_DERasterCatalogType, L"DERasterCatalog", IDERasterCatalogType::iid, IDERasterCatalog::iid, GUID_NULL,
     {IDERasterCatalogType::iid, IDEFeatureClassType::iid, IDEDatasetType::iid, IDETableType::iid,
      IDEGeoDatasetType::iid},
     false},
    {&CLSID_DETerrainType, L"DETerrain", IDETerrainType::iid, IDETerrain::iid, CLSID_DETerrain,
     {IDETerrainType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, true},
    {&CLSID_DELasDatasetType, L"DELasDataset", IDELasDatasetType::iid, IDELasDataset::iid, CLSID_DELasDataset,
     {IDELasDatasetType::iid, IDEDatasetType::iid, IDEGeoDatasetType::iid}, true},
    {&CLSID_DEBuildingType, L"DEBuilding", IDEBuildingType::iid, IDEBuilding::iid, CLSID_DEBuilding,
     {IDEBuildingType::iid, IDEDatasetType::iid}, true},
};

template <std::size_t I>
class ElementType final
    : public platform::CountedObject<GPDataType, platform::Answers<IGPDataType, IClone>, IDataElementType> {
    static constexpr const TypeRecord& K = kElementTypes[I];

public:
    ElementType()
    {
        descriptor_.name = K.name;
        descriptor_.displayName = K.name;
        descriptor_.typeClass = *K.clsid;
        descriptor_.valueClass = K.valueClass;
        descriptor_.kindInterface = K.kind;
        descriptor_.valueInterface = K.valueFace;
    }

    // The type that accepts nothing answers every question with an error.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override
    {
        if (K.kind != GUID_NULL)
            return GPDataType::ValidateDataType(other, message);
        CLEAR_OUT_OR_RETURN(message);
        RETURN_HR_IF_NULL(E_POINTER, other);
        return MakeDataTypeErrorMessage(VARIANT_FALSE, other, message);
    }
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override
    {
        if (K.kind != GUID_NULL)
            return GPDataType::ValidateValue(value, domain, message);
        CLEAR_OUT_OR_RETURN(message);
        RETURN_HR_IF_NULL(E_POINTER, value);
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    }

    // IDataElementType: a new element of the type's class.
    HRESULT CreateOutputDataElement(BSTR catalogPath, BSTR name, IDataElement** element) override
    {
        return platform::elemfound::NewOutputDataElement(K.valueClass, catalogPath, name, element);
    }

private:
    ~ElementType() override = default;

    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        if (K.outputs && riid == IDataElementType::iid)
            return static_cast<IDataElementType*>(this);
        for (const IID& marker : K.markers)
            if (marker != GUID_NULL && marker == riid)
                return static_cast<IGPDataType*>(this);
        return nullptr;
    }
};

template <std::size_t... I>
bool RegisterTypes(std::index_sequence<I...>) noexcept
{
    return (SUCCEEDED(CoRegisterPlatformFunction(*kElementTypes[I].clsid,
                                                 &platform::CreatePlatformObject<ElementType<I>>)) &&
            ...);
}

const bool g_registered = RegisterTypes(std::make_index_sequence<std::size(kElementTypes)>());

} // namespace
