// The document model's layer definition: a layer's name and the
// connection to its data. It is a document-model object (ICIMObject), so
// the text serializer writes it as text and reads it back
// (docmodel/DataConnection.h).
//
// Stream form: a 16-bit version (1), the name (the foundation string's
// form), the connection (the foundation object form, the data connection
// class only). XML form: type "CIMLayerDefinition", a text child "Name"
// and, when there is a connection, an object child "DataConnection".
#pragma once

#include "com/unknown.h"

struct ICIMDataConnection;

// What every document-model object answers.
struct ICIMObject : IUnknown {
    static constexpr IID iid = MakeGuid("{BA47F991-DDAC-4319-B8C7-F4601EE13503}");

protected:
    ~ICIMObject() = default;
};

struct ICIMLayerDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{0184C651-F1C8-55BD-920B-136B7087A303}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    // Null when the layer names no data.
    virtual HRESULT get_DataConnection(ICIMDataConnection** connection) = 0;
    virtual HRESULT putref_DataConnection(ICIMDataConnection* connection) = 0;
    // The layer's flag, whose meaning is the host's; a definition that
    // keeps none answers E_NOTIMPL.
    virtual HRESULT get_LayerFlag(VARIANT_BOOL* flag)
    {
        if (flag)
            *flag = VARIANT_FALSE;
        return E_NOTIMPL;
    }
    virtual HRESULT put_LayerFlag(VARIANT_BOOL) { return E_NOTIMPL; }

protected:
    ~ICIMLayerDefinition() = default;
};

// The layer definition's class: ICIMObject, ICIMDefinition,
// ICIMLayerDefinition, IClone (equal by name and connection),
// IPersistStream and IXMLSerialize.
inline constexpr CLSID CLSID_CIMLayerDefinition = MakeGuid("{95BB874A-454D-5A53-AB7E-9B8CBB7349AC}");
inline constexpr wchar_t kCIMLayerDefinitionXmlType[] = L"CIMLayerDefinition";
