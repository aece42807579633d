// The file domain's interface: its list of allowed file extensions and the
// allowed children of a data element.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_GPFileDomain = MakeGuid("{3EDC8E3A-FF87-47E1-AF34-09BB4CB22DA9}");

struct IGPFileDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{137CBD70-2B0B-4549-AA65-B0490D774EA0}");
    virtual HRESULT get_ExtensionCount(LONG* count) = 0;
    // E_INVALIDARG for an index outside the list.
    virtual HRESULT get_Extension(LONG index, BSTR* extension) = 0;
    // Appends the extension unless one equal to it without regard to case
    // is held.
    virtual HRESULT AddExtension(BSTR extension) = 0;
    // Removes the first extension equal to it without regard to case.
    virtual HRESULT RemoveExtension(BSTR extension) = 0;
    // The children of the value's data element that are files with an
    // allowed extension; no array when there are none.
    virtual HRESULT GetAllowedChildren(IGPValue* value, IArray** children) = 0;

protected:
    ~IGPFileDomain() = default;
};
