/*
 * Registers the value and data type classes that a test needs to create by class identifier, and
 * takes them back when the scope ends. One table drives both directions: the constructor registers
 * each row's factory and, where the row has an XML type name, that name too, and the destructor
 * revokes the same entries. Supporting another class therefore takes one more row and no other
 * change.
 */
#include "support/ValueClasses.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "elemfound/XmlSerialize.h"
#include "domains/GPRouteMeasureEventProperties.h"
#include "framework/GPDistributedWorker.h"
#include "framework/GPFunctionName.h"
#include "server/ClassFactory.h"
#include "values/ExpressionValue.h"
#include "values/GPArealUnit.h"
#include "values/GPBoolean.h"
#include "values/GPCellSizeXY.h"
#include "values/GPCoordinateSystem.h"
#include "values/GPDataFile.h"
#include "values/GPDate.h"
#include "values/GPDouble.h"
#include "values/GPEncryptedString.h"
#include "values/GPEnvelope.h"
#include "values/GPExtent.h"
#include "values/GPLinearUnit.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPPoint.h"
#include "values/GPPointList.h"
#include "values/GPRandomNumberGenerator.h"
#include "values/GPString.h"
#include "values/GPSpatialReference.h"
#include "values/GPStringHidden.h"
#include "values/GPTimeUnit.h"
#include "values/GPType.h"
#include "values/GPVariant.h"
#include "values/GPXYDomain.h"

#include <gtest/gtest.h>

namespace kavo::testing {
namespace {

// Each row reduces a class to plain pointers, so classes of unrelated types fit in one array and
// one loop can handle them.
struct ValueClass {
    const CLSID* clsid;
    const wchar_t* xmlType; // null for data types, which are stored by name
    IClassFactory* (*makeFactory)();
};

// Instantiated per class to give each row an ordinary function pointer. Every call makes a new
// factory, and the caller owns its reference.
template <class T>
IClassFactory* MakeFactory()
{
    return new ClassFactory<T>;
}

// A value class, registered for XML under its class name, and a data type
// class, which XML stores by name; both from the class's identity.
template <class T>
constexpr ValueClass ValueRow()
{
    return {T::Identity.clsid, T::Identity.name, &MakeFactory<T>};
}
template <class T>
constexpr ValueClass TypeRow()
{
    return {T::Identity.clsid, nullptr, &MakeFactory<T>};
}

// Values and types mostly come in pairs, but not always: GPVariable and GPFunctionName have no
// type row, and GPType has no value row. GPParseString is written out by hand with a null XML
// name, so it is registered for creation only.
const ValueClass kClasses[] = {
    ValueRow<GPBoolean>(),
    TypeRow<GPBooleanType>(),
    ValueRow<GPString>(),
    TypeRow<GPStringType>(),
    ValueRow<GPStringHidden>(),
    TypeRow<GPStringHiddenType>(),
    ValueRow<GPDouble>(),
    TypeRow<GPDoubleType>(),
    ValueRow<GPLong>(),
    TypeRow<GPLongType>(),
    ValueRow<GPDate>(),
    TypeRow<GPDateType>(),
    ValueRow<GPVariant>(),
    TypeRow<GPVariantType>(),
    ValueRow<GPVariable>(),
    ValueRow<GPEncryptedString>(),
    TypeRow<GPEncryptedStringType>(),
    ValueRow<GPDataFile>(),
    TypeRow<GPDataFileType>(),
    ValueRow<GPLinearUnit>(),
    TypeRow<GPLinearUnitType>(),
    ValueRow<GPArealUnit>(),
    TypeRow<GPArealUnitType>(),
    ValueRow<GPTimeUnit>(),
    TypeRow<GPTimeUnitType>(),
    ValueRow<GPCoordinateSystem>(),
    TypeRow<GPCoordinateSystemType>(),
    ValueRow<GPSpatialReference>(),
    TypeRow<GPSpatialReferenceType>(),
    ValueRow<GPXYDomain>(),
    TypeRow<GPXYDomainType>(),
    ValueRow<GPZDomain>(),
    TypeRow<GPZDomainType>(),
    ValueRow<GPMDomain>(),
    TypeRow<GPMDomainType>(),
    {&CLSID_GPParseString, nullptr, &MakeFactory<GPParseString>},
    ValueRow<GPPoint>(),
    TypeRow<GPPointType>(),
    ValueRow<GPLine>(),
    TypeRow<GPLineType>(),
    ValueRow<GPPolygon>(),
    TypeRow<GPPolygonType>(),
    ValueRow<GPEnvelope>(),
    TypeRow<GPEnvelopeType>(),
    ValueRow<GPExtent>(),
    TypeRow<GPExtentType>(),
    ValueRow<GPCellSizeXY>(),
    TypeRow<GPCellSizeXYType>(),
    ValueRow<GPSQLExpression>(),
    TypeRow<GPSQLExpressionType>(),
    ValueRow<GPCalculatorExpression>(),
    TypeRow<GPCalculatorExpressionType>(),
    ValueRow<GPINFOExpression>(),
    TypeRow<GPINFOExpressionType>(),
    ValueRow<GPRandomNumberGenerator>(),
    TypeRow<GPRandomNumberGeneratorType>(),
    TypeRow<GPType>(),
    ValueRow<GPRouteMeasureEventProperties>(),
    TypeRow<GPRouteMeasureEventPropertiesType>(),
    ValueRow<GPDistributedWorkerArguments>(),
    TypeRow<GPDistributedWorkerArgumentsType>(),
    ValueRow<GPDistributedWorkerResult>(),
    TypeRow<GPDistributedWorkerResultType>(),
    ValueRow<GPFunctionName>(),
};

} // namespace

ScopedValueClasses::ScopedValueClasses()
{
    for (const auto& entry : kClasses) {
        // Takes over the new factory's reference, so the local pointer releases it at the end of
        // each pass.
        auto factory = ComPtr<IClassFactory>::attach(entry.makeFactory());
        // EXPECT lets the loop go on after a failure, so one bad row does not keep the rest from
        // being registered. ASSERT could not be used in a constructor, because it returns a value.
        EXPECT_EQ(S_OK, CoRegisterPlatformClass(*entry.clsid, factory.get()));
        // For example, the GPBoolean row registers a class and an XML name, while the
        // GPBooleanType row stops after the class.
        if (entry.xmlType) {
            EXPECT_EQ(S_OK, RegisterXmlType(entry.xmlType, *entry.clsid));
        }
    }
}

// The test for an XML name mirrors the constructor's, so only names that a row asked to register
// are revoked.
ScopedValueClasses::~ScopedValueClasses()
{
    for (const auto& entry : kClasses) {
        CoRevokePlatformClass(*entry.clsid);
        if (entry.xmlType)
            RevokeXmlType(entry.xmlType);
    }
}

} // namespace kavo::testing
