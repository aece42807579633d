/*
 * Decides whether a text fits a wildcard pattern by folding both, turning the pattern into items
 * that mark each star as wildcard or plain, and scanning once with backtracking to the latest
 * star.
 */
#include "domains/WildcardPattern.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <vector>

namespace kavo {
namespace {

struct PatternItem {
    wchar_t c;
    bool star;
};

std::vector<PatternItem> ItemsOf(std::wstring_view pattern)
{
    std::vector<PatternItem> items;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // "a^*b" becomes the three items a, plain star, b. A "^" before anything else, or at the
        // end, stays an ordinary character.
        if (pattern[i] == L'^' && i + 1 < pattern.size() && pattern[i + 1] == L'*') {
            items.push_back({L'*', false});
            ++i;
        } else {
            items.push_back({pattern[i], pattern[i] == L'*'});
        }
    }
    return items;
}

} // namespace

bool MatchesWildcardPattern(std::wstring_view pattern, std::wstring_view text)
{
    const std::wstring foldedPattern = FoldedText(pattern);
    const std::wstring foldedText = FoldedText(text);
    const std::vector<PatternItem> items = ItemsOf(foldedPattern);
    const std::wstring_view t = foldedText;

    // Left to right with one remembered star: on a mismatch after a star,
    // the star takes one more character and matching starts again behind it.
    std::size_t p = 0;
    std::size_t i = 0;
    std::size_t star = std::wstring_view::npos;
    std::size_t resume = 0;
    while (i < t.size()) {
        if (p < items.size() && items[p].star) {
            star = p++;
            resume = i;
        } else if (p < items.size() && items[p].c == t[i]) {
            ++p;
            ++i;
        } else if (star != std::wstring_view::npos) {
            // With "*ab" against "aab", the second "a" fails against "b"; the star then takes the
            // first "a", and matching restarts at position 1 and succeeds.
            p = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    while (p < items.size() && items[p].star)
        ++p;
    return p == items.size();
}

HRESULT AnswerWildcardPattern(BSTR pattern, BSTR text, VARIANT_BOOL* matches) noexcept
{
    bool match = false;
    RETURN_IF_FAILED(Boundary([&] {
        match = MatchesWildcardPattern(BstrView(pattern), BstrView(text));
        return S_OK;
    }));
    if (matches)
        *matches = match ? VARIANT_TRUE : VARIANT_FALSE;
    // S_FALSE is a success code, so a SUCCEEDED test alone does not tell a match from a mismatch.
    return match ? S_OK : S_FALSE;
}

} // namespace kavo
