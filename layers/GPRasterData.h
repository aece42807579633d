// GPRasterData: a raster carried by value, as a data object holding the
// raster's content and the name of its file format ("tif" unless set), and
// GPRasterDataType, its data type. The value has no text form: its text is
// always empty and setting a text only empties it (the format kept).
//
// Stream form version 1: the base's part, the data object (foundation
// object form, the data object class only), the format (String form).
// XML form: type "GPRasterData"; unless the value is flagged empty the data
// object as "Data" (when it has one) and the format as "Format"; reading
// takes "Data" as a "ZOVData" object and an absent "Format" as empty.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "layers/MapKinds.h"
#include "layers/RasterDataPart.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "veltraxis/IGPRasterData.h"

namespace kavo {

class GPRasterData final : public RasterDataPart<GPRasterData>, public IDocumentVersionSupport {
    KAVO_INTERFACES(GPRasterData, IGPRasterData, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPRasterDataIdentity)

public:
    static constexpr auto Members() { return DataMembers(); }
    static constexpr bool kXmlBaseLenient = true;

    explicit GPRasterData(IUnknown* outer) noexcept : RasterDataPart(outer, Identity) {}

    // IXMLSerialize: the format is written whenever the value is not
    // flagged empty, with or without a data object, so that it survives.
    HRESULT Serialize(IXMLSerializeData* data) override;

    using GPValue::get_DataType;

    // IDocumentVersionSupport: from version 2; older documents receive a
    // GPString with the (empty) text.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPRasterData() override = default;
};

using GPRasterDataType = DataType<kGPRasterDataTypeKind, IGPRasterDataType>;

} // namespace kavo
