// The document model library's definitions, as far as this tree uses them:
// the definition of a map member, the display table of a layer or table
// with its field descriptions, and the platform classes of both.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IArray;

// Any document-model definition: its name and its document-model path. A
// definition that keeps neither answers E_NOTIMPL.
struct ICIMDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{A5864CE6-7E63-47D5-9AB0-0576EE165E1C}");
    virtual HRESULT get_Name(BSTR* name)
    {
        if (name)
            *name = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT put_Name(BSTR) { return E_NOTIMPL; }
    virtual HRESULT get_URI(BSTR* path)
    {
        if (path)
            *path = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT put_URI(BSTR) { return E_NOTIMPL; }

protected:
    ~ICIMDefinition() = default;
};

// The display table of a layer or table definition. Slots 3 to 14 are
// reserved.
struct ICIMDisplayTableDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{E8C9EA46-935F-4422-974E-4426ACA94908}");
    VELTRAXIS_RESERVED_SLOT(DisplayTable3)
    VELTRAXIS_RESERVED_SLOT(DisplayTable4)
    VELTRAXIS_RESERVED_SLOT(DisplayTable5)
    VELTRAXIS_RESERVED_SLOT(DisplayTable6)
    VELTRAXIS_RESERVED_SLOT(DisplayTable7)
    VELTRAXIS_RESERVED_SLOT(DisplayTable8)
    VELTRAXIS_RESERVED_SLOT(DisplayTable9)
    VELTRAXIS_RESERVED_SLOT(DisplayTable10)
    VELTRAXIS_RESERVED_SLOT(DisplayTable11)
    VELTRAXIS_RESERVED_SLOT(DisplayTable12)
    VELTRAXIS_RESERVED_SLOT(DisplayTable13)
    VELTRAXIS_RESERVED_SLOT(DisplayTable14)
    // The field descriptions (ICIMFieldDescription), in order; null when
    // there are none.
    virtual HRESULT get_FieldDescriptions(IArray** descriptions) = 0;
    virtual HRESULT putref_FieldDescriptions(IArray* descriptions) = 0;
    // The reference of the stored selection; empty when there is none.
    virtual HRESULT get_SelectionSetURI(BSTR* uri)
    {
        if (uri)
            *uri = nullptr;
        return S_FALSE;
    }

protected:
    ~ICIMDisplayTableDefinition() = default;
};

// How a display table shows one field. Slots 7 to 12 are reserved.
struct ICIMFieldDescription : IUnknown {
    static constexpr IID iid = MakeGuid("{3A2957B9-30A3-5460-9931-B72D82F18B83}");
    virtual HRESULT get_Alias(BSTR* alias) = 0;
    virtual HRESULT put_Alias(BSTR alias) = 0;
    virtual HRESULT get_FieldName(BSTR* name) = 0;
    virtual HRESULT put_FieldName(BSTR name) = 0;
    VELTRAXIS_RESERVED_SLOT(FieldDescription7)
    VELTRAXIS_RESERVED_SLOT(FieldDescription8)
    VELTRAXIS_RESERVED_SLOT(FieldDescription9)
    VELTRAXIS_RESERVED_SLOT(FieldDescription10)
    VELTRAXIS_RESERVED_SLOT(FieldDescription11)
    VELTRAXIS_RESERVED_SLOT(FieldDescription12)
    // Whether the field is shown; a new description shows it.
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
    // Whether the field's values are split by their share when a feature is
    // split; a description that keeps no such rule answers false, S_FALSE.
    virtual HRESULT get_SplitByShare(VARIANT_BOOL* split)
    {
        if (!split)
            return E_POINTER;
        *split = VARIANT_FALSE;
        return S_FALSE;
    }

protected:
    ~ICIMFieldDescription() = default;
};

// A layer or table definition with its display table: ICIMDefinition and
// ICIMDisplayTableDefinition.
inline constexpr CLSID CLSID_CIMTableDefinition = MakeGuid("{B96E2B37-E22A-51A8-8341-EAB5FD7D6675}");
// A field description: ICIMFieldDescription.
inline constexpr CLSID CLSID_CIMFieldDescription = MakeGuid("{5837D5C5-A897-5138-AA94-FA1EF9E7C0E5}");

// A definition whose data the layer data operations leave alone, whatever
// it names.
VELTRAXIS_MARKER_INTERFACE(ICIMDetachedDefinition, "{7C905607-B9FF-4F6A-B811-6680114D7C85}")
