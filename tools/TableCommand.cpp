/*
 * Finds the workspace factory and table name for a path from the extensions of its parts, opens
 * the workspace, then the table, and prints the fields and the row count. Classify holds the path
 * rule for everything here. OpenAtPath and OpenTableAtPath hand the opened objects to other
 * commands, while RunTable goes through the same steps itself, so that it can tell a workspace
 * that fails from a table that fails and can go through all tables of a container. Failures travel
 * as HRESULTs until OpenProblem puts them into words.
 */
#include "TableCommand.h"

#include "TextInput.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace host {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// The field type names, by code.
constexpr const wchar_t* kTypeNames[] = {L"Short", L"Long",     L"Float",      L"Double",   L"Text",     L"Date",
                                         L"OID",   L"Geometry", L"Blob",       L"Raster",   L"Guid",     L"GlobalID",
                                         L"Xml",   L"BigInteger", L"DateOnly", L"TimeOnly", L"TimestampOffset"};

// Which factory opens a path: a table file by its extension inside its
// folder, a table inside a file geodatabase or GeoPackage by the container's
// extension.
struct Kind {
    // Written with its dot and compared without regard to case, so "ROADS.SHP" finds the ".shp"
    // row.
    const wchar_t* extension;
    // The address of the class id, which lets the table be constexpr; OpenWorkspace dereferences
    // it to make the factory.
    const CLSID* factory;
    bool container; // the extension names the workspace, not the table
    // Used only in the message for a workspace that does not open.
    const wchar_t* label;
};

// A folder without a container's extension holds shapefiles.
constexpr Kind kFolder = {L"", &CLSID_ShapefileWorkspaceFactory, true, L"folder"};

// No extension occurs twice, so the order of the rows does not matter. The folder kind is kept out
// of this table because its empty extension would match any path part without one, such as "data"
// in "/data/a.gdb".
constexpr Kind kKinds[] = {
    {L".gdb", &CLSID_FileGDBWorkspaceFactory, true, L"file geodatabase"},
    {L".gpkg", &CLSID_SqlWorkspaceFactory, true, L"GeoPackage"},
    {L".shp", &CLSID_ShapefileWorkspaceFactory, false, L"shapefile"},
    {L".dbf", &CLSID_ShapefileWorkspaceFactory, false, L"dBASE table"},
    {L".csv", &CLSID_TextFileWorkspaceFactory, false, L"text table"},
    {L".txt", &CLSID_TextFileWorkspaceFactory, false, L"text table"},
    {L".tab", &CLSID_TextFileWorkspaceFactory, false, L"text table"},
};

// Splits the path into workspace, table names and kind, by the first part
// whose extension is a known one: for a container, the part up to it and
// the rest (every table when there is no rest); for a table file, its
// folder and its name. Any other folder is a workspace of shapefiles.
bool Classify(const std::wstring& path, const Kind*& kind, std::wstring& workspace, std::wstring& table)
{
    // The parts are split as UTF-8 bytes: a wide path with letters beyond
    // ASCII does not convert to a file system path in the C locale.
    std::string bytes;
    // Text with no UTF-8 form is refused here, before any file system call.
    if (!Utf8FromWide(path, bytes))
        return false;
    const std::filesystem::path whole(bytes);
    std::filesystem::path prefix;
    std::error_code error;
    // The walk goes from the root and stops at the first known extension. For "/data/a.gdb/roads"
    // the prefix grows to "/data/a.gdb", which becomes the workspace, with "roads" as the table.
    // In "/x.gdb/y.shp" the container therefore wins, and "y.shp" is taken as a table inside it.
    for (auto part = whole.begin(); part != whole.end(); ++part) {
        prefix /= *part;
        for (const Kind& candidate : kKinds) {
            if (!kavo::EqualsNoCase(WideFromUtf8(part->extension().string()), candidate.extension))
                continue;
            // Set before the remaining steps can fail, so a caller must go by the return value and
            // not by whether kind is null.
            kind = &candidate;
            if (candidate.container) {
                workspace = WideFromUtf8(prefix.string());
                // The relative path is "." when the path ends at the container itself; that
                // becomes an empty table name, which callers read as the workspace alone. The call
                // may look at the file system, so its error is checked.
                const std::filesystem::path rest = std::filesystem::relative(whole, prefix, error);
                if (error)
                    return false;
                table = rest == "." ? std::wstring() : WideFromUtf8(rest.string());
            } else {
                // A bare "roads.shp" has no parent part, so the current folder is named as ".";
                // "/data/roads.shp" gives "/data". The table name keeps its extension.
                workspace = whole.parent_path().empty() ? L"." : WideFromUtf8(whole.parent_path().string());
                table = WideFromUtf8(whole.filename().string());
            }
            return true;
        }
    }
    // Reached only when no part had a known extension. With the error argument a path that cannot
    // be examined gives false here instead of an exception.
    if (!std::filesystem::is_directory(whole, error))
        return false;
    kind = &kFolder;
    workspace = path;
    table.clear();
    return true;
}

HRESULT OpenWorkspace(const Kind& kind, const std::wstring& path, ComPtr<IWorkspace>& workspace)
{
    ComPtr<IWorkspaceFactory> factory;
    RETURN_IF_FAILED(
        CoCreateInstance(*kind.factory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid, factory.put_void()));
    return factory->OpenFromFile(BString(path).get(), 0, workspace.put());
}

// The reason of each failure of an open the host tells apart.
struct OpenFailure {
    HRESULT hr;
    const char* text;
};
// A status without a row is shown by its number alone. The text for E_INVALIDARG suits
// OpenTableAtPath, which answers that status when the path opens to a workspace without a table.
constexpr OpenFailure kOpenFailures[] = {
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "it does not exist"},
    {E_ACCESSDENIED, "permission denied"},
    {STOREFOUND_E_WRONG_KIND, "it is no table or workspace of a kind the host knows"},
    {STOREFOUND_E_DAMAGED, "the file is damaged or incomplete (cut short, corrupt, or missing one of its side files)"},
    {STOREFOUND_E_PATH_REFUSED,
     "such paths are not accepted (GDAL virtual file systems, URLs, driver prefixes); name a local file or folder"},
    {E_INVALIDARG, "a workspace path names no table"},
};

// Prints as it reads, so when a later step fails the lines already written stay in out and only
// the result tells of the failure.
int PrintTable(ITable* table, const std::wstring& name, std::FILE* out, std::FILE* err)
{
    ComPtr<IFields> fields;
    LONG count = 0;
    if (FAILED(table->get_Fields(fields.put())) || FAILED(fields->get_FieldCount(&count))) {
        std::fputs("error: the table has no readable fields\n", err);
        return kFailed;
    }
    std::fprintf(out, "table: %ls\nfields:\n", name.c_str());
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString fieldName;
        LONG type = 0, length = 0;
        VARIANT_BOOL nullable = VARIANT_TRUE;
        if (FAILED(fields->get_Field(i, field.put())) || FAILED(field->get_Name(fieldName.put())) ||
            FAILED(field->get_Type(&type)) || FAILED(field->get_Length(&length)) ||
            FAILED(field->get_IsNullable(&nullable)))
            return kFailed;
        // Codes index the 17 names directly, so the range is tested first: 4 gives "Text", while
        // -1 or 17 gives "?". Inserting a name in the middle of the list would shift the codes
        // after it.
        const wchar_t* typeName = type >= 0 && type < static_cast<LONG>(std::size(kTypeNames)) ? kTypeNames[type] : L"?";
        std::fprintf(out, "  %-24ls %-16ls %6d  %ls\n", fieldName.c_str(), typeName, static_cast<int>(length),
                     nullable ? L"nullable" : L"not null");
    }
    LONG rows = 0;
    // Counted after the fields are printed, so a table whose rows cannot be counted still shows
    // its structure.
    const HRESULT counted = table->RowCount(nullptr, &rows);
    if (FAILED(counted)) {
        std::fprintf(err, "error: the rows cannot be counted (0x%08X)\n", static_cast<unsigned>(counted));
        return kFailed;
    }
    std::fprintf(out, "rows: %d\n", static_cast<int>(rows));
    return kDone;
}

} // namespace

// Both results are cleared first, and the workspace is handed over only after the table, if one
// was named, has opened. A failure therefore leaves workspace null, and success with a null table
// means the path named a workspace alone.
HRESULT OpenAtPath(const std::wstring& path, ComPtr<IWorkspace>& workspace, ComPtr<ITable>& table)
{
    workspace.reset();
    table.reset();
    const Kind* kind = nullptr;
    std::wstring workspacePath, tableName;
    RETURN_HR_IF(STOREFOUND_E_WRONG_KIND, !Classify(path, kind, workspacePath, tableName));
    ComPtr<IWorkspace> opened;
    RETURN_IF_FAILED(OpenWorkspace(*kind, workspacePath, opened));
    if (!tableName.empty()) {
        auto tables = opened.query<IFeatureWorkspace>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, tables);
        RETURN_IF_FAILED(tables->OpenTable(BString(tableName).get(), table.put()));
    }
    workspace = std::move(opened);
    return S_OK;
}

// Only the table is handed out; the local hold on the workspace ends with this call.
HRESULT OpenTableAtPath(const std::wstring& path, ComPtr<ITable>& table)
{
    ComPtr<IWorkspace> workspace;
    RETURN_IF_FAILED(OpenAtPath(path, workspace, table));
    RETURN_HR_IF(E_INVALIDARG, !table);
    return S_OK;
}

// A known status gives its reason and number, as in "permission denied (status 0x80070005)";
// another gives just "status" and the number.
std::string OpenProblem(HRESULT hr)
{
    char status[32];
    std::snprintf(status, sizeof status, "status 0x%08X", static_cast<unsigned>(hr));
    for (const OpenFailure& failure : kOpenFailures)
        if (failure.hr == hr)
            return std::string(failure.text) + " (" + status + ")";
    return status;
}

void PrintTableUsage(std::FILE* err)
{
    std::fputs("  table <path>                               print a table's fields and row count (a .shp, .dbf,\n"
               "                                             .csv, .txt or .tab file, or a table in a .gdb or\n"
               "                                             .gpkg; the container, or a folder of shapefiles,\n"
               "                                             alone prints all its tables)\n",
               err);
}

int RunTable(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (args.size() != 1 || args[0].empty()) {
        std::fputs("usage:\n", err);
        PrintTableUsage(err);
        return kBadInput;
    }
    // Text that is not UTF-8 is made an empty path, so it meets the same error and exit code as a
    // path of no known kind.
    std::wstring path;
    if (!WideOfWord(args[0], path))
        path.clear();
    const Kind* kind = nullptr;
    std::wstring workspacePath, tableName;
    if (path.empty() || !Classify(path, kind, workspacePath, tableName)) {
        std::fputs("error: the path names no table of a kind the host knows\n", err);
        return kBadInput;
    }
    ComPtr<IWorkspace> workspace;
    HRESULT hr = OpenWorkspace(*kind, workspacePath, workspace);
    if (FAILED(hr)) {
        std::fprintf(err, "error: the %ls workspace %ls does not open: %s\n", kind->label, workspacePath.c_str(),
                     OpenProblem(hr).c_str());
        return kFailed;
    }
    ComPtr<IFeatureWorkspace> tables = workspace.query<IFeatureWorkspace>();
    std::vector<std::wstring> names;
    if (!tableName.empty()) {
        names.push_back(tableName);
    } else {
        ComPtr<IEnumDatasetName> datasets;
        ComPtr<IDatasetName> dataset;
        // The names are gathered before any table is opened. The loop compares with S_OK because
        // an enumerator ends with S_FALSE, which SUCCEEDED would take for another item. A
        // container without tables prints nothing and answers 0.
        if (SUCCEEDED(workspace->get_DatasetNames(kavoDTTable, datasets.put())))
            while (datasets->Next(dataset.put()) == S_OK) {
                BString name;
                if (SUCCEEDED(dataset->get_Name(name.put())))
                    names.emplace_back(name.c_str());
            }
    }
    // Once set to kFailed this is not set back. If the second of three tables does not open, the
    // first and third are still printed and the exit code is 1.
    int result = kDone;
    for (const std::wstring& name : names) {
        ComPtr<ITable> table;
        hr = tables->OpenTable(BString(name).get(), table.put());
        if (FAILED(hr)) {
            std::fprintf(err, "error: the table %ls does not open: %s\n", name.c_str(), OpenProblem(hr).c_str());
            result = kFailed;
            continue;
        }
        if (PrintTable(table.get(), name, out, err) != kDone)
            result = kFailed;
    }
    return result;
}

} // namespace host
