// The pairwise weights table's interface and its data type's marker: named
// variables, pairwise comparisons of them (how strongly the first is
// preferred over the second) and the weights derived from them.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IDoubleArray;
struct IPropertySet;
struct IStringArray;

struct IGPPairwiseWeightsTable : IUnknown {
    static constexpr IID iid = MakeGuid("{5A543554-62EE-4D28-A667-1BA66E3625F7}");
    virtual HRESULT AddVariable(BSTR name, BSTR weightText) = 0;
    virtual HRESULT RemoveVariable(BSTR name) = 0;
    virtual HRESULT HasVariable(BSTR name, VARIANT_BOOL* held) = 0;
    // Each item "name" or "name,weight".
    virtual HRESULT SetVariables(IStringArray* items) = 0;
    virtual HRESULT GetVariables(IStringArray** names, IDoubleArray** values) = 0;
    virtual HRESULT GetComparisons(IStringArray** first, IStringArray** second, IDoubleArray** values) = 0;
    virtual HRESULT SetComparisons(IStringArray* first, IStringArray* second, IDoubleArray* values) = 0;
    virtual HRESULT GetWeights(IStringArray** names, IDoubleArray** weights) = 0;
    virtual HRESULT SetVariablesAndWeights(IStringArray* names, IDoubleArray* weights) = 0;
    // The reciprocal matrix (an IArray of one IDoubleArray per row) and the
    // weights it gives.
    virtual HRESULT CalculateWeights(IArray** matrix, IDoubleArray** weights) = 0;
    // "ErrorState" (VT_I2) and "ErrorArgs1" (VT_BSTR): how the last reading
    // of a text went.
    virtual HRESULT GetErrorProperties(IPropertySet** properties) = 0;
    virtual HRESULT put_Valid(VARIANT_BOOL valid) = 0;
    virtual HRESULT get_Valid(VARIANT_BOOL* valid) = 0;
    virtual HRESULT RemoveAll() = 0;

protected:
    ~IGPPairwiseWeightsTable() = default;
};

// The data type's marker; no methods.
struct IGPPairwiseWeightsTableType : IUnknown {
    static constexpr IID iid = MakeGuid("{9ED05009-FB57-4ED8-993C-E92504EEF799}");

protected:
    ~IGPPairwiseWeightsTableType() = default;
};
