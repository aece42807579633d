// The parser of portal and server addresses ("http:", "https:") and of the
// portal keyword paths ("My Hosted Services\Roads.MapServer",
// "HOSTING_SERVER"): they become server connection names of the portal's
// servers or names of their services, from the installation's portal
// settings; nothing is fetched. Its elements are those of a connection and
// of a map or image service.
#pragma once

#include "dataelements/parsers/CatalogPathParser.h"

#include <array>
#include <string>
#include <string_view>

struct IRudServerConnectionName;

namespace kavo {

inline constexpr CLSID CLSID_YatCatalogPathParser = MakeGuid("{915B1FEA-00CD-4891-861D-07A9E3CAD406}");

class YatCatalogPathParser final : public CatalogPathParser<YatCatalogPathParser> {
public:
    static constexpr ClassIdentity Identity{&CLSID_YatCatalogPathParser, L"YatCatalogPathParser"};
    explicit YatCatalogPathParser(IUnknown* outer) noexcept : CatalogPathParser(outer) {}

    // IParseNameString
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override;
    HRESULT Parse(BSTR path, IName** name) override;
    // IWorkspaceDataElements
    HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) override;

    // The keywords, in the order they are tried.
    static constexpr std::array<std::wstring_view, 4> kKeywords{L"My Hosted Services", L"MY_HOSTED_SERVICES",
                                                                L"HOSTING_SERVER", L"KNOWLEDGE_SERVER"};

private:
    ~YatCatalogPathParser() override = default;

    HRESULT ParseText(const std::wstring& path, IName** name);
    HRESULT ServiceOfKeyword(const std::wstring& path, IRudServerConnectionName* connection, IName** name);
};

} // namespace kavo
