/*
 * Makes a record set value from a path and prints it as text, XML, a reloaded copy and JSON.
 * RunRecordsValue decodes the words, has the factory make the named type and its value, and passes
 * the value to Fill, which picks one of two ways in: a source path for a record-set file, or a
 * detached copy of a table's records. Nothing is printed on out until IsEmpty has shown that the
 * value holds records. From there the text, reload and JSON steps can each end the run with an
 * exit code, while a missing XML form is merely noted.
 */
#include "RecordSetJob.h"

#include "MainJob.h"
#include "TableCommand.h"

#include "com/casefold.h"
#include "com/com.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IRecordSet.h"
#include "toolrunner/Download.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "veltraxis/IGPRecordSet.h"

#include <string>

namespace host {
namespace {

constexpr CLSID kDataTypeFactory = MakeGuid("{E41CFD44-5741-4F2B-8ACE-1A49E146D329}");

bool IsAddress(std::wstring_view path)
{
    // URL schemes fold in ASCII only.
    const std::wstring scheme = kavo::FoldedAscii(path.substr(0, 8));
    return scheme.starts_with(L"http://") || scheme.starts_with(L"https://");
}

// A ".dat" file, or an https or http address whose part before its query
// ("?...") ends in ".dat", as the record set value takes its source.
bool IsRecordSetFile(std::wstring_view path)
{
    // With an address ending in "/a.DAT?f=1" the test sees "/a.DAT" and accepts it; without a "?"
    // find gives npos and the whole address is tested. A file path is not cut, because a Windows
    // path may begin with "\\?\" and would lose everything after the slashes.
    return kavo::EndsWithNoCase(IsAddress(path) ? path.substr(0, path.find(L'?')) : path, L".dat");
}

// The value takes a ".dat" as its source path, any other path's table's
// records as a record set.
HRESULT Fill(IGPValue* value, const std::wstring& path, std::FILE* err)
{
    // Each way of filling needs its own interface, but both are asked for up front, so a type that
    // is no record set is turned down before a path is opened. RunRecordsValue maps the
    // E_INVALIDARG to kBadInput.
    auto impl = QueryAs<IGPRecordSetImpl>(value);
    auto records = QueryAs<IGPRecordSet2>(value);
    if (!impl || !records) {
        std::fputs("error: --records needs a record set type (GPRecordSet)\n", err);
        return E_INVALIDARG;
    }
    if (IsRecordSetFile(path))
        return impl->put_SourcePath(BString(path).get());
    ComPtr<ITable> table;
    HRESULT hr = OpenTableAtPath(path, table);
    if (FAILED(hr)) {
        std::fprintf(err, "error: the table cannot be opened: %s\n", OpenProblem(hr).c_str());
        return hr;
    }
    // The records are handed over as a snapshot without the source table,
    // so that the value's table is one of the in-memory workspace.
    ComPtr<IRecordSetBuilder> builder;
    ComPtr<IClone> snapshot;
    // The table must be set as the source before Clone, as the clone is what carries the records
    // on. The first failure ends the chain with its status in hr.
    if (FAILED(hr = OxCreateInstance(CLSID_RecordSet, builder)) ||
        FAILED(hr = builder->SetSourceTable(table.get(), nullptr)) ||
        FAILED(hr = builder.query<IClone>()->Clone(snapshot.put()))) {
        Fail(err, "the table's records cannot be read", hr);
        return hr;
    }
    return records->putref_RecordSet(snapshot.query<IRecordSet>().get());
}

} // namespace

// The size is tested first, so that args[2] exists. The text word, args[1], may hold anything;
// RunRecordsValue does not read it.
bool AsksForRecords(std::span<const std::string_view> args)
{
    return args.size() == 4 && args[2] == "--records";
}

// Reads args[0] and args[3] without a size test, so AsksForRecords must have accepted the same
// words first.
int RunRecordsValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring typeName, path;
    if (!DecodeArgument(args[0], "the type name", typeName, err) || !DecodeArgument(args[3], "the path", path, err))
        return kBadInput;
    ComPtr<IGPDataTypeFactory> factory;
    HRESULT hr = OxCreateInstance(kDataTypeFactory, factory);
    if (FAILED(hr) || !factory)
        return Fail(err, "the data type factory is not available", FAILED(hr) ? hr : E_FAIL);
    ComPtr<IGPDataType> type;
    // The type name comes from the command line, so a failed lookup counts as bad input and not as
    // a library failure, also when the call succeeds with no type.
    if (FAILED(factory->GetDataType(BString(typeName).get(), type.put())) || !type) {
        std::fprintf(err, "error: no data type named \"%s\" can be made in this build (see \"types\")\n",
                     Utf8FromWide(typeName).c_str());
        return kBadInput;
    }
    ComPtr<IGPValue> value;
    if (FAILED(hr = type->CreateValue(nullptr, value.put())) || !value)
        return Fail(err, "the data type made no value", FAILED(hr) ? hr : E_FAIL);
    // Fill reports its own problems where it has words for them, so only the exit code is chosen
    // here: E_INVALIDARG from any of its steps is bad input, other failures are the library's.
    if (FAILED(hr = Fill(value.get(), path, err)))
        return hr == E_INVALIDARG ? kBadInput : kLibraryFailed;
    VARIANT_BOOL empty = VARIANT_TRUE;
    hr = value->IsEmpty(&empty);
    // The status of IsEmpty can carry a refused download, which gets its own message when the path
    // is an address. It must be tested before the general failure below, which would otherwise
    // take it.
    if (hr == Download::kRefused && IsAddress(path))
        return Fail(err, "the address is refused: downloads are switched off, or its host is not allowed", hr);
    // An empty value with a success status is a failure here too, reported as E_FAIL.
    if (FAILED(hr) || empty)
        return Fail(err, "no records can be read from the path", FAILED(hr) ? hr : E_FAIL);

    BString shown;
    if (FAILED(hr = value->GetAsText(shown.put())))
        return Fail(err, "the records cannot be read", hr);
    Print(out, "text:      ", shown.view());
    if (FAILED(PrintXml(out, value.get(), L"Value")))
        std::fputs("xml:       (the value has no XML form)\n", out);
    // A result other than zero is the exit code to pass on, and the JSON is then not printed.
    if (const int failed = PrintReloaded(out, err, value.get()))
        return failed;
    Variant json;
    // Success alone is not enough: bstrVal may be read only when the variant really holds a
    // string.
    if (FAILED(hr = value.query<IGPDescribe>()->Describe(BString(L"JSON").get(), json.put())) ||
        json.get().vt != VT_BSTR)
        return Fail(err, "the records have no JSON form", FAILED(hr) ? hr : E_FAIL);
    Print(out, "json:      ", BstrView(json.get().bstrVal));
    return kDone;
}

void PrintRecordSetJobUsage(std::FILE* err)
{
    std::fputs("  value GPRecordSet \"\" --records PATH      a record set of a record-set file (.dat) or of\n"
               "        the records of a table (.csv, .dbf, a table in a .gpkg or .gdb, ...)\n",
               err);
}

} // namespace host
