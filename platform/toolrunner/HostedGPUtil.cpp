// Hosted-service helpers: service addresses, the (closed) input layer and
// the record-set-specific part of a layer definition.
#include "toolrunner/HostedGPUtil.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/String.h"

#include <cwctype>

namespace HostedGPUtil {
namespace {

std::wstring Lower(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

class HostedGPInputLayer final : public platform::PlatformObject<IRecordSetLayerMetaData> {
public:
    HRESULT Open(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT get_LayerDefinition(IJSONObject** definition) override
    {
        RETURN_IF_NULL_OUT(definition);
        *definition = nullptr;
        return E_UNEXPECTED;
    }
    HRESULT get_PropertySet(IPropertySet** properties) override
    {
        RETURN_IF_NULL_OUT(properties);
        *properties = nullptr;
        return S_OK;
    }
    HRESULT get_RecordsAvailable(VARIANT_BOOL* available) override
    {
        RETURN_IF_NULL_OUT(available);
        *available = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_ResetFilter(VARIANT_BOOL* reset) override
    {
        RETURN_IF_NULL_OUT(reset);
        *reset = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Query(IQueryFilter*, IRecordSet** records, IQueryFilter** replacement) override
    {
        RETURN_IF_NULL_OUT(records);
        *records = nullptr;
        if (replacement)
            *replacement = nullptr;
        return E_UNEXPECTED;
    }

private:
    ~HostedGPInputLayer() override = default;
};

} // namespace

HRESULT ParseRudServiceUrl(std::wstring_view url, std::wstring_view acceptedTypes, std::wstring& serviceType)
{
    serviceType.clear();
    const std::wstring lower = Lower(url);
    if (lower.rfind(L"https://", 0) != 0 && lower.rfind(L"http://", 0) != 0)
        return E_INVALIDARG;
    constexpr std::wstring_view kServices = L"/rest/services/";
    const std::size_t services = lower.find(kServices);
    if (services == std::wstring::npos)
        return E_INVALIDARG;
    const std::wstring accepted = L" " + Lower(acceptedTypes) + L" ";
    // The service type is the first part after the services' folder that
    // the accepted list names.
    std::size_t start = services + kServices.size();
    while (start < lower.size()) {
        std::size_t end = lower.find_first_of(L"/?", start);
        if (end == std::wstring::npos)
            end = lower.size();
        const std::wstring part = lower.substr(start, end - start);
        if (!part.empty() && accepted.find(L" " + part + L" ") != std::wstring::npos) {
            serviceType.assign(url.substr(start, end - start));
            return S_OK;
        }
        if (end >= lower.size() || lower[end] == L'?')
            break;
        start = end + 1;
    }
    return E_INVALIDARG;
}

HRESULT NewHostedGPInputLayer(ComPtr<IRecordSetLayerMetaData>& layer)
{
    return kavo::Boundary([&] {
        layer = ComPtr<IRecordSetLayerMetaData>::attach(new HostedGPInputLayer);
        return S_OK;
    });
}

HRESULT GetRecSetSpecificPropsFromDef(IJSONObject* definition, IJSONObject* target)
{
    RETURN_IF_NULL_OUT(definition);
    RETURN_IF_NULL_OUT(target);
    for (const wchar_t* member : {L"name", L"geometryType", L"objectIdField"}) {
        BString text;
        VARIANT_BOOL found = VARIANT_FALSE;
        RETURN_IF_FAILED(definition->TryGetValueAsString(BString(member).get(), text.put(), &found));
        if (found)
            RETURN_IF_FAILED(target->AddString(BString(member).get(), text.get()));
    }
    return S_OK;
}

HRESULT GetFieldsFromLayerDef(IJSONObject* definition, IUnknown** fields, BSTR* objectIdField)
{
    RETURN_IF_NULL_OUT(definition);
    if (fields)
        *fields = nullptr;
    if (objectIdField)
        *objectIdField = nullptr;
    return S_OK;
}

} // namespace HostedGPUtil
