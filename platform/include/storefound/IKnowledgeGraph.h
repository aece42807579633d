// A knowledge graph of the geodatabase: its descriptor, and the list of
// the graph's table names the descriptor keeps.
#pragma once

#include "com/safearray.h"
#include "com/unknown.h"

struct IKnowledgeGraph : IUnknown {
    static constexpr IID iid = MakeGuid("{32A9F774-84F8-4BD4-B4E0-FA134E5346AA}");
    // The graph's descriptor, or null.
    virtual HRESULT GetDescriptor(IUnknown** descriptor) = 0;

protected:
    ~IKnowledgeGraph() = default;
};

struct IKnowledgeGraphDescriptor : IUnknown {
    static constexpr IID iid = MakeGuid("{31AB4559-D0E8-5EB3-BF6B-8DFE7FEB9528}");
    // The object that keeps the graph's table names, or null.
    virtual HRESULT GetNameListOwner(IUnknown** owner) = 0;

protected:
    ~IKnowledgeGraphDescriptor() = default;
};

struct IKnowledgeGraphNameList : IUnknown {
    static constexpr IID iid = MakeGuid("{182ED582-BE28-5300-A4D3-411BF4BAAA03}");
    // A new array of the names (the caller destroys it), or null.
    virtual HRESULT GetNames(SAFEARRAY** names) = 0;

protected:
    ~IKnowledgeGraphNameList() = default;
};
