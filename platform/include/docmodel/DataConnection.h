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
// connection reads back as that connection. A "WorkspaceConnection"
// element reads as a workspace connection (docmodel/WorkspaceConnection.h).
#pragma once

#include "com/InterfaceMacros.h"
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

// What a data connection tells beside its workspace path and dataset
// name: the workspace factory's type word with its companion text, the
// workspace connection text (empty: the workspace path stands for it), the
// parent dataset's name and the dataset type (-1: none). A connection that
// was given none of these writes the same stored forms as before; one that
// was given any writes them too (stream version 2, XML children
// "WorkspaceFactory", "FactoryCompanion", "WorkspaceConnectionString",
// "ParentDataset" and "DatasetType").
struct ICIMDataConnectionParts : IUnknown {
    static constexpr IID iid = MakeGuid("{C1BCDA19-685E-5662-94EC-9673C4898C2F}");
    virtual HRESULT get_WorkspaceFactoryType(BSTR* type, BSTR* companion) = 0;
    virtual HRESULT put_WorkspaceFactoryType(BSTR type, BSTR companion) = 0;
    virtual HRESULT get_WorkspaceConnectionString(BSTR* text) = 0;
    virtual HRESULT put_WorkspaceConnectionString(BSTR text) = 0;
    virtual HRESULT get_ParentDatasetName(BSTR* name) = 0;
    virtual HRESULT put_ParentDatasetName(BSTR name) = 0;
    virtual HRESULT get_DatasetType(LONG* type) = 0;
    virtual HRESULT put_DatasetType(LONG type) = 0;

protected:
    ~ICIMDataConnectionParts() = default;
};

// The view of a connection through which its standard connection is
// reached: slots 3 to 10 are reserved, the ninth method gives an object
// answering IStandardDataConnection (storefound/WorkspaceVersioning.h); the
// document model's connection gives itself.
struct ICIMStandardConnectionSource : IUnknown {
    static constexpr IID iid = MakeGuid("{153D462A-FBB6-4DBA-B727-3CCD19BB09CE}");
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource3)
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource4)
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource5)
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource6)
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource7)
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource8)
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource9)
    VELTRAXIS_RESERVED_SLOT(StandardConnectionSource10)
    virtual HRESULT get_StandardConnection(IUnknown** connection) = 0;

protected:
    ~ICIMStandardConnectionSource() = default;
};

// A network diagram's data connection: the table the diagram keeps.
struct ICIMNetworkDiagramDataConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{87AB1492-D496-4A5A-BDF1-2A24D8CFD827}");
    virtual HRESULT get_TableName(BSTR* name) = 0;

protected:
    ~ICIMNetworkDiagramDataConnection() = default;
};

struct ICIMProjectServerConnection;

// A connection to a service of a server: the server connection it goes
// through, the service's name and type ("ImageServer", "SceneServer", ...)
// and the service's address, which is also the display path of its data
// (the seventh method). Class: docmodel/ServiceConnections.h.
struct ICIMRudServiceConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{A074AC63-2580-48FC-AE2D-183A70B468C5}");
    // None: S_FALSE.
    virtual HRESULT get_ServerConnection(ICIMProjectServerConnection** connection) = 0;
    virtual HRESULT putref_ServerConnection(ICIMProjectServerConnection* connection) = 0;
    virtual HRESULT get_ServiceName(BSTR* name) = 0;
    virtual HRESULT put_ServiceName(BSTR name) = 0;
    virtual HRESULT get_ServiceType(BSTR* type) = 0;
    virtual HRESULT put_ServiceType(BSTR type) = 0;
    virtual HRESULT get_URL(BSTR* address) = 0;
    virtual HRESULT put_URL(BSTR address) = 0;

protected:
    ~ICIMRudServiceConnection() = default;
};
// A service layer's connection tells its display path in its first method.
struct ICIMServiceLayerDataConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{1C64B804-EEE7-458C-8849-DD6242EBD1B8}");
    virtual HRESULT get_DisplayPath(BSTR* path) = 0;

protected:
    ~ICIMServiceLayerDataConnection() = default;
};

// The data connection's class: ICIMDataConnection, ICIMDataConnectionParts,
// ICIMStandardConnectionSource, IStandardDataConnection (the connection
// text, or the workspace path standing for it; the code of the factory
// type word, docmodel/WorkspaceConnection.h, -1 for none; the dataset name;
// the dataset type, S_FALSE for none), IClone (equal by the texts and the
// parts), IPersistStream and IXMLSerialize. One made by class identifier
// names nothing yet.
inline constexpr CLSID CLSID_CIMDataConnection = MakeGuid("{6B1E0C52-93D4-4F7A-A8C1-2E5D7F40B9C3}");

// A new connection to the dataset of a workspace, of that class. E_INVALIDARG for an empty workspace path or dataset name.
HRESULT CreateDataConnection(BSTR workspacePath, BSTR dataset, ICIMDataConnection** connection);

struct IXmlTextSerializer : IUnknown {
    static constexpr IID iid = MakeGuid("{DEA199D0-371C-4955-844C-B67705E1EDB2}");
    // The document-model object the text describes (the two numbers are
    // not used; callers pass 0). A text that is no XML is a connection
    // text, "NAME=VALUE;...", and gives a property set ("TRUE" and "FALSE"
    // as VT_BOOL). E_INVALIDARG for a text that is no such object; the
    // result is null then.
    virtual HRESULT ReadFromText(BSTR text, LONG reserved1, LONG reserved2, IUnknown** object) = 0;
    // The object's XML form as one element named after the XML type the
    // object writes, without an XML declaration (the environment and the
    // properties are not used). E_POINTER for a null object or out.
    virtual HRESULT WriteToText(IXMLSerialize* object, IUnknown* environment, IUnknown* properties, BSTR* text) = 0;

protected:
    ~IXmlTextSerializer() = default;
};
