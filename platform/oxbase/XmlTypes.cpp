/*
 * Maps XML type names to class identifiers. Registration and revocation edit one mutex-guarded
 * table, and a lookup tries that table first and then a ProgID built from the name. Names pass the
 * same check on each route, so a null or malformed name gets neither into the table nor into a
 * ProgID.
 */
#include "oxbase/IXMLSerialize.h"

#include "com/activation.h"
#include "com/errors.h"

#include <cwchar>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

std::wstring_view ArgView(const wchar_t* text) noexcept
{
    return text ? std::wstring_view(text, std::wcslen(text)) : std::wstring_view();
}

struct TypeRegistry {
    std::mutex lock;
    std::unordered_map<std::wstring, CLSID> types;
};

TypeRegistry& Types()
{
    // Built on first use, so static initialisers in other files can register types whatever order
    // they run in.
    static TypeRegistry registry;
    return registry;
}

bool IsTypeName(std::wstring_view name) noexcept
{
    // Only ASCII letters, digits and underscores pass, 1 to 128 of them. A null argument arrives
    // here as an empty view and is refused.
    if (name.empty() || name.size() > 128)
        return false;
    for (wchar_t c : name)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}

} // namespace

HRESULT RegisterXmlType(const wchar_t* typeName, REFCLSID clsid)
{
    RETURN_HR_IF(E_INVALIDARG, !IsTypeName(ArgView(typeName)));
    return kavo::Boundary([&] {
        auto& registry = Types();
        std::lock_guard guard(registry.lock);
        // Registering a name again replaces its class.
        registry.types[std::wstring(typeName)] = clsid;
        return S_OK;
    });
}

HRESULT RevokeXmlType(const wchar_t* typeName)
{
    RETURN_HR_IF(E_INVALIDARG, !IsTypeName(ArgView(typeName)));
    return kavo::Boundary([&] {
        auto& registry = Types();
        std::lock_guard guard(registry.lock);
        return registry.types.erase(std::wstring(typeName)) ? S_OK : S_FALSE;
    });
}

HRESULT XmlTypeToClassID(const wchar_t* typeName, CLSID* clsid)
{
    RETURN_IF_NULL_OUT(clsid);
    *clsid = GUID_NULL;
    const std::wstring_view name = ArgView(typeName);
    RETURN_HR_IF(REGDB_E_CLASSNOTREG, !IsTypeName(name));
    return kavo::Boundary([&]() -> HRESULT {
        {
            auto& registry = Types();
            std::lock_guard guard(registry.lock);
            if (auto found = registry.types.find(std::wstring(name)); found != registry.types.end()) {
                *clsid = found->second;
                return S_OK;
            }
        }
        // Reached with the lock already released, so the system lookup does not hold up other
        // threads. The name "FIDSet" becomes "kavoGeoprocessing.FIDSet".
        const std::wstring progId = L"kavoGeoprocessing." + std::wstring(name);
        CLSID found{};
        if (SUCCEEDED(CLSIDFromProgID(progId.c_str(), &found))) {
            *clsid = found;
            return S_OK;
        }
        return REGDB_E_CLASSNOTREG;
    });
}
