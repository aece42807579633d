#include "values/ValueClasses.h"

#include "values/GPBoolean.h"
#include "values/GPCellSizeXY.h"
#include "values/GPDouble.h"
#include "values/GPEnvelope.h"
#include "values/GPExtent.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPPoint.h"
#include "values/GPPointList.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"

namespace kavo {

ClassMaker GPBooleanClass() noexcept { return PlainClass<GPBoolean>(); }
ClassMaker GPBooleanTypeClass() noexcept { return PlainClass<GPBooleanType>(); }
ClassMaker GPLongClass() noexcept { return PlainClass<GPLong>(); }
ClassMaker GPLongTypeClass() noexcept { return PlainClass<GPLongType>(); }
ClassMaker GPDoubleClass() noexcept { return PlainClass<GPDouble>(); }
ClassMaker GPDoubleTypeClass() noexcept { return PlainClass<GPDoubleType>(); }
ClassMaker GPStringClass() noexcept { return PlainClass<GPString>(); }
ClassMaker GPStringTypeClass() noexcept { return PlainClass<GPStringType>(); }
ClassMaker GPStringHiddenClass() noexcept { return PlainClass<GPStringHidden>(); }
ClassMaker GPStringHiddenTypeClass() noexcept { return PlainClass<GPStringHiddenType>(); }
ClassMaker GPParseStringClass() noexcept { return PlainClass<GPParseString>(); }
ClassMaker GPEnvelopeClass() noexcept { return PlainClass<GPEnvelope>(); }
ClassMaker GPEnvelopeTypeClass() noexcept { return PlainClass<GPEnvelopeType>(); }
ClassMaker GPPointClass() noexcept { return PlainClass<GPPoint>(); }
ClassMaker GPPointTypeClass() noexcept { return PlainClass<GPPointType>(); }
ClassMaker GPPolygonClass() noexcept { return PlainClass<GPPolygon>(); }
ClassMaker GPPolygonTypeClass() noexcept { return PlainClass<GPPolygonType>(); }
ClassMaker GPLineClass() noexcept { return PlainClass<GPLine>(); }
ClassMaker GPLineTypeClass() noexcept { return PlainClass<GPLineType>(); }
ClassMaker GPCellSizeXYTypeClass() noexcept { return PlainClass<GPCellSizeXYType>(); }
ClassMaker GPCellSizeXYClass() noexcept { return PlainClass<GPCellSizeXY>(); }
ClassMaker GPExtentClass() noexcept { return PlainClass<GPExtent>(); }
ClassMaker GPExtentTypeClass() noexcept { return PlainClass<GPExtentType>(); }

} // namespace kavo
