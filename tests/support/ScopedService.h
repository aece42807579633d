// A service registered with the framework for the life of a scope, and
// unregistered afterwards.
#pragma once

#include "com/guid.h"
#include "recordwork/FenwaCore.h"

namespace kavo::testing {

class ScopedService {
public:
    ScopedService(REFGUID id, IUnknown* object) : id_(id) { FenwaCore::RegisterService(id, object); }
    ~ScopedService() { FenwaCore::RegisterService(id_, nullptr); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    GUID id_;
};

} // namespace kavo::testing
