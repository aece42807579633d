// The random number generator value's interfaces and its data type's
// marker.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "veltraxis/ValueInterfaces.h"

struct IGeometry;

struct IGPRandomNumberGenerator : IUnknown {
    static constexpr IID iid = MakeGuid("{F6ADCF0E-13BB-4CD9-B6C6-630FFCC8052B}");
    virtual HRESULT get_Seed(LONG* seed) = 0;
    // 0 STANDARD_C, 1 ACM599, 2 MERSENNE_TWISTER.
    virtual HRESULT get_GeneratorType(LONG* type) = 0;
    // Starts the kind's sequence from the seed's absolute value; E_FAIL for
    // a kind other than 0, 1 and 2.
    virtual HRESULT SetSeed(LONG seed, LONG type) = 0;
    // Starts the sequence over.
    virtual HRESULT Reset() = 0;
    // The next number from the distribution the text names ("NORMAL 0 1");
    // an empty text draws from the one named last.
    virtual HRESULT GetRandomValue(BSTR distribution, double* value) = 0;

protected:
    ~IGPRandomNumberGenerator() = default;
};

struct IGPRandomNumberGeneratorImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{CCAA381C-1C60-4843-AC82-206DEFE1588B}");
    // Random points inside an envelope or polygon or along a polyline: a
    // VT_ARRAY | VT_R8 of x and y in turn, and their number. A null geometry
    // samples the last one again; a null geometry with count -1 lets the
    // kept geometry and buffers go.
    virtual HRESULT GenerateRandomPoints(IGeometry* geometry, LONG count, double setup, VARIANT* points,
                                         LONG* made) = 0;
    // The distribution kind (1 to 9), its two parameters and whether its
    // values are whole numbers.
    virtual HRESULT ParseDistribution(BSTR text, LONG* kind, double* first, double* second,
                                      VARIANT_BOOL* whole) = 0;
    // The least and greatest value the distribution gives; S_OK for whole
    // numbers, S_FALSE for others, E_FAIL (and NaN) for an unknown kind.
    virtual HRESULT GetDistributionRange(LONG kind, double first, double second, double* minimum,
                                         double* maximum) = 0;

protected:
    ~IGPRandomNumberGeneratorImpl() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPRandomNumberGeneratorType, "{B151B274-DD68-4CB4-B738-82F9516064F6}")
