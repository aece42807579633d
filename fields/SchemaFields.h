// What the table and feature schemas share when they describe an output
// table: the field-generation mode of a fields rule, the table elements of
// an input, the object-id field a shapefile or dBASE output calls "FID",
// and the additional fields.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "storefound/IField.h"
#include "veltraxis/IGPUtilities.h"

#include <string>
#include <vector>

namespace kavo {

// The mode that copies the first input: handed on as mode 1, it also takes
// over the first input's object-id (and shape) settings.
inline constexpr LONG kCloneInputMode = 30;

// The field-generation mode of a fields rule.
LONG FieldGenerationMode(LONG fieldsRule, bool cloneDependency) noexcept;

// The option GenerateDefaultOutputPath gets for a table or feature class
// output: 12 for an INFO table, coverage feature class or coverage, else 0.
LONG OutputPathOption(IGPValue* output) noexcept;

// The table data element of a value (IGPUtilities4::GetReportDataSource);
// none when it has none.
ComPtr<IUnknown> TableOfValue(IGPUtilities4* utilities, IUnknown* value);
// The input a clone copies: the first record's first value of a value
// table with records, else the input itself.
ComPtr<IUnknown> TableToClone(IGPUtilities4* utilities, IGPValue* input);
// The table data elements of an input: its own, or for a value table those
// of the first value of every record, in order.
std::vector<ComPtr<IUnknown>> TablesOfInput(IGPUtilities4* utilities, IGPValue* input);
bool IsValueTable(IGPValue* value) noexcept;

// The element's object-id field name; empty without one.
std::wstring ObjectIdFieldName(IUnknown* table);

// On an output that names its object-id field "FID" (marker answered),
// the derived field called objectIdName is renamed "FID", and so is
// objectIdName; a name "fid" in any case stays.
HRESULT NameObjectIdFid(IFields* derived, std::wstring& objectIdName);

// Every additional field whose name the derived fields lack is copied and
// appended; without derived fields, a new empty collection receives them.
HRESULT AppendAdditionalFields(IFields* additional, ComPtr<IFields>& derived);

} // namespace kavo
