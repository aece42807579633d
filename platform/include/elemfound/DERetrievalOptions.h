// The options a caller gives when it asks for a data element: how deep to
// expand children and which properties to retrieve.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_DERetrievalOptions = MakeGuid("{0592F426-4F2C-4016-ADC7-0A84ED2E1BC0}");

// The five settings first, in their published order, then their readers
// for the data element utilities that follow them. A new object expands
// nothing (level 0) and retrieves nothing beyond the element's kind.
struct IDERetrievalOptions : IUnknown {
    static constexpr IID iid = MakeGuid("{25E52C75-56A2-4631-9CA3-2DE46103EBFB}");
    virtual HRESULT put_ExpandLevel(LONG level) = 0;
    virtual HRESULT put_RetrieveFullProperties(VARIANT_BOOL retrieve) = 0;
    virtual HRESULT put_RetrieveMetadata(VARIANT_BOOL retrieve) = 0;
    virtual HRESULT put_RetrieveExtendedProperties(VARIANT_BOOL retrieve) = 0;
    virtual HRESULT put_RetrieveChildProperties(VARIANT_BOOL retrieve) = 0;
    virtual HRESULT get_ExpandLevel(LONG* level) = 0;
    virtual HRESULT get_RetrieveFullProperties(VARIANT_BOOL* retrieve) = 0;
    virtual HRESULT get_RetrieveMetadata(VARIANT_BOOL* retrieve) = 0;
    virtual HRESULT get_RetrieveExtendedProperties(VARIANT_BOOL* retrieve) = 0;
    virtual HRESULT get_RetrieveChildProperties(VARIANT_BOOL* retrieve) = 0;

protected:
    ~IDERetrievalOptions() = default;
};
