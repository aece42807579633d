// The host's document service registered for the life of a scope: data
// added to the map is accepted and named by a fresh reference text.
#pragma once

#include "com/com_ptr.h"
#include "host/AppHost.h"
#include "support/ScopedService.h"
#include "toolrunner/HistoryServices.h"

namespace kavo::testing {

class ScopedDocumentService {
public:
    ScopedDocumentService() = default;
    ScopedDocumentService(const ScopedDocumentService&) = delete;
    ScopedDocumentService& operator=(const ScopedDocumentService&) = delete;

private:
    static ComPtr<IUnknown> Made()
    {
        ComPtr<IUnknown> service;
        (void)toolrunner::CreateDocumentService(service.put());
        return service;
    }

    ComPtr<IUnknown> service_ = Made();
    ScopedService registration_{IGPDocumentService::iid, service_.get()};
};

} // namespace kavo::testing
