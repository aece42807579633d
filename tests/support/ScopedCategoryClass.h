// Lists a class in a component category for the life of a scope, so that
// walks over the category create it; the listing goes again afterwards.
#pragma once

#include "com/unknown.h"

namespace kavo::testing {

class ScopedCategoryClass {
public:
    ScopedCategoryClass(REFCLSID clsid, REFGUID catid);
    ~ScopedCategoryClass();
    ScopedCategoryClass(const ScopedCategoryClass&) = delete;
    ScopedCategoryClass& operator=(const ScopedCategoryClass&) = delete;

private:
    CLSID clsid_;
    CATID catid_;
};

} // namespace kavo::testing
