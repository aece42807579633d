/*
 * Provides the project-side services of the tool runner and registers them under fixed ids.
 * History travels through XML files: one method writes a file beside the open project, and its
 * counterpart reads such a file back through the history reader. Other services turn a path into a
 * locator value, add items to the host's project and hand out references for data added to a map.
 * Each service keeps its own state and shares none with the others. Registering and unregistering
 * go through the same set of ids.
 */
#include "toolrunner/HistoryServices.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/guid.h"
#include "com/utf8.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/ProjectItems.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/LocatorServices.h"
#include "toolrunner/GeoProcessorResult.h"
#include "toolrunner/HistoryFile.h"
#include "viewfound/RepositorySync.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kHistoryFolder[] = L"GPHistory";

// The history folder of the open project: "GPHistory" beside its file.
bool HistoryFolder(std::filesystem::path& folder)
{
    ComPtr<IVirtualCIMRepository> project;
    // Only S_OK counts, so a success code that brings no project is refused as well.
    if (docmodel::GetHostProject(project.put()) != S_OK || !project)
        return false;
    ComPtr<ICIMProject> held;
    BString path;
    auto holder = QueryAs<ICIMProjectHolder>(project.get());
    // A project without a path, such as one not yet saved, has no place for a history folder.
    if (!holder || FAILED(holder->get_Project(held.put())) || !held || FAILED(held->get_Path(path.put())) ||
        path.view().empty())
        return false;
    folder = std::filesystem::path(std::wstring(path.view())).parent_path() / kHistoryFolder;
    return true;
}

// Covers the characters that matter in element text. Quotes are left as they are, so the result
// must not be placed inside an attribute value.
std::string EscapedXml(std::wstring_view text)
{
    std::wstring escaped;
    for (const wchar_t c : text)
        switch (c) {
        case L'&': escaped += L"&amp;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        default: escaped += c;
        }
    return Utf8FromWide(escaped);
}

// Writes the bytes to a new file at the path; false when the file exists
// already (also as a link) or cannot be written whole.
bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An error
    // or a zero count ends it with written too small, which the check after it detects.
    while (written < bytes.size()) {
        const ssize_t n = ::write(file, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool whole = written == bytes.size();
    // close comes first in the condition so that the descriptor is released on either path, and
    // because it can report a late write error. The file was created by this call, so removing it
    // on failure never deletes an earlier one.
    if (::close(file) != 0 || !whole) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return false;
    }
    return true;
}

// Converts between results and history files in both directions and also collects locator file
// paths. One object answers for both interfaces.
class HistoryService final : public platform::PlatformObject<IGPHistoryConversion, ILocatorRegistration> {
public:
    HRESULT HistoryToResult(BSTR path, IUnknown** result, LONGLONG* ticks) override
    {
        RETURN_HR_IF(E_POINTER, !result || !ticks);
        *result = nullptr;
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IGPHistoryFileReader> reader;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPHistoryFileReader, reader));
            VARIANT_BOOL opened = VARIANT_FALSE;
            // Open can return S_OK for a file it did not accept, so the flag has to be tested too.
            RETURN_HR_IF(E_FAIL, !reader || FAILED(reader->Open(path, &opened)) || opened != VARIANT_TRUE);
            ComPtr<IGPHistoryContent> content;
            RETURN_HR_IF(E_FAIL, FAILED(reader->get_Content(content.put())) || !content);
            VARIANT value;
            VariantInit(&value);
            // A missing element gives S_FALSE, which SUCCEEDED accepts; the type check is what
            // tells it from a real value. The text is copied here because the variant is cleared
            // right after.
            const std::wstring text = SUCCEEDED(content->GetValue(BString(L"ticks").get(), &value)) &&
                                              value.vt == VT_BSTR
                                          ? std::wstring(BstrView(value.bstrVal))
                                          : std::wstring();
            VariantClear(&value);
            wchar_t* end = nullptr;
            const long long read = std::wcstoll(text.c_str(), &end, 10);
            // The whole text must be a number. "12a" fails because parsing stops before the "a",
            // and a leading space needs its own test because wcstoll skips it.
            RETURN_HR_IF(E_FAIL, text.empty() || end != text.c_str() + text.size() || text[0] == L' ');
            ComPtr<IUnknown> made;
            // Both outputs are set after this last step that can fail, so on an error ticks is
            // untouched and result stays null.
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GeoProcessorResult, made));
            *ticks = read;
            *result = made.detach();
            return S_OK;
        });
    }

    // Writes a new history file for each call and returns its path. The ticks come from the
    // caller, and the result object supplies only its name.
    HRESULT ResultToHistory(IUnknown* result, LONGLONG ticks, BSTR* path) override
    {
        RETURN_HR_IF(E_POINTER, !result || !path);
        *path = nullptr;
        return kavo::Boundary([&]() -> HRESULT {
            std::filesystem::path folder;
            RETURN_HR_IF(E_FAIL, !HistoryFolder(folder));
            std::error_code error;
            // The error is ignored on purpose: the folder may exist already, and the next line
            // tests what counts. Only one level is created, so the project's own folder must
            // exist.
            std::filesystem::create_directory(folder, error);
            // is_directory follows links, so a link to a folder needs the separate test to be
            // refused.
            RETURN_HR_IF(E_FAIL, std::filesystem::is_symlink(folder) || !std::filesystem::is_directory(folder));
            BString name;
            // A result without this interface, or whose name can't be read, is still written, with
            // an empty name.
            if (auto named = QueryAs<IGeoProcessorResult>(result))
                (void)named->get_Name(name.put());
            // The child name "ticks" is the one HistoryToResult asks for, so the two must change
            // together. The ticks are digits with perhaps a sign and need no escaping.
            const std::string bytes = "<GPHistory><ticks>" + std::to_string(ticks) + "</ticks><name>" +
                                      EscapedXml(name.view()) + "</name></GPHistory>";
            GUID id{};
            // A fresh GUID gives each file its own name; should the name exist all the same,
            // WriteNewFile refuses and does not overwrite.
            RETURN_IF_FAILED(CoCreateGuid(&id));
            OLECHAR text[40] = {};
            // The braced form has 38 characters and a terminator, which fits in 40. Without the
            // braces 36 remain.
            RETURN_HR_IF(E_FAIL, StringFromGUID2(id, text, 40) == 0);
            // "{...}" without its braces names the file.
            const std::wstring stem(text + 1, std::wcslen(text) - 2);
            const std::filesystem::path file = folder / (stem + L".xml");
            RETURN_HR_IF(E_FAIL, !WriteNewFile(file, bytes));
            return BString(file.wstring()).copy_to(path);
        });
    }

    HRESULT AddLocatorFile(LONG, BSTR path) override
    {
        RETURN_HR_IF(E_INVALIDARG, BstrView(path).empty());
        return kavo::Boundary([&] {
            // Paths are kept in the order they arrive, duplicates included.
            locatorFiles_.emplace_back(BstrView(path));
            return S_OK;
        });
    }

private:
    ~HistoryService() override = default;
    std::vector<std::wstring> locatorFiles_;
};

// Finds locators by a path given without its extension and returns them as geoprocessing values.
class LocatorService final : public platform::PlatformObject<ILocatorService> {
public:
    HRESULT GetLocator(IUnknown*, BSTR path, IUnknown** locator) override
    {
        CLEAR_OUT_OR_RETURN(locator);
        return kavo::Boundary([&]() -> HRESULT {
            // The suffix is appended, not substituted: "data/streets" looks for
            // "data/streets.loc", and a path that already ends in ".loc" would get a second one.
            const std::wstring file = std::wstring(BstrView(path)) + L".loc";
            std::error_code error;
            // The error_code form keeps a failed file query from throwing. No such file gives
            // S_FALSE with a null locator, so callers must test the pointer.
            if (BstrView(path).empty() || !std::filesystem::is_regular_file(file, error))
                return S_FALSE;
            ComPtr<IGPDataType> type;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_DELocatorType, type));
            ComPtr<IGPValue> value;
            // The data type object builds the value from the file's path as text, and the caller
            // receives it as a plain IUnknown.
            RETURN_IF_FAILED(type->CreateValue(BString(file).get(), value.put()));
            return QueryTo<IUnknown>(value, locator);
        });
    }
    HRESULT TakeLocatorList(IArray*, LONG) override { return S_OK; }

private:
    ~LocatorService() override = default;
};

// Connects tools to the host's project, which is reached afresh on each call; the service itself
// holds nothing.
class ProjectService final : public platform::PlatformObject<IGPProjectService> {
public:
    HRESULT NotifyAppRepository(LONG, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT GetAddDataSettings(IPropertySet** settings) override
    {
        CLEAR_OUT_OR_RETURN(settings);
        return E_NOTIMPL;
    }
    HRESULT AddProjectItem(LONG index, BSTR type, BSTR key, BSTR title, BSTR path, SHORT) override
    {
        // Goes from the repository at this index to its project and on to the project's item list.
        // If any link is missing the call ends with E_FAIL before an item is created.
        ComPtr<IUnknown> repository;
        RETURN_HR_IF(E_FAIL, FAILED(RepositorySync::GetRepository(index, repository.put())) || !repository);
        auto cim = repository.query<ICIMRepository>();
        ComPtr<IUnknown> held;
        RETURN_HR_IF(E_FAIL, !cim || FAILED(cim->GetProject(held.put())) || !held);
        auto list = held.query<ICIMProjectItemList>();
        RETURN_HR_IF(E_FAIL, !list);
        ComPtr<IProjectItem> item;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ProjectItem, item));
        RETURN_HR_IF(E_FAIL, !item);
        // The item is filled in completely before it joins the list, so a failing property leaves
        // the list unchanged.
        RETURN_IF_FAILED(item->put_Key(key));
        RETURN_IF_FAILED(item->put_Type(type));
        RETURN_IF_FAILED(item->put_Title(title));
        RETURN_IF_FAILED(item->put_Path(path));
        return list->AddProjectItem(item.get());
    }

private:
    ~ProjectService() override = default;
};

// The host's map: each data added is named by a fresh reference of its
// own, "CIMPATH=map/member<n>.json" (n counting from 1 for the life of the
// service), whatever group and position the record asks for.
class DocumentService final : public platform::PlatformObject<IGPDocumentService> {
public:
    HRESULT ForwardA(LONG, IUnknown*, IUnknown*) override { return S_OK; }
    HRESULT ForwardB(LONG, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return S_OK; }
    HRESULT AddToMap(const MapInsertionRecord* record, BSTR path, BSTR* result) override
    {
        RETURN_HR_IF(E_POINTER, !record);
        if (result)
            *result = nullptr;
        // Tested before the counter moves, so a refused call uses up no number.
        RETURN_HR_IF(E_INVALIDARG, BstrView(path).empty());
        // The atomic increment gives concurrent calls different numbers; the first one on a
        // service gets "map/member1.json".
        const std::wstring reference = L"CIMPATH=map/member" + std::to_wstring(++added_) + L".json";
        // The result is optional, but the number is used up even when the caller doesn't ask for
        // the reference.
        return result ? CopyToBstr(reference, result) : S_OK;
    }

private:
    ~DocumentService() override = default;
    std::atomic<unsigned long> added_{0};
};

// Face picks the interface whose pointer is registered. This matters for a class with several
// interfaces, such as the history service, where the cast decides which one a caller finds under
// the id.
template <class Service, class Face>
void Register(REFGUID id)
{
    // attach takes over the new object's first reference, which is released when this function
    // ends. From then on the service lives through whatever the registry holds.
    auto service = ComPtr<Service>::attach(new Service());
    (void)FenwaCore::RegisterService(id, static_cast<Face*>(service.get()));
}

} // namespace

namespace toolrunner {

// A service added here also needs its id in UnregisterProjectServices.
void RegisterProjectServices()
{
    Register<HistoryService, IGPHistoryConversion>(kHistoryServiceId);
    Register<LocatorService, ILocatorService>(kLocatorServiceId);
    Register<ProjectService, IGPProjectService>(IGPProjectService::iid);
    Register<DocumentService, IGPDocumentService>(IGPDocumentService::iid);
}

void UnregisterProjectServices()
{
    // Registers null under each id that RegisterProjectServices used.
    for (const GUID& id : {kHistoryServiceId, kLocatorServiceId, IGPProjectService::iid, IGPDocumentService::iid})
        (void)FenwaCore::RegisterService(id, nullptr);
}

// Makes a document service apart from the registered one. It has a counter of its own, so its
// references start again at member1. The caller owns the returned reference.
HRESULT CreateDocumentService(IUnknown** service)
{
    RETURN_IF_NULL_OUT(service);
    return kavo::Boundary([service] {
        *service = static_cast<IGPDocumentService*>(new DocumentService());
        return S_OK;
    });
}

} // namespace toolrunner
