// GPRasterDataLayer: a raster carried by value (the raster data value's
// data object and format) with a layer description saying how it is drawn:
// a document-model object or the older drawing description.
// GPRasterDataLayerType is its data type, which also passes for a raster
// data type. Descriptions are neither compared nor part of emptiness.
//
// Stream form: a 16-bit version (2 for the newer product line, 1 for the
// older), the base's part, the data object and the format, then the
// description: for a document of version 2 or lower the null object; in
// version 2 its text through the document model's text serializer; in
// version 1 the object form, a document-model object wrapped in the older
// description (text holder, part list, drawing part, description) for
// older readers. Reading a version 1 form unwraps an older description
// whose list holds exactly one text that reads as a document-model object.
// XML form: type "GPRasterDataLayer" in the document's namespace, the base's
// part, "Data" (when there is a data object), "Format", and the description
// as "LayerDrawingDescription", except in 9.0 and 9.2 documents. The form of
// an empty value read into one that holds a raster lets its data object go.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DocumentVersionSupport.h"
#include "framework/DataTypeClassIds.h"
#include "layers/GPRasterData.h"
#include "layers/MapKinds.h"
#include "layers/RasterDataPart.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "veltraxis/IGPRasterData.h"
#include "veltraxis/IGPRasterDataLayer.h"

namespace kavo {

class GPRasterDataLayer final : public RasterDataPart<GPRasterDataLayer>,
                                public IGPRasterDataLayer,
                                public IGPLayerDescription,
                                public IDocumentVersionSupport {
    KAVO_INTERFACES(GPRasterDataLayer, IGPRasterDataLayer, IGPLayerDescription, IGPRasterData, IGPValue,
                    IXMLSerialize, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IDocumentVersionSupport)
    KAVO_IDENTITY(kGPRasterDataLayerIdentity)

public:
    static constexpr auto Members() { return DataMembers(); }
    static constexpr bool kXmlBaseLenient = true;

    explicit GPRasterDataLayer(IUnknown* outer) noexcept : RasterDataPart(outer, Identity) {}

    using GPValue::get_DataType;

    // IGPLayerDescription
    HRESULT get_LayerDescription(IUnknown** description) override;
    HRESULT putref_LayerDescription(IUnknown* description) override;
    HRESULT GetLayerDescription(IUnknown** description) override;

    // Stream and XML forms with the description.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the other must be a raster data layer. A copy gets a copy of
    // the description (none when it cannot be copied); descriptions are not
    // compared.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // IDocumentVersionSupport: from version 2; older documents receive a
    // GPString with the (empty) text.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPRasterDataLayer() override = default;

    HRESULT SaveDescription(IStream* stream, SHORT version);
    HRESULT LoadDescription(IStream* stream, SHORT version, ComPtr<IUnknown>& description);

    ComPtr<IUnknown> description_;
};

using GPRasterDataLayerType = DataType<kGPRasterDataLayerTypeKind, IGPRasterDataLayerType, IGPRasterDataType>;

} // namespace kavo
