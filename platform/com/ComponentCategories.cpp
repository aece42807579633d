/*
 * Keeps component categories as registry keys under HKEY_CLASSES_ROOT and lists the classes of a
 * category. CategoriesManager writes two separate trees: descriptions under Component Categories,
 * and memberships below each class's own CLSID key. Its class methods go through
 * AddClassCategories and RemoveClassCategories, where the list name passed in selects implemented
 * or required. No index leads from a category to its classes, so EnumClassesOfCategory walks the
 * CLSID subkeys and sorts the matches by the join number that AddClassCategories stored.
 */
#include "com/categories.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/registry.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kCategoriesKey[] = L"Component Categories";
constexpr wchar_t kImplementedKey[] = L"Implemented Categories";
constexpr wchar_t kRequiredKey[] = L"Required Categories";

// 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters, so 39 places hold the text
// with its ending zero.
std::wstring GuidText(REFGUID guid)
{
    wchar_t text[39];
    StringFromGUID2(guid, text, 39);
    return text;
}

// Closes an opened key on every way out.
struct KeyCloser {
    // Stays null until an open succeeds, so a failed open leaves nothing to close.
    HKEY key = nullptr;
    ~KeyCloser()
    {
        if (key)
            RegCloseKey(key);
    }
};

HRESULT FromRegistry(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

// Creates HKEY_CLASSES_ROOT\path and its parents; the key is closed again.
LONG CreateKey(const std::wstring& path, HKEY* opened = nullptr)
{
    HKEY key = nullptr;
    const LONG error =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    // A caller that passes opened owns the key and must close it, as AddClassCategories does
    // through KeyCloser.
    if (opened)
        *opened = key;
    else
        RegCloseKey(key);
    return ERROR_SUCCESS;
}

// Deletes HKEY_CLASSES_ROOT\path with everything below it; a missing key is
// no failure.
LONG DeleteTree(const std::wstring& path)
{
    const LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

// Asking for the first subkey is enough. A key that cannot be opened counts as having none, while
// an enumeration error other than the end counts as having some, so RemoveClassCategories then
// keeps the list.
bool HasSubkeys(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    wchar_t name[256];
    DWORD length = static_cast<DWORD>(std::size(name));
    const LONG error = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return error != ERROR_NO_MORE_ITEMS;
}

bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value of a membership key that tells when the class joined the
// category: the categories list their classes in the order they joined.
constexpr wchar_t kJoinedValue[] = L"Joined";

// Atomic, so that threads registering at the same time get different numbers; the first one given
// is 1.
DWORD NextJoin() noexcept
{
    static std::atomic<DWORD> joined{0};
    return ++joined;
}

// Lists clsid under CLSID\{clsid}\<list> as a member of each category.
HRESULT AddClassCategories(REFCLSID clsid, const wchar_t* list, ULONG count, const CATID* catids)
{
    RETURN_HR_IF(E_INVALIDARG, count > 0 && !catids);
    const std::wstring base = L"CLSID\\" + GuidText(clsid) + L"\\" + list + L"\\";
    // Stops at the first failure and leaves the earlier categories registered. Registering a
    // membership again reuses its key but overwrites its number with a new one.
    for (ULONG i = 0; i < count; ++i) {
        KeyCloser key;
        RETURN_IF_FAILED(FromRegistry(CreateKey(base + GuidText(catids[i]), &key.key)));
        const DWORD joined = NextJoin();
        RETURN_IF_FAILED(FromRegistry(RegSetValueExW(key.key, kJoinedValue, 0, REG_DWORD,
                                                     reinterpret_cast<const BYTE*>(&joined), sizeof joined)));
    }
    return S_OK;
}

// When a class joined a category; one listed by other means comes last.
DWORD JoinedAt(const std::wstring& memberPath)
{
    KeyCloser key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, memberPath.c_str(), 0, KEY_READ, &key.key) != ERROR_SUCCESS)
        return std::numeric_limits<DWORD>::max();
    DWORD joined = 0;
    DWORD type = 0;
    DWORD size = sizeof joined;
    // A value of another type is treated like a missing one, since its bytes are no join number.
    if (RegQueryValueExW(key.key, kJoinedValue, nullptr, &type, reinterpret_cast<BYTE*>(&joined), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::numeric_limits<DWORD>::max();
    return joined;
}

// Removes the categories from CLSID\{clsid}\<list>, and the list key itself
// when no category is left in it.
HRESULT RemoveClassCategories(REFCLSID clsid, const wchar_t* list, ULONG count, const CATID* catids)
{
    RETURN_HR_IF(E_INVALIDARG, count > 0 && !catids);
    const std::wstring listPath = L"CLSID\\" + GuidText(clsid) + L"\\" + list;
    // DeleteTree accepts a missing key, so removing a membership that is already gone succeeds.
    for (ULONG i = 0; i < count; ++i)
        RETURN_IF_FAILED(FromRegistry(DeleteTree(listPath + L"\\" + GuidText(catids[i]))));
    // This runs for a count of 0 as well, so such a call still removes an empty list key.
    if (KeyExists(listPath) && !HasSubkeys(listPath))
        RETURN_IF_FAILED(FromRegistry(DeleteTree(listPath)));
    return S_OK;
}

// The platform's component categories manager: its entries are registry keys.
class CategoriesManager final : public platform::PlatformObject<ICatRegister> {
public:
    // Component Categories\{catid} holds the description under the locale's
    // hexadecimal name ("409").
    HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override
    {
        RETURN_HR_IF(E_INVALIDARG, count > 0 && !infos);
        return kavo::Boundary([&]() -> HRESULT {
            for (ULONG i = 0; i < count; ++i) {
                const CATEGORYINFO& info = infos[i];
                // The search stops one short of the array's end, so a description without an
                // ending zero is cut there instead of being read past the array.
                const std::wstring description(info.szDescription,
                                               wcsnlen(info.szDescription, std::size(info.szDescription) - 1));
                wchar_t locale[16];
                // An lcid of 1033 is 0x409 and gives the value name 409. Registering the category
                // again for another locale adds a second value to the same key.
                std::swprintf(locale, std::size(locale), L"%x", static_cast<unsigned>(info.lcid));
                KeyCloser key;
                RETURN_IF_FAILED(
                    FromRegistry(CreateKey(std::wstring(kCategoriesKey) + L"\\" + GuidText(info.catid), &key.key)));
                // The size is in bytes and includes the ending zero: a description of 5 characters
                // stores 6 * sizeof(wchar_t) bytes.
                RETURN_IF_FAILED(FromRegistry(
                    RegSetValueExW(key.key, locale, 0, REG_SZ, reinterpret_cast<const BYTE*>(description.c_str()),
                                   static_cast<DWORD>((description.size() + 1) * sizeof(wchar_t)))));
            }
            return S_OK;
        });
    }

    // The descriptions for all locales go together, being values of one key. Memberships under
    // CLSID stay, so EnumClassesOfCategory still finds the classes.
    HRESULT UnRegisterCategories(ULONG count, CATID* catids) override
    {
        RETURN_HR_IF(E_INVALIDARG, count > 0 && !catids);
        return kavo::Boundary([&]() -> HRESULT {
            for (ULONG i = 0; i < count; ++i)
                RETURN_IF_FAILED(FromRegistry(DeleteTree(std::wstring(kCategoriesKey) + L"\\" + GuidText(catids[i]))));
            return S_OK;
        });
    }

    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        return kavo::Boundary([&] { return AddClassCategories(clsid, kImplementedKey, count, catids); });
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        return kavo::Boundary([&] { return RemoveClassCategories(clsid, kImplementedKey, count, catids); });
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        return kavo::Boundary([&] { return AddClassCategories(clsid, kRequiredKey, count, catids); });
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        return kavo::Boundary([&] { return RemoveClassCategories(clsid, kRequiredKey, count, catids); });
    }

private:
    // Private, so outside code can neither delete a manager directly nor create one on the stack.
    ~CategoriesManager() override = default;
};

// Makes the manager a platform class when the platform is loaded.
const bool g_registered = SUCCEEDED(CoRegisterPlatformFunction(
    CLSID_StdComponentCategoriesMgr, &platform::CreatePlatformObject<CategoriesManager>));

} // namespace

// *count receives the number of members found, even beyond capacity. With 3 members and a capacity
// of 2, two are copied, *count is 3 and the result is S_FALSE. A first call with capacity 0 and a
// null array thus tells the size needed.
HRESULT EnumClassesOfCategory(REFGUID catid, CLSID* clsids, ULONG capacity, ULONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = 0;
    RETURN_HR_IF(E_POINTER, capacity > 0 && !clsids);
    return kavo::Boundary([&]() -> HRESULT {
        KeyCloser classes;
        // A CLSID key that cannot be opened means an empty answer, not a failure: *count stays 0.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &classes.key) != ERROR_SUCCESS)
            return S_OK;
        // Looks at the implemented list alone, so a class that merely requires the category is not
        // reported.
        const std::wstring member = std::wstring(L"\\") + kImplementedKey + L"\\" + GuidText(catid);
        std::vector<std::pair<DWORD, CLSID>> members;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD length = static_cast<DWORD>(std::size(name));
            const LONG error = RegEnumKeyExW(classes.key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            // A name too long for the buffer is passed over; leaving the loop here would lose the
            // classes after it.
            if (error == ERROR_MORE_DATA)
                continue;
            if (error != ERROR_SUCCESS)
                break;
            CLSID clsid = GUID_NULL;
            const std::wstring memberPath = L"CLSID\\" + std::wstring(name) + member;
            if (FAILED(CLSIDFromString(name, &clsid)) || !KeyExists(memberPath))
                continue;
            // Members read with the numbers 7, none and 2 are sorted to 2, 7, none, because
            // JoinedAt gives the largest DWORD for none.
            members.emplace_back(JoinedAt(memberPath), clsid);
        }
        // In the order the classes joined; the key order among equals.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const ULONG found = static_cast<ULONG>(members.size());
        for (ULONG i = 0; i < found && i < capacity; ++i)
            clsids[i] = members[i].second;
        *count = found;
        return found <= capacity ? S_OK : S_FALSE;
    });
}
