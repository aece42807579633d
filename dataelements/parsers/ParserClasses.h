// The creatable catalog path parsers, as the class table reads them: one
// maker per class, defined in ParserClassMakers.cpp.
#pragma once

#include "elemfound/IParseNameString.h"
#include "server/ClassMaker.h"

namespace kavo {

ClassMaker GpVirtualPathParserClass() noexcept;
ClassMaker StandaloneCatalogPathParserClass() noexcept;
ClassMaker RudCatalogPathParserClass() noexcept;
ClassMaker TaskServicesCatalogPathParserClass() noexcept;
ClassMaker WexCatalogPathParserClass() noexcept;
ClassMaker WCSCatalogPathParserClass() noexcept;

} // namespace kavo
