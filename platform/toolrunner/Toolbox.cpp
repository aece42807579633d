// Toolboxes, their tools and the toolbox file form (see toolrunner/Toolbox.h).
#include "ToolboxObjects.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/StorefoundTypes.h"

#include <boost/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace toolrunner {
namespace {

namespace json = boost::json;

// Toolbox files larger than this are not read.
constexpr std::size_t kMaxToolboxBytes = 16u << 20;

// Ties a format to the file extension that selects it and to the name stored under "format" in the
// file. FormatOfPath and FormatText both read these rows, so a new format needs just one more.
struct FormatName {
    ToolboxFormat format;
    std::wstring_view extension;
    std::string_view name;
};
constexpr FormatName kFormats[] = {
    {ToolboxFormat::Tbx, L".tbx", "tbx"},
    {ToolboxFormat::Quvt, L".quvt", "quvt"},
};

// Gives an empty text for a format without a row.
std::string_view FormatText(ToolboxFormat format)
{
    for (const FormatName& row : kFormats)
        if (row.format == format)
            return row.name;
    return {};
}

// ELOOP is grouped with the access errors because open() with O_NOFOLLOW reports it when the
// path's last step is a link.
HRESULT ErrnoStatus(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case EEXIST:
        return STOREFOUND_E_ALREADY_EXISTS;
    case ELOOP:
    case EACCES:
    case EPERM:
        return E_ACCESSDENIED;
    default:
        return E_FAIL;
    }
}

// Whether a path from outside is a local one: no URL, no GDAL prefix.
bool IsLocalPath(std::wstring_view path)
{
    // An embedded null is refused because the system calls would stop at it and open a different,
    // shorter path.
    return !path.empty() && path.find(L"://") == std::wstring_view::npos &&
           !kavo::StartsWithNoCase(path, L"/vsi") && path.find(L'\0') == std::wstring_view::npos;
}

std::wstring ToolName(const std::shared_ptr<ToolEntry>& entry) { return entry->name; }

class ToolObject;

// Walks a list that get_Tools fills before handing the enumerator out. It owns references to the
// tools, so they outlive later changes to the toolbox.
class ToolEnum final : public platform::PlatformObject<IEnumGPTool> {
public:
    std::vector<ComPtr<IGPTool>> tools;

    HRESULT Next(IGPTool** tool) override
    {
        CLEAR_OUT_OR_RETURN(tool);
        if (next_ >= tools.size())
            return S_FALSE;
        *tool = tools[next_++].get();
        (*tool)->AddRef();
        return S_OK;
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~ToolEnum() override = default;
    std::size_t next_ = 0;
};

// A light handle on a ToolEntry that the toolbox's list may share. Several handles can stand for
// one tool, so identity is judged by the entry and not by the object's address. It holds a
// reference to its toolbox, while the toolbox holds entries and not handles, so the two do not
// keep each other alive in a circle.
class ToolObject final : public platform::PlatformObject<IGPTool, IGPFunctionTool, IGPToolReference> {
public:
    ToolObject(ComPtr<ToolboxObject> toolbox, std::shared_ptr<ToolEntry> entry)
        : toolbox_(std::move(toolbox)), entry_(std::move(entry))
    {
    }

    const ToolboxObject* toolbox() const noexcept { return toolbox_.get(); }
    const std::shared_ptr<ToolEntry>& entry() const noexcept { return entry_; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The reference interface is offered just for tools that were read with a "values" list.
        // COM expects the same answer for the whole life of an object, so hasValues must not
        // change while a handle exists.
        if (riid == IGPToolReference::iid && !entry_->hasValues) {
            CLEAR_OUT_OR_RETURN(ppv);
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }

    // IGPTool
    HRESULT get_Name(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return BString(entry_->name).copy_to(name);
    }
    HRESULT get_DisplayName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Toolbox(IGPToolbox** toolbox) override
    {
        CLEAR_OUT_OR_RETURN(toolbox);
        return QueryTo<IGPToolbox>(toolbox_, toolbox);
    }

    // IGPFunctionTool
    HRESULT get_Function(IUnknown** function) override
    {
        CLEAR_OUT_OR_RETURN(function);
        // A tool read from a file has a function name but no bound object until putref_Function is
        // called.
        if (!entry_->bound)
            return S_FALSE;
        *function = entry_->bound.get();
        (*function)->AddRef();
        return S_OK;
    }
    // Binding also names the tool: both name and function are taken from the function object. A
    // tool from CreateTool starts without a name and needs this call before AddTool accepts it.
    // The entry is shared, so other handles on the same tool see the change.
    HRESULT putref_Function(IUnknown* function) override
    {
        const auto named = QueryAs<IGPFunction>(function);
        RETURN_HR_IF(E_INVALIDARG, !named);
        BString name;
        RETURN_IF_FAILED(named->get_Name(name.put()));
        // The name is read and checked before the entry is touched, so a refused function leaves
        // the tool as it was.
        RETURN_HR_IF(E_INVALIDARG, name.view().empty());
        return kavo::Boundary([&] {
            entry_->name = name.view();
            entry_->function = name.view();
            entry_->bound = ComPtr<IUnknown>(function);
            return S_OK;
        });
    }

    // IGPToolReference
    HRESULT get_Target(IUnknown** values) override
    {
        CLEAR_OUT_OR_RETURN(values);
        ComPtr<IStringArray> texts;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                          texts.put_void()));
        // The array is new for each call, so what a caller does to it does not reach the entry.
        for (const std::wstring& value : entry_->values)
            RETURN_IF_FAILED(texts->Add(BString(value).get()));
        return QueryTo<IUnknown>(texts, values);
    }

private:
    ~ToolObject() override = default;

    ComPtr<ToolboxObject> toolbox_;
    std::shared_ptr<ToolEntry> entry_;
};

// Fills alias and tools as it goes, so they may be half filled when it fails; the caller passes
// locals and keeps them on success alone. A tool given as {"name":"Clip"} gets the function "Clip"
// and hasValues false.
HRESULT ParseToolbox(const std::string& bytes, ToolboxFormat format, std::wstring& alias,
                     std::vector<std::shared_ptr<ToolEntry>>& tools)
{
    json::error_code error;
    // With an error_code, malformed text is reported through error and not by an exception.
    const json::value parsed = json::parse(bytes, error);
    RETURN_HR_IF(E_INVALIDARG, error || !parsed.is_object());
    const json::object& top = parsed.as_object();
    const json::value* kind = top.if_contains("format");
    // The stored name must agree with the format taken from the extension, so a "tbx" file renamed
    // to .quvt is refused.
    RETURN_HR_IF(E_INVALIDARG, !kind || !kind->is_string() || kind->as_string() != FormatText(format));
    if (const json::value* text = top.if_contains("alias")) {
        RETURN_HR_IF(E_INVALIDARG, !text->is_string());
        RETURN_HR_IF(E_INVALIDARG, !WideFromUtf8(std::string_view(text->as_string()), alias));
    }
    const json::value* list = top.if_contains("tools");
    // A file without "tools" is a valid toolbox with no tools; a missing alias likewise leaves the
    // alias empty.
    if (!list)
        return S_OK;
    RETURN_HR_IF(E_INVALIDARG, !list->is_array());
    for (const json::value& item : list->as_array()) {
        RETURN_HR_IF(E_INVALIDARG, !item.is_object());
        const json::object& tool = item.as_object();
        auto entry = std::make_shared<ToolEntry>();
        const json::value* name = tool.if_contains("name");
        RETURN_HR_IF(E_INVALIDARG, !name || !name->is_string() ||
                                       !WideFromUtf8(std::string_view(name->as_string()), entry->name) ||
                                       entry->name.empty());
        // Set before "function" is looked for, so the name serves as the default and a given
        // function replaces it.
        entry->function = entry->name;
        if (const json::value* function = tool.if_contains("function")) {
            RETURN_HR_IF(E_INVALIDARG, !function->is_string() ||
                                           !WideFromUtf8(std::string_view(function->as_string()), entry->function));
        }
        if (const json::value* values = tool.if_contains("values")) {
            RETURN_HR_IF(E_INVALIDARG, !values->is_array());
            // Set even when the array is empty, so that such a tool still offers IGPToolReference
            // and is saved with "values" again.
            entry->hasValues = true;
            for (const json::value& value : values->as_array()) {
                std::wstring text;
                RETURN_HR_IF(E_INVALIDARG, !value.is_string() || !WideFromUtf8(std::string_view(value.as_string()), text));
                entry->values.push_back(std::move(text));
            }
        }
        tools.push_back(std::move(entry));
    }
    return S_OK;
}

// Writes the keys that ParseToolbox reads, so the two must change together. The bound function
// object is not stored, just its name.
std::string SerializeToolbox(ToolboxFormat format, const std::wstring& alias,
                             const std::vector<std::shared_ptr<ToolEntry>>& tools)
{
    json::object top;
    top["format"] = FormatText(format);
    top["alias"] = Utf8FromWide(alias);
    json::array list;
    for (const auto& entry : tools) {
        json::object tool;
        tool["name"] = Utf8FromWide(entry->name);
        tool["function"] = Utf8FromWide(entry->function);
        if (entry->hasValues) {
            json::array values;
            for (const std::wstring& value : entry->values)
                values.emplace_back(Utf8FromWide(value));
            tool["values"] = std::move(values);
        }
        list.push_back(std::move(tool));
    }
    top["tools"] = std::move(list);
    return json::serialize(top);
}

} // namespace

// Looks at the part after the last separator of either kind, without regard to case:
// "data/Tools.TBX" is Tbx. A file called just ".tbx" has no name before the extension and does not
// count. On false, format is left unchanged.
bool FormatOfPath(std::wstring_view path, ToolboxFormat& format)
{
    const std::size_t cut = path.find_last_of(L"/\\");
    const std::wstring_view file = cut == std::wstring_view::npos ? path : path.substr(cut + 1);
    for (const FormatName& row : kFormats) {
        if (file.size() > row.extension.size() && kavo::EndsWithNoCase(file, row.extension)) {
            format = row.format;
            return true;
        }
    }
    return false;
}

HRESULT ToolboxObject::Load(std::wstring_view path)
{
    ToolboxFormat format{};
    RETURN_HR_IF(E_INVALIDARG, !IsLocalPath(path) || !FormatOfPath(path, format));
    std::string bytes;
    RETURN_IF_FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(path), kMaxToolboxBytes, bytes));
    // Parsing goes into locals, and the members change after it has succeeded, so a file that
    // cannot be read or parsed leaves the toolbox as it was.
    std::wstring alias;
    std::vector<std::shared_ptr<ToolEntry>> tools;
    RETURN_IF_FAILED(ParseToolbox(bytes, format, alias, tools));
    path_ = path;
    alias_ = std::move(alias);
    tools_ = std::move(tools);
    return S_OK;
}

HRESULT ToolboxObject::CreateEmpty(std::wstring_view path, std::wstring_view alias)
{
    // Write serialises the members, so the alias and the empty list must be in place first. path_
    // follows after success, so it does not name a file that was not written.
    alias_ = alias;
    tools_.clear();
    RETURN_IF_FAILED(Write(path, true));
    path_ = path;
    return S_OK;
}

// The extension of the target decides the format, so a toolbox loaded from .tbx can be saved as
// .quvt. With createNew an existing file is reported as already existing; otherwise its contents
// are replaced.
HRESULT ToolboxObject::Write(std::wstring_view path, bool createNew) const
{
    ToolboxFormat format{};
    RETURN_HR_IF(E_INVALIDARG, !IsLocalPath(path) || !FormatOfPath(path, format));
    // The text is complete before the file is opened, so a throw while building it cannot leave an
    // existing file truncated.
    const std::string bytes = SerializeToolbox(format, alias_, tools_);
    const std::string file = platform::SystemPathFromWide(path);
    // A link at the path is never written through.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (createNew ? O_EXCL : O_TRUNC);
    const int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0)
        return ErrnoStatus(errno);
    std::size_t written = 0;
    // write() may take fewer bytes than asked, so the loop goes on from the count reached.
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal interrupted the call before a byte was written, so the same bytes are tried
        // again.
        if (step < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since trying again without progress could loop forever.
        if (step <= 0) {
            ::close(fd);
            return E_FAIL;
        }
        written += static_cast<std::size_t>(step);
    }
    // Some file systems report a delayed write error at close, so its result decides the status.
    return ::close(fd) == 0 ? S_OK : E_FAIL;
}

HRESULT ToolboxObject::get_PathName(BSTR* path)
{
    CLEAR_OUT_OR_RETURN(path);
    return BString(path_).copy_to(path);
}

HRESULT ToolboxObject::get_Alias(BSTR* alias)
{
    CLEAR_OUT_OR_RETURN(alias);
    return BString(alias_).copy_to(alias);
}

HRESULT ToolboxObject::get_Tools(IEnumGPTool** tools)
{
    CLEAR_OUT_OR_RETURN(tools);
    return kavo::Boundary([&] {
        // attach takes over the reference a new object starts with; QueryTo then gives the caller
        // a reference of its own. The list is a snapshot: tools added or removed later do not show
        // in it, while a rename does, because the entries are shared.
        auto list = ComPtr<ToolEnum>::attach(new ToolEnum);
        for (const auto& entry : tools_)
            list->tools.push_back(ComPtr<IGPTool>::attach(new ToolObject(ComPtr<ToolboxObject>(this), entry)));
        return QueryTo<IEnumGPTool>(list, tools);
    });
}

// Makes a new handle for each call, with the first entry whose name matches regardless of case. A
// missing tool gives S_FALSE and a null output, so SUCCEEDED alone does not mean that a tool was
// found.
HRESULT ToolboxObject::OpenTool(BSTR name, IGPTool** tool)
{
    CLEAR_OUT_OR_RETURN(tool);
    const std::wstring_view wanted = BstrView(name);
    return kavo::Boundary([&] {
        for (const auto& entry : tools_) {
            if (kavo::EqualsNoCase(ToolName(entry), wanted)) {
                *tool = new ToolObject(ComPtr<ToolboxObject>(this), entry);
                return S_OK;
            }
        }
        return S_FALSE;
    });
}

// The new tool has a blank entry that is not in the list yet. It has to get its name through
// putref_Function, then go to AddTool, and reaches a file with SaveToPath.
HRESULT ToolboxObject::CreateTool(LONG kind, LONG, LONG, BSTR, BSTR, BSTR, IGPTool** tool)
{
    CLEAR_OUT_OR_RETURN(tool);
    RETURN_HR_IF(E_INVALIDARG, kind != kGPFunctionToolKind);
    return kavo::Boundary([&] {
        *tool = new ToolObject(ComPtr<ToolboxObject>(this), std::make_shared<ToolEntry>());
        return S_OK;
    });
}

HRESULT ToolboxObject::RemoveTool(IGPTool* tool)
{
    // A null pointer or a foreign implementation of IGPTool casts to null and is refused.
    const auto* ours = dynamic_cast<ToolObject*>(tool);
    RETURN_HR_IF(E_INVALIDARG, !ours);
    for (auto entry = tools_.begin(); entry != tools_.end(); ++entry) {
        // Compares entries, so a handle from an earlier OpenTool or get_Tools call works. The
        // handle shares the entry and stays usable after the erase.
        if (*entry == ours->entry()) {
            tools_.erase(entry);
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT ToolboxObject::AddTool(IGPTool* tool)
{
    const auto* ours = dynamic_cast<ToolObject*>(tool);
    // The tool must have been made by this toolbox, since its get_Toolbox answer is fixed when it
    // is created, and it must already have a name.
    RETURN_HR_IF(E_INVALIDARG, !ours || ours->toolbox() != this || ours->entry()->name.empty());
    // Names are compared without regard to case, as OpenTool does; two names differing just in
    // case would leave the second out of its reach.
    for (const auto& entry : tools_)
        RETURN_HR_IF(STOREFOUND_E_ALREADY_EXISTS, entry == ours->entry() || kavo::EqualsNoCase(entry->name, ours->entry()->name));
    return kavo::Boundary([&] {
        tools_.push_back(ours->entry());
        return S_OK;
    });
}

HRESULT ToolboxObject::get_IsSystem(VARIANT_BOOL* system)
{
    RETURN_IF_NULL_OUT(system);
    *system = VARIANT_FALSE;
    return S_OK;
}

// The kind argument has no effect.
HRESULT ToolboxObject::EnumTools(LONG, IEnumGPTool** tools) { return get_Tools(tools); }

HRESULT ToolboxObject::SaveToPath(BSTR path)
{
    const std::wstring_view target = BstrView(path);
    return kavo::Boundary([&]() -> HRESULT {
        // path_ changes after the write has succeeded, so a failed save keeps the earlier path.
        RETURN_IF_FAILED(Write(target, false));
        path_ = target;
        return S_OK;
    });
}

HRESULT ToolboxObject::get_WorkspaceFactory(IUnknown** factory)
{
    CLEAR_OUT_OR_RETURN(factory);
    return CoCreateInstance(CLSID_ToolboxWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                            reinterpret_cast<void**>(factory));
}

HRESULT ToolboxObject::get_DatasetNames(LONG, IEnumDatasetName** names)
{
    // Cleared even though the call is not implemented, so the caller does not release a stray
    // pointer.
    CLEAR_OUT_OR_RETURN(names);
    return E_NOTIMPL;
}

HRESULT ToolboxObject::get_Type(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = 0;
    return S_OK;
}

} // namespace toolrunner

namespace GeoprocessingUtil {

// When Load fails, the half-made toolbox is released by its ComPtr and the output stays null.
HRESULT OpenToolbox(std::wstring_view path, IGPToolbox** toolbox)
{
    CLEAR_OUT_OR_RETURN(toolbox);
    return kavo::Boundary([&]() -> HRESULT {
        auto made = ComPtr<toolrunner::ToolboxObject>::attach(new toolrunner::ToolboxObject);
        RETURN_IF_FAILED(made->Load(path));
        return QueryTo<IGPToolbox>(made, toolbox);
    });
}

// False also covers a toolbox that could not be opened, so it does not prove that there are tools.
// The test asks for one tool and takes S_FALSE, the enumerator's end, as empty.
bool IsToolboxEmpty(std::wstring_view path) noexcept
{
    ComPtr<IGPToolbox> toolbox;
    if (FAILED(OpenToolbox(path, toolbox.put())))
        return false;
    ComPtr<IEnumGPTool> tools;
    ComPtr<IGPTool> first;
    return SUCCEEDED(toolbox->get_Tools(tools.put())) && tools->Next(first.put()) == S_FALSE;
}

} // namespace GeoprocessingUtil
