#include "toolrunner/GeoprocessingUtil.h"

namespace GeoprocessingUtil {

namespace {

// Characters that split or quote an item when it is read back.
constexpr std::wstring_view kQuotedCharacters = L" \t\n\v\f\r;\"'()";

} // namespace

bool NeedsQuote(std::wstring_view text) noexcept
{
    return text.find_first_of(kQuotedCharacters) != std::wstring_view::npos;
}

} // namespace GeoprocessingUtil
