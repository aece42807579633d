/*
 * Puts a class into a component category on construction and takes it out on destruction, creating
 * the platform's category manager anew for each step.
 */
#include "support/ScopedCategoryClass.h"

#include "com/categories.h"
#include "com/com_ptr.h"
#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

namespace kavo::testing {

namespace {

ComPtr<ICatRegister> Categories()
{
    ComPtr<ICatRegister> categories;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_StdComponentCategoriesMgr, categories));
    return categories;
}

} // namespace

ScopedCategoryClass::ScopedCategoryClass(REFCLSID clsid, REFGUID catid) : clsid_(clsid), catid_(catid)
{
    if (auto categories = Categories()) {
        EXPECT_EQ(S_OK, categories->RegisterClassImplCategories(clsid_, 1, &catid_));
    }
}

ScopedCategoryClass::~ScopedCategoryClass()
{
    // A removal that fails is ignored here, while a failed registration fails the test.
    if (auto categories = Categories())
        (void)categories->UnRegisterClassImplCategories(clsid_, 1, &catid_);
}

} // namespace kavo::testing
