// The geoprocessing core library's value resolver: replaces the model
// variable references of a value by what they stand for.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct IGPValue;
struct IStringArray;

inline constexpr CLSID CLSID_GPValueResolver = MakeGuid("{A0BD1DD1-D912-41AF-BA32-A11ABF3A4EC9}");

struct IGPValueExpressionHelper : IUnknown {
    static constexpr IID iid = MakeGuid("{CAAFCC67-8CD1-4EFC-B226-CAD47311A8CC}");
    VELTRAXIS_RESERVED_SLOT(Slot3)
    VELTRAXIS_RESERVED_SLOT(Slot4)
    VELTRAXIS_RESERVED_SLOT(Slot5)
    VELTRAXIS_RESERVED_SLOT(Slot6)
    VELTRAXIS_RESERVED_SLOT(Slot7)
    VELTRAXIS_RESERVED_SLOT(Slot8)
    VELTRAXIS_RESERVED_SLOT(Slot9)
    VELTRAXIS_RESERVED_SLOT(Slot10)
    VELTRAXIS_RESERVED_SLOT(Slot11)
    VELTRAXIS_RESERVED_SLOT(Slot12)
    VELTRAXIS_RESERVED_SLOT(Slot13)
    VELTRAXIS_RESERVED_SLOT(Slot14)
    VELTRAXIS_RESERVED_SLOT(Slot15)
    VELTRAXIS_RESERVED_SLOT(Slot16)
    VELTRAXIS_RESERVED_SLOT(Slot17)
    VELTRAXIS_RESERVED_SLOT(Slot18)
    VELTRAXIS_RESERVED_SLOT(Slot19)
    VELTRAXIS_RESERVED_SLOT(Slot20)
    VELTRAXIS_RESERVED_SLOT(Slot21)
    VELTRAXIS_RESERVED_SLOT(Slot22)
    VELTRAXIS_RESERVED_SLOT(Slot23)
    VELTRAXIS_RESERVED_SLOT(Slot24)
    // Slot 25: the value to use in place of value, its variable references
    // resolved against the variable manager (null for none). A value with no
    // references answers itself; a null value answers null. E_POINTER for a
    // null out.
    virtual HRESULT ResolveValue(IGPValue* value, IUnknown* variables, IGPValue** resolved) = 0;
    // Slot 26: the names of the inline variables a text refers to, each
    // written between two percent signs ("%name%"), in the order they stand,
    // in a new list of texts. E_POINTER for a null out.
    virtual HRESULT GetVariableNames(BSTR text, IStringArray** names) = 0;
    // Slot 27: the text with its variable references resolved against the
    // variable manager. This platform keeps no variables, so the text comes
    // back as it is. E_POINTER for a null out.
    virtual HRESULT ResolveText(BSTR text, IUnknown* variables, BSTR* resolved) = 0;

protected:
    ~IGPValueExpressionHelper() = default;
};
