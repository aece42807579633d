// Installs the library's domain classes as platform classes for the life of
// a test, with their XML types, so that the domains' own creation by class
// identifier (clones, held domains, the data element domain, the choices)
// and the XML readers find them before the class table knows them.
#pragma once

namespace kavo::testing {

class ScopedDomainClasses {
public:
    ScopedDomainClasses();
    ~ScopedDomainClasses();
    ScopedDomainClasses(const ScopedDomainClasses&) = delete;
    ScopedDomainClasses& operator=(const ScopedDomainClasses&) = delete;
};

} // namespace kavo::testing
