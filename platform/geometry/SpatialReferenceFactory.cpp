// The spatial reference factory: EPSG codes, WKT texts, projection files and
// exact EPSG names become spatial reference objects.
#include "geometry/SpatialReferenceFactory.h"

#include "GeoTransformationObjects.h"
#include "SpatialReferenceObjects.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "geometry/GeoTransformations.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform::geometry {
namespace {

// Reads a projection file: read-only, a regular file only (no device or
// pipe that could block or never end), at most the definition cap.
HRESULT ReadProjectionFile(std::wstring_view path, std::string& text)
{
    // A path with an embedded null is refused because code that treats it as a C string would stop
    // at the null and could open a different file.
    RETURN_HR_IF(E_INVALIDARG, path.empty() || path.find(L'\0') != std::wstring_view::npos);
    std::string bytes;
    const HRESULT read = ReadWholeFile(SystemFromWide(path), kMaxSpatialReferenceText, bytes);
    // These two read results get their own error codes, so they must be tested before the general
    // failure check below, which would return them unchanged.
    RETURN_HR_IF(E_ACCESSDENIED, read == PLATFORM_E_NOT_A_FILE);
    RETURN_HR_IF(GEOMETRY_E_TOO_LONG, read == PLATFORM_E_FILE_TOO_LARGE);
    RETURN_IF_FAILED(read);
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // A UTF-8 byte order mark is three bytes in front of the definition. It is cut off so that the
    // parser sees the definition's first character first.
    if (bytes.starts_with(bom))
        bytes.erase(0, bom.size());
    // The caller's string is written only here, so a failed read leaves it as it was.
    text = std::move(bytes);
    return S_OK;
}

HRESULT SetPrecisionFlag(ISpatialReference* spatialReference, bool high)
{
    auto precision = QueryAs<ISpatialReferenceResolution>(spatialReference);
    RETURN_HR_IF_NULL(E_NOINTERFACE, precision);
    return precision->put_IsHighPrecision(high ? VARIANT_TRUE : VARIANT_FALSE);
}

// The non-empty, finite corners of an extent; false for any other.
bool ExtentCorners(IEnvelope* extent, double corners[4])
{
    // Starts as true, so an extent counts as empty unless the call says otherwise.
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!extent || FAILED(extent->get_IsEmpty(&empty)) || empty ||
        FAILED(extent->QueryCoords(&corners[0], &corners[1], &corners[2], &corners[3])))
        return false;
    // Equal corners pass, so a single point or a line is a valid extent of zero width or height.
    // Swapped corners do not.
    return std::all_of(corners, corners + 4, [](double c) { return std::isfinite(c); }) && corners[0] <= corners[2] &&
           corners[1] <= corners[3];
}

// Places the copy's low-precision XY grid on the extent: the resolution
// kept when the extent fits its steps, else coarsened (or refused when the
// extent is to be kept).
HRESULT FitLowPrecisionGrid(ISpatialReference* copy, bool keepExtent, const double corners[4])
{
    auto grids = QueryAs<ISpatialReferenceGridResolution>(copy);
    RETURN_HR_IF_NULL(E_NOINTERFACE, grids);
    double resolution = 0;
    RETURN_IF_FAILED(grids->get_XYResolution(VARIANT_FALSE, &resolution));
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    // The default is then read back, because the scale below is one divided by the resolution.
    if (!(resolution > 0)) {
        RETURN_IF_FAILED(grids->SetDefaultXYResolution());
        RETURN_IF_FAILED(grids->get_XYResolution(VARIANT_FALSE, &resolution));
    }
    // One scale serves both axes, so the longer side decides whether the extent fits.
    const double width = std::max(corners[2] - corners[0], corners[3] - corners[1]);
    // Finite corners can still overflow when subtracted: -1e308 to 1e308 gives infinity.
    RETURN_HR_IF(E_INVALIDARG, !std::isfinite(width));
    // The grid's last steps are kept free so that the extent's far corner
    // stays inside the domain after rounding.
    const double usable = kLowPrecisionSteps - 2;
    // Scale is steps per unit: a resolution of 0.001 gives 1000, and a width of 500 then takes
    // 500,000 steps.
    double scale = 1.0 / resolution;
    if (width * scale > usable) {
        RETURN_HR_IF(E_INVALIDARG, keepExtent);
        // Spreads the longer side over exactly the usable steps. A side ten times too long cuts
        // the scale to a tenth, which makes the resolution ten times coarser. The width cannot be
        // zero here, since a zero width never exceeds the limit.
        scale = usable / width;
    }
    // The lower left corner becomes the origin, so grid positions inside the extent count upward
    // from zero.
    return copy->SetXYOriginAndScale(corners[0], corners[1], scale);
}

class SpatialReferenceFactory final
    : public PlatformObject<ISpatialReferenceFactory, ISpatialReferenceFactory2, ISpatialReferenceFactoryPrecision,
                            ISpatialReferenceFactoryCustom> {
public:
    HRESULT CreateFromText(BSTR text, ISpatialReference** spatialReference, LONG* countRead) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        if (countRead)
            *countRead = 0;
        const std::wstring_view wkt = BstrView(text);
        RETURN_HR_IF(GEOMETRY_E_TOO_LONG, wkt.size() > kMaxSpatialReferenceText);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(SpatialReferenceFromText(SystemFromWide(wkt), spatialReference));
            // The count is the length of the whole text in wide characters, not a position
            // reported by the parser. It is optional, and stays zero when the text is too long or
            // parsing fails.
            if (countRead)
                *countRead = static_cast<LONG>(wkt.size());
            return S_OK;
        });
    }
    HRESULT CreateFromFile(BSTR path, ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        return kavo::Boundary([&]() -> HRESULT {
            std::string text;
            RETURN_IF_FAILED(ReadProjectionFile(BstrView(path), text));
            return SpatialReferenceFromText(text, spatialReference);
        });
    }
    HRESULT CreateFromCode(LONG code, ISpatialReference** spatialReference) override
    {
        return SpatialReferenceFromCode(code, spatialReference);
    }
    HRESULT GetPredefinedGeographicTransformations(IEnumGeoTransformation** transformations) override
    {
        return PredefinedTransformations(transformations);
    }
    // Gives the same result as the method above, since both forward to one function.
    HRESULT GetPredefinedGeographicTransformationsEx(IEnumGeoTransformation** transformations) override
    {
        return PredefinedTransformations(transformations);
    }
    HRESULT GetGeoTransformationDefaults(IGeoTransformationOperationSet** set) override
    {
        return DefaultTransformationSet(set);
    }
    HRESULT CreateGeoTransformation(LONG code, IGeoTransformation** transformation) override
    {
        return PredefinedTransformation(code, transformation);
    }

    // ISpatialReferenceFactoryPrecision
    HRESULT ConstructHighPrecisionSpatialReference(ISpatialReference* source, LONG, LONG, LONG,
                                                   ISpatialReference** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        RETURN_HR_IF_NULL(E_POINTER, source);
        // Without an XY grid there is nothing to carry over.
        VARIANT_BOOL hasXY = VARIANT_FALSE;
        RETURN_IF_FAILED(source->HasXYPrecision(&hasXY));
        RETURN_HR_IF(E_INVALIDARG, !hasXY);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<ISpatialReference> made;
            // The flag is changed on the copy, not on the source. If a step fails, the smart
            // pointer releases the copy and the caller's pointer stays null.
            RETURN_IF_FAILED(CopyOf(source, made, CopyPolicy::Refuse));
            RETURN_IF_FAILED(SetPrecisionFlag(made.get(), true));
            *copy = made.detach();
            return S_OK;
        });
    }
    // Unlike the high-precision method, this does not demand an XY grid on the source.
    HRESULT ConstructLowPrecisionSpatialReference(VARIANT_BOOL keepExtent, ISpatialReference* source,
                                                  IEnvelope* extent, ISpatialReference** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        RETURN_HR_IF_NULL(E_POINTER, source);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<ISpatialReference> made;
            RETURN_IF_FAILED(CopyOf(source, made, CopyPolicy::Refuse));
            RETURN_IF_FAILED(SetPrecisionFlag(made.get(), false));
            double corners[4] = {};
            // A null, empty, non-finite or inverted extent is not an error: the fit is skipped,
            // and keepExtent then has no effect.
            if (ExtentCorners(extent, corners))
                RETURN_IF_FAILED(FitLowPrecisionGrid(made.get(), keepExtent != VARIANT_FALSE, corners));
            *copy = made.detach();
            return S_OK;
        });
    }

    // ISpatialReferenceFactoryCustom
    HRESULT GetCustomTransformations(IArray** transformations) override
    {
        return CustomTransformations(transformations);
    }
    HRESULT FindByName(BSTR name, LONG kind, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        ComPtr<ISpatialReference> found;
        RETURN_IF_FAILED(SpatialReferenceFromName(BstrView(name), kind, found.put()));
        *object = found.get();
        // The caller needs a reference of its own, because the local pointer releases its one on
        // return.
        found->AddRef();
        return S_OK;
    }

private:
    // Private, so outside code cannot delete the object directly or place it on the stack.
    ~SpatialReferenceFactory() override = default;
};

// Fits ranges to low-precision grids.
class DomainFitter final : public PlatformObject<IDomainFitter> {
public:
    // Returns a range that starts at min and spans the full number of grid steps at the given
    // units per step count. Units of zero ask for a scale chosen from the range itself.
    HRESULT FitRange(double min, double max, double units, double* fittedMin, double* fittedMax) override
    {
        RETURN_IF_NULL_OUT(fittedMin);
        RETURN_IF_NULL_OUT(fittedMax);
        *fittedMin = *fittedMax = 0;
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(min) || !std::isfinite(max) || max < min);
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(units) || units < 0);
        const double width = max - min;
        // For 100 to 300 the units become the step count divided by 200, which puts the top at
        // about 300. A range of zero width gets one unit of room, so 5 to 5 yields 5 to 6.
        if (units == 0)
            units = width > 0 ? kLowPrecisionSteps / width : kLowPrecisionSteps;
        const double top = min + kLowPrecisionSteps / units;
        // Also catches a width that overflowed, or units so small that the division did, since
        // both make the top infinite. A finite top below max means the given units are too fine
        // for the range.
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(top) || max > top);
        *fittedMin = min;
        *fittedMax = top;
        return S_OK;
    }

private:
    ~DomainFitter() override = default;
};

// Registration happens while this constant is initialised, before any class here can be created
// through its class ID. The second class is registered only if the first succeeds.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_SpatialReferenceFactory, &CreatePlatformObject<SpatialReferenceFactory>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DomainFitter, &CreatePlatformObject<DomainFitter>));

} // namespace
} // namespace platform::geometry
