// The names of a table inside an opened workspace: through the workspace's
// own look-up, its dataset names of a type, a container's names, or the
// rows of a raster catalog.
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "gridfound/RasterCatalog.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/INames.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"
#include "toolrunner/ParseCatalogPath.h"

#include <array>
#include <cwctype>
#include <string>
#include <vector>

namespace kavo {
namespace {

// Turns a table name inside an opened workspace into an array of name objects. ResolveTablePath
// asks the workspace's IDatasetLookup first, and a workspace that has one is never searched by the
// later steps. Other workspaces have their dataset names listed, at the top level or inside a
// container, and CollectNamedTables does the matching. In a raster catalog the table name is
// instead a where clause, which IsSingleComparison has to accept before RasterOfCatalogRow runs
// it. HandOut closes the successful paths and reports an empty array as S_FALSE, the code used
// here for "not found".
constexpr GUID kGeodatabaseFactory = MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}");
constexpr GUID kNoSqlFactory = MakeGuid("{15DEC9E1-AB97-4311-AFAE-F91B62B6D334}");
// The container type whose items are found by a row query instead of by their contained names.
constexpr LONG kRasterCatalogType = 16;
constexpr std::wstring_view kMainPrefix = L"main.";

// Text tables count as tables only when they open.
bool IsTextTable(std::wstring_view name) { return GeoprocessingUtil::IsSupportedTextExtension(name); }

bool Opens(IUnknown* name)
{
    // Success alone is not enough: the call must also hand back an object. That object is released
    // again on return.
    const auto face = QueryAs<IName>(name);
    ComPtr<IUnknown> opened;
    return face && SUCCEEDED(face->Open(opened.put())) && opened;
}

std::wstring NameTextOf(IUnknown* name)
{
    // An object without a dataset name face gives empty text, not an error.
    BString text;
    if (const auto named = QueryAs<IDatasetName>(name))
        named->get_Name(text.put());
    return std::wstring(text.view());
}

// The part after the last separator.
std::wstring_view LastPart(std::wstring_view name)
{
    // "db\main.Roads" gives "main.Roads", and a name that ends in a separator gives an empty part.
    // The result is a view into name, so the text behind it has to stay alive while it is used.
    const std::size_t separator = name.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? name : name.substr(separator + 1);
}

// Whether a workspace's factory is of the class.
bool FactoryIs(IWorkspace* workspace, const GUID& clsid)
{
    ComPtr<IUnknown> factory;
    // A factory that cannot be read counts as a different class.
    if (FAILED(workspace->get_WorkspaceFactory(factory.put())) || !factory)
        return false;
    const auto face = factory.query<IWorkspaceFactory>();
    return face && FactoryHasClass(face.get(), clsid);
}

std::wstring WithMainPrefix(std::wstring_view name)
{
    // "Roads" becomes "main.Roads", while "MAIN.Roads" is kept as written because the test ignores
    // case.
    return StartsWithNoCase(name, kMainPrefix) ? std::wstring(name) : std::wstring(kMainPrefix) + std::wstring(name);
}

HRESULT HandOut(IArray* list, IArray** names)
{
    // A count that fails is treated like an empty list. In both cases names is left untouched, and
    // ResolveTablePath relies on S_FALSE to go on with its next step.
    LONG count = 0;
    if (FAILED(list->get_Count(&count)) || count == 0)
        return S_FALSE;
    return QueryTo<IArray>(list, names);
}

// The first row a where clause finds in a raster catalog: the name its
// raster field holds, when that is a dataset name.
ComPtr<IUnknown> RasterOfCatalogRow(IUnknown* catalog, std::wstring_view clause)
{
    // The catalog needs both faces: one tells which field holds the raster, the other runs the
    // query.
    const auto raster = QueryAs<IRasterCatalog>(catalog);
    const auto table = QueryAs<IFeatureClass>(catalog);
    LONG field = -1;
    if (!raster || !table || FAILED(raster->get_RasterFieldIndex(&field)))
        return {};
    ComPtr<IQueryFilter> filter;
    if (FAILED(OxCreateInstance(CLSID_QueryFilter, filter)) || !filter ||
        FAILED(filter->put_WhereClause(BString(clause).get())))
        return {};
    ComPtr<IFeatureCursor> cursor;
    ComPtr<IRow> row;
    // Only the first row is read, so a clause that matches several rows yields the raster of
    // whichever comes first.
    if (FAILED(table->Search(filter.get(), VARIANT_TRUE, cursor.put())) || !cursor ||
        cursor->NextRow(row.put()) != S_OK || !row)
        return {};
    Variant value;
    // The field must hold an object; any other variant type, or a null pointer, ends the search
    // with no name.
    if (FAILED(row->get_Value(field, value.put())) || value.get().vt != VT_UNKNOWN || !value.get().punkVal)
        return {};
    const auto held = QueryAs<IRasterCatalogValue>(value.get().punkVal);
    ComPtr<IUnknown> name;
    if (!held || FAILED(held->get_RasterName(name.put())) || !QueryAs<IDatasetName>(name.get()))
        return {};
    return name;
}

} // namespace

// Accepts one field name, one comparison operator and one literal, with blanks or tabs around
// them. "OBJECTID = 5" passes. "A = 1 OR B = 2" does not, because scanning stops at the "O" and
// the last test requires the end of the text. The position at only moves forward, and each part is
// checked for the end of the text before it is read.
bool DEUtilities::IsSingleComparison(std::wstring_view clause) noexcept
{
    std::size_t at = 0;
    const auto blanks = [&] {
        while (at < clause.size() && (clause[at] == L' ' || clause[at] == L'\t'))
            ++at;
    };
    const auto isLetter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; };
    const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    blanks();
    // The name starts with a letter or underscore and may go on with digits: "F1" passes, "1F"
    // does not. A dotted name such as "T.F" fails at the point, which is no operator.
    if (at >= clause.size() || !isLetter(clause[at]))
        return false;
    while (at < clause.size() && (isLetter(clause[at]) || isDigit(clause[at])))
        ++at;
    blanks();
    if (at >= clause.size())
        return false;
    const wchar_t first = clause[at];
    if (first != L'=' && first != L'<' && first != L'>')
        return false;
    ++at;
    // Takes the second character of "<=", ">=" and "<>". A first "=" never takes one, so "=="
    // leaves an "=" where the literal should begin and is refused.
    if (at < clause.size() && first != L'=' && (clause[at] == L'=' || (first == L'<' && clause[at] == L'>')))
        ++at;
    blanks();
    if (at >= clause.size())
        return false;
    // In 'it''s' the first quote of the pair sees the second and both are stepped over; the last
    // quote has no partner, so it closes the text and at moves just past it.
    if (clause[at] == L'\'') {
        // A quoted text; a doubled quote stands for one.
        for (++at;; ++at) {
            // The text ran out before a closing quote.
            if (at >= clause.size())
                return false;
            // A null character could cut the clause short for a reader that takes it as the end of
            // the string.
            if (clause[at] == L'\0')
                return false;
            if (clause[at] == L'\'') {
                if (at + 1 < clause.size() && clause[at + 1] == L'\'') {
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
        }
    } else {
        // Whole numbers only: "-12" passes, "-" alone has no digits and fails, and "1.5" leaves
        // ".5" behind, which the last test refuses.
        if (clause[at] == L'-')
            ++at;
        const std::size_t digits = at;
        while (at < clause.size() && isDigit(clause[at]))
            ++at;
        if (at == digits)
            return false;
    }
    blanks();
    return at == clause.size();
}

HRESULT DEUtilities::CollectNamedTables(IEnumDatasetName* names, std::wstring_view table, IArray* list)
{
    // Callers may pass the enumerator of a call that failed; a null one simply means no match.
    if (!names || !list)
        return S_FALSE;
    names->Reset();
    for (ComPtr<IDatasetName> next; names->Next(next.put()) == S_OK && next;) {
        const std::wstring text = NameTextOf(next.get());
        // Only the listed name is cut to its last part, so "db\Roads" matches "roads", but a table
        // argument that contains a separator matches nothing.
        if (!EqualsNoCase(LastPart(text), table))
            continue;
        if (IsTextTable(text) && !Opens(next.get()))
            continue;
        if (const auto name = next.query<IName>())
            list->Add(name.get());
    }
    // The count covers the whole list, so entries that were there before the call also give S_OK.
    LONG count = 0;
    list->get_Count(&count);
    return count > 0 ? S_OK : S_FALSE;
}

HRESULT DEUtilities::ResolveTablePath(IWorkspace* workspace, ULONG datasetType, BSTR container, BSTR tableName,
                                      IArray** names)
{
    CLEAR_OUT_OR_RETURN(names);
    if (!workspace || BstrView(tableName).empty())
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        std::wstring table(BstrView(tableName));
        std::wstring box(BstrView(container));
        // Table and container are both qualified, since both are compared with or looked up among
        // full names later: "Roads" in "Transport" becomes "main.Roads" in "main.Transport".
        if (FactoryIs(workspace, kGeodatabaseFactory)) {
            table = WithMainPrefix(table);
            if (!box.empty())
                box = WithMainPrefix(box);
        }
        ComPtr<IArray> list;
        {
            ComPtr<IUnknown> made;
            if (FAILED(OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) ||
                !(list = made.query<IArray>()))
                return S_FALSE;
        }
        // SQL stores are reached through data connections, which this
        // platform does not have.
        if (FactoryIs(workspace, kNoSqlFactory))
            return S_FALSE;

        BString tableText(table), boxText(box);
        if (const auto lookup = ComPtr<IWorkspace>(workspace).query<IDatasetLookup>()) {
            // A workbook's sheets are found by their name alone.
            const std::size_t workbook = FoldedText(box).find(L".xls");
            const bool dropContainer = workbook != std::wstring::npos && workbook >= 1;
            ComPtr<IEnumDatasetName> found;
            if (SUCCEEDED(lookup->FindTableNames(dropContainer ? nullptr : boxText.get(), tableText.get(), found.put())) &&
                found) {
                for (ComPtr<IDatasetName> next; found->Next(next.put()) == S_OK && next;) {
                    if (IsTextTable(NameTextOf(next.get())) && !Opens(next.get()))
                        continue;
                    list->Add(next.get());
                }
            }
            // S_FALSE means the look-up added nothing, and the search goes on in the feature
            // dataset. Any other result, errors included, is final.
            if (const HRESULT handed = HandOut(list.get(), names); handed != S_FALSE)
                return handed;

            // A table inside a feature dataset, by its qualified name.
            const auto qualifier = ComPtr<IWorkspace>(workspace).query<ITableNameQualifier>();
            ComPtr<IUnknown> featureDataset;
            if (box.empty() || !qualifier ||
                FAILED(lookup->FindDatasetName(nullptr, boxText.get(), 4, featureDataset.put())) || !featureDataset)
                return S_FALSE;
            BString qualified;
            if (FAILED(qualifier->QualifyTableName(tableText.get(), qualified.put())))
                return S_FALSE;
            const auto classes = featureDataset.query<IFeatureDatasetNames>();
            ComPtr<IEnumDatasetName> members;
            if (!classes || FAILED(classes->get_ClassNames(members.put())) || !members)
                return S_FALSE;
            for (ComPtr<IDatasetName> member; members->Next(member.put()) == S_OK && member;) {
                ComPtr<IEnumDatasetName> contained;
                if (FAILED(member->get_SubsetNames(contained.put())) || !contained)
                    continue;
                for (ComPtr<IDatasetName> inner; contained->Next(inner.put()) == S_OK && inner;) {
                    // The whole name is compared with the qualified one here, without cutting it
                    // to its last part.
                    if (!EqualsNoCase(NameTextOf(inner.get()), qualified.view()))
                        continue;
                    // The class that contains the table has to open, but it is the table's own
                    // name that goes into the list.
                    const auto opener = member.query<IName>();
                    ComPtr<IUnknown> opened;
                    if (!opener || opener->Open(opened.put()) != S_OK)
                        continue;
                    list->Add(inner.get());
                    return HandOut(list.get(), names);
                }
            }
            return S_FALSE;
        }

        if (box.empty()) {
            ComPtr<IEnumDatasetName> all;
            // The result can be ignored because a null enumerator makes CollectNamedTables return
            // S_FALSE.
            workspace->get_DatasetNames(static_cast<LONG>(datasetType), all.put());
            return CollectNamedTables(all.get(), table, list.get()) == S_OK ? HandOut(list.get(), names) : S_FALSE;
        }
        if (!containerTypes_)
            return S_FALSE;
        std::vector<LONG> types;
        // Type 1 tries every container type held in containerTypes_, in its order; any other type
        // is tried alone. With 4 and 16 held, a request for type 1 tries 4 and then 16, while a
        // request for type 16 tries only 16.
        if (datasetType == 1) {
            LONG count = 0;
            containerTypes_->get_Count(&count);
            for (LONG index = 0; index < count; ++index) {
                LONG code = 0;
                if (SUCCEEDED(containerTypes_->get_Element(index, &code)))
                    types.push_back(code);
            }
        } else {
            types.push_back(static_cast<LONG>(datasetType));
        }
        const auto check = ComPtr<IWorkspace>(workspace).query<IDatasetExistence>();
        for (LONG type : types) {
            // Starts as true so that a workspace without the existence check is still searched.
            // The check only spares the listing of a type that does not hold the container.
            VARIANT_BOOL holds = VARIANT_TRUE;
            if (check)
                check->DatasetExists(type, boxText.get(), &holds);
            if (holds == VARIANT_FALSE)
                continue;
            ComPtr<IEnumDatasetName> ofType;
            if (FAILED(workspace->get_DatasetNames(type, ofType.put())) || !ofType)
                continue;
            ComPtr<IDatasetName> found;
            for (ComPtr<IDatasetName> next; ofType->Next(next.put()) == S_OK && next;)
                if (EqualsNoCase(NameTextOf(next.get()), box)) {
                    found = next;
                    break;
                }
            if (!found)
                continue;
            if (type != kRasterCatalogType) {
                ComPtr<IEnumDatasetName> contained;
                // If the contained names cannot be had, the enumerator stays null, nothing is
                // collected and the next type is tried.
                found->get_SubsetNames(contained.put());
                if (CollectNamedTables(contained.get(), table, list.get()) == S_OK)
                    return HandOut(list.get(), names);
                continue;
            }
            // A raster catalog's item: the table name after "Raster." is a
            // where clause, taken only as one plain comparison.
            std::wstring_view clause = table;
            // Removes the 7 characters of "Raster.", so "Raster.OBJECTID = 5" leaves "OBJECTID =
            // 5". The clause is a view into table, which must not change while it is in use.
            if (StartsWithNoCase(clause, L"Raster."))
                clause.remove_prefix(7);
            if (!IsSingleComparison(clause))
                continue;
            const auto opener = found.query<IName>();
            ComPtr<IUnknown> catalog;
            if (!opener || FAILED(opener->Open(catalog.put())) || !catalog)
                continue;
            if (const ComPtr<IUnknown> raster = RasterOfCatalogRow(catalog.get(), clause)) {
                list->Add(raster.get());
                return HandOut(list.get(), names);
            }
        }
        return S_FALSE;
    });
}

} // namespace kavo
