// The table view value of a map's standalone table, as a layer file's
// element carries it: the table's name, definition and data connection,
// its display name and layer identifier, a field info of the fields the
// display table shows (and under which names), and a table element filled
// from the table itself.
#include "dataelements/parsers/StandaloneCatalogPathParser.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/IDETable.h"
#include "geometry/IGeoDataset.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "tables/TableClasses.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/LayerConnections.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/Tavrin.h"

#include <map>
#include <string>

namespace kavo {
namespace {

// The field type codes an SQLite workspace's table marks as required.
constexpr LONG kSqliteRequiredTypes[] = {6, 7, 10};

// The definition's data connection, and the table it names (none when
// either is missing).
ComPtr<IUnknown> ConnectionOf(IUnknown* definition)
{
    ComPtr<IUnknown> connection;
    (void)GeoprocessingUtil::GetDataConnectionFromDataElement(definition, connection.put());
    return connection;
}

ComPtr<ITable> TableOf(IUnknown* connection)
{
    // Stays empty when the connection doesn't answer the interface or the lookup gives nothing;
    // the callers below accept a missing table.
    ComPtr<ITable> table;
    if (auto face = QueryAs<ICIMDataConnection>(connection))
        (void)Tavrin::GetTableFromDataConnection(face.get(), table.put());
    return table;
}

bool IsRequired(IField* field, bool sqlite)
{
    if (sqlite) {
        // A failed type read leaves -1, which matches none of the listed codes, so the field
        // counts as not required. The field's own required flag is not consulted for these
        // workspaces.
        LONG type = -1;
        (void)field->get_Type(&type);
        for (const LONG required : kSqliteRequiredTypes)
            if (type == required)
                return true;
        return false;
    }
    VARIANT_BOOL required = VARIANT_FALSE;
    (void)field->get_Required(&required);
    return required != VARIANT_FALSE;
}

// The field info of the table's fields as the display table shows them:
// one entry per field description (a hidden one shown when its field is
// required), or, with no descriptions, one per field of the table.
ComPtr<IGPFieldInfo> FieldInfoOf(IUnknown* definition, ITable* table)
{
    ComPtr<IArray> descriptions;
    // The count stays 0 for a definition that is no display table, for a failed read and for an
    // empty list. All three lead to the one-entry-per-field form below.
    LONG descriptionCount = 0;
    if (auto display = QueryAs<ICIMDisplayTableDefinition>(definition)) {
        if (SUCCEEDED(display->get_FieldDescriptions(descriptions.put())) && descriptions)
            (void)descriptions->get_Count(&descriptionCount);
    }
    ComPtr<IGPFieldInfo> info;
    if (FAILED(OxCreateInstance(CLSID_GPFieldInfo, info)) || !info)
        return info;
    const auto aliases = info.query<IGPFieldInfo3>();
    ComPtr<IFields> fields;
    // Without a table or its fields the info is returned empty, even when the definition has field
    // descriptions.
    if (!table || FAILED(table->get_Fields(fields.put())) || !fields)
        return info;

    const bool sqlite = GeoprocessingUtil::IsSqliteWorkspace(table);
    std::map<std::wstring, bool> required; // by folded field name
    LONG fieldCount = 0;
    (void)fields->get_FieldCount(&fieldCount);
    // This pass does two jobs: it writes the entries when there are no descriptions, and it always
    // notes which fields are required, which the second loop needs. It must therefore run before
    // that loop.
    for (LONG i = 0; i < fieldCount; ++i) {
        ComPtr<IField> field;
        if (FAILED(fields->get_Field(i, field.put())) || !field)
            continue;
        BString name, alias;
        (void)field->get_Name(name.put());
        (void)field->get_AliasName(alias.put());
        if (descriptionCount == 0) {
            (void)info->AddField(i, name.get(), name.get(), VARIANT_TRUE, 0);
            // The alias goes to the last entry, taken to be the one just added: with three entries
            // in the info, that is index 2.
            LONG count = 0;
            if (aliases && SUCCEEDED(info->get_Count(&count)))
                (void)aliases->put_FieldAlias(count - 1, alias.get());
        }
        // The key is folded because a description may spell the field's name in another case than
        // the table does.
        required[FoldedText(name.view())] = IsRequired(field.get(), sqlite);
    }

    for (LONG j = 0; j < descriptionCount; ++j) {
        ComPtr<IUnknown> item;
        (void)descriptions->get_Element(j, item.put());
        const auto description = QueryAs<ICIMFieldDescription>(item.get());
        // An item that is no field description is skipped and gets no entry, though j still moves
        // on.
        if (!description)
            continue;
        BString name, alias;
        VARIANT_BOOL visible = VARIANT_TRUE, split = VARIANT_FALSE;
        (void)description->get_FieldName(name.put());
        (void)description->get_Alias(alias.put());
        // The defaults are put back after a failed read: the field is not split, and it is
        // visible.
        if (FAILED(description->get_SplitByShare(&split)))
            split = VARIANT_FALSE;
        if (FAILED(description->get_Visible(&visible)))
            visible = VARIANT_TRUE;
        if (visible == VARIANT_FALSE) {
            // Only hidden fields are looked up. A description naming a field the table doesn't
            // have finds nothing and stays hidden.
            const auto found = required.find(FoldedText(name.view()));
            if (found != required.end() && found->second)
                visible = VARIANT_TRUE;
        }
        (void)info->AddField(j, name.get(), alias.get(), VARIANT_TRUE, 0);
        LONG count = 0;
        if (aliases && SUCCEEDED(info->get_Count(&count)))
            (void)aliases->put_FieldAlias(count - 1, alias.get());
        // Visibility and split rule are set on the entry found by name, not by j, since skipped
        // items can make j differ from the entry's position. If the lookup fails, both are left as
        // AddField made them.
        LONG at = -1;
        if (SUCCEEDED(info->FindField(name.get(), &at)) && at >= 0) {
            (void)info->put_Visible(at, visible);
            (void)info->put_SplitRule(at, split != VARIANT_FALSE ? 1 : 0);
        }
    }
    return info;
}

// The catalog path of the table's dataset; a table whose path escapes its
// extension's point loses the first "%" right after a point.
std::wstring CatalogPathOf(ITable* table)
{
    ComPtr<IDEUtilitiesImpl> utilities;
    BString path;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, utilities)) || !utilities ||
        FAILED(utilities->GetCatalogPathFromDataset(table, path.put())))
        return {};
    std::wstring text = path.str();
    // For example "db.%roads" has ".%" at index 2, so index 3 is erased and "db.roads" remains. A
    // later ".%" in the same path is kept.
    if (QueryAs<IFeatureClassPathEscape>(table)) {
        const std::size_t at = text.find(L".%");
        if (at != std::wstring::npos)
            text.erase(at + 1, 1);
    }
    return text;
}

// The table element of the table, filled by the platform's filler.
ComPtr<IDataElement> TableElementOf(ITable* table, const std::wstring& catalogPath, BSTR uri, bool light)
{
    // The class follows the path's extension: "C:\data\sales.dbf" gives a dBASE table element, and
    // other paths, an empty one included, give the general table element.
    const bool dbase = EqualsNoCase(GPCatalogPath(catalogPath).GetExtension(true), L".dbf");
    ComPtr<IDataElement> element;
    // With no table the new element is returned as it is, so neither the URI nor the flags below
    // are applied to it.
    if (FAILED(OxCreateInstance(dbase ? CLSID_DEDbaseTable : CLSID_DETable, element)) || !element || !table)
        return element;
    ComPtr<IDEBrowseOptions> options;
    if (SUCCEEDED(OxCreateInstance(CLSID_DERetrievalOptions, options)) && options) {
        // A light view switches each retrieval option off explicitly, while a full one sets only
        // two and leaves the others at the object's own defaults.
        if (light) {
            (void)options->put_ExpandLevel(0);
            (void)options->put_RetrieveFullProperties(VARIANT_FALSE);
            (void)options->put_RetrieveMetadata(VARIANT_FALSE);
            (void)options->put_RetrieveChildProperties(VARIANT_FALSE);
            (void)options->put_RetrieveExtendedProperties(VARIANT_FALSE);
        } else {
            (void)options->put_ExpandLevel(1);
            (void)options->put_RetrieveFullProperties(VARIANT_TRUE);
        }
    }
    ComPtr<IDataElementBuilder> builder;
    if (SUCCEEDED(OxCreateInstance(CLSID_DataElementBuilder, builder)) && builder) {
        const auto dataset = QueryAs<IDataset>(table);
        if (dataset)
            (void)builder->FillDataElement(dataset.get(), options.get(), element.get());
        // The second filling step is for full views only, and runs after the general one on the
        // same element.
        if (!light) {
            if (auto second = builder.query<IDataElementBuilder2>()) {
                const auto geo = QueryAs<IGeoDataset>(table);
                (void)second->FillTableElement(geo.get(), element.get());
            }
        }
    }
    (void)element->put_CatalogPath(uri);
    (void)element->put_FullPropsRetrieved(VARIANT_TRUE);
    // The URI set just above serves as the path when no catalog path was found; otherwise the
    // catalog path replaces it. Both are written after the filler has run, so they override any
    // path it set.
    if (!catalogPath.empty())
        (void)element->put_CatalogPath(BString(catalogPath).get());
    return element;
}

} // namespace

HRESULT StandaloneCatalogPathParser::BuildStandaloneTableView(IUnknown* object, IGPTableView** tableView)
{
    CLEAR_OUT_OR_RETURN(tableView);
    const auto member = QueryAs<IMEStandaloneTable>(object);
    // An object that is no standalone table of a map is refused before anything is created.
    RETURN_HR_IF(E_FAIL, !member);
    return Boundary([&]() -> HRESULT {
        const auto dataset = QueryAs<IDataset>(object);
        ComPtr<IUnknown> definition;
        BString name, uri;
        (void)member->get_Definition(definition.put());
        if (dataset)
            (void)dataset->get_Name(name.put());
        (void)member->get_URI(uri.put());
        // A definition without a usable connection leaves the table empty. That is no failure: the
        // view is still made, with an empty field info and a bare table element.
        const ComPtr<ITable> table = TableOf(ConnectionOf(definition.get()).get());
        if (auto status = QueryAs<IFeatureClassStatus>(table.get())) {
            VARIANT_BOOL refused = VARIANT_FALSE;
            // Only a flag that was read successfully and is set stops the build; a failed read
            // lets it go on.
            RETURN_HR_IF(E_FAIL, SUCCEEDED(status->get_Refused(&refused)) && refused != VARIANT_FALSE);
        }

        ComPtr<IGPTableView> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPTableView, made));
        RETURN_HR_IF(E_FAIL, !made);
        *tableView = ComPtr<IGPTableView>(made).detach();
        // The caller's pointer is already filled from a copy holding its own reference, so made
        // can still be used here. The setters from now on drop their status, and a view may come
        // back partly filled with S_OK.
        const auto tableDefinition = QueryAs<ICIMDefinition>(definition.get());
        (void)made->put_NameString(name.get());
        (void)made->putref_TableDefinition(tableDefinition.get());

        // The utilities object's option flag 4 asks for a light view: no
        // field info, and a table element of the table's own properties.
        VARIANT_BOOL light = VARIANT_FALSE;
        // If the utilities object can't be created or the flag can't be read, light keeps its
        // false value and the full view is built.
        ComPtr<IGPUtilitiesImpl> utilities;
        if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, utilities)) && utilities)
            (void)utilities->get_OptionFlag4(&light);
        if (light == VARIANT_FALSE) {
            if (auto info = FieldInfoOf(definition.get(), table.get()))
                (void)made->putref_FieldInfo(info.get());
        }

        // The path is worked out before the element because its extension chooses the element's
        // class.
        const std::wstring catalogPath = table ? CatalogPathOf(table.get()) : std::wstring();
        const auto element = TableElementOf(table.get(), catalogPath, uri.get(), light != VARIANT_FALSE);
        const auto detable = QueryAs<IDETable>(element.get());
        (void)made->putref_DETable(detable.get());

        BString displayName;
        if (dataset)
            (void)dataset->get_BrowseName(displayName.put());
        // A dataset without a browse name, or an object that is no dataset, falls back to the name
        // read at the start, which may itself be empty.
        if (displayName.view().empty())
            displayName = name;
        const auto connection = ConnectionOf(definition.get());
        (void)made->putref_TableDataConnection(connection.get());
        (void)made->putref_TableDefinition(tableDefinition.get());
        (void)made->put_DisplayName(displayName.get());
        // The identifier is written only when it could be read, so a failed read doesn't put 0 in
        // the view.
        LONG layerId = 0;
        if (SUCCEEDED(member->get_MemberID(&layerId)))
            (void)made->put_LayerID(layerId);
        return S_OK;
    });
}

} // namespace kavo
