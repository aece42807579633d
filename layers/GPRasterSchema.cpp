/*
 * Proposes a path for a raster output and gives that output its extent, cell size and integer
 * flag. UpdateDerivedOutput collects the tool's inputs, may generate the path, then hands the
 * first input and the output value to DeriveRasterOutputProperties. That method fills a Survey,
 * from the rows of a value table or else from the output's own first band, and the rule numbers
 * pick one result of each kind from it. The rules must therefore be set before derivation. Save
 * and Load depend on one shared field order, while Assign and IsEqual read the other schema
 * through its public interface.
 */
#include "layers/GPRasterSchema.h"

#include "fields/SchemaFields.h"

#include "com/casefold.h"
#include "oxbase/CloneHelpers.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/RasterKinds.h"
#include "geometry/Geometry.h"
#include "geometry/ShapeExport.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/Rounding.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/RasterSupport.h"

#include <algorithm>
#include <cwctype>

namespace kavo {

namespace {

constexpr CLSID kEnvelopeClasses[] = {CLSID_Envelope};

// The running results of one derivation.
struct Survey {
    // The first extent is the object that was found, while the union and intersection are private
    // copies, because merging writes into them.
    ComPtr<IEnvelope> firstExtent, unionExtent, intersectionExtent;
    double firstCell = 0, smallestCell = 0, largestCell = 0;
    // Two separate flags are kept so that a mix can be seen: one integer and one non-integer
    // raster set both. Datasets that are not rasters touch none of the three.
    bool firstFlag = false, anyInteger = false, anyNonInteger = false;
};

// Null comes back both for a null envelope and for a failed copy, so a caller that must tell them
// apart has to check its own argument, as the end of the derivation does.
ComPtr<IEnvelope> CopyOfEnvelope(IEnvelope* envelope)
{
    ComPtr<IEnvelope> copy;
    if (envelope && FAILED(CopyOf(envelope, copy, CopyPolicy::Refuse)))
        copy.reset();
    return copy;
}

// The extent becomes the first one, with copies as union and intersection.
void StartExtents(Survey& survey, IEnvelope* extent)
{
    survey.firstExtent = ComPtr<IEnvelope>(extent);
    // A null extent leaves all three members empty, which lets a later extent start the survey
    // afresh.
    survey.unionExtent = CopyOfEnvelope(extent);
    survey.intersectionExtent = CopyOfEnvelope(extent);
}

// Widens the union and narrows the intersection by one more extent; the first extent stays as it
// is. A failure of either step goes back to the caller and ends the derivation.
HRESULT MergeExtent(Survey& survey, IEnvelope* extent)
{
    // Reached when the first raster had no extent: the next raster that has one then supplies all
    // three.
    if (!survey.firstExtent) {
        StartExtents(survey, extent);
        return S_OK;
    }
    // Either copy may be missing if it could not be made at the start, and is then left out of the
    // merge.
    if (survey.unionExtent)
        RETURN_IF_FAILED(UnionInto(survey.unionExtent.get(), extent));
    if (survey.intersectionExtent)
        RETURN_IF_FAILED(IntersectInto(survey.intersectionExtent.get(), extent));
    return S_OK;
}

// The survey's sizes begin at 0, so the first size has to be assigned rather than merged, or 0
// would stay the smallest. Sizes 30, 10 and 25 in that order end as first 30, smallest 10, largest
// 30.
void MergeCell(Survey& survey, double cell)
{
    survey.smallestCell = std::min(survey.smallestCell, cell);
    survey.largestCell = std::max(survey.largestCell, cell);
}

// The extent's smaller side over 250, to 2 decimal digits; a size that
// rounds to nothing (an extent under 1.25 units, as in degrees) keeps its
// unrounded value.
double CandidateCellSize(IEnvelope* extent)
{
    WKSEnvelope box{};
    if (FAILED(extent->QueryCoords(&box.XMin, &box.YMin, &box.XMax, &box.YMax)))
        return 0;
    // An extent of 1234 by 987 gives 987 / 250 = 3.948, rounded to 3.95. One of 1 by 0.8 gives
    // 0.0032, which rounds to 0, so 0.0032 is returned as it is.
    const double size = box.MinDimension() / 250.0;
    const double rounded = GetRounded(size, 2);
    return rounded == 0 ? size : rounded;
}

// A raster's first band: its extent, cell width and integer flag (true
// without a band).
struct FirstBand {
    ComPtr<IEnvelope> extent;
    double cell = 0;
    bool integer = true;
};
// Any step that fails before the band is reached returns the defaults: no extent, cell size 0,
// integer true. After that each property is read on its own, so a band without an extent still
// reports its cell size and flag.
FirstBand FirstBandOf(IUnknown* raster)
{
    FirstBand first;
    auto element = QueryAs<IDataElement>(raster);
    ComPtr<IArray> children;
    LONG count = 0;
    // The order of the tests matters: the array pointer is checked before its count is asked for,
    // and the count before element 0 is fetched.
    if (!element || FAILED(element->get_Children(children.put())) || !children ||
        FAILED(children->get_Count(&count)) || count < 1)
        return first;
    ComPtr<IUnknown> item;
    if (FAILED(children->get_Element(0, item.put())))
        return first;
    auto band = QueryAs<IDERasterBand>(item.get());
    if (!band)
        return first;
    if (auto dataset = QueryAs<IDEGeoDataset>(band.get()); !dataset || FAILED(dataset->get_Extent(first.extent.put())))
        first.extent.reset();
    if (FAILED(band->get_MeanCellWidth(&first.cell)))
        first.cell = 0;
    VARIANT_BOOL integer = VARIANT_TRUE;
    if (SUCCEEDED(band->get_IsInteger(&integer)))
        first.integer = integer != VARIANT_FALSE;
    return first;
}

// The format rule's name, extension and path option: 0 the tool's name
// with no extension (28), 2 with "crf" (28), any other the first ten
// characters of the name in lower case with no extension (12).
struct OutputName {
    std::wstring name;
    // Points to a string literal in each case, so nothing has to free it.
    const wchar_t* extension;
    LONG option;
};
OutputName NameByFormatRule(LONG rule, std::wstring_view toolName)
{
    if (rule == 0)
        return {std::wstring(toolName), L"", 28};
    if (rule == 2)
        return {std::wstring(toolName), L"crf", 28};
    // A name shorter than ten characters is taken whole; "RasterCalculator" becomes "rastercalc".
    std::wstring shortName(toolName.substr(0, 10));
    std::transform(shortName.begin(), shortName.end(), shortName.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return {std::move(shortName), L"", 12};
}

} // namespace

// --- IGPRasterSchema -------------------------------------------------------------------------

HRESULT GPRasterSchema::get_ExtentRule(LONG* rule) { return ReadProperty(rule, extentRule_); }

// Any number is accepted here and in the other rule setters. The derivation sends values it has no
// case for to a default branch, so none is rejected later either.
HRESULT GPRasterSchema::put_ExtentRule(LONG rule)
{
    extentRule_ = rule;
    return S_OK;
}

HRESULT GPRasterSchema::get_Extent(IEnvelope** extent)
{
    CLEAR_OUT_OR_RETURN(extent);
    // With no extent set the answer is still S_OK with a cleared pointer, so callers such as
    // Assign must test the pointer as well as the result.
    if (extent_)
        (void)QueryTo<IEnvelope>(extent_, extent);
    return S_OK;
}

HRESULT GPRasterSchema::putref_Extent(IEnvelope* extent)
{
    // The test compares object identity, not coordinates. Passing null clears the extent.
    if (extent_.get() != extent)
        extent_ = ComPtr<IEnvelope>(extent);
    return S_OK;
}

HRESULT GPRasterSchema::get_CellSizeRule(LONG* rule) { return ReadProperty(rule, cellSizeRule_); }

HRESULT GPRasterSchema::put_CellSizeRule(LONG rule)
{
    cellSizeRule_ = rule;
    return S_OK;
}

HRESULT GPRasterSchema::get_CellSize(double* size) { return ReadProperty(size, cellSize_); }

HRESULT GPRasterSchema::put_CellSize(double size)
{
    cellSize_ = size;
    return S_OK;
}

HRESULT GPRasterSchema::get_IntegerRule(LONG* rule) { return ReadProperty(rule, integerRule_); }

HRESULT GPRasterSchema::put_IntegerRule(LONG rule)
{
    integerRule_ = rule;
    return S_OK;
}

HRESULT GPRasterSchema::get_FormatRule(LONG* rule) { return ReadProperty(rule, formatRule_); }

HRESULT GPRasterSchema::put_FormatRule(LONG rule)
{
    formatRule_ = rule;
    return S_OK;
}

// --- derivation ------------------------------------------------------------------------------

HRESULT GPRasterSchema::UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                            IGPEnvironmentManager* environments)
{
    RETURN_HR_IF(E_POINTER, !output || !parameters);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> value;
        (void)UnpackedValueOf(output, value);
        // The first input drives the derivation and the first dataset goes to the path proposal.
        // The result of collecting them is dropped, so a failure there does not stop the update.
        Inputs inputs;
        (void)CollectInputs(parameters, output, inputs);

        kavoGPParameterType type = kavoGPParameterTypeRequired;
        // The path comes before the properties because DeriveRasterOutputProperties gives up on an
        // output without a catalog path. Derived parameters, and those whose type cannot be read,
        // get no proposal.
        if (generateOutputCatalogPath() && SUCCEEDED(output->get_ParameterType(&type)) &&
            type != kavoGPParameterTypeDerived) {
            const OutputName name = NameByFormatRule(formatRule_, BstrView(toolName));
            // These two objects own the texts whose raw pointers are passed on, so they must
            // outlive the call below.
            BString nameText(name.name);
            BString extension(name.extension);
            (void)GenerateDefaultOutputPath(nameText.get(), environments, output, inputs.firstDataset.get(),
                                            extension.get(), name.option);
            // The output parameter may now hold the proposed value.
            (void)UnpackedValueOf(output, value);
        }

        // An output that is not a raster dataset is no error; it is left without derived
        // properties.
        if (!QueryAs<IDataElement>(value.get()) || !QueryAs<IDERasterDataset>(value.get()))
            return S_OK;
        return DeriveRasterOutputProperties(inputs.first.get(), value.get());
    });
}

// Surveys the sources, applies the three rules and writes the result to the output. S_FALSE means
// that the output has no catalog path yet and nothing was set.
HRESULT GPRasterSchema::DeriveRasterOutputProperties(IGPValue* input, IGPValue* output)
{
    auto outputElement = QueryAs<IDataElement>(output);
    BString catalogPath;
    if (!outputElement || FAILED(outputElement->get_CatalogPath(catalogPath.put())) || catalogPath.empty())
        return S_FALSE;
    auto outputRaster = QueryAs<IDERasterDataset>(output);
    RETURN_HR_IF_NULL(E_FAIL, outputRaster);

    Survey survey;
    // Only a value table is walked row by row; with any other input, a single raster included, the
    // figures come from the output's own first band.
    if (auto table = QueryAs<IGPValueTable>(input)) {
        LONG records = 0;
        RETURN_IF_FAILED(table->get_RecordCount(&records));
        bool rasterMet = false;
        for (LONG record = 0; record < records; ++record) {
            ComPtr<IGPValue> value;
            // Only column 0 is looked at, and a row whose value cannot be read is skipped without
            // failing the rest.
            if (FAILED(table->GetValue(record, 0, value.put())) || !value)
                continue;

            // First stage of a row: any data source with an extent counts, raster or not. It has
            // no cell size of its own here, so one is estimated from the extent.
            ComPtr<IUnknown> source;
            if (utilities_ && SUCCEEDED(utilities_->GetReportDataSource(value.get(), source.put())) && source) {
                auto dataset = QueryAs<IDEGeoDataset>(source.get());
                ComPtr<IEnvelope> extent;
                if (dataset && SUCCEEDED(dataset->get_Extent(extent.put())) && extent) {
                    const double candidate = CandidateCellSize(extent.get());
                    if (!survey.firstExtent) {
                        StartExtents(survey, extent.get());
                        survey.firstCell = survey.smallestCell = survey.largestCell = candidate;
                    } else {
                        RETURN_IF_FAILED(MergeExtent(survey, extent.get()));
                        MergeCell(survey, candidate);
                    }
                }
            }

            // Second stage, for raster values only, using the band's real cell size. A raster row
            // can pass through both stages.
            if (!QueryAs<IDERasterDataset>(value.get()))
                continue;
            const FirstBand band = FirstBandOf(value.get());
            if (!rasterMet) {
                // The first raster replaces whatever was found before it.
                rasterMet = true;
                // Suppose a dataset with candidate 2, a raster with cell 30, then a dataset with
                // candidate 4, where only the raster value has a band. The raster resets all sizes
                // to 30, and the last row merges, giving first 30, smallest 4, largest 30.
                StartExtents(survey, band.extent.get());
                survey.firstCell = survey.smallestCell = survey.largestCell = band.cell;
                survey.firstFlag = band.integer;
                survey.anyInteger = band.integer;
                survey.anyNonInteger = !band.integer;
            } else {
                // A raster without an extent still contributes its integer flag and cell size.
                if (band.extent)
                    RETURN_IF_FAILED(MergeExtent(survey, band.extent.get()));
                (band.integer ? survey.anyInteger : survey.anyNonInteger) = true;
                MergeCell(survey, band.cell);
            }
        }
    } else {
        const FirstBand band = FirstBandOf(output);
        StartExtents(survey, band.extent.get());
        survey.firstCell = survey.smallestCell = survey.largestCell = band.cell;
        survey.firstFlag = band.integer;
        survey.anyInteger = band.integer;
        survey.anyNonInteger = !band.integer;
    }

    // A borrowed pointer: the survey or the schema keeps the envelope alive until it is copied
    // below.
    IEnvelope* chosenExtent = nullptr;
    // For x ranges 0 to 10 and then 5 to 20, rule 0 gives 0 to 10, rule 1 gives 5 to 10 and the
    // default gives 0 to 20. Rule 4 ignores the survey.
    switch (extentRule_) {
    case 0:
        chosenExtent = survey.firstExtent.get();
        break;
    case 1:
        chosenExtent = survey.intersectionExtent.get();
        break;
    case 4:
        chosenExtent = extent_.get();
        break;
    default:
        chosenExtent = survey.unionExtent.get();
        break;
    }
    // The schema's own size stands for every rule other than 0, 1 and 2, including the initial 3.
    double cellSize = cellSize_;
    if (cellSizeRule_ == 0)
        cellSize = survey.firstCell;
    else if (cellSizeRule_ == 1)
        cellSize = survey.smallestCell;
    else if (cellSizeRule_ == 2)
        cellSize = survey.largestCell;
    const auto asFlag = [](bool flag) { return flag ? VARIANT_TRUE : VARIANT_FALSE; };
    // The default asks that no raster be non-integer. For an integer raster followed by a
    // non-integer one, rules 0 and 1 give true and the default gives false; with no raster at all
    // the default gives true.
    VARIANT_BOOL integer = asFlag(!survey.anyNonInteger);
    switch (integerRule_) {
    case 0:
        integer = asFlag(survey.firstFlag);
        break;
    case 1:
        integer = asFlag(survey.anyInteger);
        break;
    case 3:
        integer = VARIANT_TRUE;
        break;
    case 4:
        integer = VARIANT_FALSE;
        break;
    default:
        break;
    }
    // The output gets its own envelope, so later changes to it do not reach the schema or an
    // input.
    ComPtr<IEnvelope> copy = CopyOfEnvelope(chosenExtent);
    // Having no extent is allowed and passed on as null; only an extent that exists but could not
    // be copied is a failure.
    RETURN_HR_IF(E_FAIL, chosenExtent && !copy);
    return GeoprocessingUtil::SetRasterOutputProperties(outputRaster.get(), copy.get(), cellSize, integer);
}

// --- persisted forms -------------------------------------------------------------------------

HRESULT GPRasterSchema::Save(IStream* stream, BOOL clearDirty)
{
    return SaveSchema(stream, clearDirty, [&]() -> HRESULT {
        // Load reads these fields in exactly this order and without tags, so a change here needs
        // the same change there.
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, cellSizeRule_));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, cellSize_));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, integerRule_));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, formatRule_));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, extentRule_));
        RETURN_FAIL_IF_FAILED(SaveObject(stream, extent_.get(), clearDirty));
        return S_OK;
    });
}

// Every version up to 1 reads alike.
HRESULT GPRasterSchema::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return Boundary([&]() -> HRESULT {
        SHORT version = 0;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version > kStreamVersion);
        RETURN_FAIL_IF_FAILED(LoadBase(stream));
        // Values go into locals first, so a stream that ends early leaves the rules, cell size and
        // extent members as they were.
        LONG cellSizeRule = 0, integerRule = 0, formatRule = 0, extentRule = 0;
        double cellSize = 0;
        ComPtr<IEnvelope> extent;
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, cellSizeRule));
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, cellSize));
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, integerRule));
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, formatRule));
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, extentRule));
        RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kEnvelopeClasses), extent));
        cellSizeRule_ = cellSizeRule;
        cellSize_ = cellSize;
        integerRule_ = integerRule;
        formatRule_ = formatRule;
        extentRule_ = extentRule;
        extent_ = std::move(extent);
        dirty_ = false;
        return S_OK;
    });
}

// --- copy and comparison ---------------------------------------------------------------------

HRESULT GPRasterSchema::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto schema = QueryAs<IGPRasterSchema>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, schema);
    return Boundary([&]() -> HRESULT {
        (void)AssignBase(source);
        RETURN_IF_FAILED(schema->get_CellSizeRule(&cellSizeRule_));
        RETURN_IF_FAILED(schema->get_CellSize(&cellSize_));
        RETURN_IF_FAILED(schema->get_IntegerRule(&integerRule_));
        RETURN_IF_FAILED(schema->get_FormatRule(&formatRule_));
        RETURN_IF_FAILED(schema->get_ExtentRule(&extentRule_));
        ComPtr<IEnvelope> theirs;
        // The getter hands out the source's own envelope, so it is copied. Clearing ours first
        // means that a source without an extent leaves none here.
        RETURN_IF_FAILED(schema->get_Extent(theirs.put()));
        extent_.reset();
        if (theirs)
            RETURN_IF_FAILED(CopyOf(theirs.get(), extent_, CopyPolicy::Refuse));
        dirty_ = true;
        return S_OK;
    });
}

HRESULT GPRasterSchema::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto schema = QueryAs<IGPRasterSchema>(other);
    if (!schema || !EqualBase(other))
        return S_OK;
    LONG cellSizeRule = 0, integerRule = 0, formatRule = 0, extentRule = 0;
    double cellSize = 0;
    ComPtr<IEnvelope> extent;
    // A getter that fails counts as "not equal", not as an error of the comparison.
    if (FAILED(schema->get_CellSizeRule(&cellSizeRule)) || FAILED(schema->get_IntegerRule(&integerRule)) ||
        FAILED(schema->get_FormatRule(&formatRule)) || FAILED(schema->get_CellSize(&cellSize)) ||
        FAILED(schema->get_ExtentRule(&extentRule)) || FAILED(schema->get_Extent(extent.put())))
        return S_OK;
    // The negated extents compare presence only: both must be set or both missing before the
    // envelopes themselves are compared.
    if (cellSizeRule != cellSizeRule_ || integerRule != integerRule_ || formatRule != formatRule_ ||
        !(cellSize == cellSize_) || extentRule != extentRule_ || !extent_ != !extent)
        return S_OK;
    if (extent_ && !ClonesEqual(extent_.get(), extent.get()))
        return S_OK;
    *equal = VARIANT_TRUE;
    return S_OK;
}

} // namespace kavo
