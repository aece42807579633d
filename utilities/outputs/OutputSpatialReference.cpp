// The output spatial reference of a tool: the input's spatial reference and
// extent, the output coordinate system, explicit M and Z ranges, the
// precision the output location stores and the tolerance, resolution and
// domain environments merged into one; the spatial index grids of a new
// feature class; the unit of a spatial reference.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "geometry/CoordinateSystems.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UnitConversion.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPFunctionBase.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/SpatialReferenceInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace kavo {
namespace {

// The linear units a unit's factory code stands for.
struct UnitCodeRow {
    // Looked up by exact match in UnitsOfLinearUnit. Code 0 has no row, since that function takes
    // it as "no code" and goes by length instead.
    LONG code;
    kavoUnits units;
};
// Several codes may share one unit: 9003, 9004, 9005, 9006 and 9032 all give kavoFeet. The mapping
// therefore can't be turned back into a code. A code without a row ends as kavoUnknownUnits.
constexpr UnitCodeRow kUnitCodes[] = {
    {9001, kavoMeters},       {9031, kavoMeters},      {9002, kavoFeetInt},     {9003, kavoFeet},
    {9004, kavoFeet},         {9005, kavoFeet},        {9006, kavoFeet},        {9032, kavoFeet},
    {9012, kavoYards},        {9013, kavoYards},       {109002, kavoYards},     {9030, kavoNauticalMilesInt},
    {9034, kavoNauticalMilesInt}, {9096, kavoYardsInt}, {9102, kavoDecimalDegrees}, {109008, kavoInchesInt},
    {109009, kavoInches},
};

// Units without a factory code, told by their length.
struct UnitLengthRow {
    // Compared with == and no margin, so a row matches only when the unit reports exactly the same
    // double.
    double metersPerUnit;
    kavoUnits units;
};
// Reached only for factory code 0; a unit with a nonzero code that kUnitCodes lacks is not looked
// up here by its length.
constexpr UnitLengthRow kUnitLengths[] = {
    {1000.0, kavoKilometers},
    {0.001, kavoMillimeters},
    {0.01, kavoCentimeters},
    {0.1, kavoDecimeters},
};

// Picks one of two tables by the code and never falls from one to the other. Code 9002 gives
// kavoFeetInt whatever the length says; code 0 with 1000.0 metres per unit gives kavoKilometers;
// code 0 with 1.0 gives kavoUnknownUnits.
kavoUnits UnitsOfLinearUnit(LONG code, double metersPerUnit)
{
    if (code == 0) {
        for (const UnitLengthRow& row : kUnitLengths)
            if (metersPerUnit == row.metersPerUnit)
                return row.units;
        return kavoUnknownUnits;
    }
    for (const UnitCodeRow& row : kUnitCodes)
        if (row.code == code)
            return row.units;
    return kavoUnknownUnits;
}

// The quiet NaN an output coordinate system's M and Z domains start from.
const double kUnsetDomain = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});

constexpr wchar_t kErrorSource[] = L"Kavo GeoProcessor";
constexpr IID kErrorInterface = MakeGuid("{371DD95A-3B31-4BCB-8429-51C0B7D404EE}");
constexpr LONG kInvalidExtentMessage = 80467;

// A missing resolution interface or a failed call counts as low precision, so the caller gets a
// plain yes or no and no error.
bool IsHigh(ISpatialReference* spatialReference)
{
    VARIANT_BOOL high = VARIANT_FALSE;
    const auto precision = QueryAs<ISpatialReferenceResolution>(spatialReference);
    return precision && SUCCEEDED(precision->get_IsHighPrecision(&high)) && high;
}

// The question is passed as a member pointer, so one helper serves HasXYPrecision, HasZPrecision
// and HasMPrecision. A null reference or a failed call answers false.
bool Has(ISpatialReference* spatialReference, HRESULT (ISpatialReference::*has)(VARIANT_BOOL*))
{
    VARIANT_BOOL answer = VARIANT_FALSE;
    return spatialReference && SUCCEEDED((spatialReference->*has)(&answer)) && answer;
}

// The object a name object opens, asked for I.
template <class I>
ComPtr<I> OpenedAs(IUnknown* name)
{
    // Null comes back in three cases: the object is no name, opening it failed, or the opened
    // object lacks I. Callers test for null only and can't tell them apart.
    const auto opener = QueryAs<IName>(name);
    ComPtr<IUnknown> opened;
    if (!opener || FAILED(opener->Open(opened.put())))
        return nullptr;
    return QueryAs<I>(opened.get());
}

// Whether the output location stores high precision; the location is a
// workspace, a feature dataset or a dataset name.
bool LocationStoresHigh(IUnknown* location)
{
    // The location is first asked directly for both interfaces. A dataset name can then replace
    // these answers with the objects it opens.
    auto dataset = QueryAs<IFeatureDataset>(location);
    auto workspace = QueryAs<IWorkspace>(location);
    if (const auto name = QueryAs<IDatasetName>(location)) {
        ComPtr<IWorkspaceName> workspaceName;
        // The workspace is opened through its own name, and the feature dataset is looked for only
        // once that has worked. A name that fails to open leaves the direct answers in place.
        if (SUCCEEDED(name->get_WorkspaceName(workspaceName.put())) && workspaceName) {
            if (auto opened = OpenedAs<IWorkspace>(workspaceName.get())) {
                workspace = std::move(opened);
                // A feature class name may also lead to the feature dataset that holds the class;
                // without one, dataset keeps its earlier value.
                if (const auto className = QueryAs<IFeatureClassName>(location)) {
                    ComPtr<IDatasetName> datasetName;
                    if (SUCCEEDED(className->get_FeatureDatasetName(datasetName.put())) && datasetName)
                        if (auto openedDataset = OpenedAs<IFeatureDataset>(datasetName.get()))
                            dataset = std::move(openedDataset);
                }
            }
        }
    }
    // Either pointer may be null here, so GetDomainPrecision must decide from whatever the
    // location yielded.
    const auto featureWorkspace = QueryAs<IFeatureWorkspace>(workspace.get());
    return GPFunctionBase::GetDomainPrecision(featureWorkspace.get(), dataset.get());
}

// One tolerance or resolution: its value (-1.0 unknown) and whether an
// environment gave it.
struct Setting {
    // Besides -1.0, a NaN can stand here. It differs from -1.0 in every comparison, so it passes
    // as a known value unless std::isnan is asked first.
    double value = -1.0;
    // Decides two things later: whether an XY value survives a change of coordinate system in step
    // 9, and whether a value is put again after the precision change in step 12.
    bool fromEnvironment = false;
};

// The faces of the spatial reference being built, taken anew whenever it is
// replaced.
struct Faces {
    ComPtr<ISpatialReference> sr;
    // Null when the spatial reference lacks the interface; the setters below then do nothing. The
    // same holds for resolution.
    ComPtr<ISpatialReferenceTolerance> tolerance;
    ComPtr<ISpatialReferenceGridResolution> resolution;

    // All three members must point at one object, so a replacement has to go through here and not
    // through sr alone. The parameter is taken by value and holds the reference while sr is
    // assigned, which lets step 12 pass w.sr itself.
    void Take(ComPtr<ISpatialReference> spatialReference)
    {
        sr = std::move(spatialReference);
        tolerance = QueryAs<ISpatialReferenceTolerance>(sr.get());
        resolution = QueryAs<ISpatialReferenceGridResolution>(sr.get());
    }

    // Each part's tolerance and resolution: the value, or the default for
    // -1.0. Failures of the spatial reference are not the caller's concern.
    void XYTolerance(double value) const
    {
        // The HRESULT is dropped in both branches, so a refused value leaves no trace for the
        // caller. A NaN isn't equal to -1.0 and goes to put_XYTolerance.
        if (tolerance)
            value == -1.0 ? tolerance->SetDefaultXYTolerance() : tolerance->put_XYTolerance(value);
    }
    void ZTolerance(double value) const
    {
        if (tolerance)
            value == -1.0 ? tolerance->SetDefaultZTolerance() : tolerance->put_ZTolerance(value);
    }
    void MTolerance(double value) const
    {
        if (tolerance)
            value == -1.0 ? tolerance->SetDefaultMTolerance() : tolerance->put_MTolerance(value);
    }
    void XYResolution(double value) const
    {
        // The VARIANT_FALSE is the same flag the reads in GenerateOutputSpatialReference pass to
        // get_XYResolution. Reads and writes must agree on it for the numbers to be comparable.
        if (resolution)
            value == -1.0 ? resolution->SetDefaultXYResolution() : resolution->put_XYResolution(VARIANT_FALSE, value);
    }
    void ZResolution(double value) const
    {
        if (resolution)
            value == -1.0 ? resolution->SetDefaultZResolution() : resolution->put_ZResolution(VARIANT_FALSE, value);
    }
    void MResolution(double value) const
    {
        // The M resolution takes no flag, unlike XY and Z, which is why step 15 can't read the
        // three resolutions through one member pointer.
        if (resolution)
            value == -1.0 ? resolution->SetDefaultMResolution() : resolution->put_MResolution(value);
    }
};

// A part's setting: the known value, else the default when the output has a
// location, else the spatial reference keeps its own.
template <class Apply>
void ApplySetting(double value, bool located, Apply apply)
{
    // With 0.001 the setter gets 0.001. With -1.0 and a location it gets -1.0, which the Faces
    // setters turn into the default. With -1.0 and no location it isn't called at all.
    if (value != -1.0)
        apply(value);
    else if (located)
        apply(-1.0);
}

} // namespace

// Every way of not finding a number gives 0.0, so a caller can't tell a missing environment from
// one set to zero. GetSpatialGridSizes relies on this, since 0 there means no grid.
double GPUtilities::GetEnvironmentDouble(IGPEnvironmentManager* environments, const wchar_t* name)
{
    if (!environments)
        return 0.0;
    ComPtr<IGPEnvironment> environment;
    // Tested against S_OK and not with FAILED, so a success code such as S_FALSE also counts as
    // not found.
    if (environments->FindEnvironment(BString(name).get(), environment.put()) != S_OK || !environment)
        return 0.0;
    ComPtr<IGPValue> value;
    if (FAILED(environment->get_Value(value.put())) || !value)
        return 0.0;
    // The value must offer IGPDouble; text or any other kind of value isn't converted and yields
    // 0.0.
    const auto number = QueryAs<IGPDouble>(value.get());
    double result = 0.0;
    if (!number || FAILED(number->get_Value(&result)))
        return 0.0;
    return result;
}

// Only a projected system has its linear unit examined; a geographic one always gives decimal
// degrees. A null reference, any other kind of system or a failed read gives kavoUnknownUnits.
LONG GPUtilities::GetSpatialReferenceUnits(ISpatialReference* spatialReference)
{
    if (!spatialReference)
        return kavoUnknownUnits;
    LONG result = kavoUnknownUnits;
    if (const auto projected = QueryAs<IProjectedCoordinateSystem>(spatialReference)) {
        ComPtr<ILinearUnit> unit;
        const auto definition = SUCCEEDED(projected->get_CoordinateUnit(unit.put()))
                                    ? QueryAs<ILinearUnitDefinition>(unit.get())
                                    : nullptr;
        LONG code = 0;
        double meters = 0;
        // Both reads must succeed before the unit is looked up, because code 0 is meaningful to
        // UnitsOfLinearUnit and must not stand for a failed read.
        if (definition && SUCCEEDED(definition->get_FactoryCode(&code)) &&
            SUCCEEDED(definition->get_MetersPerUnit(&meters)))
            result = UnitsOfLinearUnit(code, meters);
    }
    // Asked independently of the projected case and after it, so this answer would win if an
    // object offered both interfaces.
    if (QueryAs<IGeographicCoordinateSystem>(spatialReference))
        result = kavoDecimalDegrees;
    return result;
}

// A null on either side counts as the same, meaning nothing to tell apart. Step 9 of
// GenerateOutputSpatialReference therefore checks its input for null itself before asking.
bool GPUtilities::IsSameSpatialReference(ISpatialReference* first, ISpatialReference* second)
{
    if (!first || !second || first == second)
        return true;
    VARIANT_BOOL equal = VARIANT_FALSE;
    // Once the compare interface exists its answer is final: a failed IsEqual means different, and
    // the clone comparison isn't tried.
    if (const auto compare = QueryAs<ISpatialReferenceCompare>(first))
        return SUCCEEDED(compare->IsEqual(second, &equal)) && equal;
    // The fallback needs IClone on both objects; if either lacks it, the two count as different.
    const auto mine = QueryAs<IClone>(first);
    const auto theirs = QueryAs<IClone>(second);
    return mine && theirs && SUCCEEDED(mine->IsEqual(theirs.get(), &equal)) && equal;
}

// Turns the outputCoordinateSystem environment into a private copy and leaves the rest to
// GenerateOutputSpatialReference. A missing, empty or unreadable environment isn't an error:
// outputSystem stays null and the output is then built from the input.
HRESULT GPUtilities::GetOutputCoordinateSystem(IGPEnvironmentManager* environments, ISpatialReference* input,
                                               IEnvelope* extent, double mMin, double mMax, double zMin, double zMax,
                                               IUnknown* location, ISpatialReference** result)
{
    CLEAR_OUT_OR_RETURN(result);
    return Boundary([&]() -> HRESULT {
        ComPtr<ISpatialReference> outputSystem;
        ComPtr<IGPEnvironment> environment;
        if (environments &&
            environments->FindEnvironment(BString(L"outputCoordinateSystem").get(), environment.put()) == S_OK &&
            environment) {
            ComPtr<IGPValue> value;
            // Starts as VARIANT_TRUE, so the value must positively report that it isn't empty
            // before it is used.
            VARIANT_BOOL empty = VARIANT_TRUE;
            if (SUCCEEDED(UnpackGPValue(environment.get(), value.put())) && value &&
                SUCCEEDED(value->IsEmpty(&empty)) && !empty) {
                // The environment's value may be of either kind. The HRESULT isn't looked at; a
                // null found is what marks the failure.
                ComPtr<ISpatialReference> found;
                if (const auto system = QueryAs<IGPCoordinateSystem>(value.get()))
                    system->get_SpatialReference(found.put());
                else if (const auto reference = QueryAs<IGPSpatialReference>(value.get()))
                    reference->get_SpatialReference(found.put());
                if (found) {
                    // The copy is needed because the M and Z domains are overwritten just below
                    // and GenerateOutputSpatialReference changes the system it is given in place.
                    // Without it the environment's own object would change with each use.
                    RETURN_IF_FAILED(CopyOf(found.get(), outputSystem, CopyPolicy::Refuse));
                    outputSystem->SetMDomain(kUnsetDomain, kUnsetDomain);
                    outputSystem->SetZDomain(kUnsetDomain, kUnsetDomain);
                }
            }
        }
        return GenerateOutputSpatialReference(environments, input, outputSystem.get(), extent, mMin, mMax, zMin,
                                              zMax, location, result);
    });
}

// Works on one spatial reference, w, through numbered steps whose order matters: later steps
// overwrite what earlier ones set. For mMin and zMin, -1.0 means no range was given, and NaN keeps
// the part's tolerance and resolution from being applied. A non-null outputCoordinateSystem is
// modified in place, so pass a copy, as GetOutputCoordinateSystem does, if the original must stay
// as it is.
HRESULT GPUtilities::GenerateOutputSpatialReference(IGPEnvironmentManager* environments, ISpatialReference* input,
                                                    ISpatialReference* outputCoordinateSystem, IEnvelope* extent,
                                                    double mMin, double mMax, double zMin, double zMax,
                                                    IUnknown* location, ISpatialReference** result)
{
    CLEAR_OUT_OR_RETURN(result);
    return Boundary([&]() -> HRESULT {
        // 1. The extent's copy.
        ComPtr<IEnvelope> projected;
        // Step 7 puts a spatial reference on the envelope and projects it, which must not reach
        // the caller's extent. Later steps test projected for null.
        RETURN_IF_FAILED(CopyOf(extent, projected, CopyPolicy::Refuse));

        // 2. The precision the location stores.
        bool requiredHigh = LocationStoresHigh(location);

        // 3. The input's values.
        ComPtr<ISpatialReference> inputSr(input);
        bool hasZ = false, hasM = false;
        // The prefix t is a tolerance and r a resolution. Each starts at -1.0, takes the input's
        // value here, and may be overwritten by an environment in step 5.
        Setting tXY, tZ, tM, rXY, rZ, rM;
        if (inputSr) {
            hasZ = Has(inputSr.get(), &ISpatialReference::HasZPrecision);
            hasM = Has(inputSr.get(), &ISpatialReference::HasMPrecision);
            if (const auto tolerance = QueryAs<ISpatialReferenceTolerance>(inputSr.get())) {
                tolerance->get_XYTolerance(&tXY.value);
                // M and Z are read only when the input has that precision; otherwise they stay at
                // -1.0, which step 10 turns into a default if there is a location.
                if (hasM)
                    tolerance->get_MTolerance(&tM.value);
                if (hasZ)
                    tolerance->get_ZTolerance(&tZ.value);
            }
            if (const auto resolution = QueryAs<ISpatialReferenceGridResolution>(inputSr.get())) {
                resolution->get_XYResolution(VARIANT_FALSE, &rXY.value);
                if (hasM)
                    resolution->get_MResolution(&rM.value);
                if (hasZ)
                    resolution->get_ZResolution(VARIANT_FALSE, &rZ.value);
            }
        } else if (!outputCoordinateSystem) {
            // With neither an input nor an output system there is nothing to build from. S_FALSE
            // passes SUCCEEDED, so a caller that needs a result must also check the pointer.
            return S_FALSE;
        }

        // 4. The spatial reference built: the caller's output coordinate
        // system itself, else a copy of the input.
        Faces w;
        if (outputCoordinateSystem) {
            // No copy is made: w shares the caller's object, and the steps below write to it until
            // a precision change replaces it.
            w.Take(ComPtr<ISpatialReference>(outputCoordinateSystem));
        } else {
            ComPtr<ISpatialReference> copy;
            // The input itself has to stay unchanged, because steps 7 and 9 still read its domains
            // and compare it with w.
            RETURN_IF_FAILED(CopyOf(inputSr.get(), copy, CopyPolicy::Refuse));
            w.Take(std::move(copy));
        }

        // An environment's value that counts: present and not empty.
        auto counting = [&](const wchar_t* name) -> ComPtr<IGPValue> {
            // Null covers a missing environment, a failed unpacking and an empty value alike.
            // Callers then leave their setting as it was.
            ComPtr<IGPEnvironment> environment;
            if (!environments ||
                environments->FindEnvironment(BString(name).get(), environment.put()) != S_OK || !environment)
                return nullptr;
            ComPtr<IGPValue> value;
            VARIANT_BOOL empty = VARIANT_TRUE;
            if (FAILED(UnpackGPValue(environment.get(), value.put())) || !value || FAILED(value->IsEmpty(&empty)) ||
                empty)
                return nullptr;
            return value;
        };
        auto exists = [&](const wchar_t* name) {
            // Weaker than counting: an environment that is found but holds an empty value still
            // exists. Step 14 uses the difference for XYDomain.
            ComPtr<IGPEnvironment> environment;
            return environments &&
                   environments->FindEnvironment(BString(name).get(), environment.put()) == S_OK && environment;
        };
        // XY and Z distances in W's units; M values as plain numbers.
        auto readLinear = [&](const wchar_t* name, Setting& setting) {
            // Without a counting value the setting keeps what the input gave, so the environment
            // overrides and its absence changes nothing.
            if (const auto value = counting(name)) {
                // The distance is converted for w.sr, so w must already be in place when step 5
                // runs. The result can then be put on w without further scaling.
                setting.value = GPFunctionBase::GetLinearDistanceFromSR(value.get(), w.sr.get());
                setting.fromEnvironment = true;
            }
        };
        auto readNumber = [&](const wchar_t* name, Setting& setting) {
            if (const auto value = counting(name)) {
                const auto number = QueryAs<IGPDouble>(value.get());
                double read = 0;
                if (number && SUCCEEDED(number->get_Value(&read))) {
                    setting.value = read;
                    setting.fromEnvironment = true;
                }
            }
        };
        auto readFlag = [&](const wchar_t* name, bool& flag) {
            std::wstring text;
            // A missing flag, or any text other than the two words below, leaves the input's
            // answer standing.
            if (GPFunctionBase::GetStringEnv(environments, name, text) != S_OK)
                return;
            if (EqualsNoCase(text, L"Enabled"))
                flag = true;
            else if (EqualsNoCase(text, L"Disabled"))
                flag = false;
        };

        // 5. The environments.
        if (environments) {
            // The flags change only hasZ and hasM, not the values. If the input has no Z and the
            // flag is Enabled, tZ and rZ are still -1.0 unless their environments are set, and
            // step 10 gives them defaults when there is a location.
            readFlag(L"outputZFlag", hasZ);
            readFlag(L"outputMFlag", hasM);
            readLinear(L"XYTolerance", tXY);
            readNumber(L"MTolerance", tM);
            readLinear(L"ZTolerance", tZ);
            readLinear(L"XYResolution", rXY);
            readNumber(L"MResolution", rM);
            readLinear(L"ZResolution", rZ);
        }

        // 6. No location, no change of precision.
        const bool wHigh = IsHigh(w.sr.get());
        // Setting requiredHigh equal to wHigh makes the conditions of steps 11 and 13 both false.
        // Whatever LocationStoresHigh answered for a null location is discarded.
        if (!location)
            requiredHigh = wHigh;

        // 7. The input's extent and ranges.
        if (inputSr) {
            double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
            inputSr->GetXYDomain(&xmin, &xmax, &ymin, &ymax);
            VARIANT_BOOL empty = VARIANT_FALSE;
            // Without a usable extent the input's whole XY domain takes its place, so there is a
            // rectangle to project in either case.
            if (!projected || FAILED(projected->get_IsEmpty(&empty)) || empty) {
                projected.reset();
                RETURN_IF_FAILED(OxCreateInstance(CLSID_Envelope, projected));
                // PutCoords takes the two minimums first, whereas GetXYDomain above returns the x
                // pair and then the y pair.
                RETURN_IF_FAILED(projected->PutCoords(xmin, ymin, xmax, ymax));
            }
            // The corners are taken to be in the input's system, so the envelope must carry that
            // reference before it is projected into w's.
            projected->putref_SpatialReference(inputSr.get());
            const HRESULT projection = projected->Project(w.sr.get());
            // Set back to VARIANT_TRUE so that an earlier "not empty" can't carry over to the
            // projected envelope.
            empty = VARIANT_TRUE;
            // A projection that succeeds but leaves an empty envelope is treated like a failed
            // one, since no domain can be fitted to it. The tool gets a message and the caller an
            // error with its description.
            if (FAILED(projection) || FAILED(projected->get_IsEmpty(&empty)) || empty) {
                AddMessageCode(100, kInvalidExtentMessage);
                ComPtr<IErrorInfoBuilder> builder;
                RETURN_IF_FAILED(OxCreateInstance(CLSID_ErrorInfoBuilder, builder));
                return builder->RaiseError(E_FAIL, 0, BString(kErrorSource).get(), kErrorInterface,
                                           BString(L"invalid extent for output coordinate system").get());
            }
            // Asks the input and not hasZ, which the outputZFlag environment may have changed. A
            // range the caller gave is kept; otherwise both ends come from the input. An input
            // domain of 0 to 1000 makes zMin 0, which from here on counts as a given range.
            if (Has(inputSr.get(), &ISpatialReference::HasZPrecision) && zMin == -1.0)
                inputSr->GetZDomain(&zMin, &zMax);
            if (Has(inputSr.get(), &ISpatialReference::HasMPrecision) && mMin == -1.0)
                inputSr->GetMDomain(&mMin, &mMax);
        }

        // 8. The extent's corners.
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        // These corners, in w's system, are what step 14 falls back on when the XYDomain
        // environment exists but is empty.
        if (projected)
            projected->QueryCoords(&xmin, &ymin, &xmax, &ymax);
        // Must be asked before step 9, which can give w a default XY domain. Step 13 needs to know
        // how w began.
        const bool wHadXY = Has(w.sr.get(), &ISpatialReference::HasXYPrecision);

        // 9. A new coordinate system starts from its defaults.
        if (inputSr && !IsSameSpatialReference(inputSr.get(), w.sr.get())) {
            // The old domain belongs to other coordinates, so it is replaced before any tolerance
            // or resolution is set.
            if (w.resolution)
                w.resolution->SetDefaultXYDomain();
            w.sr->SetMDomain(mMin, mMax);
            w.sr->SetZDomain(zMin, zMax);
            w.MResolution(-1.0);
            w.MTolerance(-1.0);
            w.ZResolution(-1.0);
            w.ZTolerance(-1.0);
            // The input's XY tolerance is a number in the input's units: 0.001 meant as metres
            // would be far too large if read as degrees. An environment's value was already
            // converted for w in step 5 and is kept.
            if (!tXY.fromEnvironment)
                tXY.value = -1.0;
            if (!rXY.fromEnvironment)
                rXY.value = -1.0;
            // A value of -1.0 asks for the default here even without a location, unlike the calls
            // through ApplySetting in step 10.
            w.XYTolerance(tXY.value);
            w.XYResolution(rXY.value);
        } else {
            // The system is unchanged or there is no input, so w keeps its own domains unless a
            // range is known.
            if (mMin != -1.0)
                w.sr->SetMDomain(mMin, mMax);
            if (zMin != -1.0)
                w.sr->SetZDomain(zMin, zMax);
        }

        // 10. Tolerances and resolutions.
        const bool located = location != nullptr;
        // The part counts if it is switched on or a range is known. With hasM false and mMin 0 it
        // applies; with hasM false and mMin -1.0 it doesn't. A NaN minimum or resolution rules it
        // out either way, and steps 10 and 12 both follow this answer.
        const bool mApplies = (hasM || mMin != -1.0) && !std::isnan(mMin) && !std::isnan(rM.value);
        const bool zApplies = (hasZ || zMin != -1.0) && !std::isnan(zMin) && !std::isnan(rZ.value);
        // Runs after step 9 on purpose: the domains are settled by then, and the values set here
        // go over the defaults chosen there.
        ApplySetting(tXY.value, located, [&](double v) { w.XYTolerance(v); });
        ApplySetting(rXY.value, located, [&](double v) { w.XYResolution(v); });
        if (mApplies) {
            ApplySetting(tM.value, located, [&](double v) { w.MTolerance(v); });
            ApplySetting(rM.value, located, [&](double v) { w.MResolution(v); });
        }
        if (zApplies) {
            ApplySetting(tZ.value, located, [&](double v) { w.ZTolerance(v); });
            ApplySetting(rZ.value, located, [&](double v) { w.ZResolution(v); });
        }

        // 11. To high precision.
        ComPtr<ISpatialReferenceFactoryPrecision> factory;
        if (requiredHigh && !wHigh) {
            RETURN_IF_FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
            ComPtr<ISpatialReference> copy;
            // The first attempt keeps w's XY domain. Only if that fails is the domain replaced by
            // the default and the construction tried once more; a second failure is returned.
            if (FAILED(factory->ConstructHighPrecisionSpatialReference(w.sr.get(), -1, -1, -1, copy.put()))) {
                if (w.resolution)
                    w.resolution->SetDefaultXYDomain();
                RETURN_IF_FAILED(factory->ConstructHighPrecisionSpatialReference(w.sr.get(), -1, -1, -1, copy.put()));
            }
            // The result is a new object, so the faces must be taken anew; otherwise later
            // tolerances would go to the old one.
            w.Take(std::move(copy));
        }

        // 12. The environments' values again, over the change.
        w.Take(std::move(w.sr));
        // Only environment values are put again. The input's values and the defaults from step 10
        // are not, so whatever the conversion made of them stands.
        if (tXY.fromEnvironment)
            w.XYTolerance(tXY.value);
        if (rXY.fromEnvironment)
            w.XYResolution(rXY.value);
        if (mApplies) {
            if (tM.fromEnvironment)
                w.MTolerance(tM.value);
            if (rM.fromEnvironment)
                w.MResolution(rM.value);
        }
        if (zApplies) {
            if (tZ.fromEnvironment)
                w.ZTolerance(tZ.value);
            if (rZ.fromEnvironment)
                w.ZResolution(rZ.value);
        }

        // 13. To low precision.
        if (wHigh && !requiredHigh) {
            // Steps 11 and 13 exclude each other: one needs requiredHigh without wHigh, the other
            // the reverse, and neither changes after step 6.
            if (!factory)
                RETURN_IF_FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
            ComPtr<ISpatialReference> copy;
            VARIANT_BOOL empty = VARIANT_TRUE;
            // With a usable extent the factory builds the low-precision reference around it;
            // without one, a copy of w is switched over instead.
            if (projected && SUCCEEDED(projected->get_IsEmpty(&empty)) && !empty) {
                // A failed first attempt leaves no error information behind.
                ComPtr<IErrorInfo> held;
                // GetErrorInfo takes the thread's current error object away, so it has to be held
                // here and put back after the attempts.
                GetErrorInfo(0, held.put());
                // The second attempt differs only in the leading flag. If it fails too, the
                // function returns before SetErrorInfo, and that failure's own error information
                // remains for the caller.
                if (FAILED(factory->ConstructLowPrecisionSpatialReference(VARIANT_TRUE, w.sr.get(), projected.get(),
                                                                          copy.put())))
                    RETURN_IF_FAILED(factory->ConstructLowPrecisionSpatialReference(VARIANT_FALSE, w.sr.get(),
                                                                                    projected.get(), copy.put()));
                SetErrorInfo(0, held.get());
            } else {
                RETURN_IF_FAILED(CopyOf(w.sr.get(), copy, CopyPolicy::Refuse));
                if (const auto precision = QueryAs<ISpatialReferenceResolution>(copy.get()))
                    precision->put_IsHighPrecision(VARIANT_FALSE);
                // A reference that came with its own XY precision keeps it. Only one that had none
                // before step 9 gets a default domain, tolerance and resolution.
                if (!wHadXY) {
                    Faces fresh;
                    // Shares the object with copy and doesn't duplicate it, so what is set through
                    // fresh is seen in w after the Take below.
                    fresh.Take(copy);
                    if (fresh.resolution)
                        fresh.resolution->SetDefaultXYDomain();
                    fresh.XYTolerance(-1.0);
                    fresh.XYResolution(-1.0);
                }
            }
            w.Take(std::move(copy));
            ComPtr<IDomainFitter> fitter;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_DomainFitter, fitter));
            // A range given is fitted to the low-precision grid; without one
            // the part takes its tolerance and the default resolution (a NaN
            // resolution is handed on as it is).
            auto fitPart = [&](double min, double max, const Setting& resolution, const Setting& tolerance,
                               bool has, auto setDomain, auto setTolerance, auto setResolution) {
                // A known range takes precedence over the has flag, so a part that is switched off
                // still gets its domain when a range was given.
                if (min != -1.0 && !std::isnan(min)) {
                    // Units are the inverse of the resolution: 0.001 gives 1000 per unit. An
                    // unknown or zero resolution gives 0.0, which also avoids the division.
                    const double units =
                        resolution.value != -1.0 && resolution.value != 0 ? 1.0 / resolution.value : 0.0;
                    double fittedMin = 0, fittedMax = 0;
                    // If the range can't be fitted with those units, it is tried again with 0.0.
                    // When both fail the domain is left as it was, and the function goes on
                    // without an error.
                    if (FAILED(fitter->FitRange(min, max, units, &fittedMin, &fittedMax)) &&
                        FAILED(fitter->FitRange(min, max, 0.0, &fittedMin, &fittedMax)))
                        return;
                    setDomain(fittedMin, fittedMax);
                } else if (has) {
                    // A tolerance still at -1.0 becomes the default through the Faces setter. Any
                    // known resolution is dropped for the default, NaN excepted.
                    setTolerance(tolerance.value);
                    setResolution(std::isnan(resolution.value) ? resolution.value : -1.0);
                }
            };
            fitPart(
                mMin, mMax, rM, tM, hasM, [&](double a, double b) { w.sr->SetMDomain(a, b); },
                [&](double v) { w.MTolerance(v); }, [&](double v) { w.MResolution(v); });
            fitPart(
                zMin, zMax, rZ, tZ, hasZ, [&](double a, double b) { w.sr->SetZDomain(a, b); },
                [&](double v) { w.ZTolerance(v); }, [&](double v) { w.ZResolution(v); });
        }

        // 14. The domain environments.
        if (environments) {
            // The XY domain environment counts only for a low-precision output or an unknown
            // coordinate system. A high-precision output in a known system ignores it.
            if (!requiredHigh || QueryAs<IUnknownCoordinateSystem>(w.sr.get())) {
                // Cleared so that only the environment's resolution decides below; the input's
                // must not choose between a domain and a scale.
                rXY = Setting();
                readLinear(L"XYResolution", rXY);
                if (exists(L"XYDomain")) {
                    bool corners = false;
                    if (const auto value = counting(L"XYDomain")) {
                        ComPtr<IEnvelope> domain;
                        // The domain is projected into w's system first. QueryCoords then
                        // overwrites the corners kept from step 8.
                        if (const auto xyDomain = QueryAs<IGPXYDomain>(value.get());
                            xyDomain && SUCCEEDED(xyDomain->get_Envelope(domain.put())) && domain &&
                            SUCCEEDED(domain->Project(w.sr.get())) &&
                            SUCCEEDED(domain->QueryCoords(&xmin, &ymin, &xmax, &ymax)))
                            corners = true;
                    } else {
                        // The environment exists but is empty, so the projected extent from step 8
                        // serves as the domain, provided there is one.
                        corners = projected != nullptr;
                    }
                    if (corners) {
                        // Without a resolution both corners set the domain. With one, only the
                        // lower left corner is used, with the scale as its inverse: 0.01 gives a
                        // scale of 100, and xmax and ymax play no part.
                        if (rXY.value == -1.0 || rXY.value == 0)
                            w.sr->SetXYDomain(xmin, xmax, ymin, ymax);
                        else
                            w.sr->SetXYOriginAndScale(xmin, ymin, 1.0 / rXY.value);
                    }
                }
            }
            // As with rXY, the input's resolutions are forgotten here and only the environments
            // are read again, this time against the final w.
            rM = Setting();
            rZ = Setting();
            readNumber(L"MResolution", rM);
            readLinear(L"ZResolution", rZ);
            auto domainPart = [&](const wchar_t* name, bool has, double& min, double& max, const Setting& resolution,
                                  auto readDomain, auto setDomain, auto setOrigin) {
                // The part must be switched on or have a known range, and neither its minimum nor
                // its resolution may be NaN. Unlike XYDomain, an empty environment changes nothing
                // here.
                if (!exists(name) || !(has || min != -1.0) || std::isnan(min) || std::isnan(resolution.value))
                    return;
                const auto value = counting(name);
                // The domain is read straight into mMin and mMax or zMin and zMax, since min and
                // max are references to them.
                if (!value || !readDomain(value.get(), min, max))
                    return;
                // A resolution of 0.5 sets the origin at min with a scale of 2 and leaves max
                // unused; without a resolution, min and max are set as the domain.
                if (resolution.value == -1.0 || resolution.value == 0)
                    setDomain(min, max);
                else
                    setOrigin(min, 1.0 / resolution.value);
            };
            domainPart(
                L"MDomain", hasM, mMin, mMax, rM,
                [](IGPValue* value, double& min, double& max) {
                    const auto domain = QueryAs<IGPMDomain>(value);
                    return domain && SUCCEEDED(domain->GetMDomain(&min, &max));
                },
                [&](double a, double b) { w.sr->SetMDomain(a, b); },
                [&](double origin, double scale) { w.sr->SetMOriginAndScale(origin, scale); });
            domainPart(
                L"ZDomain", hasZ, zMin, zMax, rZ,
                [](IGPValue* value, double& min, double& max) {
                    const auto domain = QueryAs<IGPZDomain>(value);
                    return domain && SUCCEEDED(domain->GetZDomain(&min, &max));
                },
                [&](double a, double b) { w.sr->SetZDomain(a, b); },
                [&](double origin, double scale) { w.sr->SetZOriginAndScale(origin, scale); });
        }

        // 15. Every tolerance at least twice its resolution.
        if (w.tolerance && w.resolution) {
            // One row for each part holds the precision question and the tolerance's getter and
            // setter. The resolution getters are left out because their signatures differ.
            struct FloorRow {
                HRESULT (ISpatialReference::*has)(VARIANT_BOOL*);
                HRESULT (ISpatialReferenceTolerance::*get)(double*);
                HRESULT (ISpatialReferenceTolerance::*put)(double);
            };
            // The order XY, M, Z is tied to the part numbers tested in the loop below; moving a
            // row would pair a tolerance with another part's resolution.
            const FloorRow rows[] = {
                {&ISpatialReference::HasXYPrecision, &ISpatialReferenceTolerance::get_XYTolerance,
                 &ISpatialReferenceTolerance::put_XYTolerance},
                {&ISpatialReference::HasMPrecision, &ISpatialReferenceTolerance::get_MTolerance,
                 &ISpatialReferenceTolerance::put_MTolerance},
                {&ISpatialReference::HasZPrecision, &ISpatialReferenceTolerance::get_ZTolerance,
                 &ISpatialReferenceTolerance::put_ZTolerance},
            };
            for (int part = 0; part < 3; ++part) {
                const FloorRow& row = rows[part];
                // A part without precision has no meaningful tolerance to raise and is passed
                // over.
                if (!Has(w.sr.get(), row.has))
                    continue;
                double tolerance = 0, resolution = 0;
                (w.tolerance.get()->*row.get)(&tolerance);
                if (part == 0)
                    w.resolution->get_XYResolution(VARIANT_FALSE, &resolution);
                else if (part == 1)
                    w.resolution->get_MResolution(&resolution);
                else
                    w.resolution->get_ZResolution(VARIANT_FALSE, &resolution);
                // Only ever raises: resolution 0.001 with tolerance 0.001 gives 0.002, while a
                // tolerance of 0.01 stays. Coming after every other step, it also overrides an
                // environment's tolerance that is too small.
                if (2 * resolution > tolerance)
                    (w.tolerance.get()->*row.put)(2 * resolution);
            }
        }

        // 16.
        return w.sr.query_to<ISpatialReference>(result);
    });
}

// The work is done by GPCoreUtils::GenerateSpRef. Only the fixed first argument true is added, and
// its HRESULT is returned as it is.
HRESULT GPUtilities::GenerateSpatialReference(IArray* inputs, ITable* table, double number,
                                              ISpatialReference** spatialReference, IEnvelope** extent,
                                              VARIANT_BOOL* mFlag, double* mMin, double* mMax, VARIANT_BOOL* zFlag,
                                              double* zMin, double* zMax)
{
    return GPCoreUtils::GenerateSpRef(true, inputs, table, number, spatialReference, extent, mFlag, mMin, mMax, zFlag,
                                      zMin, zMax);
}

// A negative size asks for the environment's value, while 0 is taken as given. The two unnamed
// parameters aren't used, and the results of the put calls aren't checked, so S_OK only says that
// the definition could be edited.
HRESULT GPUtilities::GetSpatialGridSizes(IGPEnvironmentManager* environments, IUnknown*, double grid1, double grid2,
                                         double grid3, IUnknown*, IUnknown* geometryDefinition)
{
    const auto definition = QueryAs<IGeometryDefEdit>(geometryDefinition);
    RETURN_HR_IF_NULL(E_POINTER, definition);
    double grids[3] = {grid1, grid2, grid3};
    constexpr const wchar_t* kNames[3] = {L"spatialGrid1", L"spatialGrid2", L"spatialGrid3"};
    // A missing environment or a null manager yields 0.0, so a size that nobody gives becomes 0
    // and not a negative number.
    for (int i = 0; i < 3; ++i)
        if (grids[i] < 0)
            grids[i] = GetEnvironmentDouble(environments, kNames[i]);
    // A first grid under 1.0 is written as 0: 0.5 becomes 0, 1.0 stays. The other two have no such
    // lower limit.
    if (grids[0] < 1.0)
        grids[0] = 0;
    // The first grid is counted even when it is 0. Sizes 100, 0, 0 give a count of 1; 100, 300, 0
    // give 2; 100, 300, 900 give 3.
    const LONG count = 1 + (grids[1] > 0 ? 1 : 0) + (grids[2] > 0 ? 1 : 0);
    definition->put_GridCount(count);
    definition->put_GridSize(0, grids[0]);
    // Sizes are written only for indexes below the count set above.
    if (count > 1)
        definition->put_GridSize(1, grids[1]);
    if (count > 2)
        definition->put_GridSize(2, grids[2]);
    return S_OK;
}

} // namespace kavo
