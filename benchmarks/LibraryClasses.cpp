/*
 * Registers a fixed table of class factories with the platform, so that the benchmarks can create
 * these classes by identifier. Each row pairs a class identifier with a function that makes its
 * factory, so no factory exists until InstallLibraryClasses walks the table. That walk happens on
 * the first call only, and later calls return at once.
 */
#include "benchmarks/LibraryClasses.h"

#include "com/activation.h"
#include "framework/GPDataTypeFactory.h"
#include "server/ClassFactory.h"
#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"

#include <iterator>

namespace bench {
namespace {

// Gives each ordinary class a function of the same signature, so its address fits the table's make
// member.
template <class T>
IClassFactory* Plain()
{
    return new kavo::ClassFactory<T>();
}

struct LibraryClass {
    const CLSID* clsid;
    IClassFactory* (*make)();
};

// The data type factory and the utilities object use singleton factories. Their lambdas cast to
// IClassFactory* so that they convert to the plain function pointer of the row.
const LibraryClass kClasses[] = {
    {&CLSID_GPDataTypeFactory, [] { return static_cast<IClassFactory*>(new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>()); }},
    {&kavo::CLSID_GPBoolean, &Plain<kavo::GPBoolean>},
    {&kavo::CLSID_GPBooleanType, &Plain<kavo::GPBooleanType>},
    {&kavo::CLSID_GPString, &Plain<kavo::GPString>},
    {&kavo::CLSID_GPStringType, &Plain<kavo::GPStringType>},
    {&kavo::CLSID_GPStringHidden, &Plain<kavo::GPStringHidden>},
    {&kavo::CLSID_GPStringHiddenType, &Plain<kavo::GPStringHiddenType>},
    {&kavo::CLSID_GPDouble, &Plain<kavo::GPDouble>},
    {&kavo::CLSID_GPDoubleType, &Plain<kavo::GPDoubleType>},
    {&kavo::CLSID_GPLong, &Plain<kavo::GPLong>},
    {&kavo::CLSID_GPLongType, &Plain<kavo::GPLongType>},
    {&CLSID_GPParseString, &Plain<kavo::GPParseString>},
    {&kavo::CLSID_GPMultiValue, &Plain<kavo::GPMultiValue>},
    {&kavo::CLSID_GPMultiValueType, &Plain<kavo::GPMultiValueType>},
    {&kavo::CLSID_GPMultiValueTypeName, &Plain<kavo::GPMultiValueTypeName>},
    {&CLSID_GPUtilities, [] { return static_cast<IClassFactory*>(new kavo::SingletonClassFactory<kavo::GPUtilities>()); }},
};

} // namespace

void InstallLibraryClasses()
{
    // Initialising a local static is thread-safe in C++, so callers on several threads still
    // register each class once.
    static const bool installed = [] {
        for (const LibraryClass& entry : kClasses) {
            IClassFactory* factory = entry.make();
            CoRegisterPlatformClass(*entry.clsid, factory);
            // Gives up the reference held since make(), once the registration call has had the
            // factory.
            factory->Release();
        }
        return true;
    }();
    (void)installed;
}

} // namespace bench
