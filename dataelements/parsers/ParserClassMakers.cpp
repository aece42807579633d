#include "dataelements/parsers/ParserClasses.h"

#include "dataelements/parsers/GpVirtualPathParser.h"
#include "dataelements/parsers/StandaloneCatalogPathParser.h"

namespace kavo {

ClassMaker GpVirtualPathParserClass() noexcept { return PlainClass<GpVirtualPathParser>(); }
ClassMaker StandaloneCatalogPathParserClass() noexcept { return PlainClass<StandaloneCatalogPathParser>(); }

} // namespace kavo
