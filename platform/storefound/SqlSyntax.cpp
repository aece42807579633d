// The SQL syntax face of the workspaces GDAL opens: none of their kinds
// holds qualified table names, so a name is its own table part and a name
// with a qualifier, a blank, a quote or a control character cannot be held;
// the reserved words are those of the kind's SQL dialect.
#include "StorefoundObjects.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/ISQLSyntax.h"
#include "storefound/WorkspaceFaces.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

namespace storefound {
namespace {

// The words the file geodatabase's SQL reserves, upper case.
constexpr std::wstring_view kFileGdbWords[] = {
    L"ADD",    L"ALTER",  L"AND",   L"AS",     L"ASC",    L"BETWEEN", L"BY",     L"COLUMN", L"CREATE",
    L"DATE",   L"DELETE", L"DESC",  L"DROP",   L"EXISTS", L"FOR",     L"FROM",   L"GROUP",  L"HAVING",
    L"IN",     L"INSERT", L"INTO",  L"IS",     L"LIKE",   L"NOT",     L"NULL",   L"OR",     L"ORDER",
    L"SELECT", L"SET",    L"TABLE", L"UPDATE", L"VALUES", L"WHERE",
};

// SQLite's words a GeoPackage table may not be named, upper case.
constexpr std::wstring_view kGeoPackageWords[] = {
    L"ABORT",     L"ACTION",   L"ADD",      L"AFTER",      L"ALL",       L"ALTER",     L"ANALYZE",  L"AND",
    L"AS",        L"ASC",      L"ATTACH",   L"BEFORE",     L"BEGIN",     L"BETWEEN",   L"BY",       L"CASCADE",
    L"CASE",      L"CAST",     L"CHECK",    L"COLLATE",    L"COLUMN",    L"COMMIT",    L"CONFLICT", L"CONSTRAINT",
    L"CREATE",    L"CROSS",    L"DEFAULT",  L"DEFERRABLE", L"DELETE",    L"DESC",      L"DETACH",   L"DISTINCT",
    L"DROP",      L"EACH",     L"ELSE",     L"END",        L"ESCAPE",    L"EXCEPT",    L"EXISTS",   L"EXPLAIN",
    L"FOREIGN",   L"FROM",     L"FULL",     L"GLOB",       L"GROUP",     L"HAVING",    L"IN",       L"INDEX",
    L"INNER",     L"INSERT",   L"INSTEAD",  L"INTERSECT",  L"INTO",      L"IS",        L"ISNULL",   L"JOIN",
    L"KEY",       L"LEFT",     L"LIKE",     L"LIMIT",      L"MATCH",     L"NATURAL",   L"NOT",      L"NOTNULL",
    L"NULL",      L"OF",       L"OFFSET",   L"ON",         L"OR",        L"ORDER",     L"OUTER",    L"PLAN",
    L"PRAGMA",    L"PRIMARY",  L"QUERY",    L"RAISE",      L"REFERENCES", L"REGEXP",   L"REINDEX",  L"RELEASE",
    L"RENAME",    L"REPLACE",  L"RESTRICT", L"RIGHT",      L"ROLLBACK",  L"ROW",       L"SAVEPOINT", L"SELECT",
    L"SET",       L"TABLE",    L"TEMP",     L"TEMPORARY",  L"THEN",      L"TO",        L"TRANSACTION", L"TRIGGER",
    L"UNION",     L"UNIQUE",   L"UPDATE",   L"USING",      L"VACUUM",    L"VALUES",    L"VIEW",     L"VIRTUAL",
    L"WHEN",      L"WHERE",
};

// Whether a table name of these kinds cannot be held: empty, qualified, or
// holding a blank, a quote or a control character.
bool CannotHold(std::wstring_view name)
{
    if (name.empty())
        return true;
    return std::any_of(name.begin(), name.end(), [](wchar_t c) {
        return c < 0x20 || c == 0x7f || c == L'.' || c == L' ' || c == L'"' || c == L'\'' || c == L'`';
    });
}

class SqlSyntax final : public platform::PlatformObject<ISQLSyntax> {
public:
    explicit SqlSyntax(IWorkspace* workspace) : workspace_(workspace) {}

    HRESULT QualifyTableName(BSTR, BSTR, BSTR table, BSTR* qualified) override
    {
        CLEAR_OUT_OR_RETURN(qualified);
        const std::wstring_view name(table ? table : L"", table ? SysStringLen(table) : 0);
        RETURN_HR_IF(STOREFOUND_E_INVALID_SQL_NAME, CannotHold(name));
        return kavo::Boundary([&] { return BString(name).copy_to(qualified); });
    }
    HRESULT ParseTableName(BSTR name, BSTR* database, BSTR* owner, BSTR* table) override
    {
        RETURN_HR_IF(E_POINTER, !database || !owner || !table);
        *database = *owner = *table = nullptr;
        const std::wstring_view text(name ? name : L"", name ? SysStringLen(name) : 0);
        RETURN_HR_IF(STOREFOUND_E_INVALID_SQL_NAME, CannotHold(text));
        return kavo::Boundary([&]() -> HRESULT {
            BString d(L""), o(L""), t(text);
            *database = d.detach();
            *owner = o.detach();
            *table = t.detach();
            return S_OK;
        });
    }
    HRESULT GetReservedWords(IStringArray** words) override
    {
        return MakeStringArray(ReservedWordsOf(workspace_.get()), words);
    }

private:
    ~SqlSyntax() override = default;
    ComPtr<IWorkspace> workspace_;
};

HRESULT MakeFace(IWorkspace* workspace, void** face)
{
    *face = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, workspace);
    return kavo::Boundary([&] {
        *face = static_cast<ISQLSyntax*>(new SqlSyntax(workspace));
        return S_OK;
    });
}

const bool g_registered = SUCCEEDED(RegisterWorkspaceFace(ISQLSyntax::iid, &MakeFace));

} // namespace

std::span<const std::wstring_view> ReservedWordsOf(IWorkspace* workspace)
{
    WorkspaceKind kind = WorkspaceKind::FileGdb;
    if (workspace && FAILED(KindOfWorkspace(workspace, kind)))
        kind = WorkspaceKind::FileGdb;
    if (kind == WorkspaceKind::GeoPackage)
        return kGeoPackageWords;
    return kFileGdbWords;
}

bool IsReservedWord(IWorkspace* workspace, std::wstring_view name)
{
    for (std::wstring_view word : ReservedWordsOf(workspace))
        if (kavo::EqualsNoCase(word, name))
            return true;
    return false;
}

} // namespace storefound
