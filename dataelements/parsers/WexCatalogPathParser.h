// The parser of paths into a qualified view of a geodata service through
// its ".wex" connection file: the file, a separator, a qualifier, the
// property in parentheses ("(HISTORICAL_TIMESTAMP: 2024/01/31)") and an
// optional dataset path name the dataset in that view of the service's
// workspace. It answers IParseNameString only.
#pragma once

#include "com/com_ptr.h"
#include "com/variant.h"
#include "elemfound/IParseNameString.h"
#include "oxbase/Variant.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"

#include <string>
#include <string_view>

namespace kavo {

inline constexpr CLSID CLSID_WexCatalogPathParser = MakeGuid("{DA5118FD-1F9F-435D-812A-687152386809}");

// What a geodata service path names.
struct GeodataServicePath {
    std::wstring connectionFile;
    std::wstring qualifier;
    std::wstring propertyName;
    // A text; a date for "HISTORICAL_TIMESTAMP" (any case) that converts.
    Variant propertyValue;
    std::wstring datasetPath;
};

// Whether the path is recognised, and what it names.
bool SplitGeodataServicePath(std::wstring_view path, GeodataServicePath& parts);

class WexCatalogPathParser final : public Unknown, public IParseNameString {
public:
    static constexpr ClassIdentity Identity{&CLSID_WexCatalogPathParser, L"WexCatalogPathParser"};
    explicit WexCatalogPathParser(IUnknown* outer) noexcept : Unknown(outer) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return Unknown::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return Unknown::AddRef(); }
    ULONG Release() override { return Unknown::Release(); }
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
    const wchar_t* GetClassNameW() override { return Identity.ClassNameText(); }
    HRESULT GetClassID(CLSID* clsid) override;

    // IParseNameString
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override;
    HRESULT Parse(BSTR path, IName** name) override;

private:
    ~WexCatalogPathParser() override = default;
};

} // namespace kavo
