// The coverage domains: coverage feature classes by type and topology, and
// coverages that hold at least one feature class such a domain accepts.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_GPCoverageFeatureClassDomain = MakeGuid("{3FE7B260-CE52-11D5-933A-0080C71A3226}");
inline constexpr CLSID CLSID_GPCoverageDomain = MakeGuid("{56781190-D49B-11D5-9341-0080C71A3226}");

// The getters give E_POINTER for a null out.
struct IGPCoverageFeatureClassDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{197512A0-CD81-11D5-9339-0080C71A3226}");
    // The allowed feature class types; none means every type. E_INVALIDARG
    // for an index outside the list.
    virtual HRESULT get_FeatureClassTypeCount(LONG* count) = 0;
    virtual HRESULT get_FeatureClassType(LONG index, LONG* type) = 0;
    // Appends a type not yet held; removes the first occurrence.
    virtual HRESULT AddFeatureClassType(LONG type) = 0;
    virtual HRESULT RemoveFeatureClassType(LONG type) = 0;
    // The coverage's feature classes that pass; none when none does.
    // E_INVALIDARG for a value that is no coverage.
    virtual HRESULT GetFeatureClasses(IGPValue* value, IArray** featureClasses) = 0;
    // With filter true, a feature class's topology code must equal type.
    virtual HRESULT SetFilterTopology(VARIANT_BOOL filter, LONG type) = 0;
    virtual HRESULT get_FilterTopology(VARIANT_BOOL* filter) = 0;
    virtual HRESULT get_FilterTopologyType(LONG* type) = 0;

protected:
    ~IGPCoverageFeatureClassDomain() = default;
};

struct IGPCoverageDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{D11E7450-D497-11D5-9341-0080C71A3226}");
    // The feature class domain held, or none.
    virtual HRESULT get_FeatureClassDomain(IGPCoverageFeatureClassDomain** domain) = 0;
    virtual HRESULT putref_FeatureClassDomain(IGPCoverageFeatureClassDomain* domain) = 0;

protected:
    ~IGPCoverageDomain() = default;
};
