/*
 * Compares two text lists by sorting its own by-value copies, so the callers' lists keep their
 * order.
 */
#include "values/MemberList.h"

namespace kavo::members {

bool SameTextsNoCase(std::vector<String> a, std::vector<String> b)
{
    if (a.size() != b.size())
        return false;
    const auto noCase = [](const String& x, const String& y) { return x.CompareNoCase(y.view()) < 0; };
    // Both sorts ignore case, so {"b", "A"} and {"a", "B"} line up pairwise as A/a, b/B.
    std::sort(a.begin(), a.end(), noCase);
    std::sort(b.begin(), b.end(), noCase);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const String& x, const String& y) { return x.EqualsNoCase(y.view()); });
}

} // namespace kavo::members
