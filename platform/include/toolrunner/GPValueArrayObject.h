// The geoprocessing core library's list of values, created by class
// identifier ("GPValues" in XML): the form in which list values write their
// members as one XML element.
#pragma once

#include "com/unknown.h"

struct IGPValue;

inline constexpr CLSID CLSID_GPValueArrayObject = MakeGuid("{C0988D01-3C6C-4B1E-AAB4-695BBE84DAB1}");

// Indexes run from 0 to count - 1; an index outside gives E_INVALIDARG.
struct IGPValueArray : IUnknown {
    static constexpr IID iid = MakeGuid("{8705C67F-8519-49C4-ABE3-A4783D45D947}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // The value with one reference added (null for an empty entry).
    virtual HRESULT get_Element(LONG index, IGPValue** value) = 0;
    // Appends the value (null allowed), taking a reference of its own.
    virtual HRESULT Add(IGPValue* value) = 0;
    virtual HRESULT RemoveAll() = 0;

protected:
    ~IGPValueArray() = default;
};
