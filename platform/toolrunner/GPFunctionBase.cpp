/*
 * Gives geoprocessing code free helper functions that read settings and check inputs. GetStringEnv
 * fetches an environment value as text, and GetAOI and GetCellsize parse that text into numbers
 * and check them, while GetOutputSpatialRef reads its value as an object. In these, S_FALSE or a
 * null return means that the setting is missing or unusable, which is not treated as an error. No
 * state is kept between calls, so the helpers can be called in any order.
 */
#include "toolrunner/GPFunctionBase.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/SpatialReferenceInterfaces.h"
#include "veltraxis/UnitInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <cmath>
#include <cwchar>
#include <vector>

namespace GPFunctionBase {

// Asks the dataset's spatial reference first, then the workspace, and takes the first answer it
// gets. When neither can answer, the result is high precision.
bool GetDomainPrecision(IFeatureWorkspace* workspace, IFeatureDataset* dataset)
{
    if (const auto geoDataset = QueryAs<IGeoDataset>(dataset)) {
        ComPtr<ISpatialReference> spatialReference;
        VARIANT_BOOL high = VARIANT_TRUE;
        if (SUCCEEDED(geoDataset->get_SpatialReference(spatialReference.put())))
            if (const auto precision = QueryAs<ISpatialReferenceResolution>(spatialReference.get()))
                if (SUCCEEDED(precision->get_IsHighPrecision(&high)))
                    return high != VARIANT_FALSE;
    }
    if (const auto stored = QueryAs<IWorkspaceDomainPrecision>(workspace)) {
        VARIANT_BOOL high = VARIANT_TRUE;
        if (SUCCEEDED(stored->get_StoresHighPrecision(&high)))
            return high != VARIANT_FALSE;
    }
    return true;
}

// Tries the value as one with a unit, converted with the help of the spatial reference, then as a
// plain number taken as it is. Zero also stands for a null or unreadable value, so callers cannot
// tell those from a real distance of 0.
double GetLinearDistanceFromSR(IGPValue* value, ISpatialReference* spatialReference)
{
    if (!value)
        return 0;
    if (const auto unit = QueryAs<IGPUnitImpl>(value)) {
        double converted = 0;
        if (SUCCEEDED(unit->ConvertToCoordinateUnits(spatialReference, &converted)))
            return converted;
    }
    double number = 0;
    if (const auto plain = QueryAs<IGPDouble>(value); plain && SUCCEEDED(plain->get_Value(&number)))
        return number;
    return 0;
}

// Returns S_OK only with non-empty text; a missing manager, environment or value gives S_FALSE
// with text cleared. Callers must compare with S_OK, because SUCCEEDED is also true for S_FALSE.
HRESULT GetStringEnv(IGPEnvironmentManager* environments, const wchar_t* name, std::wstring& text)
{
    text.clear();
    if (!environments)
        return S_FALSE;
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IGPEnvironment> environment;
        // A lookup that answers S_FALSE counts as not found, hence the comparison with S_OK
        // instead of a FAILED test.
        if (environments->FindEnvironment(BString(name).get(), environment.put()) != S_OK || !environment)
            return S_FALSE;
        ComPtr<IGPValue> value;
        if (FAILED(environment->get_Value(value.put())) || !value)
            return S_FALSE;
        VARIANT_BOOL empty = VARIANT_TRUE;
        if (FAILED(value->IsEmpty(&empty)) || empty)
            return S_FALSE;
        BString read;
        RETURN_IF_FAILED(value->GetAsText(read.put()));
        text = read.view();
        return text.empty() ? S_FALSE : S_OK;
    });
}

// The returned pointer carries a reference that the caller must release, as detach gives up
// ownership. If kind is passed, it ends as 1 when a reference is returned and as 0 otherwise.
ISpatialReference* GetOutputSpatialRef(IUnknown* environments, SHORT* kind)
{
    if (kind)
        *kind = 0;
    const auto manager = QueryAs<IGPEnvironmentManager>(environments);
    if (!manager)
        return nullptr;
    try {
        ComPtr<IGPEnvironment> environment;
        ComPtr<IGPValue> value;
        VARIANT_BOOL empty = VARIANT_TRUE;
        if (manager->FindEnvironment(BString(L"outputCoordinateSystem").get(), environment.put()) != S_OK ||
            !environment || FAILED(environment->get_Value(value.put())) || !value ||
            FAILED(value->IsEmpty(&empty)) || empty)
            return nullptr;
        ComPtr<ISpatialReference> found;
        if (const auto system = QueryAs<IGPCoordinateSystem>(value.get()))
            (void)system->get_SpatialReference(found.put());
        else if (const auto reference = QueryAs<IGPSpatialReference>(value.get()))
            (void)reference->get_SpatialReference(found.put());
        if (found && kind)
            *kind = 1;
        return found.detach();
    } catch (...) {
        // There is no HRESULT to report through, so an exception comes out as no reference.
        return nullptr;
    }
}

HRESULT GetLeftMostWS(IDataset* dataset, IWorkspace** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    RETURN_HR_IF_NULL(E_POINTER, dataset);
    return dataset->get_Workspace(workspace);
}

bool HasPrivateEditSession(IDataset*) { return false; }

// Empty geometries count as invalid, and so do those that offer no validity check or whose check
// fails. Both flags start at the value that refuses.
bool IsGeometryValid(IGeometry* geometry)
{
    if (!geometry)
        return false;
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (FAILED(geometry->get_IsEmpty(&empty)) || empty != VARIANT_FALSE)
        return false;
    auto validity = QueryAs<IGeometryValidity>(geometry);
    VARIANT_BOOL valid = VARIANT_FALSE;
    return validity && SUCCEEDED(validity->get_IsValid(&valid)) && valid != VARIANT_FALSE;
}

namespace {

// The finite numbers of a text separated by blanks; false when anything
// else stands in it.
bool ReadNumbers(const std::wstring& text, std::vector<double>& numbers)
{
    // Blanks are skipped before the end test, so trailing blanks do no harm and blank text
    // succeeds with no numbers; callers check the count.
    numbers.clear();
    const wchar_t* at = text.c_str();
    for (;;) {
        while (*at == L' ' || *at == L'\t')
            ++at;
        if (!*at)
            return true;
        wchar_t* end = nullptr;
        const double number = std::wcstod(at, &end);
        // end equals at when nothing could be read: for "1 2 x" the third pass stops at x and
        // returns false. A number such as 1e999 overflows to infinity and is refused by the finite
        // test.
        if (end == at || !std::isfinite(number))
            return false;
        numbers.push_back(number);
        at = end;
    }
}

} // namespace

// Needs four numbers, the third not below the first and the fourth not below the second. "0 0 10
// 5" gives an envelope, while "10 0 0 5" gives S_FALSE because 0 < 10. Equal sides are allowed.
HRESULT GetAOI(IGPEnvironmentManager* environments, ISpatialReference*, IEnvelope** extent)
{
    CLEAR_OUT_OR_RETURN(extent);
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        std::vector<double> numbers;
        if (GetStringEnv(environments, L"extent", text) != S_OK || !ReadNumbers(text, numbers) ||
            numbers.size() != 4 || numbers[2] < numbers[0] || numbers[3] < numbers[1])
            return S_FALSE;
        ComPtr<IEnvelope> made;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_Envelope, made)) || !made);
        RETURN_IF_FAILED(made->PutCoords(numbers[0], numbers[1], numbers[2], numbers[3]));
        *extent = made.detach();
        return S_OK;
    });
}

// Needs exactly one number above zero: "30" gives 30, while "0", "-5" and "30 30" give S_FALSE and
// leave the output at 0.
HRESULT GetCellsize(IGPEnvironmentManager* environments, ISpatialReference*, double* cellSize)
{
    RETURN_IF_NULL_OUT(cellSize);
    *cellSize = 0.0;
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        std::vector<double> numbers;
        if (GetStringEnv(environments, L"cellSize", text) != S_OK || !ReadNumbers(text, numbers) ||
            numbers.size() != 1 || !(numbers[0] > 0.0))
            return S_FALSE;
        *cellSize = numbers[0];
        return S_OK;
    });
}

HRESULT SyncFieldDescriptions(IUnknown*) { return S_OK; }

} // namespace GPFunctionBase
