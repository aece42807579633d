// The text form of a value table's cells (see toolrunner/GPValueTableBase.h):
// records joined by ";", cells by blanks, "#" an empty cell, quotes around a
// cell that holds a blank, ";", a quote or a leading "#".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::toolrunner {

// A record's cell texts; an empty text is an empty cell.
using CellTexts = std::vector<std::wstring>;

// The text of the records. A table of one record with one empty cell is
// written "''", which does not read as the empty table.
std::wstring WriteCellTexts(const std::vector<CellTexts>& records);

// The records of a text; false for a text that cannot be read (a quote left
// open, a closing quote followed by anything but a blank or ";"). Empty
// records (";;") are passed over; nothing or "#" is the empty table.
bool ReadCellTexts(std::wstring_view text, std::vector<CellTexts>& records);

} // namespace platform::toolrunner
