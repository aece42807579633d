// The layer values and data types that sit directly on the layer bases:
// the plain kinds as leaves of the template pair, and the kinds with
// members or operations of their own.
#pragma once

#include "layers/LayerKinds.h"
#include "toolrunner/HeldUtilities.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {

using GPLayer = LayerValue<kGPLayerKind, IGPLayer, LayerVersionSupport>;
using GPLayerType = LayerType<kGPLayerKind, IGPLayerType>;
using GP3DTilesLayer = LayerValue<kGP3DTilesLayerKind, IGP3DTilesLayer, LayerVersionSupportGEN>;
using GP3DTilesLayerType = LayerType<kGP3DTilesLayerKind, IGP3DTilesLayerType>;
using GPDiagramLayerType = LayerType<kGPDiagramLayerKind, IGPDiagramLayerType>;
using GPElevationSurfaceLayerType = LayerType<kGPElevationSurfaceLayerKind, IGPElevationSurfaceLayerType>;
using GPGraphicsLayer = LayerValue<kGPGraphicsLayerKind, IGPGraphicsLayer>;
using GPGraphicsLayerType = LayerType<kGPGraphicsLayerKind, IGPGraphicsLayerType>;
using GPInternetTiledLayer = LayerValue<kGPInternetTiledLayerKind, IGPInternetTiledLayer, LayerVersionSupportGEN>;
using GPInternetTiledLayerType = LayerType<kGPInternetTiledLayerKind, IGPInternetTiledLayerType>;
using GPLasDatasetLayerType = LayerType<kGPLasDatasetLayerKind, IGPLasDatasetLayerType>;
using GPMapServerLayer = LayerValue<kGPMapServerLayerKind, IGPMapServerLayer, LayerVersionSupportGEN>;
using GPMapServerLayerType = LayerType<kGPMapServerLayerKind, IGPMapServerLayerType>;
using GPTinLayerType = LayerType<kGPTinLayerKind, IGPTinLayerType>;
using GPTopologyLayer = LayerValue<kGPTopologyLayerKind, IGPTopologyLayer>;
using GPTopologyLayerType = LayerType<kGPTopologyLayerKind, IGPTopologyLayerType>;
using GPVectorLayer = LayerValue<kGPVectorLayerKind, IGPVectorLayer, LayerVersionSupportGEN>;
using GPVectorLayerType = LayerType<kGPVectorLayerKind, IGPVectorLayerType>;

// A layer that looks its text up as a map member: a member of this kind is
// copied in; any other text is kept as the name string (S_FALSE). Without a
// utilities object: E_UNEXPECTED, the value unchanged.
HRESULT SetLayerTextFromMapMember(GPLayerBase& layer, IClone& self, REFIID kind, HeldUtilities& utilities,
                                  BSTR text, IGPMessage** message);

class GPCatalogDynamicGroupLayer final
    : public LayerValue<kGPCatalogDynamicGroupLayerKind, IGPCatalogDynamicGroupLayer> {
public:
    using LayerValue::LayerValue;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

private:
    ~GPCatalogDynamicGroupLayer() override = default;
    HeldUtilities utilities_;
};

// Keeps an extent and spatial reference of its own, which are neither
// copied, compared nor persisted.
class GPDiagramLayer final : public LayerValue<kGPDiagramLayerKind, IGPDiagramLayer> {
public:
    using LayerValue::LayerValue;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT putref_Extent(IEnvelope* extent) override;
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override;

private:
    ~GPDiagramLayer() override = default;
    HeldUtilities utilities_;
    ComPtr<ISpatialReference> spatialReference_;
    ComPtr<IEnvelope> extent_;
};

// The surface type precedes the base part in the stream; in XML it is the
// child "SurfaceType" after the base's children.
class GPElevationSurfaceLayer final : public LayerValue<kGPElevationSurfaceLayerKind, IGPElevationSurfaceLayer> {
public:
    using LayerValue::LayerValue;
    HRESULT get_SurfaceType(LONG* type) override;
    HRESULT put_SurfaceType(LONG type) override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPElevationSurfaceLayer() override = default;
    LONG surfaceType_ = -1;
};

// The terrain layer and its type stand in as a string value and the string
// data type in documents older than the kind.
template <const LayerKind& K>
class TerrainValueVersionSupport : public LayerVersionSupport<K> {
public:
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

protected:
    ~TerrainValueVersionSupport() = default;
};

template <const LayerKind& K>
class TerrainTypeVersionSupport : public LayerVersionSupport<K> {
public:
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

protected:
    ~TerrainTypeVersionSupport() = default;
};

class GPTerrainLayer final : public LayerValue<kGPTerrainLayerKind, IGPTerrainLayer, TerrainValueVersionSupport> {
public:
    using LayerValue::LayerValue;

private:
    ~GPTerrainLayer() override = default;
    HeldUtilities utilities_;
};
using GPTerrainLayerType = LayerType<kGPTerrainLayerKind, IGPTerrainLayerType, TerrainTypeVersionSupport>;

class GPTinLayer final : public LayerValue<kGPTinLayerKind, IGPTinLayer> {
public:
    using LayerValue::LayerValue;

private:
    ~GPTinLayer() override = default;
    HeldUtilities utilities_;
};

// Keeps the data element it was last given beside the base's, carries it in
// stream version 2 and copies and compares it.
class GPLasDatasetLayer final : public LayerValue<kGPLasDatasetLayerKind, IGPLasDatasetLayer, LayerVersionSupportGEN> {
public:
    using LayerValue::LayerValue;
    HRESULT putref_DataElement(IDataElement* element) override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPLasDatasetLayer() override = default;
    HeldUtilities utilities_;
    ComPtr<IDataElement> kept_;
};

} // namespace kavo
