// Installs the library's value and data type classes as platform classes
// for the life of a test, so that the library's own creation by class
// identifier (replacements, clones, data types of values) and the XML
// readers find them before the class table knows them.
#pragma once

namespace kavo::testing {

class ScopedValueClasses {
public:
    ScopedValueClasses();
    ~ScopedValueClasses();
    ScopedValueClasses(const ScopedValueClasses&) = delete;
    ScopedValueClasses& operator=(const ScopedValueClasses&) = delete;
};

} // namespace kavo::testing
