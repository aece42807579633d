// Doubles of the per-thread utilities object and data element utilities
// object, installed for their class identifiers for the life of a test. Like
// the real ones, each thread gets its own instance.
#pragma once

#include "com/unknown.h"

#include <functional>
#include <string>

namespace kavo::testing {

class ScopedUtilitiesDoubles {
public:
    ScopedUtilitiesDoubles();
    ~ScopedUtilitiesDoubles();
    ScopedUtilitiesDoubles(const ScopedUtilitiesDoubles&) = delete;
    ScopedUtilitiesDoubles& operator=(const ScopedUtilitiesDoubles&) = delete;

    // What get_DataElementOptionA and get_DataElementOptionB answer, on
    // every thread.
    static void SetDataElementOptions(bool optionA, bool optionB) noexcept;
    // How many objects of each double have been made since installation.
    static LONG UtilitiesCreated() noexcept;
    static LONG DataElementUtilitiesCreated() noexcept;

    // What the utilities double answers to the path, repository and host
    // calls of the values' text readers, on every thread; a hook left empty
    // answers that there is nothing (a null result and S_FALSE). Each call
    // is counted, with the thread's double that answered it.
    struct Paths {
        // MakeDataElement(path) and QueryMapMemberFromPath(path).
        std::function<IUnknown*(const std::wstring& path)> dataElement;
        std::function<IUnknown*(const std::wstring& path)> mapMember;
        // GetDatasetOfDataElement(value).
        std::function<IUnknown*(IUnknown* value)> datasetOf;
        // GetRepository and get_ContextPath.
        IUnknown* repository = nullptr;
        std::wstring contextPath;
        // ForwardToHostUI40's out-envelope (the host's display extent).
        IUnknown* displayExtent = nullptr;
    };
    static void SetPaths(Paths paths);
    // How many times the named call (as in Paths, "repository", "display")
    // was answered; the double that last answered any call.
    static LONG Calls(const std::string& call);
    static const void* LastAnsweringDouble() noexcept;

    // Lets the calling thread's doubles go (a thread the test started calls
    // it before it ends).
    static void ReleaseThreadInstances();
};

} // namespace kavo::testing
