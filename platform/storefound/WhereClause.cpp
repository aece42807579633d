#include "WhereClause.h"

#include "com/casefold.h"

#include <unicode/uchar.h>

namespace storefound {
namespace {

// Characters are classified by Unicode's own tables, never by the process
// locale, so that a name means the same under every locale.
bool Classified(wchar_t c, UBool (*test)(UChar32))
{
    const auto code = static_cast<std::uint32_t>(c);
    return code <= 0x10FFFF && test(static_cast<UChar32>(code));
}

std::wstring_view Trim(std::wstring_view text)
{
    while (!text.empty() && Classified(text.front(), u_isspace))
        text.remove_prefix(1);
    while (!text.empty() && Classified(text.back(), u_isspace))
        text.remove_suffix(1);
    return text;
}

} // namespace

// The literals and quoted names end where OGR's own lexer ends them: in a
// '...' literal a doubled quote and a backslash before a quote stand for a
// quote; in a "..." name a backslash takes the next character as it is.
HRESULT CheckWhereClause(std::wstring_view clause)
{
    long depth = 0;
    wchar_t quote = 0;
    for (std::size_t i = 0; i < clause.size(); ++i) {
        const wchar_t c = clause[i];
        if (c == L'\0')
            return E_INVALIDARG;
        const wchar_t next = i + 1 < clause.size() ? clause[i + 1] : L'\0';
        if (quote == L'\'') {
            if ((c == L'\\' || c == L'\'') && next == L'\'')
                ++i;
            else if (c == L'\'')
                quote = 0;
            continue;
        }
        if (quote == L'"') {
            if (c == L'\\') {
                if (next == L'\0')
                    return E_INVALIDARG;
                ++i;
            } else if (c == L'"') {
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

bool IsNameLetter(wchar_t c) { return Classified(c, u_isalpha); }

bool IsIdentifierCharacter(wchar_t c) { return c == L'_' || Classified(c, u_isalnum); }

bool IsControlCharacter(wchar_t c) { return Classified(c, u_iscntrl); }

bool IsPlainName(std::wstring_view name)
{
    if (Trim(name).empty() || name.find(L"..") != std::wstring_view::npos)
        return false;
    for (wchar_t c : name)
        if (c == L'/' || c == L'\\' || c == L'\'' || c == L'"' || c == L';' || c == L'`' || IsControlCharacter(c))
            return false;
    return true;
}

bool IsIdentifier(std::wstring_view name)
{
    if (name.empty() || !IsNameLetter(name.front()))
        return false;
    for (wchar_t c : name)
        if (!IsIdentifierCharacter(c))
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
