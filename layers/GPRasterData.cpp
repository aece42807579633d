/*
 * Writes a raster carried by value to XML, with the type name first, then the base's part, then
 * data and format unless the value is flagged empty, and gives documents too old for it a text
 * replacement.
 */
#include "layers/GPRasterData.h"

#include "com/errors.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr kavoTerrixVersion kSupportedFrom = 2;

} // namespace

HRESULT GPRasterData::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    if (EmptyFlag())
        return S_OK;
    return WriteDataAndFormat(data);
}

HRESULT GPRasterData::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPRasterData::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithText(this, replacement);
}

} // namespace kavo
