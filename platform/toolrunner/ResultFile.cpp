// Tool runs, the result object they fill and ".rltx" result files.
#include "toolrunner/ResultFile.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GeoProcessorResult.h"
#include "toolrunner/Toolbox.h"

#include <boost/json.hpp>

#include <string>

namespace {

// One tool run, reduced to what outlives the tool itself: its name, a text, and references to the
// tool and its value object. Only the name goes into a stream. Runs come about through the
// registered class id or directly in ReadRuns, which sets just the name.
class MdProcess final
    : public platform::PersistentObject<
          platform::PlatformObject<IMdProcess, IGPProcessDetails, IMdProcessText, IPersistStream>,
          platform::FixedClass<CLSID_MdProcess>, platform::DirtyAnswer::Never, platform::SizeAnswer::Measured> {
public:
    // IMdProcess
    HRESULT get_NameObject(IStringArray** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        ComPtr<IStringArray> made;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                          made.put_void()));
        RETURN_IF_FAILED(made->Add(name_.get()));
        *names = made.detach();
        return S_OK;
    }
    HRESULT putref_Tool(IUnknown* tool) override
    {
        // The name is fetched into a local first, so that a failing get_Name leaves the earlier
        // tool and name in place together. An object that is no IGPTool is still kept, but the
        // run's name becomes empty.
        BString name;
        if (auto named = QueryAs<IGPTool>(tool))
            RETURN_IF_FAILED(named->get_Name(name.put()));
        tool_ = ComPtr<IUnknown>(tool);
        name_ = std::move(name);
        return S_OK;
    }
    HRESULT putref_ValueObject(IUnknown* values) override
    {
        values_ = ComPtr<IUnknown>(values);
        return S_OK;
    }

    // IGPProcessDetails
    HRESULT get_Name(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return BString(name_.view()).copy_to(name);
    }
    HRESULT get_Processes(IArray** processes) override
    {
        // A run has no nested processes to list, which S_FALSE tells the caller apart from a real
        // answer.
        CLEAR_OUT_OR_RETURN(processes);
        return S_FALSE;
    }

    // IMdProcessText
    HRESULT get_Text(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        return BString(text_.view()).copy_to(text);
    }
    HRESULT put_Text(BSTR text) override
    {
        BString copy(BstrView(text));
        // An empty copy of a non-null text means the allocation failed; the old text is then kept.
        // A null text is accepted and clears it.
        RETURN_HR_IF(E_OUTOFMEMORY, text && !copy.get());
        text_ = std::move(copy);
        return S_OK;
    }

    // IPersistStream: the tool's name in the stream text form. A run read
    // from a stream has no tool, value object or text of its own, also when
    // it is read into a run that had them.
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_NULL_OUT(stream);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring name;
            RETURN_IF_FAILED(OxStreamReadText(stream, name));
            // The checks come before any member changes, so a bad stream leaves the run as it was.
            // A null character inside the name is refused here just as in ReadRuns.
            RETURN_HR_IF(E_FAIL, name.empty() || name.find(L'\0') != std::wstring::npos);
            SetName(name);
            tool_.reset();
            values_.reset();
            text_ = BString();
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_IF_NULL_OUT(stream);
        return OxStreamWriteText(stream, name_.view());
    }

    void SetName(std::wstring_view name) { name_ = BString(name); }

private:
    // Private, so that outside code can neither delete a run nor put one on the stack; its
    // lifetime follows the reference count.
    ~MdProcess() override = default;

    BString name_;
    BString text_;
    ComPtr<IUnknown> tool_;
    ComPtr<IUnknown> values_;
};

// The flag exists for its initializer, which registers the class during static initialization so
// that it can be created by its class id.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_MdProcess, &platform::CreatePlatformObject<MdProcess>));

HRESULT NewArray(ComPtr<IArray>& array)
{
    return CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, array.put_void());
}

// The members of one list of the file as live map members.
HRESULT ReadMembers(const boost::json::object& file, std::string_view key, bool tables, IArray* into)
{
    // A missing list is valid and adds nothing, while a key that holds something other than an
    // array fails the whole file.
    const boost::json::value* list = file.if_contains(key);
    if (!list)
        return S_OK;
    RETURN_HR_IF(E_FAIL, !list->is_array());
    for (const boost::json::value& member : list->as_array()) {
        // Each member is turned back into JSON text because the document model builds live members
        // from text, not from parsed values.
        std::wstring text;
        RETURN_HR_IF(E_FAIL, !WideFromUtf8(boost::json::serialize(member), text));
        ComPtr<IUnknown> live;
        RETURN_IF_FAILED(docmodel::NewLiveMemberFromText(text, tables, live.put()));
        RETURN_IF_FAILED(into->Add(live.get()));
    }
    return S_OK;
}

HRESULT ReadRuns(const boost::json::object& file, IArray* into)
{
    const boost::json::value* list = file.if_contains("runs");
    if (!list)
        return S_OK;
    RETURN_HR_IF(E_FAIL, !list->is_array());
    for (const boost::json::value& run : list->as_array()) {
        // A run that is no object yields a null tool here, so the single check below also covers
        // entries such as a bare number or string.
        const boost::json::object* fields = run.if_object();
        const boost::json::value* tool = fields ? fields->if_contains("tool") : nullptr;
        RETURN_HR_IF(E_FAIL, !tool || !tool->is_string() || tool->as_string().empty());
        std::wstring name;
        const boost::json::string& utf8 = tool->as_string();
        RETURN_HR_IF(E_FAIL, !WideFromUtf8(std::string_view(utf8.data(), utf8.size()), name) ||
                                 name.find(L'\0') != std::wstring::npos);
        auto process = ComPtr<MdProcess>::attach(new MdProcess());
        process->SetName(name);
        // The cast picks one interface, as the class has several bases through which it could
        // convert to IUnknown.
        RETURN_IF_FAILED(into->Add(static_cast<IMdProcess*>(process.get())));
    }
    return S_OK;
}

} // namespace

namespace GeoprocessingUtil {

// Reads the bytes of a result file into three new arrays. For example, a file with the format
// "rltx" and one run whose tool is "Clip" gives one run and two empty arrays, not null ones, for
// layers and tables.
HRESULT UnpackGeoprocessingResultBytes(std::string_view bytes, IArray** runs, IArray** layers, IArray** tables)
{
    CLEAR_OUT_OR_RETURN(runs);
    CLEAR_OUT_OR_RETURN(layers);
    CLEAR_OUT_OR_RETURN(tables);
    return kavo::Boundary([&]() -> HRESULT {
        // Checked before parsing, so callers that pass bytes directly meet the same limit as those
        // that pass a path.
        RETURN_HR_IF(E_FAIL, bytes.size() > kMaxResultFileBytes);
        // JSON has no place for a UTF-8 byte order mark and the parser would reject it, so its
        // three bytes are dropped first.
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        boost::json::parse_options options;
        // Nesting deeper than this becomes a parse error, which bounds how deep a file can drive
        // the parser and the later serializing of members.
        options.max_depth = 64;
        boost::system::error_code error;
        const boost::json::value root = boost::json::parse(bytes, error, {}, options);
        RETURN_HR_IF(E_FAIL, error || !root.is_object());
        const boost::json::object& file = root.as_object();
        const boost::json::value* format = file.if_contains("format");
        RETURN_HR_IF(E_FAIL, !format || !format->is_string() || format->as_string() != "rltx");
        // Everything is collected in local arrays and handed out only after all three lists were
        // read. A bad last table therefore gives the caller no runs or layers either, and the
        // arrays are released here.
        ComPtr<IArray> readRuns, readLayers, readTables;
        RETURN_IF_FAILED(NewArray(readRuns));
        RETURN_IF_FAILED(NewArray(readLayers));
        RETURN_IF_FAILED(NewArray(readTables));
        RETURN_IF_FAILED(ReadRuns(file, readRuns.get()));
        RETURN_IF_FAILED(ReadMembers(file, "layers", false, readLayers.get()));
        RETURN_IF_FAILED(ReadMembers(file, "tables", true, readTables.get()));
        *runs = readRuns.detach();
        *layers = readLayers.detach();
        *tables = readTables.detach();
        return S_OK;
    });
}

// Reads the file at the path and leaves its meaning to UnpackGeoprocessingResultBytes.
HRESULT UnpackGeoprocessingResult(const wchar_t* path, IArray** runs, IArray** layers, IArray** tables)
{
    CLEAR_OUT_OR_RETURN(runs);
    CLEAR_OUT_OR_RETURN(layers);
    CLEAR_OUT_OR_RETURN(tables);
    return kavo::Boundary([&]() -> HRESULT {
        // A null path counts as an empty one. Both fail with E_INVALIDARG before any read, as do
        // URL-like texts and those that start with "/vsi" in any case.
        const std::wstring_view text = path ? std::wstring_view(path) : std::wstring_view();
        RETURN_HR_IF(E_INVALIDARG, text.empty() || text.find(L"://") != std::wstring_view::npos ||
                                       kavo::StartsWithNoCase(text, L"/vsi"));
        std::string bytes;
        RETURN_IF_FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(text), kMaxResultFileBytes, bytes));
        return UnpackGeoprocessingResultBytes(bytes, runs, layers, tables);
    });
}

} // namespace GeoprocessingUtil
