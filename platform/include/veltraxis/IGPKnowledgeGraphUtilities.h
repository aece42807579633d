// The per-thread knowledge graph utilities: name look-ups in a graph through
// the data access framework, the graph test, and schema locks on a graph
// table held by a lock holder that the caller releases.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_GPKnowledgeGraphUtilities = MakeGuid("{7CF0B023-DC1E-4050-B091-4D40E69D6E29}");

struct IGPKnowledgeGraphUtilities : IUnknown {
    static constexpr IID iid = MakeGuid("{4B108F83-F223-4FA7-A3A8-A8B0B0B6E699}");
    virtual HRESULT LookupGraphName(IUnknown* graph, BSTR name) = 0;
    virtual HRESULT LookupGraphName2(IUnknown* graph, BSTR name) = 0;
    virtual HRESULT IsKnowledgeGraph(IUnknown* object, VARIANT_BOOL* isGraph) = 0;
    virtual HRESULT GrabSchemaLocks(IUnknown* graph, IUnknown** holder) = 0;

protected:
    ~IGPKnowledgeGraphUtilities() = default;
};
