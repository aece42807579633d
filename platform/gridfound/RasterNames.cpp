// Names of rasters beyond the plain files of a folder, the address tests
// beside them, and the web coverage raster, which never connects. Function templates are only kept: nothing runs them.
#include "gridfound/RasterNames.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "gridfound/Raster.h"
#include "gridfound/RasterCompression.h"
#include "gridfound/RasterPaths.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/JSONObject.h"
#include "oxbase/Variant.h"

#include <map>
#include <vector>

namespace {

// A null BSTR reads as empty text. The length comes from the BSTR itself, so embedded nulls are
// kept; the view borrows the caller's memory and must not outlive it.
std::wstring_view View(BSTR text) { return {text ? text : L"", text ? SysStringLen(text) : 0}; }

// The path segments of an "http:" or "https:" address after its host,
// without query or fragment; none for any other text.
bool AddressSegments(std::wstring_view address, std::wstring_view& root, std::vector<std::wstring_view>& segments)
{
    std::size_t scheme = 0;
    if (kavo::StartsWithNoCase(address, L"https://"))
        scheme = 8;
    else if (kavo::StartsWithNoCase(address, L"http://"))
        scheme = 7;
    else
        return false;
    // With neither mark present, find_first_of gives npos and the minimum keeps the whole address.
    const std::wstring_view text = address.substr(0, std::min(address.find_first_of(L"?#"), address.size()));
    const std::size_t hostEnd = text.find(L'/', scheme);
    if (hostEnd == scheme || hostEnd == std::wstring_view::npos)
        return false;
    // Both root and the segments are views into the caller's address. UpTo relies on this shared
    // buffer, so the address must stay alive as long as they are used.
    root = text;
    for (std::size_t at = hostEnd + 1; at <= text.size();) {
        const std::size_t end = std::min(text.find(L'/', at), text.size());
        if (end > at)
            segments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// The index of the first segment of that kind after a service name; npos
// when there is none.
std::size_t KindSegment(const std::vector<std::wstring_view>& segments, std::wstring_view kind)
{
    // The search starts at 1, so that a hit has a segment before it. Callers read segments[at - 1]
    // as the service name without a check of their own.
    for (std::size_t index = 1; index < segments.size(); ++index)
        if (kavo::EqualsNoCase(segments[index], kind))
            return index;
    return std::wstring_view::npos;
}

// The address up to the end of the segment.
std::wstring UpTo(std::wstring_view root, std::wstring_view segment)
{
    return std::wstring(root.substr(0, static_cast<std::size_t>(segment.data() - root.data()) + segment.size()));
}

class RasterPathName final : public platform::PlatformObject<IRasterPathName, IName> {
public:
    // Returns 0 when the path was taken and 1 otherwise. The raster is opened only as a test and
    // let go on return; a path that does not open leaves the earlier path_ in place.
    LONG SetRasterPath(BSTR path) override
    {
        ComPtr<IRaster> raster;
        if (FAILED(gridfound::OpenRaster(View(path), raster.put())) || !raster)
            return 1;
        return kavo::Boundary([&] {
                   path_ = View(path);
                   return S_OK;
               }) == S_OK
                   ? 0
                   : 1;
    }

    // IName: the name string is the raster's path.
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(path_).copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        // Until SetRasterPath has succeeded with a path there is nothing to open.
        RETURN_HR_IF(E_UNEXPECTED, path_.empty());
        ComPtr<IRaster> raster;
        // The raster is opened anew on each call, so this can fail even though SetRasterPath once
        // succeeded, for instance when the file has since gone.
        RETURN_IF_FAILED(gridfound::OpenRaster(path_, raster.put()));
        return QueryTo<IUnknown>(raster, object);
    }

private:
    ~RasterPathName() override = default;
    std::wstring path_;
};

class RasterServiceArguments final : public platform::PlatformObject<IRasterServiceArguments> {
public:
    HRESULT put_ServiceURL(BSTR address) override
    {
        return kavo::Boundary([&] {
            // The address is stored as given, with no test of its form; a null one is stored as
            // empty text.
            address_ = View(address);
            return S_OK;
        });
    }
    HRESULT get_ServiceURL(BSTR* address) override { return BString(address_).copy_to(address); }

private:
    ~RasterServiceArguments() override = default;
    std::wstring address_;
};

// The text is fixed at construction. An object made through activation has empty text, while
// DeserializeRasterFunctionTemplate passes in the JSON it was given.
class RasterFunction final : public platform::PlatformObject<IRasterFunction> {
public:
    RasterFunction() = default;
    explicit RasterFunction(std::wstring text) : text_(std::move(text)) {}
    HRESULT get_TemplateText(BSTR* text) override { return BString(text_).copy_to(text); }

private:
    ~RasterFunction() override = default;
    std::wstring text_;
};

class RasterFunctionArguments final : public platform::PlatformObject<IRasterFunctionArguments> {
public:
    HRESULT PutValue(BSTR name, VARIANT value) override
    {
        return kavo::Boundary([&] {
            // Putting a name again replaces its value. Names are compared exactly, so "Raster" and
            // "raster" are two entries; a null name shares the entry of the empty one.
            values_[std::wstring(View(name))] = Variant(value);
            return S_OK;
        });
    }
    HRESULT GetValue(BSTR name, VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        VariantInit(value);
        const auto found = values_.find(std::wstring(View(name)));
        // An unknown name is no failure: the caller gets an empty VARIANT and S_FALSE, so a
        // SUCCEEDED test alone does not tell that the value exists.
        if (found == values_.end())
            return S_FALSE;
        return found->second.CopyTo(value);
    }

private:
    ~RasterFunctionArguments() override = default;
    std::map<std::wstring, Variant> values_;
};

// A function's raster: the function and its arguments, held; it is never
// opened on this platform.
class FunctionRasterName final : public platform::PlatformObject<IFunctionRasterName, IName> {
public:
    HRESULT putref_RasterFunction(IUnknown* function) override
    {
        function_ = ComPtr<IUnknown>(function);
        return S_OK;
    }
    HRESULT get_RasterFunction(IUnknown** function) override { return function_.copy_to(function); }
    HRESULT putref_Arguments(IUnknown* arguments) override
    {
        arguments_ = ComPtr<IUnknown>(arguments);
        return S_OK;
    }
    HRESULT get_Arguments(IUnknown** arguments) override { return arguments_.copy_to(arguments); }
    HRESULT get_Properties(IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        return E_NOTIMPL;
    }

    HRESULT put_NameString(BSTR text) override
    {
        return kavo::Boundary([&] {
            // The name string is kept on its own; setting it changes neither the function nor the
            // arguments.
            nameString_ = View(text);
            return S_OK;
        });
    }
    HRESULT get_NameString(BSTR* text) override { return BString(nameString_).copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return E_NOTIMPL;
    }

private:
    ~FunctionRasterName() override = default;
    ComPtr<IUnknown> function_;
    ComPtr<IUnknown> arguments_;
    std::wstring nameString_;
};

// The web coverage raster: connecting is a download, which no stand-in
// does on its own, so every coverage text is refused.
class WCSRaster final : public platform::PlatformObject<IRasterCompression> {
public:
    HRESULT get_CompressionType(BSTR* type) override { return BString(L"NONE").copy_to(type); }
    HRESULT ConnectCoverage(BSTR) override { return E_ACCESSDENIED; }

private:
    ~WCSRaster() override = default;
};

// Registration happens while the static objects are initialised. The && chain stops at the first
// failure, which leaves the classes after it unregistered.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterPathName, &platform::CreatePlatformObject<RasterPathName>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterServiceArguments,
                                         &platform::CreatePlatformObject<RasterServiceArguments>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_FunctionRasterName,
                                         &platform::CreatePlatformObject<FunctionRasterName>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterFunction, &platform::CreatePlatformObject<RasterFunction>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterFunctionArguments,
                                         &platform::CreatePlatformObject<RasterFunctionArguments>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_WCSRaster, &platform::CreatePlatformObject<WCSRaster>));

} // namespace

// Returns 0 on success and 1 on failure, and the out pointer is null after a failure. The JSON is
// kept as text and not interpreted, so any object that can be written as a string is accepted.
int DeserializeRasterFunctionTemplate(IJSONObject* json, IUnknown** function)
{
    if (!function)
        return 1;
    *function = nullptr;
    BString text;
    if (!json || FAILED(json->ToJSONString(nullptr, text.put())))
        return 1;
    return kavo::Boundary([&] {
               *function = static_cast<IRasterFunction*>(new RasterFunction(std::wstring(text.view())));
               return S_OK;
           }) == S_OK
               ? 0
               : 1;
}

namespace RasterUtil {

bool ParseImageServiceURL(std::wstring_view address, std::wstring& service, std::wstring& name, std::wstring& rest)
{
    std::wstring_view root;
    std::vector<std::wstring_view> segments;
    if (!AddressSegments(address, root, segments))
        return false;
    const std::size_t at = KindSegment(segments, L"ImageServer");
    if (at == std::wstring_view::npos)
        return false;
    service = UpTo(root, segments[at]);
    name = std::wstring(segments[at - 1]);
    rest.clear();
    for (std::size_t index = at + 1; index < segments.size(); ++index) {
        if (!rest.empty())
            rest += L'/';
        // The segments are joined by single slashes, so rest has no leading, doubled or trailing
        // slash even if the address had them.
        rest += segments[index];
    }
    return true;
}

bool IsFeatureServiceURL(std::wstring_view address)
{
    std::wstring_view root;
    std::vector<std::wstring_view> segments;
    return AddressSegments(address, root, segments) && KindSegment(segments, L"FeatureServer") != std::wstring_view::npos;
}

// Does the work of ParseImageServiceURL for a kind the caller chooses, without the rest. Mind the
// result: 0 means parsed and 1 means refused, the reverse of the bool functions beside it. The
// outputs are written only on 0.
int ParseRudServiceURL(std::wstring_view address, std::wstring_view kind, std::wstring& service, std::wstring& name)
{
    std::wstring_view root;
    std::vector<std::wstring_view> segments;
    if (kind.empty() || !AddressSegments(address, root, segments))
        return 1;
    const std::size_t at = KindSegment(segments, kind);
    if (at == std::wstring_view::npos)
        return 1;
    service = UpTo(root, segments[at]);
    name = std::wstring(segments[at - 1]);
    return 0;
}

// Gives the file inside a subdataset text; any other path comes back unchanged.
// NETCDF:"C:\a.nc":band yields C:\a.nc, the part between the first two quotes.
std::wstring ExtractFileName(std::wstring_view path)
{
    if (!gridfound::IsSubDataset(path))
        return std::wstring(path);
    if (const std::size_t open = path.find(L'"'); open != std::wstring_view::npos) {
        const std::size_t close = path.find(L'"', open + 1);
        if (close != std::wstring_view::npos)
            return std::wstring(path.substr(open + 1, close - open - 1));
    }
    const std::size_t number = path.find(L':');
    // The unquoted form is NITF_IM:n:file, and the file starts after the second colon. Searching
    // forward rather than from the end keeps a drive colon: NITF_IM:0:C:\a.ntf yields C:\a.ntf.
    const std::size_t last = path.find(L':', number + 1);
    return last == std::wstring_view::npos ? std::wstring(path) : std::wstring(path.substr(last + 1));
}

} // namespace RasterUtil
