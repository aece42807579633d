// The parser of paths below the task services root (resource 4511): the
// root, a folder of the portal's servers and a service in it
// ("Quillon Services\Transport\Roads.MapServer"), and the data elements of
// the root and of its services.
#pragma once

#include "dataelements/parsers/CatalogPathParser.h"

#include <string>
#include <string_view>

namespace kavo {

inline constexpr CLSID CLSID_TaskServicesCatalogPathParser = MakeGuid("{51FE4907-5C24-42D5-ACFE-71F1F69492CF}");
// The resource number of the task services root.
inline constexpr UINT kTaskServicesRoot = 4511;

// Whether the first occurrence of the extension in the text, ignoring case,
// ends the text.
bool EndsWithExtension(std::wstring_view text, std::wstring_view extension);
// Whether the path ends with one of the service-type extensions.
bool EndsWithServiceExtension(std::wstring_view path);

class TaskServicesCatalogPathParser final : public CatalogPathParser<TaskServicesCatalogPathParser> {
public:
    static constexpr ClassIdentity Identity{&CLSID_TaskServicesCatalogPathParser, L"TaskServicesCatalogPathParser"};
    explicit TaskServicesCatalogPathParser(IUnknown* outer);

    // IParseNameString
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override;
    HRESULT Parse(BSTR path, IName** name) override;
    // IWorkspaceDataElements
    HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) override;

private:
    ~TaskServicesCatalogPathParser() override = default;

    const std::wstring root_;
};

} // namespace kavo
