// Installs a class object for a class identifier for the life of a scope,
// and puts back the one it replaced (or none) afterwards.
#pragma once

#include "com/activation.h"
#include "com/com_ptr.h"
#include "server/ClassFactory.h"

namespace kavo::testing {

class ScopedClass {
public:
    // Takes over the reference of made.
    ScopedClass(REFCLSID clsid, IClassFactory* made);
    ~ScopedClass();
    ScopedClass(const ScopedClass&) = delete;
    ScopedClass& operator=(const ScopedClass&) = delete;

    // A class of the library, made by its plain factory.
    template <class T>
    static IClassFactory* Plain()
    {
        return new ClassFactory<T>();
    }
    // A class object whose CreateInstance always fails with E_OUTOFMEMORY.
    static IClassFactory* Refusing();

private:
    CLSID clsid_;
    ComPtr<IClassFactory> previous_;
};

} // namespace kavo::testing
