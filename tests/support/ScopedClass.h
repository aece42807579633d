// Installs a class object for a class identifier for the life of a scope,
// and puts back the one it replaced (or none) afterwards.
#pragma once

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "server/ClassFactory.h"

#include <utility>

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
    // A class object that hands out, on each request, the object make()
    // gives (a ComPtr of it); aggregation is refused.
    template <class Make>
    static IClassFactory* Making(Make make);

private:
    CLSID clsid_;
    ComPtr<IClassFactory> previous_;
};

template <class Make>
class MakingClass final : public platform::PlatformObject<IClassFactory> {
public:
    explicit MakingClass(Make make) : make_(std::move(make)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        CLEAR_OUT_OR_RETURN(ppv);
        RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
        auto made = make_();
        RETURN_HR_IF(E_OUTOFMEMORY, !made);
        return made->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~MakingClass() override = default;
    Make make_;
};

template <class Make>
IClassFactory* ScopedClass::Making(Make make)
{
    return new MakingClass<Make>(std::move(make));
}

} // namespace kavo::testing
