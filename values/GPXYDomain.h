// The coordinate domain values of an output: the XY, Z or M part (its
// domain and precision grid) of one held spatial reference, and their data
// types. Despite their names they are values, not IGPDomain domains. Z and
// M are one code over a table of the part's operations.
#pragma once

#include "values/DataType.h"
#include "values/GPSpatialReference.h"
#include "values/SpatialReferenceValue.h"
#include "values/ValueKinds.h"

#include <string>

namespace kavo {

// The messages of a text that cannot be read (type 100, no argument).
inline constexpr LONG kXYDomainTextMessage = 829;
inline constexpr LONG kRangeDomainTextMessage = 826;

// The M face with its accessor pair routed to named operations, as the XY
// and Z faces are.
struct MDomainFace : IGPMDomain {
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) final
    {
        return SetMFromSpatialReference(spatialReference);
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) final
    {
        return GetDomainSpatialReference(spatialReference);
    }
    virtual HRESULT SetMFromSpatialReference(ISpatialReference* spatialReference) = 0;
    virtual HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~MDomainFace() = default;
};

using PrecisionQuery = HRESULT (ISpatialReference::*)(VARIANT_BOOL*);

// What the three values share, on the spatial reference value's base (its
// emptiness, stream form version 1 and XML form; of its faces they answer
// none but the value's). Empty exactly when no spatial reference is held.
class CoordinateDomainValue : public SpatialReferenceValue {
public:
    // The face's accessor pair: the held spatial reference (new reference),
    // or none.
    HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) { return GetHeld(spatialReference); }

protected:
    CoordinateDomainValue(IUnknown* outer, const ClassIdentity& identity, PrecisionQuery hasPrecision,
                          bool defaultGrids) noexcept;
    ~CoordinateDomainValue() override = default;

    // Calls change(ISpatialReference*) on the held spatial reference, or on
    // a new one (the platform's default grids on it for Z and M) that is
    // held only when the change succeeds; marks the value modified. The
    // change's failure leaves the value as it was; E_FAIL when no spatial
    // reference can be made.
    template <class Change>
    HRESULT ChangePart(Change change);
    // Calls read(ISpatialReference*) on the held spatial reference; the
    // outs stay 0 without one.
    template <class Read>
    HRESULT ReadPart(Read read)
    {
        if (spatialReference_)
            read(spatialReference_.get());
        return S_OK;
    }
    // Holds a copy of a spatial reference with the part's precision, else
    // empties the value; marks it modified. S_OK.
    HRESULT TakePartOf(ISpatialReference* spatialReference);
    // Assign and IsEqual against the class's own face: the source's spatial
    // reference taken as TakePartOf takes it, then the base's part.
    template <class Face>
    HRESULT AssignPart(IClone* source);

    // The spatial reference of the geographic dataset a catalog path names
    // (through the thread's utilities object); none for any other path.
    // E_FAIL without a utilities object.
    static HRESULT SpatialReferenceOfPath(BSTR path, ComPtr<ISpatialReference>& spatialReference);
    // Numbers of the text forms, through the parse-string tokenizer's
    // conversions (either decimal separator read; the user's written).
    static HRESULT NumbersText(std::initializer_list<double> numbers, BSTR* text);
    // Whether a token starts as a number: a sign or a digit.
    static bool StartsAsNumber(std::wstring_view token) noexcept;

private:
    HRESULT NewSpatialReference(ComPtr<ISpatialReference>& made) const;

    const PrecisionQuery hasPrecision_;
    const bool defaultGrids_;
};

template <class Change>
HRESULT CoordinateDomainValue::ChangePart(Change change)
{
    ComPtr<ISpatialReference> target = spatialReference_;
    if (!target)
        RETURN_IF_FAILED(NewSpatialReference(target));
    RETURN_IF_FAILED(change(target.get()));
    spatialReference_ = std::move(target);
    SetModified();
    return S_OK;
}

template <class Face>
HRESULT CoordinateDomainValue::AssignPart(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    const auto face = QueryAs<Face>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, face);
    ComPtr<ISpatialReference> theirs;
    face->get_SpatialReference(theirs.put());
    RETURN_IF_FAILED(TakePartOf(theirs.get()));
    return GPValue::Assign(source);
}

// The XY value. Its text is "xmin ymin xmax ymax"; it reads those four
// numbers, three as x origin, y origin and scale, or the catalog path of a
// geographic dataset whose spatial reference it takes. A text shorter than
// two characters empties it; one it cannot read leaves it as it was, with
// message 829.
class GPXYDomain final : public CoordinateDomainValue, public XYDomainFace {
    KAVO_INTERFACES(GPXYDomain, IGPValue, IGPDescribe, IClone, IPersistStream,
                    ::kavo::AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IGPXYDomain)
    KAVO_IDENTITY(kGPXYDomainIdentity)

public:
    explicit GPXYDomain(IUnknown* outer);

    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPXYDomain. The setters answer the spatial reference's refusal of a
    // grid (E_INVALIDARG), the value unchanged.
    HRESULT SetXYDomain(double xMin, double xMax, double yMin, double yMax) override;
    HRESULT GetXYDomain(double* xMin, double* xMax, double* yMin, double* yMax) override;
    HRESULT SetXYOriginAndScale(double xOrigin, double yOrigin, double scale) override;
    HRESULT GetXYOriginAndScale(double* xOrigin, double* yOrigin, double* scale) override;
    HRESULT SetXYFromSpatialReference(ISpatialReference* spatialReference) override { return TakePartOf(spatialReference); }
    HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) override
    {
        return CoordinateDomainValue::GetDomainSpatialReference(spatialReference);
    }
    // The envelope's spatial reference (taken as putref_SpatialReference
    // takes it) and its corners as the domain; none empties the value.
    HRESULT putref_Envelope(IEnvelope* envelope) override;
    // A new envelope of the domain, with a copy of the spatial reference;
    // none for an empty value.
    HRESULT get_Envelope(IEnvelope** envelope) override;

    HRESULT Assign(IClone* source) override { return AssignPart<IGPXYDomain>(source); }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override { return EqualTo<IGPXYDomain>(other, equal); }

private:
    ~GPXYDomain() override = default;
};

// The operations of the Z or M part of a spatial reference.
struct RangePart {
    HRESULT (ISpatialReference::*setOriginAndScale)(double, double);
    HRESULT (ISpatialReference::*getOriginAndScale)(double*, double*);
    HRESULT (ISpatialReference::*getDomain)(double*, double*);
    HRESULT (ISpatialReference::*setDomain)(double, double);
    PrecisionQuery hasPrecision;
};

inline constexpr RangePart kZPart{&ISpatialReference::SetZOriginAndScale, &ISpatialReference::GetZOriginAndScale,
                                  &ISpatialReference::GetZDomain, &ISpatialReference::SetZDomain,
                                  &ISpatialReference::HasZPrecision};
inline constexpr RangePart kMPart{&ISpatialReference::SetMOriginAndScale, &ISpatialReference::GetMOriginAndScale,
                                  &ISpatialReference::GetMDomain, &ISpatialReference::SetMDomain,
                                  &ISpatialReference::HasMPrecision};

// The Z and M values. The text is "min max"; it reads those two numbers or
// the catalog path of a geographic dataset whose spatial reference it
// takes. Reading starts from an empty value: a text it cannot read gives
// message 826; one that is neither numbers nor such a path leaves it empty
// without an error.
class RangeDomainValue : public CoordinateDomainValue {
public:
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

protected:
    RangeDomainValue(IUnknown* outer, const ClassIdentity& identity, const RangePart& part) noexcept;
    ~RangeDomainValue() override = default;

    HRESULT SetOriginAndScale(double origin, double scale);
    HRESULT GetOriginAndScale(double* origin, double* scale);
    HRESULT GetRange(double* min, double* max);
    HRESULT SetRange(double min, double max);

private:
    const RangePart& part_;
};

class GPZDomain final : public RangeDomainValue, public ZDomainFace {
    KAVO_INTERFACES(GPZDomain, IGPValue, IGPDescribe, IClone, IPersistStream,
                    ::kavo::AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IGPZDomain)
    KAVO_IDENTITY(kGPZDomainIdentity)

public:
    explicit GPZDomain(IUnknown* outer);

    HRESULT SetZOriginAndScale(double zOrigin, double scale) override { return SetOriginAndScale(zOrigin, scale); }
    HRESULT GetZOriginAndScale(double* zOrigin, double* scale) override { return GetOriginAndScale(zOrigin, scale); }
    HRESULT GetZDomain(double* zMin, double* zMax) override { return GetRange(zMin, zMax); }
    HRESULT SetZDomain(double zMin, double zMax) override { return SetRange(zMin, zMax); }
    HRESULT SetZFromSpatialReference(ISpatialReference* spatialReference) override { return TakePartOf(spatialReference); }
    HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) override
    {
        return CoordinateDomainValue::GetDomainSpatialReference(spatialReference);
    }

    HRESULT Assign(IClone* source) override { return AssignPart<IGPZDomain>(source); }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override { return EqualTo<IGPZDomain>(other, equal); }

private:
    ~GPZDomain() override = default;
};

class GPMDomain final : public RangeDomainValue, public MDomainFace {
    KAVO_INTERFACES(GPMDomain, IGPValue, IGPDescribe, IClone, IPersistStream,
                    ::kavo::AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IGPMDomain)
    KAVO_IDENTITY(kGPMDomainIdentity)

public:
    explicit GPMDomain(IUnknown* outer);

    HRESULT SetMOriginAndScale(double mOrigin, double scale) override { return SetOriginAndScale(mOrigin, scale); }
    HRESULT GetMOriginAndScale(double* mOrigin, double* scale) override { return GetOriginAndScale(mOrigin, scale); }
    HRESULT GetMDomain(double* mMin, double* mMax) override { return GetRange(mMin, mMax); }
    HRESULT SetMDomain(double mMin, double mMax) override { return SetRange(mMin, mMax); }
    HRESULT SetMFromSpatialReference(ISpatialReference* spatialReference) override { return TakePartOf(spatialReference); }
    HRESULT GetDomainSpatialReference(ISpatialReference** spatialReference) override
    {
        return CoordinateDomainValue::GetDomainSpatialReference(spatialReference);
    }

    HRESULT Assign(IClone* source) override { return AssignPart<IGPMDomain>(source); }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override { return EqualTo<IGPMDomain>(other, equal); }

private:
    ~GPMDomain() override = default;
};

// The data types: "GPXYDomain", "GPZDomain", "GPMDomain".
using GPXYDomainType = DataType<kGPXYDomainTypeKind, IGPXYDomainType>;
using GPZDomainType = DataType<kGPZDomainTypeKind, IGPZDomainType>;
using GPMDomainType = DataType<kGPMDomainTypeKind, IGPMDomainType>;

} // namespace kavo
