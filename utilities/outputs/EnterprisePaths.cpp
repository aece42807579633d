// Table names in connection-file paths qualified with the connection's
// database and user, and reduced to the bare table name again, each through
// the workspace's own SQL syntax; the "ParseDBCONN" setting; and the test
// that rejects data needing a newer geodatabase release than tools support.
// Names and connection properties only pass through the syntax face's
// parse and qualify operations: no text reaches SQL.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/registry.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/PropertySet.h"
#include "storefound/INames.h"
#include "storefound/ISQLSyntax.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GeodatabaseNames.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/ParseCatalogPath.h"
#include "veltraxis/IDEUtilities.h"

#include <string>
#include <string_view>

namespace kavo {
namespace {

// Not compared with an element's requirement directly: GetGeodatabaseVersion first turns it into
// the version number that the release test uses.
constexpr LONG kToolsRelease = 370;

// Where data lies that the release test lets pass whatever it needs.
constexpr std::wstring_view kScratchPrefixes[] = {L"in_memory", L"memory", L"%scratchworkspace%",
                                                  L"%scratchfolder%", L"%scratchgdb%"};

// A path that goes on past a database or geodata service connection file.
bool IsEnterprisePath(std::wstring_view path)
{
    const std::wstring folded = FoldedText(path);
    for (std::wstring_view extension : {std::wstring_view(L".zor"), std::wstring_view(L".wex")}) {
        // Only the first occurrence of each extension counts, and the path must have text after
        // its four characters. In "c:\a.zor\t" the match is at 4 and the size is 10, so 4 < 6
        // holds; in "c:\a.zor" the size is 8 and 4 < 4 fails, so the bare connection file is not
        // taken. The size test comes before the subtraction because size() is unsigned and would
        // wrap on a shorter path.
        const std::size_t at = folded.find(extension);
        if (at != std::wstring::npos && path.size() >= 4 && at < path.size() - 4)
            return true;
    }
    return false;
}

// Gives an empty string when the property cannot be read or is not a string, so callers cannot
// tell a missing property from an empty one. The text is copied before VariantClear frees the BSTR
// behind it.
std::wstring PropertyText(IPropertySet* properties, const wchar_t* name)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(properties->GetProperty(BString(name).get(), &value)) && value.vt == VT_BSTR && value.bstrVal)
        text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
}

// The workspace an opened object is, or holds as a feature dataset.
ComPtr<IWorkspace> WorkspaceOfOpened(IUnknown* opened)
{
    // The dataset test comes first, so a feature dataset yields the workspace that contains it. If
    // that workspace cannot be had, the object itself is still asked whether it is one.
    if (QueryAs<IFeatureDataset>(opened))
        if (auto dataset = QueryAs<IDataset>(opened)) {
            ComPtr<IWorkspace> workspace;
            if (SUCCEEDED(dataset->get_Workspace(workspace.put())) && workspace)
                return workspace;
        }
    return QueryAs<IWorkspace>(opened);
}

// The table part of a name as the syntax parses it; empty when it cannot.
HRESULT ParsedTable(ISQLSyntax* syntax, std::wstring_view name, std::wstring& database, std::wstring& owner,
                    std::wstring& table)
{
    BString d, o, t;
    // The three results are overwritten even when the parse fails, so callers must check the
    // status before they rely on the table part.
    const HRESULT status = syntax->ParseTableName(BString(name).get(), d.put(), o.put(), t.put());
    database.assign(d.view());
    owner.assign(o.view());
    table.assign(t.view());
    return status;
}

} // namespace

ComPtr<IWorkspace> GPUtilities::WorkspaceOfPath(BSTR path)
{
    // The thread's dataset cache holds workspaces by their paths: one
    // opened before is taken from there, one opened here is kept there.
    const auto elements = DataElementUtilitiesImpl();
    GeoprocessingUtil::CatalogPathParts parts;
    // Stays null when the path does not parse or has no workspace part; both the cache lookup and
    // the later cache store test for that and are skipped.
    BString workspacePath;
    if (GeoprocessingUtil::ParseCatalogPath(BstrView(path), parts) == 0 && !parts.workspacePath.empty())
        workspacePath = BString(parts.workspacePath);
    if (elements && workspacePath.get()) {
        ComPtr<IUnknown> cached;
        if (SUCCEEDED(elements->FindCachedDataset(workspacePath.get(), cached.put())) && cached)
            if (auto workspace = QueryAs<IWorkspace>(cached.get()))
                return workspace;
    }
    ComPtr<IName> name;
    // Only E_NOTIMPL hands the question to the data element utilities. Any other failure stands,
    // and leaves the fallback below as the last way to a workspace.
    HRESULT found = GetWorkspaceDataElement(path, name.put());
    if (found == E_NOTIMPL && elements)
        found = elements->GetWorkspaceName(path, name.put());
    ComPtr<IUnknown> opened;
    if (FAILED(found) || !name || FAILED(name->Open(opened.put())))
        opened.reset();
    ComPtr<IWorkspace> workspace = WorkspaceOfOpened(opened.get());
    // A name that does not open itself: the workspace GDAL opens for the
    // geodatabase or GeoPackage the path lies in.
    if (!workspace && !parts.workspacePath.empty() && !parts.datasetName.empty()) {
        BString table;
        GPCatalogPath inWorkspace(parts.workspacePath);
        inWorkspace.AppendFile(parts.datasetName);
        // On success the workspace also becomes the opened object, because the cache test below
        // looks at that object and would otherwise not store a workspace found this way.
        if (FAILED(OpenWorkspaceOfPath(inWorkspace.str().c_str(), workspace.put(), table.put())))
            workspace.reset();
        else if (workspace)
            opened = ComPtr<IUnknown>(workspace.get());
    }
    // Only an opened object that is itself a workspace is stored. One reached through a feature
    // dataset that is no workspace is returned to the caller but not cached under this path.
    if (workspace && elements && workspacePath.get() && QueryAs<IWorkspace>(opened.get()))
        (void)elements->AddDatasetToCache(workspacePath.get(), workspace.get());
    return workspace;
}

// Puts the database and user in front of the table name at the end of the path. A path that does
// not go past a connection file, a workspace that cannot be opened, or one without SQL syntax
// gives the path back unchanged with success; a failing QualifyTableName is passed on as an error.
HRESULT GPUtilities::QualifyCatalogPath(BSTR path, BSTR* qualified)
{
    CLEAR_OUT_OR_RETURN(qualified);
    return Boundary([&]() -> HRESULT {
        const auto elements = DataElementUtilitiesImpl();
        const std::wstring_view text = BstrView(path);
        const auto unchanged = [&] { return BString(text).copy_to(qualified); };
        if (!IsEnterprisePath(text))
            return unchanged();

        GeoprocessingUtil::CatalogPathParts parts;
        (void)GeoprocessingUtil::ParseCatalogPath(text, parts);
        BString workspacePath(parts.workspacePath);
        ComPtr<IWorkspace> workspace;
        if (elements) {
            ComPtr<IUnknown> cached;
            if (SUCCEEDED(elements->FindCachedDataset(workspacePath.get(), cached.put())) && cached)
                workspace = QueryAs<IWorkspace>(cached.get());
        }
        // On a cache miss the workspace is opened and stored under the same key that the lookup
        // used, so the next path into this connection finds it.
        if (!workspace) {
            ComPtr<IDataset> opened;
            if (SUCCEEDED(GetWorkspaceFromPath(workspacePath.get(), opened.put())) && opened) {
                workspace = QueryAs<IWorkspace>(opened.get());
                if (workspace && elements)
                    (void)elements->AddDatasetToCache(workspacePath.get(), workspace.get());
            }
        }
        if (!workspace)
            return unchanged();

        const GPCatalogPath catalogPath(text);
        const std::wstring file = catalogPath.GetFile();
        // Everything before the file name, separators included, is kept as written. For
        // "c:\a.zor\roads" with the file "roads" that is 14 - 5 = 9 characters, "c:\a.zor\". The
        // min keeps the unsigned subtraction from wrapping if the file name comes back longer than
        // the text.
        const std::wstring prefix(text.substr(0, text.size() - std::min(text.size(), file.size())));
        auto syntax = QueryAs<ISQLSyntax>(workspace.get());
        if (!syntax)
            return unchanged();

        std::wstring database, owner, table;
        // A name the syntax cannot parse is taken whole as the table name.
        if (FAILED(ParsedTable(syntax.get(), file, database, owner, table)))
            table = file;
        if (auto dataset = QueryAs<IDataset>(workspace.get())) {
            ComPtr<IName> fullName;
            // Both sources of connection data below depend on the full name being readable.
            // Without it, the table is qualified with only what the parse found.
            if (SUCCEEDED(dataset->get_FullName(fullName.put())) && fullName) {
                if (auto details = QueryAs<IConnectionDetails>(workspace.get())) {
                    BString detail;
                    // A database or owner already present in the name wins; the connection details
                    // fill only the parts that are empty.
                    if (database.empty() && SUCCEEDED(details->get_Database(detail.put())))
                        database.assign(detail.view());
                    if (owner.empty() && SUCCEEDED(details->get_User(detail.put())))
                        owner.assign(detail.view());
                } else if (auto workspaceName = QueryAs<IWorkspaceName>(fullName.get())) {
                    ComPtr<IPropertySet> properties;
                    if (SUCCEEDED(workspaceName->get_ConnectionProperties(properties.put())) && properties) {
                        database = PropertyText(properties.get(), L"DATABASE");
                        owner = PropertyText(properties.get(), L"USER");
                    }
                }
            }
        }
        BString name;
        RETURN_IF_FAILED(syntax->QualifyTableName(BString(database).get(), BString(owner).get(),
                                                  BString(table).get(), name.put()));
        return BString(prefix + std::wstring(name.view())).copy_to(qualified);
    });
}

// Rewrites the catalog path of the data element that the value leads to. A value that cannot be
// unpacked, or that is no data element, is left alone and still reports success.
HRESULT GPUtilities::QualifyDataElementPath(IGPValue* value)
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        if (FAILED(UnpackGPValue(value, unpacked.put())))
            return S_OK;
        auto element = QueryAs<IDataElement>(unpacked.get());
        if (!element)
            return S_OK;
        BString path, qualified;
        if (FAILED(element->get_CatalogPath(path.put())))
            path.reset();
        RETURN_IF_FAILED(QualifyCatalogPath(path.get(), qualified.put()));
        // The path is written back only if qualifying changed more than letter case, or if either
        // string is null, where there is nothing to compare.
        if (!path.get() || !qualified.get() || !EqualsNoCase(path.view(), qualified.view()))
            return element->put_CatalogPath(qualified.get());
        return S_OK;
    });
}

// For a data element the result is a whole path with a bare table name at its end, not the name
// alone; other values give their text, and a value that cannot be unpacked gives an empty string.
HRESULT GPUtilities::GetUnqualifiedName(IGPValue* value, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        if (FAILED(UnpackGPValue(value, unpacked.put())) || !unpacked)
            return BString(L"").copy_to(name);
        auto element = QueryAs<IDataElement>(unpacked.get());
        if (!element)
            return unpacked->GetAsText(name);

        BString pathText;
        if (FAILED(element->get_CatalogPath(pathText.put())))
            pathText.reset();
        const std::wstring path(pathText.view());
        const std::wstring folded = FoldedText(path);
        // The extensions are looked for anywhere in the path, and ".geodatabase" counts here
        // although IsEnterprisePath does not accept it. Other paths are returned before a
        // workspace is opened for them.
        if (folded.find(L".zor") == std::wstring::npos && folded.find(L".wex") == std::wstring::npos &&
            folded.find(L".geodatabase") == std::wstring::npos)
            return BString(path).copy_to(name);

        const ComPtr<IWorkspace> workspace = WorkspaceOfPath(BString(path).get());
        const auto syntax = QueryAs<ISQLSyntax>(workspace.get());
        if (!syntax)
            return BString(path).copy_to(name);
        const GPCatalogPath catalogPath(path);
        const std::wstring file = catalogPath.GetFile();
        std::wstring database, owner, table;
        // SqlParse is tried only after the workspace's own syntax has failed; the full file name
        // stands in as the table when both fail.
        if (FAILED(ParsedTable(syntax.get(), file, database, owner, table)) &&
            !SqlParse::ParseTableName(file, database, owner, table))
            table = file;
        // If "gis.ann.roads" parses to the table "roads", "c:\a.zor\gis.ann.roads" becomes
        // "c:\a.zor\roads".
        GPCatalogPath parent(catalogPath.GetPath(true));
        parent.AppendFile(table);
        return BString(parent.str()).copy_to(name);
    });
}

// The setting is on unless a readable DWORD says otherwise: 0 or 2 turns it off, while 1, a
// missing key or value, or a value of another type leaves it on. Data larger than the four-byte
// buffer makes the read fail, which also counts as on.
bool GPUtilities::IsParseDBCONNEnabled()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUtilitiesSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return true;
    DWORD type = 0;
    DWORD number = 0;
    DWORD size = sizeof number;
    const LONG read =
        RegQueryValueExW(key, L"ParseDBCONN", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    RegCloseKey(key);
    return !(read == ERROR_SUCCESS && type == REG_DWORD && number != 1);
}

// Answers true whenever no requirement can be established, and false only for an element that
// needs a newer version and does not lie under a scratch prefix. A value table is tested cell by
// cell through recursion.
bool GPUtilities::IsGeodatabaseReleaseSupported(IGPUtilities4* utilities, IGPValue* value)
{
    if (!value)
        return true;
    if (auto table = QueryAs<IGPValueTable>(value)) {
        LONG rows = 0;
        LONG columns = 0;
        if (FAILED(table->get_RecordCount(&rows)) || FAILED(table->get_DataTypeCount(&columns)))
            return true;
        // The first unsupported cell rejects the whole table; cells that cannot be read are passed
        // over.
        for (LONG row = 0; row < rows; ++row)
            for (LONG column = 0; column < columns; ++column) {
                ComPtr<IGPValue> cell;
                if (SUCCEEDED(table->GetValue(row, column, cell.put())) && cell &&
                    !IsGeodatabaseReleaseSupported(utilities, cell.get()))
                    return false;
            }
        return true;
    }
    // A value that is no data element itself may still report one as its data source, which is
    // then tested in its place.
    auto element = QueryAs<IDataElement>(value);
    if (!element && utilities) {
        ComPtr<IUnknown> source;
        if (SUCCEEDED(utilities->GetReportDataSource(value, source.put())))
            element = QueryAs<IDataElement>(source.get());
    }
    if (!element)
        return true;
    // Stays 0 when the element states no requirement or the read fails, so a tools version of 0 or
    // more lets it pass.
    LONG required = 0;
    if (auto support = QueryAs<IGeodatabaseVersionSupportImpl>(element.get()))
        if (FAILED(support->get_RequiredGeodatabaseVersion(&required)))
            required = 0;
    if (GeoprocessingUtil::GetGeodatabaseVersion(kToolsRelease) >= required)
        return true;
    // Reached only when the element needs more than the tools offer. Without a readable path the
    // scratch exemption cannot be shown, so the answer is no.
    BString path;
    if (FAILED(element->get_CatalogPath(path.put())))
        return false;
    for (std::wstring_view prefix : kScratchPrefixes)
        if (StartsWithNoCase(path.view(), prefix))
            return true;
    return false;
}

} // namespace kavo
