// The cell size value (a size along X and one along Y, or the cell size of
// a raster named by its data connection) and its data type. Documents
// older than version 5 hold the raster analysis library's cell size value
// and type in their place.
#pragma once

#include "gridfound/Raster.h"
#include "values/DataType.h"
#include "values/ValueKinds.h"
#include "values/XYValue.h"
#include "veltraxis/GeometryValueInterfaces.h"

namespace kavo {

// Message number of the text reader: neither a raster nor a number.
inline constexpr LONG kMessageNotACellSize = 835;
// The first document version that holds the cell size value itself.
inline constexpr kavoTerrixVersion kCellSizeSupportedFrom = 5;

// The raster is the one the last text named; it is neither copied,
// compared nor stored. XML type "GPCellSizeXY".
class GPCellSizeXY final : public XYValue<IGPCellSizeXY>, public IGPCellSizeXY2, public IDocumentVersionSupport {
    KAVO_INTERFACES(GPCellSizeXY, IGPCellSizeXY, IGPCellSizeXY2, IDocumentVersionSupport, IGPValue, IXMLSerialize,
                    IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPCellSizeXYIdentity)

public:
    explicit GPCellSizeXY(IUnknown* outer)
        : XYValue(outer, Identity)
    {
    }

    HRESULT get_Raster(IRaster** raster) override;

    // IGPValue: Empty drops the raster too. The text is a data connection
    // of a raster (whose cell size is taken when the raster has raster
    // properties), or one or two numbers (one sets both sizes).
    HRESULT Empty() override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IDocumentVersionSupport: below version 5, the raster analysis cell
    // size value holding x (y is dropped).
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPCellSizeXY() override = default;

    // Takes the cell size of the raster the text's data connection names;
    // false when the text names none or the raster gives no cell size.
    bool ReadRaster(BSTR text);

    ComPtr<IRaster> raster_;
};

// Accepts cell size types, the raster dataset and band types and raster
// layer types; cell size values, raster datasets and bands, raster layers.
class GPCellSizeXYType final : public DataType<kGPCellSizeXYTypeKind, IGPCellSizeXYType>,
                               public IDocumentVersionSupport {
    KAVO_INTERFACES(GPCellSizeXYType, IGPDataType, IClone, IGPCellSizeXYType, IDocumentVersionSupport)

public:
    using DataType::DataType;

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    // Below version 5, the raster analysis cell size type.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPCellSizeXYType() override = default;
};

} // namespace kavo
