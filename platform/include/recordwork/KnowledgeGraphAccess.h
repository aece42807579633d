// The data access framework's knowledge graph service: found by its service
// identifier, it looks a name up in the graph a connection text names.
#pragma once

#include "com/unknown.h"

inline constexpr GUID SERVICE_KnowledgeGraphAccess = MakeGuid("{7C90316C-7211-4B69-991C-BF3D202898D3}");

struct IKnowledgeGraphDataAccess : IUnknown {
    static constexpr IID iid = MakeGuid("{486FD447-DE33-4A19-A931-FBEA82FBE8BA}");
    virtual HRESULT LookupName(BSTR connection, BSTR name) = 0;
    virtual HRESULT LookupName2(BSTR connection, BSTR name) = 0;

protected:
    ~IKnowledgeGraphDataAccess() = default;
};
