// The list behind an environment collection: the environments in the
// order they were first added, one per name (names compared without regard
// to case), guarded for the callers of every thread.
#pragma once

#include "com/com_ptr.h"
#include "com/sync.h"
#include "veltraxis/IGPEnvironment.h"

#include <mutex>
#include <vector>

namespace platform {

class EnvironmentList {
public:
    HRESULT Find(BSTR name, IGPEnvironment** environment);
    HRESULT Add(IGPEnvironment* environment);
    void RemoveAll() noexcept;

private:
    std::mutex lock_;
    std::vector<ComPtr<IGPEnvironment>> environments_;
};

} // namespace platform
