/*
 * Gives the class table one maker function for each creatable value class and data type class.
 * Each function passes a single concrete class to the PlainClass template and returns the
 * resulting ClassMaker, so the functions differ only in that template argument. They take no
 * arguments, share no state in this code and do not call one another, so they can be called in any
 * order. The value headers are included here because the template is instantiated with the real
 * classes, which keeps those headers out of ValueClasses.h and out of the code that only reads the
 * table.
 */
#include "values/ValueClasses.h"

#include "values/GPArealUnit.h"
#include "values/GPBoolean.h"
#include "values/GPCellSizeXY.h"
#include "values/GPCoordinateSystem.h"
#include "values/GPDataFile.h"
#include "values/GPDate.h"
#include "values/GPDouble.h"
#include "values/ExpressionValue.h"
#include "values/GPRandomNumberGenerator.h"
#include "values/GPType.h"
#include "values/GPEncryptedString.h"
#include "values/GPEnvelope.h"
#include "values/GPExtent.h"
#include "values/GPLinearUnit.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPPoint.h"
#include "values/GPPointList.h"
#include "values/GPSpatialReference.h"
#include "values/GPXYDomain.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"
#include "values/GPTimeUnit.h"
#include "values/GPVariant.h"

namespace kavo {

// The template argument has to be the class the function is named after. A mismatch still
// compiles, because the return type is ClassMaker whichever class is passed, and the caller would
// then get the maker of another class.
ClassMaker GPBooleanClass() noexcept { return PlainClass<GPBoolean>(); }
// A data type is a creatable class in its own right, so it needs its own maker beside the one of
// its value.
ClassMaker GPBooleanTypeClass() noexcept { return PlainClass<GPBooleanType>(); }
ClassMaker GPLongClass() noexcept { return PlainClass<GPLong>(); }
ClassMaker GPLongTypeClass() noexcept { return PlainClass<GPLongType>(); }
ClassMaker GPDoubleClass() noexcept { return PlainClass<GPDouble>(); }
ClassMaker GPDoubleTypeClass() noexcept { return PlainClass<GPDoubleType>(); }
ClassMaker GPStringClass() noexcept { return PlainClass<GPString>(); }
ClassMaker GPStringTypeClass() noexcept { return PlainClass<GPStringType>(); }
ClassMaker GPStringHiddenClass() noexcept { return PlainClass<GPStringHidden>(); }
ClassMaker GPStringHiddenTypeClass() noexcept { return PlainClass<GPStringHiddenType>(); }
ClassMaker GPEncryptedStringClass() noexcept { return PlainClass<GPEncryptedString>(); }
ClassMaker GPEncryptedStringTypeClass() noexcept { return PlainClass<GPEncryptedStringType>(); }
ClassMaker GPDateClass() noexcept { return PlainClass<GPDate>(); }
ClassMaker GPDateTypeClass() noexcept { return PlainClass<GPDateType>(); }
ClassMaker GPVariantClass() noexcept { return PlainClass<GPVariant>(); }
ClassMaker GPVariantTypeClass() noexcept { return PlainClass<GPVariantType>(); }
// GPVariable has a single maker, with no GPVariableType beside it, and its definition arrives
// through a header named after another class.
ClassMaker GPVariableClass() noexcept { return PlainClass<GPVariable>(); }
ClassMaker GPDataFileClass() noexcept { return PlainClass<GPDataFile>(); }
ClassMaker GPDataFileTypeClass() noexcept { return PlainClass<GPDataFileType>(); }
ClassMaker GPSpatialReferenceClass() noexcept { return PlainClass<GPSpatialReference>(); }
ClassMaker GPSpatialReferenceTypeClass() noexcept { return PlainClass<GPSpatialReferenceType>(); }
ClassMaker GPCoordinateSystemClass() noexcept { return PlainClass<GPCoordinateSystem>(); }
ClassMaker GPCoordinateSystemTypeClass() noexcept { return PlainClass<GPCoordinateSystemType>(); }
ClassMaker GPXYDomainClass() noexcept { return PlainClass<GPXYDomain>(); }
ClassMaker GPXYDomainTypeClass() noexcept { return PlainClass<GPXYDomainType>(); }
// The Z and M domains have no include of their own above; their classes arrive through one of the
// other value headers, so removing an include that looks unrelated can break these lines.
ClassMaker GPZDomainClass() noexcept { return PlainClass<GPZDomain>(); }
ClassMaker GPZDomainTypeClass() noexcept { return PlainClass<GPZDomainType>(); }
ClassMaker GPMDomainClass() noexcept { return PlainClass<GPMDomain>(); }
ClassMaker GPMDomainTypeClass() noexcept { return PlainClass<GPMDomainType>(); }
ClassMaker GPTimeUnitClass() noexcept { return PlainClass<GPTimeUnit>(); }
ClassMaker GPTimeUnitTypeClass() noexcept { return PlainClass<GPTimeUnitType>(); }
ClassMaker GPLinearUnitClass() noexcept { return PlainClass<GPLinearUnit>(); }
ClassMaker GPLinearUnitTypeClass() noexcept { return PlainClass<GPLinearUnitType>(); }
ClassMaker GPArealUnitClass() noexcept { return PlainClass<GPArealUnit>(); }
ClassMaker GPArealUnitTypeClass() noexcept { return PlainClass<GPArealUnitType>(); }
ClassMaker GPParseStringClass() noexcept { return PlainClass<GPParseString>(); }
// Type is part of the class name here: this is the maker of GPType itself, not of a data type
// paired with some value.
ClassMaker GPTypeClass() noexcept { return PlainClass<GPType>(); }
// The SQL, INFO and calculator expression classes are separate classes with separate makers,
// although no include above carries any of their names.
ClassMaker GPSQLExpressionClass() noexcept { return PlainClass<GPSQLExpression>(); }
ClassMaker GPSQLExpressionTypeClass() noexcept { return PlainClass<GPSQLExpressionType>(); }
ClassMaker GPINFOExpressionClass() noexcept { return PlainClass<GPINFOExpression>(); }
ClassMaker GPINFOExpressionTypeClass() noexcept { return PlainClass<GPINFOExpressionType>(); }
ClassMaker GPRandomNumberGeneratorClass() noexcept { return PlainClass<GPRandomNumberGenerator>(); }
ClassMaker GPRandomNumberGeneratorTypeClass() noexcept { return PlainClass<GPRandomNumberGeneratorType>(); }
// The type's maker stands before the value's here, the reverse of most pairs; the order of the
// definitions has no effect.
ClassMaker GPCalculatorExpressionTypeClass() noexcept { return PlainClass<GPCalculatorExpressionType>(); }
ClassMaker GPCalculatorExpressionClass() noexcept { return PlainClass<GPCalculatorExpression>(); }
ClassMaker GPTestClass() noexcept { return PlainClass<GPTest>(); }
ClassMaker GPEnvelopeClass() noexcept { return PlainClass<GPEnvelope>(); }
ClassMaker GPEnvelopeTypeClass() noexcept { return PlainClass<GPEnvelopeType>(); }
ClassMaker GPPointClass() noexcept { return PlainClass<GPPoint>(); }
ClassMaker GPPointTypeClass() noexcept { return PlainClass<GPPointType>(); }
// Polygon and line each have their own value and type class, as the point does, but no header
// named after them is included.
ClassMaker GPPolygonClass() noexcept { return PlainClass<GPPolygon>(); }
ClassMaker GPPolygonTypeClass() noexcept { return PlainClass<GPPolygonType>(); }
ClassMaker GPLineClass() noexcept { return PlainClass<GPLine>(); }
ClassMaker GPLineTypeClass() noexcept { return PlainClass<GPLineType>(); }
ClassMaker GPCellSizeXYTypeClass() noexcept { return PlainClass<GPCellSizeXYType>(); }
ClassMaker GPCellSizeXYClass() noexcept { return PlainClass<GPCellSizeXY>(); }
ClassMaker GPExtentClass() noexcept { return PlainClass<GPExtent>(); }
ClassMaker GPExtentTypeClass() noexcept { return PlainClass<GPExtentType>(); }

} // namespace kavo
