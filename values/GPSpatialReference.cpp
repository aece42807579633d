/*
 * Turns a spatial reference value into text and back, and gives access to its XY and Z domains and
 * grids. Reading splits the text into a definition and seven fields, looks for a spatial reference
 * by code, definition, name or path, and then lets ApplyFields put the grids, the precision flag
 * and the tolerances on what was found. Printing collects the same fields in the same order, so
 * that both directions depend on the Field enum. The domain setters first make sure that an object
 * is held and then change it in place; the getters never create one. Envelope access is built on
 * these domain calls.
 */
#include "values/GPSpatialReference.h"

#include "geometry/Geometry.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "veltraxis/IGPParseString.h"

#include <array>
#include <vector>

namespace kavo {
namespace {

// The fields after the spatial reference text, in their order.
enum Field { XYPart, ZPart, MPart, XYTolerance, ZTolerance, MTolerance, Precision, FieldCount };
// The parts XY, Z and M come first in Field and their tolerances follow in the same order, so part
// p has its tolerance at XYTolerance + p: for Z, p is 1 and the field is 3 + 1 = 4. Reordering the
// enum breaks the loops that count on this.
constexpr std::size_t kPartCount = 3;
constexpr wchar_t kEmptyField[] = L"#";
// Reading compares with this word only, ignoring case; a field with other text means low
// precision.
constexpr wchar_t kHighPrecision[] = L"IsHighPrecision";
constexpr wchar_t kLowPrecision[] = L"IsLowPrecision";

// A number of the text: the variant text with a full stop, whatever the
// user's locale.
std::wstring Number(double value)
{
    Variant number = Variant::FromR8(value);
    // A number that cannot be converted gives an empty text, which GetAsText prints as "#" when it
    // is a tolerance.
    if (FAILED(number.ChangeType(VT_BSTR, true)))
        return std::wstring();
    return std::wstring(BstrView(number.get().bstrVal));
}

// Joins the numbers with single blanks, the form ReadNumbers splits again: -400, -400 and 1000000
// give "-400 -400 1000000".
std::wstring Numbers(std::initializer_list<double> values)
{
    std::wstring text;
    for (const double value : values) {
        if (!text.empty())
            text += L' ';
        text += Number(value);
    }
    return text;
}

// Reads exactly count numbers of a blank-separated field.
bool ReadNumbers(const std::wstring& field, std::size_t count, double* numbers)
{
    // Numbers read before a failure stay in the array, so callers use it only after true. Text
    // behind the last wanted number is not looked at.
    ComPtr<IGPParseString2> parser;
    if (FAILED(OxCreateInstance(CLSID_GPParseString, parser)) ||
        FAILED(parser->SetString(BString(field).get(), BString(L" ").get())))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (parser->NextDouble(&numbers[i]) != S_OK)
            return false;
    return true;
}

// The text split at every ";", empty fields kept at their positions, each
// field without its leading and trailing white space.
std::vector<std::wstring> SplitFields(std::wstring_view text)
{
    std::vector<std::wstring> fields;
    // A text with n separators gives n + 1 fields: "a; ;b" gives "a", "" and "b". Even an empty
    // text gives one empty field, which SetAsText relies on when it takes the first field without
    // checking the size.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L';', start);
        String field(text.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start));
        field.TrimLeft();
        field.TrimRight();
        fields.push_back(field.str());
        if (end == std::wstring_view::npos)
            return fields;
        // After a trailing ";" start equals the text's length; find then finds nothing and substr
        // gives the last, empty field.
        start = end + 1;
    }
}

// Asks for the XY, Z or M precision, whichever member is passed; a failed call counts as no
// precision.
bool Has(ISpatialReference* spatialReference, HRESULT (ISpatialReference::*hasPrecision)(VARIANT_BOOL*))
{
    VARIANT_BOOL has = VARIANT_FALSE;
    return SUCCEEDED((spatialReference->*hasPrecision)(&has)) && has != VARIANT_FALSE;
}

// Applies the fields read to a spatial reference (the statuses of these
// calls do not count): the precision grids for one made from text, the
// precision flag, the default grids of the parts without one, and the
// tolerances.
void ApplyFields(ISpatialReference* sr, const SpatialReferenceFound& found,
                 const std::array<std::wstring, FieldCount>& fields)
{
    // Only a spatial reference made from the text takes its grids from the fields; one found in
    // another way keeps its own. The flag and the tolerances are applied to both.
    const bool fromText = found.fromText;
    if (fromText) {
        double n[3] = {};
        if (!fields[XYPart].empty() && ReadNumbers(fields[XYPart], 3, n))
            sr->SetXYOriginAndScale(n[0], n[1], n[2]);
        if (!fields[ZPart].empty() && ReadNumbers(fields[ZPart], 2, n))
            sr->SetZOriginAndScale(n[0], n[1]);
        if (!fields[MPart].empty() && ReadNumbers(fields[MPart], 2, n))
            sr->SetMOriginAndScale(n[0], n[1]);
    }
    // An empty field leaves the flag as it is.
    if (!fields[Precision].empty())
        if (const auto resolution = QueryAs<ISpatialReferenceResolution>(sr))
            resolution->put_IsHighPrecision(String(fields[Precision]).EqualsNoCase(kHighPrecision) ? VARIANT_TRUE
                                                                                                   : VARIANT_FALSE);
    // A predefined system takes the grid its kind has by default (as one
    // read from a dataset does); any other the fixed planar grid.
    if (!Has(sr, &ISpatialReference::HasXYPrecision) && found.predefined)
        if (const auto grids = QueryAs<ISpatialReferenceGridResolution>(sr))
            grids->SetDefaultXYResolution();
    // Asked again, because the default grid is tried only for predefined systems and its status is
    // not looked at. These checks follow the fields above, so a grid given in the text is found
    // here and kept.
    if (!Has(sr, &ISpatialReference::HasXYPrecision))
        sr->SetXYOriginAndScale(-10000, -10000, 100000);
    if (!Has(sr, &ISpatialReference::HasMPrecision))
        sr->SetMOriginAndScale(0, 100000);
    if (!Has(sr, &ISpatialReference::HasZPrecision))
        sr->SetZOriginAndScale(0, 100000);
    const auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr);
    if (!tolerance)
        return;
    using Setter = HRESULT (ISpatialReferenceTolerance::*)(double);
    // In the order of the tolerance fields, since the loop uses one index for both.
    constexpr Setter setters[kPartCount] = {&ISpatialReferenceTolerance::put_XYTolerance,
                                            &ISpatialReferenceTolerance::put_ZTolerance,
                                            &ISpatialReferenceTolerance::put_MTolerance};
    for (std::size_t p = 0; p < kPartCount; ++p) {
        double value = 0;
        if (!fields[XYTolerance + p].empty() && ReadNumbers(fields[XYTolerance + p], 1, &value))
            (tolerance.get()->*setters[p])(value);
    }
}

} // namespace

// 3 is the stream form version.
GPSpatialReference::GPSpatialReference(IUnknown* outer)
    : SpatialReferenceValue(outer, Identity, 3)
{
}

// ---------------------------------------------------------------------------
// The text form

HRESULT GPSpatialReference::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    ISpatialReference* sr = spatialReference_.get();
    const auto exported = QueryAs<ISpatialReferenceText>(sr);
    // Without an object that can export itself the text stays cleared and the call succeeds.
    if (!exported)
        return S_OK;
    return Boundary([&] {
        BString wkt;
        LONG count = 0;
        exported->ExportToText(wkt.put(), &count);

        std::array<std::wstring, FieldCount> fields;
        double a = 0, b = 0, c = 0;
        // A part without precision leaves its field empty, which also keeps its tolerance from
        // being printed below.
        if (Has(sr, &ISpatialReference::HasXYPrecision) && SUCCEEDED(sr->GetXYOriginAndScale(&a, &b, &c)))
            fields[XYPart] = Numbers({a, b, c});
        if (Has(sr, &ISpatialReference::HasZPrecision) && SUCCEEDED(sr->GetZOriginAndScale(&a, &b)))
            fields[ZPart] = Numbers({a, b});
        if (Has(sr, &ISpatialReference::HasMPrecision) && SUCCEEDED(sr->GetMOriginAndScale(&a, &b)))
            fields[MPart] = Numbers({a, b});
        if (const auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr)) {
            using Getter = HRESULT (ISpatialReferenceTolerance::*)(double*);
            constexpr Getter getters[kPartCount] = {&ISpatialReferenceTolerance::get_XYTolerance,
                                                    &ISpatialReferenceTolerance::get_ZTolerance,
                                                    &ISpatialReferenceTolerance::get_MTolerance};
            for (std::size_t p = 0; p < kPartCount; ++p)
                if (!fields[p].empty() && SUCCEEDED((tolerance.get()->*getters[p])(&a)))
                    fields[XYTolerance + p] = Number(a);
        }
        if (const auto resolution = QueryAs<ISpatialReferenceResolution>(sr)) {
            VARIANT_BOOL high = VARIANT_FALSE;
            resolution->get_IsHighPrecision(&high);
            // Once this word is set, it is the last field, so all six before it are printed. With
            // only an XY grid and its tolerance the text is the definition followed by ";-400 -400
            // 1000000;#;#;0.001;#;#;IsHighPrecision".
            fields[Precision] = high == VARIANT_TRUE ? kHighPrecision : kLowPrecision;
        }

        // Every field up to the last one with a value (all six before the
        // precision word), "#" for those without, so that each field is read
        // back at its own position.
        std::size_t written = 0;
        for (std::size_t f = 0; f < FieldCount; ++f)
            if (!fields[f].empty())
                written = f + 1;
        std::wstring printed(wkt.view());
        for (std::size_t f = 0; f < written; ++f) {
            printed += L';';
            printed += fields[f].empty() ? kEmptyField : fields[f];
        }
        return CopyToBstr(printed, text);
    });
}

HRESULT GPSpatialReference::SetAsText(BSTR text, IGPMessage** message)
{
    std::wstring stripped;
    RETURN_IF_FAILED(BeginReading(text, message, stripped));
    return Boundary([&]() -> HRESULT {
        // The spatial reference text runs to the last "]"; the fields follow
        // its separator.
        std::wstring definition;
        std::wstring rest = stripped;
        // WKT nests its brackets, so only the last "]" ends the definition. For "GEOGCS[...];-400
        // -400 1000000" the rest starts two places after the bracket, at "-400".
        if (const std::size_t close = stripped.rfind(L']'); close != std::wstring::npos && close > 0) {
            definition = stripped.substr(0, close + 1);
            // When "]" is the last character, close + 2 is one past the length and substr would
            // throw; the check gives an empty rest instead.
            rest = close + 2 <= stripped.size() ? stripped.substr(close + 2) : std::wstring();
        }
        const std::vector<std::wstring> parts = SplitFields(rest);
        std::size_t next = 0;
        // Without a bracket the first field is the definition, and the numbered fields start
        // behind it.
        if (definition.empty())
            definition = parts[next++];
        std::array<std::wstring, FieldCount> fields;
        // Missing fields stay empty and those beyond the seventh are ignored.
        for (std::size_t f = 0; f < FieldCount && next + f < parts.size(); ++f)
            fields[f] = parts[next + f];
        // "#" is an empty Z, M or tolerance field; in the XY position it
        // stays a field, so that such a text is only read as a definition.
        for (std::size_t f = ZPart; f < Precision; ++f)
            if (fields[f] == kEmptyField)
                fields[f].clear();

        SpatialReferenceFound found;
        // The lookups go from the narrowest to the widest: code, definition text, named object,
        // catalog path, predefined name. Each later one runs only when those before it found
        // nothing. A text with an XY, Z or M field skips them all.
        if (fields[XYPart].empty() && fields[ZPart].empty() && fields[MPart].empty()) {
            LONG code = 0;
            if (srtext::AsFactoryCode(text, code)) {
                srtext::FromCode(code, found);
            } else if (!definition.empty()) {
                srtext::FromText(definition, false, found);
                if (!found.spatialReference) {
                    HRESULT decided = S_OK;
                    // True means that the named object has settled the reading: its status is
                    // returned at once and no fields are applied.
                    if (ReadNamedObject(text, *message, found, decided))
                        return decided;
                    // A data element found without a spatial reference
                    // decides: its status stands.
                    const bool element = srtext::FromCatalogPath(definition, text, found);
                    if (element && !found.spatialReference)
                        return FinishReading(found, *message);
                    if (!element && !found.spatialReference)
                        srtext::FromPredefinedName(text, found);
                }
            }
        }
        // Reached with nothing found by texts whose fields skipped the lookups, and by those for
        // which every lookup failed. The definition is then read as spatial reference text.
        if (!found.spatialReference)
            srtext::FromText(definition, false, found);
        if (found.spatialReference)
            ApplyFields(found.spatialReference.get(), found, fields);
        return FinishReading(found, *message);
    });
}

// ---------------------------------------------------------------------------
// IGPXYDomain, IGPZDomain

HRESULT GPSpatialReference::EnsureSpatialReference()
{
    // Called by the setters only, so that reading a domain from an empty value leaves it empty.
    if (spatialReference_)
        return S_OK;
    return OxCreateInstance(CLSID_UnknownCoordinateSystem, spatialReference_);
}

HRESULT GPSpatialReference::SetXYDomain(double xMin, double xMax, double yMin, double yMax)
{
    RETURN_IF_FAILED(EnsureSpatialReference());
    // The status of the held object's own call is not passed on; a failure returned here means
    // that no object could be made. The other domain and grid setters do the same.
    spatialReference_->SetXYDomain(xMin, xMax, yMin, yMax);
    SetModified();
    return S_OK;
}

HRESULT GPSpatialReference::GetXYDomain(double* xMin, double* xMax, double* yMin, double* yMax)
{
    // All pointers are checked before the first write. The zeros are written before the held
    // object is asked, so they are the answer when there is none.
    RETURN_HR_IF(E_POINTER, !xMin || !xMax || !yMin || !yMax);
    *xMin = *xMax = *yMin = *yMax = 0;
    if (spatialReference_)
        spatialReference_->GetXYDomain(xMin, xMax, yMin, yMax);
    return S_OK;
}

HRESULT GPSpatialReference::SetXYOriginAndScale(double xOrigin, double yOrigin, double scale)
{
    RETURN_IF_FAILED(EnsureSpatialReference());
    spatialReference_->SetXYOriginAndScale(xOrigin, yOrigin, scale);
    SetModified();
    return S_OK;
}

HRESULT GPSpatialReference::GetXYOriginAndScale(double* xOrigin, double* yOrigin, double* scale)
{
    RETURN_HR_IF(E_POINTER, !xOrigin || !yOrigin || !scale);
    *xOrigin = *yOrigin = *scale = 0;
    if (spatialReference_)
        spatialReference_->GetXYOriginAndScale(xOrigin, yOrigin, scale);
    return S_OK;
}

HRESULT GPSpatialReference::SetFromSpatialReference(ISpatialReference* spatialReference,
                                                    HRESULT (ISpatialReference::*hasPrecision)(VARIANT_BOOL*))
{
    if (spatialReference && Has(spatialReference, hasPrecision)) {
        // A copy, so that later changes to the caller's object do not reach the value.
        CopyOf(spatialReference, spatialReference_, CopyPolicy::Refuse);
    } else {
        // This drops the whole value and not just one part: a reference with only Z precision
        // given to SetXYFromSpatialReference also removes the Z grid held before.
        Empty();
    }
    SetModified();
    return S_OK;
}

HRESULT GPSpatialReference::SetXYFromSpatialReference(ISpatialReference* spatialReference)
{
    return SetFromSpatialReference(spatialReference, &ISpatialReference::HasXYPrecision);
}

// The copy replaces the whole held object, so an XY grid set earlier goes with it.
HRESULT GPSpatialReference::SetZFromSpatialReference(ISpatialReference* spatialReference)
{
    return SetFromSpatialReference(spatialReference, &ISpatialReference::HasZPrecision);
}

HRESULT ApplyEnvelope(IGPXYDomain* domain, IEnvelope* envelope)
{
    ComPtr<ISpatialReference> own;
    if (const auto geometry = QueryAs<IGeometry>(envelope))
        geometry->get_SpatialReference(own.put());
    // Must come before the domain is set, since it replaces or empties what the value holds and
    // would discard a domain set earlier. If it empties a GPSpatialReference, SetXYDomain then
    // makes a default object for the corners.
    RETURN_IF_FAILED(domain->putref_SpatialReference(own.get()));
    if (!envelope)
        return S_OK;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    RETURN_IF_FAILED(envelope->QueryCoords(&xMin, &yMin, &xMax, &yMax));
    // The argument orders differ: corners (0, 10) and (100, 50) arrive as 0, 10, 100, 50 and go on
    // as 0, 100, 10, 50.
    return domain->SetXYDomain(xMin, xMax, yMin, yMax);
}

HRESULT EnvelopeOfDomain(ISpatialReference* held, IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    if (!held)
        return S_OK;
    // Owns the envelope until it is detached into the result, so an early return releases it.
    ComPtr<IEnvelope> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_Envelope, made)) || !made);
    made->SetEmpty();
    if (const auto geometry = QueryAs<IGeometry>(made.get())) {
        // The envelope gets its own copy, so a caller who changes the envelope's spatial reference
        // does not change the value.
        ComPtr<ISpatialReference> copy;
        CopyOf(held, copy, CopyPolicy::Refuse);
        geometry->putref_SpatialReference(copy.get());
    }
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    held->GetXYDomain(&xMin, &xMax, &yMin, &yMax);
    made->PutCoords(xMin, yMin, xMax, yMax);
    *envelope = made.detach();
    return S_OK;
}

HRESULT GPSpatialReference::putref_Envelope(IEnvelope* envelope)
{
    // The cast picks the XY face, whose putref_SpatialReference tests the XY precision; the class
    // also has a Z face with a method of the same name.
    return ApplyEnvelope(static_cast<IGPXYDomain*>(this), envelope);
}

HRESULT GPSpatialReference::get_Envelope(IEnvelope** envelope)
{
    return EnvelopeOfDomain(spatialReference_.get(), envelope);
}

// One override serves both the XY and the Z face. It hands out the held object itself and not a
// copy, so changes made through it reach the value.
HRESULT GPSpatialReference::GetDomainSpatialReference(ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    if (spatialReference_)
        QueryTo<ISpatialReference>(spatialReference_, spatialReference);
    return S_OK;
}

HRESULT GPSpatialReference::SetZOriginAndScale(double zOrigin, double scale)
{
    RETURN_IF_FAILED(EnsureSpatialReference());
    spatialReference_->SetZOriginAndScale(zOrigin, scale);
    SetModified();
    return S_OK;
}

HRESULT GPSpatialReference::GetZOriginAndScale(double* zOrigin, double* scale)
{
    RETURN_HR_IF(E_POINTER, !zOrigin || !scale);
    *zOrigin = *scale = 0;
    // Without a held object the zeros stand and the call still succeeds.
    if (spatialReference_)
        spatialReference_->GetZOriginAndScale(zOrigin, scale);
    return S_OK;
}

HRESULT GPSpatialReference::GetZDomain(double* zMin, double* zMax)
{
    RETURN_HR_IF(E_POINTER, !zMin || !zMax);
    *zMin = *zMax = 0;
    if (spatialReference_)
        spatialReference_->GetZDomain(zMin, zMax);
    return S_OK;
}

HRESULT GPSpatialReference::SetZDomain(double zMin, double zMax)
{
    // Makes the default object first, so a Z domain can be set on an empty value.
    RETURN_IF_FAILED(EnsureSpatialReference());
    spatialReference_->SetZDomain(zMin, zMax);
    SetModified();
    return S_OK;
}

} // namespace kavo
