// The geoprocessing core library's value resolver: replaces the model
// variable references of a value by what they stand for.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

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

// The resolver's output face, through which the utilities object resolves,
// keeps, substitutes, maps and expands what tools hand it. This platform
// keeps no variables: nothing is replaced, no text is kept, no path mapped,
// and texts come back as they are. Each answers E_POINTER for a null out.
struct IGPOutputService : IUnknown {
    static constexpr IID iid = MakeGuid("{8E7671D7-C974-4A78-B153-2CA35B710B9E}");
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
    // Slot 25: the value to use in place of value, resolved against the
    // environments; null when there is nothing to replace.
    virtual HRESULT ResolveOutputValue(IGPValue* value, IUnknown* environments, IGPValue** resolved) = 0;
    // Slot 26: whether the output text stays as it is under the
    // environments.
    virtual HRESULT KeepText(BSTR text, IUnknown* environments, VARIANT_BOOL* keep) = 0;
    // Slot 27: the text a path stands for under the held object; S_FALSE
    // with the path unchanged when it stands for none other.
    virtual HRESULT MapPathText(BSTR path, IUnknown* held, BSTR* mapped) = 0;
    // Slot 28: the names of the inline variables of a text ("%name%"), in
    // the order they stand, in a new list of texts.
    virtual HRESULT GetInlineVariableNames(BSTR text, IStringArray** names) = 0;
    // Slot 29: another value to use in place of value; null for none.
    virtual HRESULT SubstituteValue(IGPValue* value, LONG flags, IGPValue** substitute) = 0;
    // Slot 30: the text with its variables expanded.
    virtual HRESULT ExpandText(BSTR text, IUnknown* environments, BSTR* expanded) = 0;
    // Slot 31: the text with its environment references resolved.
    virtual HRESULT ResolveOutputText(BSTR text, IUnknown* environments, LONG mode, BSTR* resolved) = 0;

protected:
    ~IGPOutputService() = default;
};

// The resolver's path face, through which the data element utilities map
// catalog paths. Its slot 27 is the output face's slot 27; its slot 31
// replaces text, where the output face's slot 31 resolves it, so the two
// callers reach each operation by its own name on its own face.
struct IGPPathMapper : IUnknown {
    static constexpr IID iid = MakeGuid("{AAED5AE5-FA5E-4369-ADD3-B34FEC0557C9}");
    VELTRAXIS_RESERVED_SLOT(MapperSlot3)
    VELTRAXIS_RESERVED_SLOT(MapperSlot4)
    VELTRAXIS_RESERVED_SLOT(MapperSlot5)
    VELTRAXIS_RESERVED_SLOT(MapperSlot6)
    VELTRAXIS_RESERVED_SLOT(MapperSlot7)
    VELTRAXIS_RESERVED_SLOT(MapperSlot8)
    VELTRAXIS_RESERVED_SLOT(MapperSlot9)
    VELTRAXIS_RESERVED_SLOT(MapperSlot10)
    VELTRAXIS_RESERVED_SLOT(MapperSlot11)
    VELTRAXIS_RESERVED_SLOT(MapperSlot12)
    VELTRAXIS_RESERVED_SLOT(MapperSlot13)
    VELTRAXIS_RESERVED_SLOT(MapperSlot14)
    VELTRAXIS_RESERVED_SLOT(MapperSlot15)
    VELTRAXIS_RESERVED_SLOT(MapperSlot16)
    VELTRAXIS_RESERVED_SLOT(MapperSlot17)
    VELTRAXIS_RESERVED_SLOT(MapperSlot18)
    VELTRAXIS_RESERVED_SLOT(MapperSlot19)
    VELTRAXIS_RESERVED_SLOT(MapperSlot20)
    VELTRAXIS_RESERVED_SLOT(MapperSlot21)
    VELTRAXIS_RESERVED_SLOT(MapperSlot22)
    VELTRAXIS_RESERVED_SLOT(MapperSlot23)
    VELTRAXIS_RESERVED_SLOT(MapperSlot24)
    VELTRAXIS_RESERVED_SLOT(MapperSlot25)
    VELTRAXIS_RESERVED_SLOT(MapperSlot26)
    // Slot 27: as IGPOutputService::MapPathText.
    virtual HRESULT MapPath(BSTR path, IUnknown* held, BSTR* mapped) = 0;
    VELTRAXIS_RESERVED_SLOT(MapperSlot28)
    VELTRAXIS_RESERVED_SLOT(MapperSlot29)
    VELTRAXIS_RESERVED_SLOT(MapperSlot30)
    // Slot 31: text with every occurrence of find, found without regard to
    // case, replaced by replacement (an empty find replaces nothing).
    virtual HRESULT ReplaceTextNoCase(BSTR text, BSTR find, BSTR replacement, BSTR* replaced) = 0;
    VELTRAXIS_RESERVED_SLOT(MapperSlot32)
    VELTRAXIS_RESERVED_SLOT(MapperSlot33)
    VELTRAXIS_RESERVED_SLOT(MapperSlot34)
    VELTRAXIS_RESERVED_SLOT(MapperSlot35)
    VELTRAXIS_RESERVED_SLOT(MapperSlot36)
    VELTRAXIS_RESERVED_SLOT(MapperSlot37)
    VELTRAXIS_RESERVED_SLOT(MapperSlot38)
    VELTRAXIS_RESERVED_SLOT(MapperSlot39)
    VELTRAXIS_RESERVED_SLOT(MapperSlot40)
    VELTRAXIS_RESERVED_SLOT(MapperSlot41)
    VELTRAXIS_RESERVED_SLOT(MapperSlot42)
    VELTRAXIS_RESERVED_SLOT(MapperSlot43)
    VELTRAXIS_RESERVED_SLOT(MapperSlot44)
    VELTRAXIS_RESERVED_SLOT(MapperSlot45)
    // Slot 46: whether the path is one the held object maps; never here.
    virtual HRESULT IsMappedPath(BSTR path, IUnknown* held, VARIANT_BOOL* mapped) = 0;

protected:
    ~IGPPathMapper() = default;
};

// What the list values' IGPValueExpression answers through the resolver:
// the variable names in the value's text, and the value's text with its
// references resolved against the variable manager. E_POINTER for a null
// out, E_FAIL when the resolver cannot be created.
HRESULT VariableNamesOfValue(IGPValue* value, IStringArray** names);
HRESULT ResolvedTextOfValue(IGPValue* value, IUnknown* variables, BSTR* text);
