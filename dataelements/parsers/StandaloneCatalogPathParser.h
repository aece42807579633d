// The parser of single files that are no datasets of a workspace:
// projection files, map documents and layer files. A path becomes a file
// name; the file's data element carries, with full properties, a
// projection file's spatial reference or the layer value or table view a
// layer file's dataset gives.
#pragma once

#include "dataelements/parsers/CatalogPathParser.h"

#include <string_view>

struct IGPTableView;

namespace kavo {

inline constexpr CLSID CLSID_StandaloneCatalogPathParser = MakeGuid("{12D0E49A-BB69-4310-A490-091D135B1920}");

// The kinds of standalone file, by extension.
enum class StandaloneFileKind { None, ProjectionFile, MapDocument, LayerFile };

// The kind a path's extension names (ignoring case), with no file test.
StandaloneFileKind StandaloneFileKindOf(std::wstring_view path);

class StandaloneCatalogPathParser final : public CatalogPathParser<StandaloneCatalogPathParser> {
public:
    static constexpr ClassIdentity Identity{&CLSID_StandaloneCatalogPathParser, L"StandaloneCatalogPathParser"};
    using CatalogPathParser::CatalogPathParser;

    // IParseNameString
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override;
    HRESULT Parse(BSTR path, IName** name) override;
    // IWorkspaceDataElements
    HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) override;

    // The table view value of a map's standalone table (an object answering
    // IMEStandaloneTable): its name, definition, data connection, display
    // name, layer identifier, field info and table element.
    // StandaloneTableView.cpp.
    static HRESULT BuildStandaloneTableView(IUnknown* table, IGPTableView** tableView);

private:
    ~StandaloneCatalogPathParser() override = default;
};

} // namespace kavo
