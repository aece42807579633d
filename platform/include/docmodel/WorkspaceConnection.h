// The document model's workspace connection: a workspace's connection text,
// the kind of its workspace factory (the codes of kCIMWorkspaceFactoryKinds)
// and the factory's companion
// text. Its text form, which the text reader (docmodel/DataConnection.h)
// reads back as a connection of this class:
//
//   <WorkspaceConnection>
//     <WorkspaceConnectionString>DATABASE=/data/city.gdb</WorkspaceConnectionString>
//     <WorkspaceFactory>1</WorkspaceFactory>
//     <FactoryCompanion>...</FactoryCompanion>
//   </WorkspaceConnection>
//
// An absent child is the empty text or the kind -1; a factory kind below -1
// refuses the element.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

inline constexpr CLSID CLSID_CIMWorkspaceConnection = MakeGuid("{269CB10E-BA83-4BBC-B27D-C7380395DDC5}");
inline constexpr wchar_t kCIMWorkspaceConnectionXmlType[] = L"WorkspaceConnection";

// Slots 3 to 8. The class also answers IXMLSerialize and IClone (equal by
// its three parts).
struct ICIMWorkspaceConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{8CE8DAB4-792C-4D12-9D02-822EE8B1FEDA}");
    virtual HRESULT get_WorkspaceConnectionString(BSTR* text) = 0;
    virtual HRESULT put_WorkspaceConnectionString(BSTR text) = 0;
    virtual HRESULT get_WorkspaceFactory(LONG* kind) = 0;
    virtual HRESULT put_WorkspaceFactory(LONG kind) = 0;
    virtual HRESULT get_FactoryCompanion(BSTR* text) = 0;
    virtual HRESULT put_FactoryCompanion(BSTR text) = 0;

protected:
    ~ICIMWorkspaceConnection() = default;
};

// The workspace factory kinds: code and type word.
struct CIMWorkspaceFactoryKind {
    LONG code;
    const wchar_t* word;
};
inline constexpr CIMWorkspaceFactoryKind kCIMWorkspaceFactoryKinds[] = {
    {0, L"ZOR"}, {1, L"FileGDB"}, {2, L"Raster"}, {8, L"Sql"}, {13, L"Geodatabase"}, {14, L"FeatureService"},
};

// The code of a factory type word (compared ignoring case); -1 for any
// other text or none.
LONG CIMWorkspaceFactoryCode(const wchar_t* word);
