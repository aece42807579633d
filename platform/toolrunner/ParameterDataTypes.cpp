/*
 * Tests what kind of data type a parameter has, maps linear units to area units and unpacks an
 * element's value. The two type tests share one helper, which asks the type itself and then the
 * members of a composite, so a composite passes when one member does. The functions keep no state
 * between calls.
 */
#include "toolrunner/ParameterDataTypes.h"

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "toolrunner/GPLayerBase.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ValueInterfaces.h"

namespace GeoprocessingUtil {
namespace {

// Whether the type, or one member of a composite type, passes the test.
template <class Test>
bool TypeOrMember(IGPDataType* type, Test test)
{
    if (!type)
        return false;
    if (test(type))
        return true;
    auto composite = QueryAs<IGPCompositeDataType>(type);
    LONG count = 0;
    if (!composite || FAILED(composite->get_Count(&count)))
        return false;
    // Goes one level down: a composite inside the composite is tested itself but not opened. A
    // member that can't be read is skipped and the search goes on.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataType> member;
        if (SUCCEEDED(composite->get_DataType(i, member.put())) && member && test(member.get()))
            return true;
    }
    return false;
}

// The squares of the linear units that have them.
struct EquivalentUnit {
    kavoUnits linear;
    kavoAreaUnits areal;
};
// The names cross over: plain names pair with the "US" squares and "Int" names with the plain
// ones. So kavoFeet gives kavoSquareFeetUS, while kavoFeetInt gives kavoSquareFeet. New rows must
// keep to this.
constexpr EquivalentUnit kEquivalentUnits[] = {
    {kavoInches, kavoSquareInchesUS},
    {kavoFeet, kavoSquareFeetUS},
    {kavoYards, kavoSquareYardsUS},
    {kavoMiles, kavoSquareMilesUS},
    {kavoNauticalMiles, kavoSquareNauticalMilesUS},
    {kavoMillimeters, kavoSquareMillimeters},
    {kavoCentimeters, kavoSquareCentimeters},
    {kavoMeters, kavoSquareMeters},
    {kavoKilometers, kavoSquareKilometers},
    {kavoDecimeters, kavoSquareDecimeters},
    {kavoInchesInt, kavoSquareInches},
    {kavoFeetInt, kavoSquareFeet},
    {kavoYardsInt, kavoSquareYards},
    {kavoMilesInt, kavoSquareMiles},
    {kavoNauticalMilesInt, kavoSquareNauticalMiles},
};

} // namespace

bool IsFieldDataType(IGPDataType* type)
{
    // Field types are told by their name, whereas string types below are told by an interface.
    return TypeOrMember(type, [](IGPDataType* candidate) {
        BString name;
        return SUCCEEDED(candidate->get_Name(name.put())) && kavo::EqualsNoCase(name.view(), kFieldDataTypeName);
    });
}

bool IsStringDataType(IGPDataType* type)
{
    return TypeOrMember(type, [](IGPDataType* candidate) { return static_cast<bool>(QueryAs<IGPStringType>(candidate)); });
}

// A unit without a row in the table gives kavoUnknownAreaUnits, which callers have to expect.
kavoAreaUnits GetEquivalentUnits(kavoUnits units) noexcept
{
    for (const EquivalentUnit& unit : kEquivalentUnits)
        if (unit.linear == units)
            return unit.areal;
    return kavoUnknownAreaUnits;
}

} // namespace GeoprocessingUtil

namespace GPFunctionBase {

// Success with a null value is possible when the element unpacks to nothing. Both outputs are
// required and are reset before the first call that can fail.
HRESULT UnpackGPValue(IUnknown* element, IUnknown** value, bool* derived)
{
    RETURN_HR_IF(E_POINTER, !value || !derived);
    *value = nullptr;
    *derived = false;
    auto utilities = ThreadUtilities();
    RETURN_HR_IF_NULL(E_FAIL, utilities);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(utilities->UnpackGPValue(element, unpacked.put()));
    VARIANT_BOOL flag = VARIANT_FALSE;
    // Failing to learn whether the value is derived doesn't fail the unpacking; derived then stays
    // false.
    if (element && SUCCEEDED(utilities->IsElementValueDerived(element, &flag)))
        *derived = flag != VARIANT_FALSE;
    if (unpacked)
        *value = unpacked.detach();
    return S_OK;
}

} // namespace GPFunctionBase
