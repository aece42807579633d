/*
 * Copies the text up to the first "?" as it is, then rebuilds the query one parameter at a time,
 * so that order, separators and the case of names survive.
 */
#include "MaskSecrets.h"

#include "com/casefold.h"

#include <algorithm>
#include <array>

namespace kavo {

namespace {

constexpr std::array<std::wstring_view, 3> kSecretParameters = {L"token", L"password", L"key"};
constexpr std::wstring_view kMask = L"***";

bool IsSecretParameter(std::wstring_view name)
{
    return std::any_of(kSecretParameters.begin(), kSecretParameters.end(),
                       [&](std::wstring_view secret) { return EqualsNoCase(name, secret); });
}

} // namespace

std::wstring MaskSecrets(std::wstring_view text)
{
    const std::size_t query = text.find(L'?');
    if (query == std::wstring_view::npos)
        return std::wstring(text);
    std::wstring masked(text.substr(0, query + 1));
    std::size_t at = query + 1;
    while (at <= text.size()) {
        // Without a further separator find_first_of gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find_first_of(L"&#", at), text.size());
        const std::wstring_view parameter = text.substr(at, end - at);
        const std::size_t equals = parameter.find(L'=');
        // Only the whole name before the first "=" counts: "a?x=1&Token=b=c#t" becomes
        // "a?x=1&Token=***#t", while "mytoken=b" stays.
        if (equals != std::wstring_view::npos && IsSecretParameter(parameter.substr(0, equals))) {
            masked += parameter.substr(0, equals + 1);
            masked += kMask;
        } else {
            masked += parameter;
        }
        if (end == text.size())
            break;
        if (text[end] == L'#') {
            masked += text.substr(end);
            break;
        }
        masked += L'&';
        at = end + 1;
    }
    return masked;
}

} // namespace kavo
