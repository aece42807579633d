/*
 * Writes and removes the registry keys and component categories of the library's classes. The
 * exported entry points walk the class table up to the row without a name and handle each row
 * either as a class or as a category. A class row first clears what an earlier registration left,
 * then writes its keys, then its categories. Keys are created, opened and deleted through the
 * Registry functions below, which redirect paths under the installation root to the current
 * installation's key. The first failing row ends a walk, and rows done before it stay as they are.
 */
#include "server/SelfRegistration.h"

#include "com/categories.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/memory.h"
#include "oxbase/KAVOSxS.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "server/Exports.h"
#include "server/Module.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <vector>

namespace kavo {
namespace {

constexpr std::wstring_view kInstallationRoot = L"SOFTWARE\\KAVO";
constexpr REGSAM kCreateAccess = KEY_READ | KEY_WRITE;
constexpr DWORD kMaxSubkeyName = 260;
// Room for the library's path; a longer path fails rather than being cut.
constexpr DWORD kMaxModulePath = 4096;
constexpr LCID kCategoryLocale = 0x409;
constexpr std::size_t kMaxCategoryDescription = 127;
constexpr wchar_t kErrorLookupService[] = L"Error Lookup Service";

// The ThreadingModel value of each threading model of a row.
constexpr const wchar_t* kThreadingModelNames[] = {L"Apartment", L"Free", L"Both"};

// An open registry key, closed when it leaves scope.
class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() { reset(); }

    HKEY* put() noexcept
    {
        // Closes a key still held, so that using the holder again does not leak the first handle.
        reset();
        return &key_;
    }
    HKEY get() const noexcept { return key_; }
    void reset() noexcept
    {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

// Whether the path's prefix of that length ends at a key boundary, so that
// "SOFTWARE\KAVO" is a prefix of "SOFTWARE\KAVO\x" but not of
// "SOFTWARE\KAVOx".
bool EndsAtKey(std::wstring_view path, std::size_t length)
{
    // The caller has already matched the prefix, so length is at most path.size() and the index is
    // valid when the sizes differ.
    return length == path.size() || path[length] == L'\\';
}

std::wstring GuidText(REFGUID guid)
{
    // The braced text form takes 38 characters and a terminator, so 40 is enough. Callers take an
    // empty result as failure.
    wchar_t text[40] = {};
    if (StringFromGUID2(guid, text, 40) == 0)
        return {};
    return text;
}

// A key operation on the mapped path, repeated below HKEY_CURRENT_USER when
// it fails below HKEY_LOCAL_MACHINE on a path the mapping changed.
template <class Operation>
LONG WithInstallationPath(HKEY parent, const wchar_t* name, Operation&& operation) noexcept
{
    if (!name)
        return ERROR_INVALID_PARAMETER;
    try {
        std::wstring mapped;
        const bool changed = MapInstallationPath(name, mapped);
        LONG error = operation(parent, mapped.c_str());
        // Only a redirected path is tried again, for instance when the caller may not write below
        // HKEY_LOCAL_MACHINE. The second result then replaces the first, so a caller sees the
        // error of the last attempt.
        if (error != ERROR_SUCCESS && changed && parent == HKEY_LOCAL_MACHINE)
            error = operation(HKEY_CURRENT_USER, mapped.c_str());
        return error;
    } catch (...) {
        // The function is noexcept, so a failure to build the mapped path has to leave as an error
        // code.
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG SetText(HKEY key, const wchar_t* name, std::wstring_view text)
{
    // A view need not end in a zero, but REG_SZ data should, so the text is copied and its
    // terminator counted: "Both" is stored as 5 characters.
    const std::wstring value(text);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Creates (or opens) parent\name and sets its default value.
LONG CreateWithDefault(HKEY parent, const wchar_t* name, std::wstring_view text)
{
    RegKey key;
    if (const LONG error = RegistryCreateKey(parent, name, key.put()))
        return error;
    return SetText(key.get(), nullptr, text);
}

ComPtr<ICatRegister> CategoriesManager(HRESULT& hr)
{
    ComPtr<ICatRegister> manager;
    hr = OxCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, ICatRegister::iid,
                          manager.put_void());
    // Success without an interface becomes a failure, so callers need to check only hr before
    // using the manager.
    if (SUCCEEDED(hr) && !manager)
        hr = E_FAIL;
    return manager;
}

// Adds or removes one implemented category of a class, through a manager of
// its own.
HRESULT ChangeClassCategory(bool add, REFCLSID clsid, const CATID& category)
{
    HRESULT hr = S_OK;
    ComPtr<ICatRegister> manager = CategoriesManager(hr);
    RETURN_IF_FAILED(hr);
    CATID ids[] = {category};
    return add ? manager->RegisterClassImplCategories(clsid, 1, ids)
               : manager->UnRegisterClassImplCategories(clsid, 1, ids);
}

// Deletes the key tree parent\name; true when it is gone, also when it was
// not there.
bool TreeGone(HKEY parent, const wchar_t* name)
{
    const LONG error = RegistryDeleteTree(parent, name);
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
}

std::wstring ModulePath(HMODULE module)
{
    // GetModuleFileNameW takes a null module as the process's executable, which would register the
    // wrong file as the server.
    if (!module)
        return {};
    std::vector<wchar_t> buffer(kMaxModulePath);
    const DWORD length = GetModuleFileNameW(module, buffer.data(), kMaxModulePath);
    // A path that does not fit is cut and reported with the full buffer size, so a length of 4096
    // means failure.
    if (length == 0 || length >= kMaxModulePath)
        return {};
    return std::wstring(buffer.data(), length);
}

// The class's own keys: its class key with the server and threading model,
// its two registered names, and the name, version and type library subkeys.
bool WriteClassKeys(const CoclassRow& row, HMODULE module, const std::wstring& progId,
                    const std::wstring& versionedProgId, const std::wstring& classText,
                    const std::wstring& classKey)
{
    {
        RegKey key;
        // ERROR_SUCCESS is zero, so each chain goes on while its steps succeed and stops at the
        // first error.
        if (RegistryCreateKey(HKEY_CLASSES_ROOT, classKey.c_str(), key.put()) ||
            SetText(key.get(), nullptr, progId))
            return false;
        const std::wstring path = ModulePath(module);
        // The row's number is an index into the name table, 0 for Apartment up to 2 for Both; a
        // larger one is refused before it is used.
        if (path.empty() || row.threadingModel >= std::size(kThreadingModelNames))
            return false;
        RegKey server;
        if (RegistryCreateKey(key.get(), L"InprocServer32", server.put()) ||
            SetText(server.get(), nullptr, path) ||
            SetText(server.get(), L"ThreadingModel", kThreadingModelNames[row.threadingModel]))
            return false;
    }
    {
        RegKey key;
        if (RegistryCreateKey(HKEY_CLASSES_ROOT, progId.c_str(), key.put()) ||
            SetText(key.get(), nullptr, progId) || CreateWithDefault(key.get(), L"CLSID", classText) ||
            CreateWithDefault(key.get(), L"CurVer", versionedProgId))
            return false;
    }
    {
        RegKey key;
        if (RegistryCreateKey(HKEY_CLASSES_ROOT, versionedProgId.c_str(), key.put()) ||
            SetText(key.get(), nullptr, progId) || CreateWithDefault(key.get(), L"CLSID", classText))
            return false;
    }
    RegKey key;
    return RegistryCreateKey(HKEY_CLASSES_ROOT, classKey.c_str(), key.put()) == ERROR_SUCCESS &&
           CreateWithDefault(key.get(), L"VersionIndependentProgID", progId) == ERROR_SUCCESS &&
           CreateWithDefault(key.get(), L"ProgID", versionedProgId) == ERROR_SUCCESS &&
           CreateWithDefault(key.get(), L"TypeLib", kTypeLibraryText) == ERROR_SUCCESS;
}

// The error lookup service of a class, under its ExtendedErrors key.
HRESULT WriteExtendedErrors(const std::wstring& classText, REFCLSID service)
{
    const std::wstring serviceText = GuidText(service);
    RETURN_HR_IF(E_FAIL, serviceText.empty());
    const std::wstring path = L"CLSID\\" + classText + L"\\ExtendedErrors";
    RegKey key;
    RETURN_HR_IF(E_FAIL, RegistryCreateKey(HKEY_CLASSES_ROOT, path.c_str(), key.put()) != ERROR_SUCCESS);
    LPOLESTR name = nullptr;
    std::wstring text = kErrorLookupService;
    // The service's registered name is preferred; a service without one is listed under the fixed
    // text.
    if (SUCCEEDED(ProgIDFromCLSID(service, &name)) && name)
        text = name;
    // CoTaskMemFree accepts null, so this also covers the case where no name was found.
    CoTaskMemFree(name);
    RETURN_HR_IF(E_FAIL, CreateWithDefault(key.get(), serviceText.c_str(), text) != ERROR_SUCCESS);
    return S_OK;
}

HRESULT RegisterClassRow(const CoclassRow& row, HMODULE module)
{
    RETURN_HR_IF_NULL(SELFREG_E_CLASS, row.clsid);
    // With prefix P and a row named X, the class is registered as P.X and, with its version, as
    // P.X.1.
    const std::wstring progId = std::wstring(kRegisteredNamePrefix) + L"." + row.name;
    const std::wstring versionedProgId = progId + L".1";
    const std::wstring classText = GuidText(*row.clsid);

    // Must come before the new keys are written, since it deletes the same class key. Its result
    // is ignored: leftovers that cannot be removed do not stop the registration.
    RemoveEarlierRegistration(progId, *row.clsid);
    RETURN_HR_IF(SELFREG_E_CLASS, classText.empty());
    const std::wstring classKey = L"CLSID\\" + classText;
    RETURN_HR_IF(SELFREG_E_CLASS, !WriteClassKeys(row, module, progId, versionedProgId, classText, classKey));

    RETURN_HR_IF(SELFREG_E_CLASS, FAILED(ChangeClassCategory(true, *row.clsid, CATID_Programmable)));
    for (const CATID* category : row.categories) {
        if (category)
            RETURN_FAIL_IF_FAILED(ChangeClassCategory(true, *row.clsid, *category));
    }
    if (row.extendedErrors)
        RETURN_IF_FAILED(WriteExtendedErrors(classText, *row.extendedErrors));
    return S_OK;
}

HRESULT RegisterCategoryRow(const CoclassRow& row)
{
    HRESULT hr = S_OK;
    ComPtr<ICatRegister> manager = CategoriesManager(hr);
    RETURN_IF_FAILED(hr);
    CATEGORYINFO info{};
    // In a category row the first category is the one being defined, and the row's name serves as
    // its description.
    info.catid = row.categories[0] ? *row.categories[0] : GUID_NULL;
    info.lcid = kCategoryLocale;
    const std::wstring_view description(row.name);
    // Leaves room for the terminator: a name of 200 characters is cut to 127, and the zero goes to
    // index 127.
    const std::size_t length = std::min(description.size(), kMaxCategoryDescription);
    std::copy_n(description.begin(), length, info.szDescription);
    info.szDescription[length] = L'\0';
    return manager->RegisterCategories(1, &info);
}

HRESULT UnregisterClassRow(const CoclassRow& row)
{
    RETURN_HR_IF_NULL(SELFREG_E_CLASS, row.clsid);
    // The categories go first, while the class key still exists; a failure here returns before any
    // key is deleted.
    for (const CATID* category : row.categories) {
        if (category)
            RETURN_FAIL_IF_FAILED(ChangeClassCategory(false, *row.clsid, *category));
    }
    RETURN_HR_IF(SELFREG_E_CLASS, !RemoveEarlierRegistration(row.name, *row.clsid));
    return S_OK;
}

HRESULT UnregisterCategoryRow(const CoclassRow& row)
{
    HRESULT hr = S_OK;
    ComPtr<ICatRegister> manager = CategoriesManager(hr);
    RETURN_IF_FAILED(hr);
    CATID ids[] = {row.categories[0] ? *row.categories[0] : GUID_NULL};
    return manager->UnRegisterCategories(1, ids);
}

} // namespace

// Redirects a path at or below the installation root to the current installation's own key and
// returns true only if it changed. With an installation segment of Foo10, SOFTWARE\KAVO\x becomes
// SOFTWARE\KAVO\Foo10\x. Otherwise mapped holds the path as given, so callers can use it either
// way.
bool MapInstallationPath(std::wstring_view path, std::wstring& mapped)
{
    mapped.assign(path);
    // The root takes on the path's leading backslash, if there is one, so both spellings match and
    // the result keeps the caller's form.
    const std::wstring root = (!path.empty() && path[0] == L'\\' ? L"\\" : L"") + std::wstring(kInstallationRoot);
    if (!StartsWithNoCase(path, root) || !EndsAtKey(path, root.size()))
        return false;

    const KAVOSxS::Installation installation = KAVOSxS::GetCurrentInstallation();
    const std::wstring segment = KAVOSxS::InstallUsesVersionedRegKeys()
                                     ? installation.name
                                     : installation.name + installation.version;
    std::wstring prefix = root;
    if (!segment.empty())
        prefix += L"\\" + segment;
    // A path that already names the installation is left alone, so mapping twice does not insert
    // the segment twice. With an empty segment the prefix is the root itself, and every path that
    // got this far returns here unchanged.
    if (StartsWithNoCase(path, prefix) && EndsAtKey(path, prefix.size()))
        return false;

    mapped = prefix;
    mapped += path.substr(root.size());
    return true;
}

LONG RegistryCreateKey(HKEY parent, const wchar_t* name, HKEY* key)
{
    return WithInstallationPath(parent, name, [&](HKEY under, const wchar_t* path) {
        // RegCreateKeyExW takes the class name as non-const text, so a literal cannot be passed
        // directly.
        wchar_t noClass[] = L"";
        return RegCreateKeyExW(under, path, 0, noClass, REG_OPTION_NON_VOLATILE, kCreateAccess, nullptr, key,
                               nullptr);
    });
}

LONG RegistryOpenKey(HKEY parent, const wchar_t* name, HKEY* key)
{
    return WithInstallationPath(parent, name, [&](HKEY under, const wchar_t* path) {
        return RegOpenKeyExW(under, path, 0, KEY_ALL_ACCESS, key);
    });
}

// Deletes a key with everything below it, depth first, because RegDeleteKeyW refuses a key that
// still has subkeys. The inner block closes the key before it is deleted. A missing key gives the
// error of the open call, which TreeGone counts as success.
LONG RegistryDeleteTree(HKEY parent, const wchar_t* name)
{
    // An empty name would name the parent itself.
    if (!name || !*name)
        return ERROR_INVALID_PARAMETER;
    {
        RegKey key;
        if (const LONG error = RegistryOpenKey(parent, name, key.put()))
            return error;
        for (;;) {
            wchar_t subkey[kMaxSubkeyName + 1];
            // The call overwrites length with the size of the name it found, so it is set to the
            // full buffer again in each round.
            DWORD length = kMaxSubkeyName + 1;
            // Index 0 is right every time, because deleting a subkey moves the next one into its
            // place.
            if (RegEnumKeyExW(key.get(), 0, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // Without this exit a subkey that cannot be deleted would be found at index 0 forever.
            // The final delete then fails, as the key is not empty, and reports the error.
            if (RegistryDeleteTree(key.get(), subkey) != ERROR_SUCCESS)
                break;
        }
    }
    return WithInstallationPath(parent, name,
                                [](HKEY under, const wchar_t* path) { return RegDeleteKeyW(under, path); });
}

bool RemoveEarlierRegistration(std::wstring_view name, REFCLSID clsid)
{
    // Accepts both forms its callers pass: P.X from registration and the bare X from
    // unregistration both give the class name X.
    const std::size_t dot = name.find(L'.');
    const std::wstring_view className = dot == std::wstring_view::npos ? name : name.substr(dot + 1);
    const std::wstring classText = GuidText(clsid);
    if (classText.empty())
        return false;

    // The registered name lives under the class key: read it before that goes.
    std::wstring prefix;
    LPOLESTR registered = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &registered)) && registered) {
        const std::unique_ptr<wchar_t, void (*)(void*)> owner(registered, &CoTaskMemFree);
        const std::wstring_view registeredName(registered);
        // The earlier prefix may differ from today's: if the registry holds Q.X.1, the prefix is
        // Q, and Q.X and Q.X.1 are deleted below.
        const std::size_t prefixEnd = registeredName.find(L'.');
        if (prefixEnd != std::wstring_view::npos)
            prefix = registeredName.substr(0, prefixEnd);
        // The prefix comes from the registry: one that reaches into other
        // keys names no registration of ours.
        if (prefix.find(L'\\') != std::wstring::npos)
            prefix.clear();
    }

    // The class's own key tree is named by its identifier alone: it goes in
    // every case, so that no earlier registration keeps the class loadable.
    bool removed = false;
    {
        RegKey classes;
        const LONG error = RegistryOpenKey(HKEY_CLASSES_ROOT, L"CLSID", classes.put());
        // A missing CLSID key means there is nothing to remove and counts as removed; any other
        // open error does not.
        removed = error == ERROR_SUCCESS ? TreeGone(classes.get(), classText.c_str()) : error == ERROR_FILE_NOT_FOUND;
    }
    if (prefix.empty())
        return removed;
    std::wstring oldName = prefix + L"." + std::wstring(className);
    // TreeGone stands first so that the deletion is tried even when an earlier one failed; removed
    // still remembers that failure.
    removed = TreeGone(HKEY_CLASSES_ROOT, oldName.c_str()) && removed;
    oldName += L".1";
    return TreeGone(HKEY_CLASSES_ROOT, oldName.c_str()) && removed;
}

HRESULT RegisterClassTable(const CoclassRow* rows, HMODULE module)
{
    return Boundary([&] {
        for (const CoclassRow* row = rows; row->name; ++row)
            RETURN_IF_FAILED(row->categoryEntry ? RegisterCategoryRow(*row) : RegisterClassRow(*row, module));
        return S_OK;
    });
}

HRESULT UnregisterClassTable(const CoclassRow* rows)
{
    return Boundary([&] {
        for (const CoclassRow* row = rows; row->name; ++row)
            RETURN_IF_FAILED(row->categoryEntry ? UnregisterCategoryRow(*row) : UnregisterClassRow(*row));
        return S_OK;
    });
}

} // namespace kavo

// Needs the module handle that is stored at process attach: with a null handle there is no server
// path to write, and the first class row fails.
HRESULT kavoDllRegisterServer()
{
    return kavo::RegisterClassTable(kavo::LibraryClassTable().Rows(), kavo::ModuleHandle());
}

HRESULT kavoDllUnregisterServer() { return kavo::UnregisterClassTable(kavo::LibraryClassTable().Rows()); }
