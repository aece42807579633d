/*
 * Carries out two jobs on a table through the utilities object. RunRows sorts the words: the
 * three-word copy form goes to RunCopy, and the rest must be a pack request. Packing opens the
 * table, makes the utilities object, runs a cursor over the table and hands it to PackRowsToBytes,
 * whose byte array is printed in hex. Copying wraps the source in a data element, passes it to
 * CopyDataset as a value, and opens the target again to count its rows.
 */
#include "RowsCommand.h"

#include "TableCommand.h"
#include "TextInput.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/safearray.h"
#include "elemfound/DataElement.h"
#include "elemfound/RasterElements.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <string>

namespace host {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// Answers kFailed, so that a caller can print and leave in one statement.
int Fail(std::FILE* err, const char* what, HRESULT hr)
{
    std::fprintf(err, "error: %s (0x%08X)\n", what, static_cast<unsigned>(hr));
    return kFailed;
}

// "copy SOURCE TARGET": the source's data copied to the target path, the
// status and the target's row count printed.
int RunCopy(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    // The indexes rely on RunRows, which calls this with exactly three words, the last two not
    // empty.
    std::wstring source;
    std::wstring target;
    if (!WideOfWord(args[1], source) || !WideOfWord(args[2], target)) {
        std::fputs("error: a path is not valid text\n", err);
        return kBadInput;
    }
    ComPtr<IDataElement> element;
    // The raster is tried only after the table element has failed; a source that opens as a table
    // never gets that far.
    if (FAILED(CreateTableElement(source.c_str(), element.put())) &&
        FAILED(elemfound::CreateRasterElement(source, element.put()))) {
        std::fputs("error: the source opens no table or raster\n", err);
        return kFailed;
    }
    auto value = element.query<IGPValue>();
    ComPtr<IGPUtilitiesImpl> utilities;
    // The value from the element is tested here too. When it is the one missing, hr is a success,
    // and E_NOINTERFACE is reported instead.
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities || !value)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    const HRESULT hr = utilities->CopyDataset(value.get(), VARIANT_FALSE, BString(target).get());
    std::fprintf(out, "status: 0x%08X\n", static_cast<unsigned>(hr));
    if (FAILED(hr))
        return kFailed;
    ComPtr<ITable> copy;
    LONG rows = 0;
    // The count is an extra: a target that does not open as a table prints no rows line, and the
    // copy still counts as done.
    if (SUCCEEDED(OpenTableAtPath(target, copy)) && copy && SUCCEEDED(copy->RowCount(nullptr, &rows)))
        std::fprintf(out, "rows: %ld\n", static_cast<long>(rows));
    return kDone;
}

} // namespace

void PrintRowsUsage(std::FILE* err)
{
    std::fputs("  rows pack PATH [--count N]                 pack a table's rows (100 unless told) and print them in hex\n",
               err);
    std::fputs("  rows copy SOURCE TARGET                    copy a table, feature class or raster to a new path\n",
               err);
}

int RunRows(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (args.size() == 3 && args[0] == "copy" && !args[1].empty() && !args[2].empty())
        return RunCopy(args, out, err);
    LONG count = 100;
    // True for exactly four words with "--count" third, which also makes args[3] certain to exist
    // below.
    const bool counted = args.size() == 4 && args[2] == "--count";
    if (counted) {
        if (!ParseNumber(args[3], count)) {
            std::fputs("error: --count needs a whole number\n", err);
            return kBadInput;
        }
    }
    // The size test stands first, so args[0] and args[1] are read only with two or four words.
    // "pack T --count" has three and gets the usage.
    if ((args.size() != 2 && !counted) || args[0] != "pack" || args[1].empty()) {
        std::fputs("usage:\n", err);
        PrintRowsUsage(err);
        return kBadInput;
    }
    std::wstring path;
    if (!WideOfWord(args[1], path)) {
        std::fputs("error: the path is not valid text\n", err);
        return kBadInput;
    }
    ComPtr<ITable> table;
    if (const HRESULT hr = OpenTableAtPath(path, table); FAILED(hr)) {
        std::fprintf(err, "error: the table does not open: %s\n", OpenProblem(hr).c_str());
        return kFailed;
    }
    ComPtr<IGPUtilities4> utilities;
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    ComPtr<ICursor> cursor;
    if (const HRESULT hr = table->Search(nullptr, VARIANT_TRUE, cursor.put()); FAILED(hr))
        return Fail(err, "the table cannot be searched", hr);
    LONG packed = 0;
    Variant bytes;
    // The status and the row count are printed before the status is judged, so a failed call still
    // shows both; packed stays 0 unless the call writes it.
    const HRESULT hr = utilities->PackRowsToBytes(cursor.get(), count, &packed, bytes.put());
    std::fprintf(out, "status: 0x%08X\nrows packed: %ld\n", static_cast<unsigned>(hr), static_cast<long>(packed));
    if (FAILED(hr))
        return kFailed;
    // A result that is no byte array ends the output without a bytes line but is not a failure.
    // The test also guards parray, which is meaningful only for an array variant.
    if (bytes.vt() != (VT_ARRAY | VT_UI1))
        return kDone;
    // The array is taken to start at index 0, so the byte count is the upper bound plus one: 63
    // means 64 bytes. The -1 makes an unread bound count as 0 bytes, and the data is then not
    // accessed.
    LONG upper = -1;
    SafeArrayGetUBound(bytes.get().parray, 1, &upper);
    std::fprintf(out, "bytes: %ld\n", static_cast<long>(upper + 1));
    void* data = nullptr;
    if (upper >= 0 && SUCCEEDED(SafeArrayAccessData(bytes.get().parray, &data))) {
        const auto* at = static_cast<const unsigned char*>(data);
        // A line breaks after 32 bytes and after the last one: 40 bytes give lines of 32 and 8.
        // With exactly 32 both conditions meet on the same byte, so there is a single line break.
        for (LONG i = 0; i <= upper; ++i)
            std::fprintf(out, "%02x%s", at[i], (i % 32 == 31 || i == upper) ? "\n" : " ");
        // Pairs with the successful access above; an array that is still locked cannot be
        // destroyed when the variant goes away.
        SafeArrayUnaccessData(bytes.get().parray);
    }
    return kDone;
}

} // namespace host
