// The document model's workspace connection: a workspace's connection text,
// the kind of its workspace factory (the codes of
// Tavrin::StringTokavoCIMWorkspaceFactory) and the factory's companion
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
