#include "values/GPCellSizeXY.h"

#include "com/errors.h"
#include "docmodel/DataConnection.h"
#include "elemfound/RasterKinds.h"
#include "gridfound/RasterProperties.h"
#include "geometry/Geometry.h"
#include "gridfound/Raster.h"
#include "gridscope/GeoUtil.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "values/NumberTokens.h"
#include "values/ValueFrame.h"
#include "veltraxis/RasterLayerInterfaces.h"
#include "viewfound/Tavrin.h"

namespace kavo {

HRESULT GPCellSizeXY::get_Raster(IRaster** raster) { return raster_.copy_to(raster); }

HRESULT GPCellSizeXY::Empty()
{
    raster_.reset();
    return XYValue::Empty();
}

// Each failure here is a plain false without a message, because the caller still has the number
// reading to try.
bool GPCellSizeXY::ReadRaster(BSTR text)
{
    ComPtr<IXmlTextSerializer> serializer;
    ComPtr<IUnknown> object;
    if (FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer)) ||
        FAILED(serializer->ReadFromText(text, 0, 0, object.put())))
        return false;
    auto connection = QueryAs<ICIMDataConnection>(object.get());
    ComPtr<IRaster> raster;
    if (!connection || FAILED(Tavrin::GetRasterFromDataConnection(connection.get(), raster.put())) || !raster)
        return false;
    // A raster without raster properties gives no cell size: it is not
    // kept, and the text is read as numbers.
    auto properties = QueryAs<IRasterProperties>(raster.get());
    ComPtr<IPnt> size;
    if (!properties || FAILED(properties->get_MeanCellSize(size.put())) || !size)
        return false;
    // Both sizes go into locals before any member changes. A failure on the second one therefore
    // leaves no raster or half-set size behind for the number reading.
    double x = 0;
    double y = 0;
    if (FAILED(size->get_X(&x)) || FAILED(size->get_Y(&y)))
        return false;
    raster_ = std::move(raster);
    put_X(x);
    put_Y(y);
    return true;
}

HRESULT GPCellSizeXY::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    // Comes before both readings, so even a text that is then refused drops the raster an earlier
    // text named.
    Empty();
    if (ReadRaster(text))
        return S_OK;
    ComPtr<IGPParseString2> tokenizer;
    RETURN_IF_FAILED(NewTokenizer(tokenizer));
    double x = 0;
    if (FAILED(SetNumberText(tokenizer.get(), text)) || FAILED(tokenizer->NextDouble(&x)))
        return SetMessageError(*message, kMessageNotACellSize);
    // Without a second number the sizes are equal; a second token that is
    // no number (or out of range) refuses the whole text.
    double y = x;
    // The token is fetched as text first, which tells a missing second size from an unreadable
    // one; tokens after the second are not looked at.
    BString second;
    if (SUCCEEDED(tokenizer->NextToken(second.put())) && !second.empty() &&
        FAILED(tokenizer->StringToDouble(second.get(), &y)))
        return SetMessageError(*message, kMessageNotACellSize);
    // Nothing is stored until both sizes are known: 10 alone gives 10 by 10, 10 followed by 20
    // gives 10 by 20, and 10 followed by abc stores neither.
    put_X(x);
    put_Y(y);
    return S_OK;
}

HRESULT GPCellSizeXY::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kCellSizeSupportedFrom, version, supported);
}

HRESULT GPCellSizeXY::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IAnalysisCellSize> older;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_AnalysisCellSize, older));
    RETURN_HR_IF_NULL(E_FAIL, older);
    double x = 0;
    RETURN_IF_FAILED(get_X(&x));
    // The older value takes a single number, so sizes of 10 by 20 become 10.
    RETURN_IF_FAILED(older->put_Value(Variant::FromR8(x).get(), nullptr));
    return QueryTo<IUnknown>(older, replacement);
}

HRESULT GPCellSizeXYType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    static constexpr IID kinds[] = {IGPCellSizeXYType::iid, IDERasterDatasetType::iid, IDERasterBandType::iid,
                                    IGPRasterLayerType::iid};
    return ValidateDataTypeAccepting(other, kinds, message);
}

HRESULT GPCellSizeXYType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    static constexpr IID kinds[] = {IGPCellSizeXY::iid, IDERasterDataset::iid, IDERasterBand::iid,
                                    IGPRasterLayer2::iid};
    return ValidateValueAccepting(value, domain, kinds, message);
}

HRESULT GPCellSizeXYType::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kCellSizeSupportedFrom, version, supported);
}

HRESULT GPCellSizeXYType::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    // The new reference passes to the caller through detach, so it must not be released here as
    // well.
    ComPtr<IUnknown> older;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_AnalysisCellSizeType, older));
    *replacement = older.detach();
    return S_OK;
}

} // namespace kavo
