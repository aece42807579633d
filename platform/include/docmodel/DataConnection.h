// The document model's data connections and its reader of document-model
// objects from XML text.
//
// A data connection's text form is an element of its own with two children,
// the workspace's path and the dataset's name:
//
//   <DataConnection><WorkspacePath>/data/dem</WorkspacePath><Dataset>dem.tif</Dataset></DataConnection>
//
// The reader takes plain XML: a document type declaration, or an entity
// beyond the five predefined ones, refuses the text. A connection writes
// itself in the same form through IXMLSerialize, so the writer's text of a
// connection reads back as that connection.
#pragma once

#include "com/unknown.h"

struct IXMLSerialize;

inline constexpr CLSID CLSID_XmlTextSerializer = MakeGuid("{4FE5C28E-35E6-403F-8431-E16B1F99AE4E}");

// A connection to one dataset of a workspace.
struct ICIMDataConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{D82C5E67-39F7-4349-AEAA-AE1C88CC1A64}");
    virtual HRESULT get_WorkspacePath(BSTR* path) = 0;
    virtual HRESULT get_Dataset(BSTR* name) = 0;

protected:
    ~ICIMDataConnection() = default;
};

// The data connection's class: ICIMDataConnection, IClone, IPersistStream
// and IXMLSerialize. One made by class identifier names nothing yet.
inline constexpr CLSID CLSID_CIMDataConnection = MakeGuid("{6B1E0C52-93D4-4F7A-A8C1-2E5D7F40B9C3}");

// A new connection to the dataset of a workspace, of that class. E_INVALIDARG for an empty workspace path or dataset name.
HRESULT CreateDataConnection(BSTR workspacePath, BSTR dataset, ICIMDataConnection** connection);

struct IXmlTextSerializer : IUnknown {
    static constexpr IID iid = MakeGuid("{DEA199D0-371C-4955-844C-B67705E1EDB2}");
    // The document-model object the text describes (the two numbers are
    // not used; callers pass 0). E_INVALIDARG for a text that is no such
    // object; the result is null then.
    virtual HRESULT ReadFromText(BSTR text, LONG reserved1, LONG reserved2, IUnknown** object) = 0;
    // The object's XML form as one element named after the XML type the
    // object writes, without an XML declaration (the environment and the
    // properties are not used). E_POINTER for a null object or out.
    virtual HRESULT WriteToText(IXMLSerialize* object, IUnknown* environment, IUnknown* properties, BSTR* text) = 0;

protected:
    ~IXmlTextSerializer() = default;
};
