/*
 * Keeps an xy, z or m domain inside a spatial reference and translates it to and from text. The
 * setters go through ChangePart and the getters through ReadPart, each passing a lambda that makes
 * the one call on the reference. Text input is split at blanks, and its first token decides the
 * route: numbers are set directly, while anything else is taken as the path of a dataset whose
 * spatial reference is copied. The z and m classes share all their code and differ only in the
 * table of member pointers they are built with.
 */
#include "values/GPXYDomain.h"

#include "elemfound/DataElementInterfaces.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPParseString.h"
#include "veltraxis/IGPUtilities.h"

#include <vector>

namespace kavo {
namespace {

// Shared by the xy, z and m values through their common base, so raising it changes the version of
// all three streams.
constexpr SHORT kStreamVersion = 1;

// The tokens of a text separated by blanks, read with the parse-string
// tokenizer as numbers: reader.Number(n) answers S_OK with the next token's
// number, S_FALSE when the text is used up, a failure for a token that is
// no number.
class NumberTokens {
public:
    // Must succeed before any other method is called, because those use parser_ without a check.
    HRESULT Start(BSTR text)
    {
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPParseString, parser_));
        RETURN_HR_IF_NULL(E_FAIL, parser_);
        return parser_->SetString(text, BString(L" ").get());
    }
    // Hands out the raw token, so that SetAsText can look at the first one before deciding whether
    // it is a number or a path.
    HRESULT Token(BString& token) { return parser_->NextToken(token.put()); }
    HRESULT Number(const BString& token, double& number) { return parser_->StringToDouble(token.get(), &number); }
    // The next token as a number.
    HRESULT Next(double& number)
    {
        BString token;
        RETURN_IF_FAILED(Token(token));
        // An empty token means the text is used up. S_FALSE keeps that apart from a token that
        // fails to convert, a difference GPXYDomain::SetAsText relies on for its fourth number.
        if (token.empty())
            return S_FALSE;
        return Number(token, number);
    }

private:
    ComPtr<IGPParseString2> parser_;
};

// Reads count numbers; E_FAIL when one is missing or is no number.
HRESULT ReadNumbers(NumberTokens& tokens, double* numbers, int count)
{
    // Compared with S_OK rather than tested with FAILED, because the end of the text is S_FALSE, a
    // success code. Two numbers wanted from "5" therefore give E_FAIL on the second pass.
    for (int i = 0; i < count; ++i)
        RETURN_HR_IF(E_FAIL, tokens.Next(numbers[i]) != S_OK);
    return S_OK;
}

HRESULT OutZeros(std::initializer_list<double*> outs)
{
    // All pointers are checked before the second loop writes, so one null argument leaves the
    // other outputs untouched.
    for (double* out : outs)
        RETURN_IF_NULL_OUT(out);
    for (double* out : outs)
        *out = 0;
    return S_OK;
}

} // namespace

// ---------------------------------------------------------------------------
// What the three share

CoordinateDomainValue::CoordinateDomainValue(IUnknown* outer, const ClassIdentity& identity,
                                             PrecisionQuery hasPrecision, bool defaultGrids) noexcept
    : SpatialReferenceValue(outer, identity, kStreamVersion),
      hasPrecision_(hasPrecision),
      defaultGrids_(defaultGrids)
{
}

HRESULT CoordinateDomainValue::NewSpatialReference(ComPtr<ISpatialReference>& made) const
{
    made.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_UnknownCoordinateSystem, made)) || !made);
    // Set for the z and m values and not for xy, as their constructors pass true and false.
    if (defaultGrids_)
        if (const auto grids = QueryAs<ISpatialReferenceGridResolution>(made.get()))
            grids->SetDefaultResolutions();
    return S_OK;
}

// Takes over a copy of the reference, provided it has precision for the part this value stands
// for. A null reference, one without that precision or a failed copy empties the value instead;
// the status is S_OK in either case, and both outcomes count as a modification.
HRESULT CoordinateDomainValue::TakePartOf(ISpatialReference* spatialReference)
{
    VARIANT_BOOL has = VARIANT_FALSE;
    ComPtr<ISpatialReference> copy;
    if (spatialReference && SUCCEEDED((spatialReference->*hasPrecision_)(&has)) && has != VARIANT_FALSE &&
        SUCCEEDED(CopyOf(spatialReference, copy, CopyPolicy::Refuse)) && copy)
        spatialReference_ = std::move(copy);
    else
        Empty();
    SetModified();
    return S_OK;
}

// Only missing utilities are a failure. A path that makes no data element, or an element that is
// not a geographic dataset, gives S_OK with a null reference, so callers must test the pointer as
// well as the status.
HRESULT CoordinateDomainValue::SpatialReferenceOfPath(BSTR path, ComPtr<ISpatialReference>& spatialReference)
{
    spatialReference.reset();
    ComPtr<IGPUtilities4> utilities;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities);
    ComPtr<IGPValue> element;
    if (FAILED(utilities->MakeDataElementFromValue(path, nullptr, 0, element.put())) || !element)
        return S_OK;
    if (const auto dataset = QueryAs<IDEGeoDataset>(element.get()))
        dataset->get_SpatialReference(spatialReference.put());
    return S_OK;
}

// Joins the numbers with single blanks, the separator NumberTokens splits at. The text is handed
// out only after every number has been converted.
HRESULT CoordinateDomainValue::NumbersText(std::initializer_list<double> numbers, BSTR* text)
{
    ComPtr<IGPParseString2> parser;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPParseString, parser));
    RETURN_HR_IF_NULL(E_FAIL, parser);
    return Boundary([&]() -> HRESULT {
        std::wstring joined;
        for (const double number : numbers) {
            BString part;
            RETURN_IF_FAILED(parser->DoubleToString(number, part.put()));
            if (!joined.empty())
                joined += L' ';
            joined += part.view();
        }
        return CopyToBstr(joined, text);
    });
}

// Looks at the first character only: "-5" and "12abc" count as numbers here, and the later
// conversion decides whether they really are, while "C:\data" goes the way of a path.
bool CoordinateDomainValue::StartsAsNumber(std::wstring_view token) noexcept
{
    return !token.empty() && (token[0] == L'+' || token[0] == L'-' || (token[0] >= L'0' && token[0] <= L'9'));
}

// ---------------------------------------------------------------------------
// GPXYDomain

GPXYDomain::GPXYDomain(IUnknown* outer)
    : CoordinateDomainValue(outer, Identity, &ISpatialReference::HasXYPrecision, false)
{
}

HRESULT GPXYDomain::SetXYDomain(double xMin, double xMax, double yMin, double yMax)
{
    return ChangePart([&](ISpatialReference* sr) { return sr->SetXYDomain(xMin, xMax, yMin, yMax); });
}

HRESULT GPXYDomain::GetXYDomain(double* xMin, double* xMax, double* yMin, double* yMax)
{
    RETURN_IF_FAILED(OutZeros({xMin, xMax, yMin, yMax}));
    return ReadPart([&](ISpatialReference* sr) { return sr->GetXYDomain(xMin, xMax, yMin, yMax); });
}

HRESULT GPXYDomain::SetXYOriginAndScale(double xOrigin, double yOrigin, double scale)
{
    return ChangePart([&](ISpatialReference* sr) { return sr->SetXYOriginAndScale(xOrigin, yOrigin, scale); });
}

HRESULT GPXYDomain::GetXYOriginAndScale(double* xOrigin, double* yOrigin, double* scale)
{
    RETURN_IF_FAILED(OutZeros({xOrigin, yOrigin, scale}));
    return ReadPart([&](ISpatialReference* sr) { return sr->GetXYOriginAndScale(xOrigin, yOrigin, scale); });
}

HRESULT GPXYDomain::putref_Envelope(IEnvelope* envelope)
{
    return ApplyEnvelope(static_cast<IGPXYDomain*>(this), envelope);
}

HRESULT GPXYDomain::get_Envelope(IEnvelope** envelope) { return EnvelopeOfDomain(spatialReference_.get(), envelope); }

HRESULT GPXYDomain::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // Without a reference the text stays null, which keeps an unset domain distinct from one made
    // of zeros.
    if (!spatialReference_)
        return S_OK;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    RETURN_IF_FAILED(GetXYDomain(&xMin, &xMax, &yMin, &yMax));
    // The text puts the minimum corner before the maximum corner, unlike the argument order of
    // GetXYDomain: x from 0 to 100 and y from 10 to 50 are passed as 0, 10, 100, 50.
    return NumbersText({xMin, yMin, xMax, yMax}, text);
}

HRESULT GPXYDomain::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_IF_FAILED(NewTextMessage(message));
    // No valid form fits in one character, so null, an empty text and a single character all clear
    // the domain without an error.
    if (SysStringLen(text) < 2) {
        Empty();
        return S_OK;
    }
    return Boundary([&]() -> HRESULT {
        NumberTokens tokens;
        BString first;
        if (FAILED(tokens.Start(text)) || FAILED(tokens.Token(first)))
            return SetMessageError(*message, kXYDomainTextMessage);
        if (!StartsAsNumber(first.view())) {
            ComPtr<ISpatialReference> found;
            if (SUCCEEDED(SpatialReferenceOfPath(first.get(), found)) && found)
                return TakePartOf(found.get());
            return S_OK;
        }
        // xmin ymin xmax ymax; three numbers are the x origin, y origin
        // and scale.
        double n[4] = {};
        if (FAILED(tokens.Number(first, n[0])) || FAILED(ReadNumbers(tokens, &n[1], 2)))
            return SetMessageError(*message, kXYDomainTextMessage);
        // The status selects the form. "0 10 100 50" gives S_OK and sets x 0 to 100 and y 10 to
        // 50; "0 10 1000" gives S_FALSE and sets origin 0, 10 with scale 1000. A fourth token that
        // is no number matches neither branch, so set stays E_FAIL and the message gets the error.
        const HRESULT fourth = tokens.Next(n[3]);
        HRESULT set = E_FAIL;
        if (fourth == S_OK)
            set = SetXYDomain(n[0], n[2], n[1], n[3]);
        else if (fourth == S_FALSE)
            set = SetXYOriginAndScale(n[0], n[1], n[2]);
        if (FAILED(set))
            return SetMessageError(*message, kXYDomainTextMessage);
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// GPZDomain, GPMDomain

RangeDomainValue::RangeDomainValue(IUnknown* outer, const ClassIdentity& identity, const RangePart& part) noexcept
    : CoordinateDomainValue(outer, identity, part.hasPrecision, true), part_(part)
{
}

HRESULT RangeDomainValue::SetOriginAndScale(double origin, double scale)
{
    // part_ holds pointers to the z or the m methods of ISpatialReference, so this one body serves
    // both classes.
    return ChangePart([&](ISpatialReference* sr) { return (sr->*part_.setOriginAndScale)(origin, scale); });
}

HRESULT RangeDomainValue::GetOriginAndScale(double* origin, double* scale)
{
    RETURN_IF_FAILED(OutZeros({origin, scale}));
    return ReadPart([&](ISpatialReference* sr) { return (sr->*part_.getOriginAndScale)(origin, scale); });
}

HRESULT RangeDomainValue::GetRange(double* min, double* max)
{
    RETURN_IF_FAILED(OutZeros({min, max}));
    return ReadPart([&](ISpatialReference* sr) { return (sr->*part_.getDomain)(min, max); });
}

HRESULT RangeDomainValue::SetRange(double min, double max)
{
    return ChangePart([&](ISpatialReference* sr) { return (sr->*part_.setDomain)(min, max); });
}

HRESULT RangeDomainValue::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // As with xy, no reference means a null text and not a range of zeros.
    if (!spatialReference_)
        return S_OK;
    double min = 0, max = 0;
    RETURN_IF_FAILED(GetRange(&min, &max));
    return NumbersText({min, max}, text);
}

HRESULT RangeDomainValue::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_IF_FAILED(NewTextMessage(message));
    // Emptied before parsing, so a text that cannot be read does not leave the earlier range in
    // place.
    Empty();
    return Boundary([&]() -> HRESULT {
        NumberTokens tokens;
        BString first;
        if (FAILED(tokens.Start(text)) || FAILED(tokens.Token(first)))
            return SetMessageError(*message, kRangeDomainTextMessage);
        if (!StartsAsNumber(first.view())) {
            // Neither numbers nor a geographic dataset's path: the value
            // stays empty, never a domain of 0 to 0.
            ComPtr<ISpatialReference> found;
            // A text without any token skips the path lookup and simply leaves the value empty.
            if (!first.empty() && SUCCEEDED(SpatialReferenceOfPath(first.get(), found)) && found)
                return TakePartOf(found.get());
            return S_OK;
        }
        double n[2] = {};
        // The order matters: SetRange runs only after both numbers have been read. "0 100" sets
        // the range 0 to 100, while "5" alone fails in ReadNumbers and never reaches it.
        if (FAILED(tokens.Number(first, n[0])) || FAILED(ReadNumbers(tokens, &n[1], 1)) || FAILED(SetRange(n[0], n[1])))
            return SetMessageError(*message, kRangeDomainTextMessage);
        return S_OK;
    });
}

// The part table is all that sets this class apart from GPMDomain; it must name z methods
// throughout, precision query included, since TakePartOf uses that query to accept a dataset's
// reference.
GPZDomain::GPZDomain(IUnknown* outer) : RangeDomainValue(outer, Identity, kZPart) {}

GPMDomain::GPMDomain(IUnknown* outer) : RangeDomainValue(outer, Identity, kMPart) {}

} // namespace kavo
