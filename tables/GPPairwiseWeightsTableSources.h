// Where the text given to the pairwise weights table's SetAsText leads: the
// text form itself, a text file (".txt"), or a table with a "Variables"
// column, one comparison column per variable and optionally "Weights"
// (".csv", a lone ".dbf", or a table in a ".gdb" file geodatabase). A bare
// name is looked for in the "workspace" and "scratchWorkspace" settings of
// the application host, then of the geoprocessor.
#pragma once

#include "com/variant.h"
#include "tables/GPPairwiseWeightsTableText.h"

#include <string>
#include <string_view>

struct ITable;

namespace kavo {

// The most bytes of a text file read as the text form.
inline constexpr std::size_t kMaxPairwiseTextFileBytes = std::size_t{16} << 20;

// Reads the source the text names into content. The status becomes the
// kind of source read or why nothing could be (PairwiseStatus), the error
// argument the table name when a table cannot be read and empty otherwise.
// Statuses -3 and -4 empty content; the other failures leave it. May throw
// std::bad_alloc.
void ReadPairwiseSource(std::wstring_view text, PairwiseContent& content, LONG& status,
                        std::wstring& errorArgument);

// Reads a table's rows: a variable per row, named by its "Variables" cell;
// the comparison cell of row i, column j is how strongly variable i is
// preferred over variable j. S_OK when read (or after -3 or -4 emptied
// content), E_FAIL with the status for a table that cannot be read.
HRESULT ReadPairwiseTable(ITable* table, PairwiseContent& content, LONG& status);

// A table cell as a number: integers and reals as they are, a text by
// ReadRatio, anything else (and a text that is no number) NaN.
double VariantToDouble(const VARIANT& cell);

} // namespace kavo
