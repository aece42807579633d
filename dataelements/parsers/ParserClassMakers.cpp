#include "dataelements/parsers/ParserClasses.h"

#include "dataelements/parsers/GpVirtualPathParser.h"

namespace kavo {

ClassMaker GpVirtualPathParserClass() noexcept { return PlainClass<GpVirtualPathParser>(); }

} // namespace kavo
