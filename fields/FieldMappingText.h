// The pieces of the field mapping text form: the merge-rule and field-type
// vocabularies, the quote-aware splitter, and the protection of one piece
// (double quotes, "[double_quote]" for a quote and "[open_bracket]" for a
// "[" that would begin either word, a final backslash run doubled) with its
// undoing, so that every text the writer makes reads back to what was
// written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "com/types.h"

namespace kavo {

// "Min" .. "Concatenate" for codes 0-15, "First" for any other code.
std::wstring_view MergeRuleName(LONG rule) noexcept;
// The code of a merge-rule word (blanks trimmed, case ignored); 8 (First)
// for a word it does not know.
LONG ParseMergeRule(std::wstring_view word);

// "Short" .. "TimestampOffset" for codes 0-16, "Long" for any other code.
std::wstring_view FieldTypeName(LONG type) noexcept;
// The code of a field-type word (blanks trimmed, case ignored); 1 (Long)
// for a word it does not know.
LONG ParseFieldType(std::wstring_view word);

// Splits at separator outside double and single quotes; a backslash makes
// the next character literal. Separator runs collapse; no token is empty;
// tokens keep their quotes and backslashes.
std::vector<std::wstring> SplitQuoted(std::wstring_view text, wchar_t separator);

// Appends a piece as the writer writes it: as it stands unless it is empty,
// holds ";", ",", a quote, a blank at either end (or anywhere, with
// blankBreaks), or ends in a backslash; such a piece goes in double quotes.
void AppendPiece(std::wstring& out, std::wstring_view piece, bool blankBreaks = false);
// Appends a piece always in double quotes.
void AppendQuotedPiece(std::wstring& out, std::wstring_view piece);

// Reads a piece back: one pair of quotes off (then the writer's changes
// undone), else blanks trimmed. Answers whether the piece was quoted.
bool ReadPiece(std::wstring& piece);

} // namespace kavo
