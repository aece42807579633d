// The foundation library's property set: values kept under text keys,
// created by class identifier. Keys are compared without regard to case and
// keep the spelling they were first set with; items keep the order in which
// they were first set.
//
// The object also answers IClone (a deep copy: an item that answers IStream
// is copied byte for byte into a new memory stream, one that answers IClone
// is cloned, any other object is shared; equal when both hold the same keys
// with equal values: objects by their IsEqual, streams by their bytes,
// other values by type and value), IPersistStream and IXMLSerialize (the
// XML type "PropertySet"). A stream item is stored as its bytes and read
// back as a new memory stream at its start; an object item through its own
// persistence, so a set holding an object that cannot be stored in a form
// cannot be saved in it.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "com/variant.h"

#include <string>
#include <vector>

inline constexpr CLSID CLSID_PropertySet = MakeGuid("{588E5A11-D09B-11D1-AA7C-00C04FA33A15}");

struct IPropertySet : IUnknown {
    static constexpr IID iid = MakeGuid("{F0BA6ABC-8E9F-11D0-B4AB-0000F8037368}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // A copy of the value under the key; a key the set does not hold gives
    // S_OK and VT_EMPTY.
    virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;
    // Keeps a copy of the value under the key (an object is referenced, not
    // copied), replacing what the key held. A null or empty key gives
    // E_INVALIDARG; a value that cannot be copied the copy's status.
    virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;

protected:
    ~IPropertySet() = default;
};

// The property set's face for setting named values: slot 7 does what
// IPropertySet::SetProperty does.
struct IPropertySetNamed : IUnknown {
    static constexpr IID iid = MakeGuid("{613C41D5-3325-11D4-8141-00C04F686238}");
    VELTRAXIS_RESERVED_SLOT(PropertySetNamed3)
    VELTRAXIS_RESERVED_SLOT(PropertySetNamed4)
    VELTRAXIS_RESERVED_SLOT(PropertySetNamed5)
    VELTRAXIS_RESERVED_SLOT(PropertySetNamed6)
    virtual HRESULT SetNamedValue(BSTR name, VARIANT value) = 0;

protected:
    ~IPropertySetNamed() = default;
};

// The property set's refresh face: slot 3 brings the set up to date with
// what it stands for. A set of its own does not change: a no-op.
struct IPropertySetRefresh : IUnknown {
    static constexpr IID iid = MakeGuid("{A913D3DA-5878-479F-8A74-C80B7F54B445}");
    virtual HRESULT Refresh() = 0;

protected:
    ~IPropertySetRefresh() = default;
};

// Copies every item of from into into (keys present in into are replaced,
// the others added), as into's SetProperty takes them. from must be a
// property set of the platform's class (E_INVALIDARG otherwise); E_POINTER
// for a null set.
HRESULT CopyPropertySetItems(IPropertySet* from, IPropertySet* into);
// The keys of a property set of the platform's class, in the items' order,
// with their first spelling; E_INVALIDARG for another set, E_POINTER for
// none.
HRESULT GetPropertySetKeys(IPropertySet* set, std::vector<std::wstring>& keys);
