/*
 * Replaces the class object registered for an identifier and restores the earlier one. The
 * constructor must fetch that one before it registers its own, or it would find the replacement.
 */
#include "support/ScopedClass.h"

#include <gtest/gtest.h>

namespace kavo::testing {
namespace {

HRESULT RefuseCreation(IUnknown*, REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_OUTOFMEMORY;
}

} // namespace

ScopedClass::ScopedClass(REFCLSID clsid, IClassFactory* made) : clsid_(clsid)
{
    CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, previous_.put_void());
    // attach adopts the caller's reference without adding another, so this scope releases it.
    auto factory = ComPtr<IClassFactory>::attach(made);
    EXPECT_EQ(S_OK, CoRegisterPlatformClass(clsid, factory.get()));
}

ScopedClass::~ScopedClass()
{
    if (previous_)
        CoRegisterPlatformClass(clsid_, previous_.get());
    else
        CoRevokePlatformClass(clsid_);
}

IClassFactory* ScopedClass::Refusing()
{
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, CreateFunctionClassFactory(&RefuseCreation, &factory));
    return factory;
}

} // namespace kavo::testing
