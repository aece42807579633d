#include "WhereClause.h"

#include <cwctype>

namespace storefound {
namespace {

std::wstring_view Trim(std::wstring_view text)
{
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

HRESULT CheckWhereClause(std::wstring_view clause)
{
    long depth = 0;
    wchar_t quote = 0;
    for (std::size_t i = 0; i < clause.size(); ++i) {
        const wchar_t c = clause[i];
        if (c == L'\0')
            return E_INVALIDARG;
        if (quote) {
            if (c == quote) {
                // A doubled quote stands for itself inside the literal.
                if (i + 1 < clause.size() && clause[i + 1] == quote)
                    ++i;
                else
                    quote = 0;
            }
            continue;
        }
        if (c == L'\'' || c == L'"')
            quote = c;
        else if (c == L'(')
            ++depth;
        else if (c == L')' && --depth < 0)
            return E_INVALIDARG;
    }
    return depth == 0 && !quote ? S_OK : E_INVALIDARG;
}

bool IsPlainName(std::wstring_view name)
{
    if (Trim(name).empty() || name.find(L"..") != std::wstring_view::npos)
        return false;
    for (wchar_t c : name)
        if (c == L'/' || c == L'\\' || c == L'\'' || c == L'"' || c == L';' || c == L'`' ||
            std::iswcntrl(static_cast<wint_t>(c)))
            return false;
    return true;
}

bool IsIdentifier(std::wstring_view name)
{
    if (name.empty() || !std::iswalpha(static_cast<wint_t>(name.front())))
        return false;
    for (wchar_t c : name)
        if (c != L'_' && !std::iswalnum(static_cast<wint_t>(c)))
            return false;
    return true;
}

HRESULT SplitSubFields(std::wstring_view list, std::vector<std::wstring>& names)
{
    names.clear();
    list = Trim(list);
    if (list.empty() || list == L"*")
        return S_OK;
    while (true) {
        const std::size_t comma = list.find(L',');
        const std::wstring_view name = Trim(list.substr(0, comma));
        if (!IsPlainName(name) || name == L"*")
            return E_INVALIDARG;
        names.emplace_back(name);
        if (comma == std::wstring_view::npos)
            return S_OK;
        list.remove_prefix(comma + 1);
    }
}

} // namespace storefound
