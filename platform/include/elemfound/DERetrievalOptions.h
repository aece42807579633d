// The options a caller gives when it asks for a data element (the browse
// options of the data element utilities): how deep to expand children and
// which properties to retrieve.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_DERetrievalOptions = MakeGuid("{0592F426-4F2C-4016-ADC7-0A84ED2E1BC0}");

// Five settings, each a reader and a setter in this order of slots. A new
// object expands nothing (level 0) and retrieves nothing beyond the
// element's kind.
struct IDEBrowseOptions : IUnknown {
    static constexpr IID iid = MakeGuid("{25E52C75-56A2-4631-9CA3-2DE46103EBFB}");
    virtual HRESULT get_ExpandLevel(LONG* level) = 0;                                 // 3
    virtual HRESULT put_ExpandLevel(LONG level) = 0;                                  // 4
    virtual HRESULT get_RetrieveFullProperties(VARIANT_BOOL* retrieve) = 0;           // 5
    virtual HRESULT put_RetrieveFullProperties(VARIANT_BOOL retrieve) = 0;            // 6
    virtual HRESULT get_RetrieveMetadata(VARIANT_BOOL* retrieve) = 0;                 // 7
    virtual HRESULT put_RetrieveMetadata(VARIANT_BOOL retrieve) = 0;                  // 8
    virtual HRESULT get_RetrieveExtendedProperties(VARIANT_BOOL* retrieve) = 0;       // 9
    virtual HRESULT put_RetrieveExtendedProperties(VARIANT_BOOL retrieve) = 0;        // 10
    virtual HRESULT get_RetrieveChildProperties(VARIANT_BOOL* retrieve) = 0;          // 11
    virtual HRESULT put_RetrieveChildProperties(VARIANT_BOOL retrieve) = 0;           // 12

protected:
    ~IDEBrowseOptions() = default;
};

// The name the data element library gives the same interface.
using IDERetrievalOptions = IDEBrowseOptions;
