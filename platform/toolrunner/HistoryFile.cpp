// The history file reader: Boost's XML reader over the file's bytes, after
// the checks that keep document types and entities out.
#include "toolrunner/HistoryFile.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "com/variant.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace pt = boost::property_tree;

// The parsed result of one history file: a map from element name to text that does not change
// after construction. Lookups are exact, including case.
class HistoryContent final : public platform::PlatformObject<IGPHistoryContent> {
public:
    explicit HistoryContent(std::map<std::wstring, std::wstring> values) : values_(std::move(values)) {}
    HRESULT GetValue(BSTR name, VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        VariantInit(value);
        const auto found = values_.find(std::wstring(BstrView(name)));
        // A missing name is reported as S_FALSE, a success code, with the variant left empty.
        // Callers must look at the variant's type and not rely on SUCCEEDED alone.
        RETURN_HR_IF(S_FALSE, found == values_.end());
        BSTR text = nullptr;
        RETURN_IF_FAILED(CopyToBstr(found->second, &text));
        // The type is set only after the copy succeeded, so a failure leaves an empty variant.
        value->vt = VT_BSTR;
        value->bstrVal = text;
        return S_OK;
    }

private:
    ~HistoryContent() override = default;
    // The first child of each name.
    const std::map<std::wstring, std::wstring> values_;
};

// Whether the text declares a document type or an entity, in any case.
bool HasDeclarations(std::string_view bytes)
{
    // Works on a lowered copy because the search is for lower-case text. It looks at raw bytes, so
    // a match inside a comment or a CDATA section counts too.
    std::string lowered(bytes);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered.find("<!doctype") != std::string::npos || lowered.find("<!entity") != std::string::npos;
}

// Opens a history file and keeps its content until the next Open. Apart from a null output
// pointer, Open reports trouble through its flag and still returns S_OK, so callers must read the
// flag.
class HistoryFileReader final : public platform::PlatformObject<IGPHistoryFileReader> {
public:
    HRESULT Open(BSTR path, VARIANT_BOOL* opened) override
    {
        RETURN_IF_NULL_OUT(opened);
        *opened = VARIANT_FALSE;
        // Dropping the old content first means a failed Open can't leave the previous file's
        // values behind.
        content_ = nullptr;
        const std::wstring_view text = BstrView(path);
        // Local files only: no URL and none of GDAL's virtual paths.
        if (text.empty() || text.find(L"://") != std::wstring_view::npos || text.starts_with(L"/vsi") ||
            text.find(L'\0') != std::wstring_view::npos)
            return S_OK;
        std::string bytes;
        // The size limit is applied while reading, before any parsing. A file that can't be read
        // simply counts as not opened.
        if (FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(text), kMaxHistoryFileBytes, bytes)))
            return S_OK;
        if (SUCCEEDED(toolrunner::ReadHistoryText(bytes, content_.put())) && content_)
            *opened = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_Content(IGPHistoryContent** content) override
    {
        CLEAR_OUT_OR_RETURN(content);
        // Before a successful Open the caller gets S_FALSE and a null pointer.
        return content_ ? content_.copy_to(content) : S_FALSE;
    }

private:
    ~HistoryFileReader() override = default;
    ComPtr<IGPHistoryContent> content_;
};

// Runs during static initialisation, which is how the reader becomes creatable by its class id.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_GPHistoryFileReader, &platform::CreatePlatformObject<HistoryFileReader>));

} // namespace

namespace toolrunner {

HRESULT ReadHistoryText(std::string_view bytes, IGPHistoryContent** content)
{
    CLEAR_OUT_OR_RETURN(content);
    // Tested before the parser sees the text, so input with declarations or NUL bytes never
    // reaches it.
    RETURN_HR_IF(E_FAIL, HasDeclarations(bytes) || bytes.find('\0') != std::string_view::npos);
    return kavo::Boundary([&]() -> HRESULT {
        pt::ptree tree;
        try {
            std::istringstream stream{std::string(bytes)};
            // Boost reports malformed XML by throwing; the handler below turns that into E_FAIL.
            pt::read_xml(stream, tree, pt::xml_parser::no_comments);
        } catch (const pt::ptree_error&) {
            return E_FAIL;
        }
        // One root element.
        RETURN_HR_IF(E_FAIL, tree.size() != 1 || tree.front().first == "<xmlattr>");
        std::map<std::wstring, std::wstring> values;
        // Only direct children of the root are taken, each with its own text; deeper elements are
        // ignored. The root's name is not checked.
        for (const auto& [name, child] : tree.front().second) {
            // Boost stores an element's attributes as a child with this reserved name, which must
            // not be taken for a history value.
            if (name == "<xmlattr>" || name == "<xmlcomment>")
                continue;
            std::wstring wideName;
            std::wstring wideText;
            RETURN_HR_IF(E_FAIL, !WideFromUtf8(name, wideName) || !WideFromUtf8(child.data(), wideText));
            // emplace does nothing when the name is already there, so the first of several equal
            // elements wins: ticks of 5 followed by ticks of 7 gives 5. Names or texts that are
            // not valid UTF-8 have already failed the whole read.
            values.emplace(std::move(wideName), std::move(wideText));
        }
        *content = new HistoryContent(std::move(values));
        return S_OK;
    });
}

} // namespace toolrunner
