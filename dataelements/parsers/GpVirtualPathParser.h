// The parser of paths into the thread's three memory workspaces,
// "in_memory", "memory" and "arrow_table": the workspace itself, a table in
// it, a raster in it or one band of such a raster, and the data elements of
// the workspace and dataset names it makes.
#pragma once

#include "dataelements/parsers/CatalogPathParser.h"

#include <string_view>

namespace kavo {

inline constexpr CLSID CLSID_GpVirtualPathParser = MakeGuid("{3F619C99-9F7B-42E3-98C8-8D75A9B7ECD6}");

// The memory workspaces in the order every operation tests them.
enum class MemoryKeyword { None, InMemory, Memory, ArrowTable };

// The keyword a path belongs to: it equals the keyword or begins with it and
// a separator, either compared ignoring case.
MemoryKeyword MemoryKeywordOf(std::wstring_view path) noexcept;

class GpVirtualPathParser final : public CatalogPathParser<GpVirtualPathParser> {
public:
    static constexpr ClassIdentity Identity{&CLSID_GpVirtualPathParser, L"GpVirtualPathParser"};
    using CatalogPathParser::CatalogPathParser;

    // IParseNameString
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override;
    HRESULT Parse(BSTR path, IName** name) override;
    // IWorkspaceDataElements
    HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) override;

private:
    ~GpVirtualPathParser() override = default;
};

} // namespace kavo
