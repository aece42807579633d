#include "toolrunner/GeoprocessingUtil.h"

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "geometry/Geometry.h"

namespace GeoprocessingUtil {

namespace {

// Characters that split or quote an item when it is read back.
constexpr std::wstring_view kQuotedCharacters = L" \t\n\v\f\r;\"'()";

} // namespace

bool NeedsQuote(std::wstring_view text) noexcept
{
    return text.find_first_of(kQuotedCharacters) != std::wstring_view::npos;
}

} // namespace GeoprocessingUtil

namespace GeoprocessingUtil {

bool Is3DObjectFeatureDataset(IUnknown* element) noexcept
{
    auto featureClass = QueryAs<IDEFeatureClass>(element);
    LONG shapeType = 0;
    VARIANT_BOOL hasZ = VARIANT_FALSE;
    return featureClass && SUCCEEDED(featureClass->get_ShapeType(&shapeType)) && shapeType == kavoGeometryMultiPatch &&
           SUCCEEDED(featureClass->get_HasZ(&hasZ)) && hasZ;
}

} // namespace GeoprocessingUtil
