// The rules for text that reaches OGR from outside: a where clause goes to
// a layer's attribute filter as an expression only, and table and field
// names never enter any statement.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace storefound {

// S_OK when the clause's parentheses balance outside its literals ('...'
// and "...", read as OGR reads them) and every literal is closed;
// E_INVALIDARG otherwise, and for a NUL character.
HRESULT CheckWhereClause(std::wstring_view clause);

// The character classes of names, by Unicode's tables whatever the
// process locale: a letter, a letter, digit or "_", a control character.
bool IsNameLetter(wchar_t c);
bool IsIdentifierCharacter(wchar_t c);
bool IsControlCharacter(wchar_t c);

// A name a caller gives for a table or a field: not empty, and none of
// "/", "\", "..", quotes, ";", control characters or NUL.
bool IsPlainName(std::wstring_view name);

// An identifier: a letter first, then letters, digits and "_".
bool IsIdentifier(std::wstring_view name);

// The sub-fields list split at commas, blanks trimmed; {} for "*" or an
// empty list. E_INVALIDARG when a name is not a plain name.
HRESULT SplitSubFields(std::wstring_view list, std::vector<std::wstring>& names);

} // namespace storefound
