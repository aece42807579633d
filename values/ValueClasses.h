// The creatable classes of the values, as the class table reads them: one
// maker per class, defined in ValueClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

// These declarations need only ClassMaker, so code that includes this header does not depend on
// the value classes. The noexcept belongs to the declaration and has to match the definition;
// adding or dropping it on one side alone is a compile error.
ClassMaker GPBooleanClass() noexcept;
ClassMaker GPBooleanTypeClass() noexcept;
ClassMaker GPLongClass() noexcept;
ClassMaker GPLongTypeClass() noexcept;
ClassMaker GPDoubleClass() noexcept;
ClassMaker GPDoubleTypeClass() noexcept;
ClassMaker GPStringClass() noexcept;
ClassMaker GPStringTypeClass() noexcept;
ClassMaker GPStringHiddenClass() noexcept;
ClassMaker GPStringHiddenTypeClass() noexcept;
ClassMaker GPEncryptedStringClass() noexcept;
ClassMaker GPEncryptedStringTypeClass() noexcept;
ClassMaker GPDateClass() noexcept;
ClassMaker GPDateTypeClass() noexcept;
ClassMaker GPVariantClass() noexcept;
ClassMaker GPVariantTypeClass() noexcept;
// Stands alone: no maker for a matching type class is declared.
ClassMaker GPVariableClass() noexcept;
ClassMaker GPDataFileClass() noexcept;
ClassMaker GPDataFileTypeClass() noexcept;
ClassMaker GPSpatialReferenceClass() noexcept;
ClassMaker GPSpatialReferenceTypeClass() noexcept;
ClassMaker GPCoordinateSystemClass() noexcept;
ClassMaker GPCoordinateSystemTypeClass() noexcept;
ClassMaker GPXYDomainClass() noexcept;
ClassMaker GPXYDomainTypeClass() noexcept;
ClassMaker GPZDomainClass() noexcept;
ClassMaker GPZDomainTypeClass() noexcept;
ClassMaker GPMDomainClass() noexcept;
ClassMaker GPMDomainTypeClass() noexcept;
ClassMaker GPTimeUnitClass() noexcept;
ClassMaker GPTimeUnitTypeClass() noexcept;
ClassMaker GPLinearUnitClass() noexcept;
ClassMaker GPLinearUnitTypeClass() noexcept;
ClassMaker GPArealUnitClass() noexcept;
ClassMaker GPArealUnitTypeClass() noexcept;
ClassMaker GPParseStringClass() noexcept;
ClassMaker GPTypeClass() noexcept;
ClassMaker GPSQLExpressionClass() noexcept;
ClassMaker GPSQLExpressionTypeClass() noexcept;
ClassMaker GPINFOExpressionClass() noexcept;
ClassMaker GPINFOExpressionTypeClass() noexcept;
ClassMaker GPRandomNumberGeneratorClass() noexcept;
ClassMaker GPRandomNumberGeneratorTypeClass() noexcept;
// Type first, then value, in this pair and in the cell size pair below; a caller picks makers by
// name, so only readers need to notice.
ClassMaker GPCalculatorExpressionTypeClass() noexcept;
ClassMaker GPCalculatorExpressionClass() noexcept;
// Another single maker without a type counterpart.
ClassMaker GPTestClass() noexcept;
ClassMaker GPEnvelopeClass() noexcept;
ClassMaker GPEnvelopeTypeClass() noexcept;
ClassMaker GPPointClass() noexcept;
ClassMaker GPPointTypeClass() noexcept;
ClassMaker GPPolygonClass() noexcept;
ClassMaker GPPolygonTypeClass() noexcept;
ClassMaker GPLineClass() noexcept;
ClassMaker GPLineTypeClass() noexcept;
ClassMaker GPCellSizeXYTypeClass() noexcept;
ClassMaker GPCellSizeXYClass() noexcept;
ClassMaker GPExtentClass() noexcept;
// A new value class needs its declaration here and its definition, under the same name, in
// ValueClassMakers.cpp; a declaration without one fails at link time once it is used.
ClassMaker GPExtentTypeClass() noexcept;

} // namespace kavo
