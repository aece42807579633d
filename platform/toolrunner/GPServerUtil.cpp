// Saving a data file value's data to disk: downloaded for remote data,
// written from the payload otherwise.
#include "toolrunner/GPServerUtil.h"

#include "cloudlink/ServerConnections.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/WexData.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "toolrunner/Download.h"
#include "veltraxis/IGPDataFile.h"

#include <string>
#include <string_view>

namespace GPServerUtil {
namespace {

constexpr LONG kRemote = 1;

HRESULT WritePayload(IWexData* data, const std::wstring& path)
{
    ULONG size = 0;
    RETURN_IF_FAILED(data->get_Size(&size));
    std::string bytes(size, '\0');
    RETURN_IF_FAILED(data->GetBytes(size, reinterpret_cast<BYTE*>(bytes.data())));
    return Download::WriteNewFile(path, bytes);
}

} // namespace

HRESULT SaveDataFile(IGPDataFile* dataFile, const std::wstring& path, IUnknown** element)
{
    if (element)
        *element = nullptr;
    RETURN_IF_NULL_OUT(dataFile);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IWexData> data;
        RETURN_IF_FAILED(dataFile->get_Data(data.put()));
        RETURN_HR_IF(E_INVALIDARG, !data || path.empty());
        LONG remote = 0;
        RETURN_IF_FAILED(data->get_Remote(&remote));
        if (remote == kRemote) {
            BString address;
            RETURN_IF_FAILED(data->get_Address(address.put()));
            RETURN_IF_FAILED(Download::ToFile(address.view(), {}, path));
        } else {
            RETURN_IF_FAILED(WritePayload(data.get(), path));
        }
        if (!element)
            return S_OK;
        ComPtr<IDataElement> file;
        if (SUCCEEDED(CoCreateInstance(CLSID_DEFile, nullptr, CLSCTX_INPROC_SERVER, IDataElement::iid,
                                       file.put_void())) &&
            file && SUCCEEDED(file->put_CatalogPath(BString(path).get())))
            *element = file.detach();
        return S_OK;
    });
}

HRESULT GetRudServerConnectionName(const wchar_t* address, IUnknown** connectionName)
{
    CLEAR_OUT_OR_RETURN(connectionName);
    return kavo::Boundary([&]() -> HRESULT {
        const auto trimmed = [](std::wstring_view text) {
            while (!text.empty() && text.back() == L'/')
                text.remove_suffix(1);
            return text;
        };
        const std::wstring_view wanted = trimmed(address ? std::wstring_view(address) : std::wstring_view());
        if (wanted.empty())
            return S_FALSE;
        ComPtr<IServerConnectionUtility> utility;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerConnectionUtility, utility));
        RETURN_HR_IF(E_FAIL, !utility);
        ComPtr<IEnumRudServerConnectionName> servers;
        RETURN_IF_FAILED(utility->GetServerConnectionNames(0, servers.put()));
        RETURN_HR_IF(E_FAIL, !servers);
        RETURN_IF_FAILED(servers->Reset());
        for (ComPtr<IRudServerConnectionName> server; servers->Next(server.put()) == S_OK && server;) {
            ComPtr<IPropertySet> properties;
            if (FAILED(server->get_ConnectionProperties(properties.put())) || !properties)
                continue;
            Variant url;
            BString key(L"URL");
            if (FAILED(properties->GetProperty(key.get(), url.put())) || url.get().vt != VT_BSTR)
                continue;
            if (kavo::EqualsNoCase(trimmed(BstrView(url.get().bstrVal)), wanted)) {
                *connectionName = server.detach();
                return S_OK;
            }
        }
        return S_FALSE;
    });
}

} // namespace GPServerUtil
