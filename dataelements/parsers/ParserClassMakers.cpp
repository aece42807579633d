/*
 * Gives out one class maker per parser, each made by PlainClass from the parser's type. The
 * template needs the parser types, so their headers are included here, while users of
 * ParserClasses.h see only the functions. A further parser needs its header and maker here and a
 * declaration there.
 */
#include "dataelements/parsers/ParserClasses.h"

#include "dataelements/parsers/GpVirtualPathParser.h"
#include "dataelements/parsers/StandaloneCatalogPathParser.h"
#include "dataelements/parsers/RudCatalogPathParser.h"
#include "dataelements/parsers/TaskServicesCatalogPathParser.h"
#include "dataelements/parsers/WCSCatalogPathParser.h"
#include "dataelements/parsers/WexCatalogPathParser.h"

namespace kavo {

ClassMaker GpVirtualPathParserClass() noexcept { return PlainClass<GpVirtualPathParser>(); }
ClassMaker StandaloneCatalogPathParserClass() noexcept { return PlainClass<StandaloneCatalogPathParser>(); }
ClassMaker RudCatalogPathParserClass() noexcept { return PlainClass<RudCatalogPathParser>(); }
ClassMaker TaskServicesCatalogPathParserClass() noexcept { return PlainClass<TaskServicesCatalogPathParser>(); }
ClassMaker WexCatalogPathParserClass() noexcept { return PlainClass<WexCatalogPathParser>(); }
ClassMaker WCSCatalogPathParserClass() noexcept { return PlainClass<WCSCatalogPathParser>(); }

} // namespace kavo
