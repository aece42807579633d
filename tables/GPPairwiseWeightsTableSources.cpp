#include "tables/GPPairwiseWeightsTableSources.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "com/variant_convert.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/File.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "veltraxis/IGPEnvironment.h"

#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace kavo {
namespace {

constexpr wchar_t kVariablesField[] = L"Variables";
constexpr wchar_t kWeightsField[] = L"Weights";
constexpr wchar_t kGeodatabaseExtension[] = L".gdb";
// The workspace settings a bare name is looked for in, in this order.
constexpr std::array<const wchar_t*, 2> kWorkspaceSettings{L"workspace", L"scratchWorkspace"};
// A text file read as a table needs a "Variables" field and two
// comparison fields at least.
constexpr LONG kLeastTextTableFields = 3;

// The file kinds by extension, compared without regard to case.
struct SourceKind {
    const wchar_t* extension;
    LONG status;
    const CLSID* factory;
};
constexpr SourceKind kFileKinds[] = {
    {L".txt", kPairwiseTextFile, &CLSID_TextFileWorkspaceFactory},
    {L".dbf", kPairwiseDbaseTable, &CLSID_ShapefileWorkspaceFactory},
    {L".csv", kPairwiseCsvTable, &CLSID_TextFileWorkspaceFactory},
};

bool IsGeodatabase(const std::wstring& extension) { return EqualsNoCase(extension, kGeodatabaseExtension); }

// The table named name in the workspace at folder, through the factory.
HRESULT OpenTable(REFCLSID factoryClass, const std::wstring& folder, const std::wstring& name, ComPtr<ITable>& table)
{
    table.reset();
    ComPtr<IWorkspaceFactory> factory;
    RETURN_IF_FAILED(OxCreateInstance(factoryClass, factory));
    RETURN_HR_IF_NULL(E_FAIL, factory);
    ComPtr<IWorkspace> workspace;
    RETURN_IF_FAILED(factory->OpenFromFile(BString(folder).get(), 0, workspace.put()));
    auto features = QueryAs<IFeatureWorkspace>(workspace.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, features);
    RETURN_IF_FAILED(features->OpenTable(BString(name).get(), table.put()));
    return table ? S_OK : E_FAIL;
}

// The environment collections searched for a bare name, in order: the
// application host's, then the geoprocessor's. One that cannot be had is
// left out.
std::vector<ComPtr<IGPEnvironmentManager>> EnvironmentSources()
{
    std::vector<ComPtr<IGPEnvironmentManager>> sources;
    ComPtr<IAppHostFactory> hosts;
    ComPtr<IUnknown> host;
    if (SUCCEEDED(OxCreateInstance(CLSID_AppHostFactory, hosts)) && hosts && SUCCEEDED(hosts->GetAppHost(host.put())))
        if (auto settings = QueryAs<IGPEnvironmentManager>(host.get()))
            sources.push_back(std::move(settings));
    ComPtr<IGeoProcessor> geoprocessor;
    ComPtr<IGPEnvironmentManager> environments;
    if (SUCCEEDED(OxCreateInstance(CLSID_GeoProcessor, geoprocessor)) && geoprocessor &&
        SUCCEEDED(geoprocessor->GetEnvironments(environments.put())) && environments)
        sources.push_back(std::move(environments));
    return sources;
}

// The text of a setting's value; empty when there is none.
std::wstring SettingText(IGPEnvironmentManager* environments, const wchar_t* name)
{
    ComPtr<IGPEnvironment> environment;
    if (environments->FindEnvironment(BString(name).get(), environment.put()) != S_OK || !environment)
        return {};
    ComPtr<IGPValue> value;
    BString text;
    if (FAILED(environment->get_Value(value.put())) || !value || FAILED(value->GetAsText(text.put())))
        return {};
    return text.str();
}

// A workspace holds the name: a folder with a file or folder of that name,
// or a file geodatabase with a table of that name.
bool HoldsName(const std::wstring& workspace, std::wstring_view name)
{
    GPCatalogPath candidate(workspace);
    if (workspace.empty() || !candidate.Exists())
        return false;
    if (!IsGeodatabase(candidate.GetExtension(true))) {
        candidate.AppendFile(name);
        return candidate.Exists();
    }
    ComPtr<ITable> table;
    return SUCCEEDED(OpenTable(CLSID_FileGDBWorkspaceFactory, workspace, std::wstring(name), table));
}

// The first workspace setting that holds a bare name; empty when none does.
std::wstring WorkspaceHolding(std::wstring_view name)
{
    for (const ComPtr<IGPEnvironmentManager>& environments : EnvironmentSources())
        for (const wchar_t* setting : kWorkspaceSettings) {
            std::wstring workspace = SettingText(environments.get(), setting);
            if (HoldsName(workspace, name))
                return workspace;
        }
    return {};
}

// The bytes of a text file, read whole up to the cap: kPairwiseNoSource
// for an empty file, one that cannot be read or one past the cap.
LONG ReadTextFile(const std::wstring& path, std::string& bytes)
{
    File file(path);
    const LONGLONG length = file.GetLength();
    if (length <= 0 || static_cast<unsigned long long>(length) > kMaxPairwiseTextFileBytes || !file.Open())
        return kPairwiseNoSource;
    char buffer[8192];
    for (;;) {
        DWORD read = 0;
        if (FAILED(file.Read(buffer, sizeof buffer, &read)))
            return kPairwiseNoSource;
        if (read == 0)
            break;
        bytes.append(buffer, read);
        // The file may have grown since it was measured.
        if (bytes.size() > kMaxPairwiseTextFileBytes)
            return kPairwiseNoSource;
    }
    return bytes.empty() ? kPairwiseNoSource : kPairwiseTextFile;
}

// A text file that is no table of comparisons holds the text form, as
// UTF-8 (a byte-order mark passed over).
void ReadTextForm(const std::wstring& path, PairwiseContent& content, LONG& status)
{
    std::string bytes;
    if (const LONG read = ReadTextFile(path, bytes); read < 0) {
        status = read;
        return;
    }
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    std::string_view text = bytes;
    if (text.starts_with(bom))
        text.remove_prefix(bom.size());
    std::wstring wide;
    if (text.empty() || !WideFromUtf8(text, wide)) {
        status = kPairwiseNoSource;
        return;
    }
    ParsePairwiseText(wide, content, status);
}

// A ".txt" file is a table when the text file workspace opens it with
// enough fields, one of them "Variables", and a row at least; otherwise it
// holds the text form. (The text driver also splits a line at blanks and
// semicolons, so the text form itself opens as a table of other fields.)
void ReadTextFileSource(const GPCatalogPath& path, PairwiseContent& content, LONG& status)
{
    ComPtr<ITable> table;
    ComPtr<IFields> fields;
    LONG count = 0;
    LONG variables = -1;
    LONG rows = 0;
    if (SUCCEEDED(OpenTable(CLSID_TextFileWorkspaceFactory, path.GetPath(true), path.GetFile(), table)) &&
        SUCCEEDED(table->get_Fields(fields.put())) && fields && SUCCEEDED(fields->get_FieldCount(&count)) &&
        count >= kLeastTextTableFields && SUCCEEDED(fields->FindField(BString(kVariablesField).get(), &variables)) &&
        variables >= 0 && SUCCEEDED(table->RowCount(nullptr, &rows)) && rows > 0) {
        ReadPairwiseTable(table.get(), content, status);
        return;
    }
    ReadTextForm(path.str(), content, status);
}

// A "Variables" cell as a name: a text as it is, another value as its
// invariant text; empty for a null cell or one that has no text.
std::wstring CellName(const VARIANT& cell)
{
    if (cell.vt == VT_BSTR)
        return std::wstring(BstrView(cell.bstrVal));
    if (cell.vt == VT_EMPTY || cell.vt == VT_NULL)
        return {};
    Variant text;
    if (FAILED(VariantChangeTypeEx(text.put(), &cell, LOCALE_INVARIANT, 0, VT_BSTR)) || text.get().vt != VT_BSTR)
        return {};
    return std::wstring(BstrView(text.get().bstrVal));
}

HRESULT TableFails(LONG& status, LONG why)
{
    status = why;
    return E_FAIL;
}

HRESULT Refuse(PairwiseContent& content, LONG& status, LONG why)
{
    content.Clear();
    status = why;
    return S_OK;
}

// A row's values as read.
struct TableRow {
    std::wstring name;
    std::vector<double> cells;
    double weight = 1;
};

} // namespace

double VariantToDouble(const VARIANT& cell)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    switch (cell.vt) {
    case VT_I1:
        return cell.cVal;
    case VT_I2:
        return cell.iVal;
    case VT_I4:
        return cell.lVal;
    case VT_INT:
        return cell.intVal;
    case VT_UI1:
        return cell.bVal;
    case VT_UI2:
        return cell.uiVal;
    case VT_UI4:
        return cell.ulVal;
    case VT_UINT:
        return cell.uintVal;
    case VT_R4:
        return cell.fltVal;
    case VT_R8:
        return cell.dblVal;
    case VT_BSTR: {
        double value = 0;
        return ReadRatio(BstrView(cell.bstrVal), value) ? value : none;
    }
    default:
        return none;
    }
}

HRESULT ReadPairwiseTable(ITable* table, PairwiseContent& content, LONG& status)
{
    if (!table)
        return TableFails(status, kPairwiseTableUnreadable);
    ComPtr<IFields> fields;
    LONG count = 0;
    if (FAILED(table->get_Fields(fields.put())) || !fields || FAILED(fields->get_FieldCount(&count)) || count <= 0)
        return TableFails(status, kPairwiseBadTableLayout);
    LONG variables = -1;
    LONG weights = -1;
    RETURN_IF_FAILED(fields->FindField(BString(kVariablesField).get(), &variables));
    RETURN_IF_FAILED(fields->FindField(BString(kWeightsField).get(), &weights));
    LONG comparable = 0;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString name;
        LONG type = 0;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        RETURN_IF_FAILED(field->get_Name(name.put()));
        RETURN_IF_FAILED(field->get_Type(&type));
        if (!EqualsNoCase(name.view(), kVariablesField) && !EqualsNoCase(name.view(), kWeightsField) &&
            type < kavoFieldTypeDate)
            ++comparable;
    }
    if (variables < 0 || comparable < 2)
        return TableFails(status, kPairwiseBadTableLayout);

    ComPtr<ICursor> cursor;
    if (FAILED(table->Search(nullptr, VARIANT_TRUE, cursor.put())) || !cursor)
        return TableFails(status, kPairwiseTableUnreadable);
    // The comparison columns directly after "Variables".
    const LONG columns = std::max<LONG>(0, count - variables - 1 - (weights >= 0 ? 1 : 0));

    // Rows are read as they come; a row past the comparison columns has no
    // column of its own, and a repeated name would compare a variable with
    // itself.
    std::vector<TableRow> rows;
    std::unordered_set<std::wstring> names;
    ComPtr<IRow> row;
    while (cursor->NextRow(row.put()) == S_OK && row) {
        if (static_cast<LONG>(rows.size()) >= columns)
            return TableFails(status, kPairwiseBadTableLayout);
        TableRow read;
        Variant cell;
        RETURN_IF_FAILED(row->get_Value(variables, cell.put()));
        read.name = CellName(cell.get());
        if (read.name.empty())
            return TableFails(status, kPairwiseBadTableLayout);
        if (!names.insert(read.name).second)
            return Refuse(content, status, kPairwiseSameVariable);
        for (LONG k = 0; k < columns; ++k) {
            RETURN_IF_FAILED(row->get_Value(variables + 1 + k, cell.put()));
            read.cells.push_back(VariantToDouble(cell.get()));
            if (std::isnan(read.cells.back()))
                return Refuse(content, status, kPairwiseNotANumber);
        }
        if (weights >= 0) {
            RETURN_IF_FAILED(row->get_Value(weights, cell.put()));
            read.weight = VariantToDouble(cell.get());
            if (std::isnan(read.weight))
                return Refuse(content, status, kPairwiseNotANumber);
        }
        rows.push_back(std::move(read));
    }

    PairwiseContent result;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            result.comparisons.push_back({rows[i].name, rows[j].name, rows[i].cells[j]});
        result.variables.push_back({rows[i].name, 1.0, rows[i].weight});
    }
    content = std::move(result);
    return S_OK;
}

void ReadPairwiseSource(std::wstring_view text, PairwiseContent& content, LONG& status, std::wstring& errorArgument)
{
    errorArgument.clear();
    if (text.empty()) {
        status = kPairwiseUnknownSource;
        return;
    }
    // A bare name is looked for in the workspace settings; with none
    // holding it the folder is the name itself, which names no file.
    std::wstring folder = GPCatalogPath(text).GetPath(false);
    GPCatalogPath path(text);
    if (folder.empty()) {
        folder = WorkspaceHolding(text);
        if (folder.empty())
            folder = text;
        path = GPCatalogPath(folder);
        path.AppendFile(text);
    }

    LONG kind = kPairwiseUnknownSource;
    const CLSID* factory = &CLSID_FileGDBWorkspaceFactory;
    if (File(folder).Exists() && IsGeodatabase(FileSystemPath(folder).GetExtension())) {
        kind = kPairwiseGeodatabaseTable;
    } else if (!File(path.str()).Exists()) {
        kind = String(text).FindWholeWord(kVariablesField) != String::npos ? kPairwiseTextForm : kPairwiseNoSource;
    } else {
        for (const SourceKind& known : kFileKinds)
            if (EqualsNoCase(path.GetExtension(true), known.extension)) {
                kind = known.status;
                factory = known.factory;
            }
    }
    status = kind;
    if (kind < 0)
        return;

    if (kind == kPairwiseTextForm) {
        ParsePairwiseText(text, content, status);
        return;
    }
    if (kind == kPairwiseTextFile) {
        ReadTextFileSource(path, content, status);
        return;
    }
    const std::wstring tableName = path.GetFile();
    ComPtr<ITable> table;
    OpenTable(*factory, path.GetPath(false), tableName, table);
    if (FAILED(ReadPairwiseTable(table.get(), content, status)))
        errorArgument = tableName;
}

} // namespace kavo
