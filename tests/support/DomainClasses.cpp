/*
 * Holds one table of domain classes, each row giving a class identifier, an XML type name and a
 * function that makes the class's factory. The guard's constructor walks the table to register
 * each row under both keys, and its destructor walks the same table to revoke them, so the two
 * cannot drift apart.
 */
#include "support/DomainClasses.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "dataelements/DataElementDomain.h"
#include "domains/GPAnnoDomain.h"
#include "domains/GPCodedValueDomain.h"
#include "domains/GPCompositeDomain.h"
#include "domains/GPCoverageDomains.h"
#include "domains/GPDatasetDomain.h"
#include "domains/GPDramiqItemDomain.h"
#include "domains/GPFeatureClassDomain.h"
#include "domains/GPFileDomain.h"
#include "domains/GPNumericDomain.h"
#include "domains/GPRangeDomain.h"
#include "domains/GPUnitDomain.h"
#include "domains/GPWorkspaceDomain.h"
#include "elemfound/XmlSerialize.h"
#include "server/ClassFactory.h"

#include <gtest/gtest.h>

namespace kavo::testing {
namespace {

struct DomainClass {
    const CLSID* clsid;
    const wchar_t* xmlType;
    IClassFactory* (*makeFactory)();
};

// Gives each class a plain function with the same signature, so that the table can hold it and the
// factory is made only on registration.
template <class T>
IClassFactory* MakeFactory()
{
    return new ClassFactory<T>;
}

// The identifier and the XML name both come from the class's Identity, so a further class needs
// just one more row.
template <class T>
constexpr DomainClass Row()
{
    return {T::Identity.clsid, T::Identity.name, &MakeFactory<T>};
}

const DomainClass kClasses[] = {
    Row<GPCodedValueDomain>(),
    Row<GPCodedValueDomainProperty>(),
    Row<GPCoverageDomain>(),
    Row<GPCoverageFeatureClassDomain>(),
    Row<GPDramiqItemDomain>(),
    Row<DataElementDomain>(),
    Row<GPGdbAnnoDomain>(),
    Row<GPCovAnnoDomain>(),
    Row<GPCadAnnoDomain>(),
    Row<GPDramiqItemChoiceList>(),
    Row<GPNumericDomain>(),
    Row<GPRangeDomain>(),
    Row<GPUnitDomain>(),
    Row<GPCompositeDomain>(),
    Row<GPFeatureClassDomain>(),
    Row<GPDatasetDomain>(),
    Row<GPWorkspaceDomain>(),
    Row<GPFileDomain>(),
};

} // namespace

ScopedDomainClasses::ScopedDomainClasses()
{
    for (const auto& entry : kClasses) {
        // The ComPtr takes over the new factory's reference and drops it at the end of the turn.
        auto factory = ComPtr<IClassFactory>::attach(entry.makeFactory());
        // A failed expectation is reported, but the loop goes on to the remaining rows.
        EXPECT_EQ(S_OK, CoRegisterPlatformClass(*entry.clsid, factory.get()));
        EXPECT_EQ(S_OK, RegisterXmlType(entry.xmlType, *entry.clsid));
    }
}

ScopedDomainClasses::~ScopedDomainClasses()
{
    for (const auto& entry : kClasses) {
        CoRevokePlatformClass(*entry.clsid);
        RevokeXmlType(entry.xmlType);
    }
}

} // namespace kavo::testing
