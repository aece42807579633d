// The geoprocessing core library's schema-edit lock on a dataset: Grab
// takes an exclusive lock on the table for the whole process, which the
// lock object gives up when it goes.
#pragma once

#include "com/unknown.h"

#include <string>

// The status of a lock that another holder keeps.
inline constexpr HRESULT SCHEMA_E_LOCK_VIOLATION = HRESULT_FROM_WIN32(33); // ERROR_LOCK_VIOLATION

class GPFunctionBase_SchemaEdit {
public:
    GPFunctionBase_SchemaEdit() = default;
    ~GPFunctionBase_SchemaEdit();
    GPFunctionBase_SchemaEdit(const GPFunctionBase_SchemaEdit&) = delete;
    GPFunctionBase_SchemaEdit& operator=(const GPFunctionBase_SchemaEdit&) = delete;

    // Locks the dataset (a table; its workspace path and name, or the
    // object itself when it has none, name the lock). A second lock of the
    // same table gives SCHEMA_E_LOCK_VIOLATION; E_POINTER
    // for no dataset. One lock object holds one lock.
    HRESULT Grab(IUnknown* dataset, IUnknown* value, bool exclusive, bool wait);

    // Whether the lock outlives an edit operation.
    bool keepLock = false;

private:
    std::wstring key_;
};
