// The library's classes a test needs, installed with their plain factories
// and their XML type names registered for the life of a scope. Data types are
// stored by name and have no XML type.
#pragma once

#include "server/ClassIdentity.h"
#include "support/ScopedClass.h"

#include <memory>
#include <span>
#include <vector>

namespace kavo::testing {

struct ListedClass {
    const ClassIdentity* identity;
    IClassFactory* (*makeFactory)();
    bool xml;
};

template <class T>
constexpr ListedClass Listed(bool xml = true)
{
    return {&T::Identity, &ScopedClass::Plain<T>, xml};
}

class ScopedClassList {
public:
    explicit ScopedClassList(std::span<const ListedClass> classes);
    ~ScopedClassList();
    ScopedClassList(const ScopedClassList&) = delete;
    ScopedClassList& operator=(const ScopedClassList&) = delete;

private:
    std::span<const ListedClass> classes_;
    std::vector<std::unique_ptr<ScopedClass>> installed_;
};

} // namespace kavo::testing
