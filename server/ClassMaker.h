// What a subsystem hands the class table for one of its creatable classes:
// the class's identity and the making of its factory. Each subsystem
// declares its makers in one header (values/ValueClasses.h, ...) and defines
// them where the classes are known (values/ValueClassMakers.cpp), so the
// class table includes those headers and no class header:
//
//     ClassMaker GPBooleanClass() { return PlainClass<GPBoolean>(); }
#pragma once

#include "server/ClassFactory.h"
#include "server/ClassIdentity.h"

namespace kavo {

struct ClassMaker {
    const ClassIdentity* identity;
    IClassFactory* (*makeFactory)();
    // The class keeps one object per thread (a SingletonClassFactory).
    ULONG singleton;
};

namespace detail {

template <class T>
IClassFactory* MakePlainFactory()
{
    return new ClassFactory<T>();
}

template <class T>
IClassFactory* MakeSingletonFactory()
{
    return new SingletonClassFactory<T>();
}

} // namespace detail

// A class made anew on every request.
template <class T>
constexpr ClassMaker PlainClass() noexcept
{
    return {&T::Identity, &detail::MakePlainFactory<T>, 0};
}

// A class that keeps one object per thread.
template <class T>
constexpr ClassMaker SingletonClass() noexcept
{
    return {&T::Identity, &detail::MakeSingletonFactory<T>, 1};
}

} // namespace kavo
