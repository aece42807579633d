// GPKnowledgeGraphUtilities: the per-thread knowledge graph utilities, and
// KGSchemaGrabber, the holder of a schema lock on a graph table.
#pragma once

#include "server/Unknown.h"
#include "toolrunner/SchemaEdit.h"
#include "veltraxis/IGPKnowledgeGraphUtilities.h"
#include "veltraxis/IGPUtilities.h"

#include <memory>
#include <vector>

namespace kavo {

class GPKnowledgeGraphUtilities final : public Unknown, public IGPKnowledgeGraphUtilities {
    KAVO_INTERFACES(GPKnowledgeGraphUtilities, IGPKnowledgeGraphUtilities)
    KAVO_IDENTITY(&CLSID_GPKnowledgeGraphUtilities, L"GPKnowledgeGraphUtilities")

public:
    explicit GPKnowledgeGraphUtilities(IUnknown* outer) : Unknown(outer) {}

    // S_FALSE for an object that is no graph (before the name is looked at)
    // or without the service; E_INVALIDARG for an empty name; E_FAIL when
    // the graph's connection has no text; else the service's status.
    HRESULT LookupGraphName(IUnknown* graph, BSTR name) override;
    HRESULT LookupGraphName2(IUnknown* graph, BSTR name) override;
    HRESULT IsKnowledgeGraph(IUnknown* object, VARIANT_BOOL* isGraph) override;
    // Locks the table of the graph's first name and hands out the holder
    // of the lock; a lock that cannot be taken gives its status, with the
    // out untouched and the holder dropped.
    HRESULT GrabSchemaLocks(IUnknown* graph, IUnknown** holder) override;

private:
    ~GPKnowledgeGraphUtilities() override = default;

    HRESULT Lookup(IUnknown* graph, BSTR name, bool second);
};

// Holds the schema locks of one grab until it is released; then it lets
// the thread's utilities object clean up its data layers.
class KGSchemaGrabber final : public Unknown {
public:
    KGSchemaGrabber();

    // Takes one more lock on the table; its status.
    HRESULT Grab(IUnknown* table);

private:
    ~KGSchemaGrabber() override;

    ComPtr<IGPUtilities4> utilities_;
    std::vector<std::unique_ptr<GPFunctionBase_SchemaEdit>> locks_;
};

} // namespace kavo
