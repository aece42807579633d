// Hosted-service helpers: service addresses, the input layer that fetches a
// service layer's definition and records, and the parts of a definition.
#include "toolrunner/HostedGPUtil.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/JSONTokens.h"
#include "oxbase/String.h"
#include "storefound/IField.h"
#include "storefound/IQueryFilter.h"
#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"
#include "toolrunner/Download.h"

#include <algorithm>
#include <cctype>

namespace HostedGPUtil {
namespace {

// Unreserved characters stay, everything else is percent-encoded (UTF-8).
std::wstring EscapeQueryValue(std::wstring_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring out;
    // Working on UTF-8 bytes means one character can give several escapes: "é" is the bytes C3 A9
    // and becomes "%C3%A9". The unsigned type keeps bytes above 7F positive, which both isalnum
    // and the index into kHex need.
    for (unsigned char c : Utf8FromWide(text)) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += static_cast<wchar_t>(kHex[c >> 4]);
            out += static_cast<wchar_t>(kHex[c & 0xF]);
        }
    }
    return out;
}

// Open must succeed before get_LayerDefinition or Query, which return E_UNEXPECTED while
// definition_ is empty. Open may be called again to point the same object at another layer.
class HostedGPInputLayer final : public platform::PlatformObject<IRecordSetLayerMetaData> {
public:
    HRESULT Open(BSTR url, BSTR token, BSTR referer) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            // Clearing first makes a failed Open leave the layer closed, even if an earlier Open
            // had succeeded.
            definition_.clear();
            recordsAvailable_ = false;
            // The requests append their own "?f=json" or "/query?...", so a query part left in the
            // address would spoil them. Without a "?" find returns npos, which min cuts to the
            // full length, keeping the whole text.
            const std::wstring_view given = BstrView(url);
            // The layer's address without a query part.
            url_.assign(given.substr(0, std::min(given.find(L'?'), given.size())));
            token_.assign(BstrView(token));
            referer_.assign(BstrView(referer));
            // Tested after the cut, so an address that is nothing but a query part is refused as
            // well.
            RETURN_HR_IF(E_INVALIDARG, url_.empty());
            std::string body;
            RETURN_IF_FAILED(Download::ToMemory(url_ + L"?f=json", Credentials(), body));
            // The definition must be a JSON object.
            ComPtr<IJSONObject> parsed;
            // The parsed object is only a check and is dropped. The text is stored after it
            // passes, so a definition_ that is not empty has always parsed once.
            RETURN_IF_FAILED(ParseDefinition(WideFromUtf8(body), parsed));
            definition_ = WideFromUtf8(body);
            return S_OK;
        });
    }
    HRESULT get_LayerDefinition(IJSONObject** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        RETURN_HR_IF(E_UNEXPECTED, definition_.empty());
        return kavo::Boundary([&]() -> HRESULT {
            // Each call parses the stored text into a new object, so what a caller does to its
            // copy does not change the layer's definition.
            ComPtr<IJSONObject> parsed;
            RETURN_IF_FAILED(ParseDefinition(definition_, parsed));
            *definition = parsed.detach();
            return S_OK;
        });
    }
    // Succeeds with a null pointer, so callers must test the result and not just the HRESULT.
    HRESULT get_PropertySet(IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        return S_OK;
    }
    // True once a Query has succeeded since the last Open. A later Query that fails does not take
    // it back.
    HRESULT get_RecordsAvailable(VARIANT_BOOL* available) override
    {
        RETURN_IF_NULL_OUT(available);
        *available = recordsAvailable_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_ResetFilter(VARIANT_BOOL* reset) override
    {
        RETURN_IF_NULL_OUT(reset);
        *reset = VARIANT_FALSE;
        return S_OK;
    }
    // Of the filter only the where clause is sent, and every field is requested. The replacement
    // filter is optional and is always handed back as null.
    HRESULT Query(IQueryFilter* filter, IRecordSet** records, IQueryFilter** replacement) override
    {
        CLEAR_OUT_OR_RETURN(records);
        if (replacement)
            *replacement = nullptr;
        RETURN_HR_IF(E_UNEXPECTED, definition_.empty());
        return kavo::Boundary([&]() -> HRESULT {
            BString where;
            if (filter)
                RETURN_IF_FAILED(filter->get_WhereClause(where.put()));
            // The request always carries a condition: no filter, or an empty clause, becomes
            // "1=1", which holds for every row.
            const std::wstring clause = where.view().empty() ? std::wstring(L"1=1") : std::wstring(where.view());
            std::string body;
            // Escaping keeps a "&" or "=" inside the clause from being read as the end of the
            // parameter: A='x&y' is sent as A%3D%27x%26y%27.
            RETURN_IF_FAILED(Download::ToMemory(url_ + L"/query?where=" + EscapeQueryValue(clause) +
                                                    L"&outFields=*&f=json",
                                                Credentials(), body));
            ComPtr<IRecordSetJSONConverter> converter;
            RETURN_IF_FAILED(CoCreateInstance(CLSID_RecordSetJSONConverter, nullptr, CLSCTX_INPROC_SERVER,
                                              IRecordSetJSONConverter::iid, converter.put_void()));
            RETURN_IF_FAILED(converter->ReadRecordSet(BString(WideFromUtf8(body)).get(), records));
            recordsAvailable_ = true;
            return S_OK;
        });
    }

private:
    ~HostedGPInputLayer() override = default;

    Download::Credentials Credentials() const { return {token_, referer_}; }

    // Takes the text as an argument so that Open can test a body before storing it. On failure
    // parsed may already hold an object that read nothing, so use it only after success.
    static HRESULT ParseDefinition(const std::wstring& text, ComPtr<IJSONObject>& parsed)
    {
        RETURN_IF_FAILED(CoCreateInstance(CLSID_JSONObject, nullptr, CLSCTX_INPROC_SERVER, IJSONObject::iid,
                                          parsed.put_void()));
        return parsed->ParseString(BString(text).get());
    }

    std::wstring url_;
    std::wstring token_;
    std::wstring referer_;
    std::wstring definition_;
    bool recordsAvailable_ = false;
};

} // namespace

HRESULT ParseRudServiceUrl(std::wstring_view url, std::wstring_view acceptedTypes, std::wstring& serviceType)
{
    serviceType.clear();
    // URL schemes, folders and service type words fold in ASCII only.
    const std::wstring lower = kavo::FoldedAscii(url);
    if (lower.rfind(L"https://", 0) != 0 && lower.rfind(L"http://", 0) != 0)
        return E_INVALIDARG;
    constexpr std::wstring_view kServices = L"/rest/services/";
    const std::size_t services = lower.find(kServices);
    if (services == std::wstring::npos)
        return E_INVALIDARG;
    // The spaces around the list and around each part allow whole words only, so a folder called
    // "map" does not match "mapserver".
    const std::wstring accepted = L" " + kavo::FoldedAscii(acceptedTypes) + L" ";
    // The service type is the first part after the services' folder that
    // the accepted list names.
    std::size_t start = services + kServices.size();
    while (start < lower.size()) {
        std::size_t end = lower.find_first_of(L"/?", start);
        if (end == std::wstring::npos)
            end = lower.size();
        const std::wstring part = lower.substr(start, end - start);
        if (!part.empty() && accepted.find(L" " + part + L" ") != std::wstring::npos) {
            // The result keeps the spelling of url, not the folded one. This relies on folding
            // leaving the length unchanged, so that offsets in lower also fit url.
            serviceType.assign(url.substr(start, end - start));
            return S_OK;
        }
        // The search ends where the query begins, so a type named only in a parameter is not
        // found. Empty parts from doubled slashes are stepped over.
        if (end >= lower.size() || lower[end] == L'?')
            break;
        start = end + 1;
    }
    return E_INVALIDARG;
}

// The new layer holds no definition yet; the caller has to Open it. attach takes over the object's
// first reference without adding one.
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
    BString text;
    RETURN_IF_FAILED(definition->ToJSONString(nullptr, text.put()));
    // The members are copied as the definition wrote them, numbers too: a
    // number past a double's range stays the text it was.
    return kavo::Boundary([&]() -> HRESULT {
        using platform::jsontext::TokenKind;
        platform::jsontext::TokenList list;
        RETURN_IF_FAILED(platform::jsontext::TokenizeWide(text.view(), list));
        RETURN_HR_IF(E_INVALIDARG, list.tokens.empty() || list.tokens[0].kind != TokenKind::ObjectStart);
        std::string specific = "{";
        // The output follows the order of this list and leaves out what is absent:
        // {"fields":[],"id":3,"name":"A"} becomes {"name":"A","fields":[]}.
        for (const char* member :
             {"name", "geometryType", "hasZ", "hasM", "spatialReference", "objectIdField", "fields"}) {
            // A repeated key holds its last value.
            std::size_t found = 0;
            // Token 0 opens the object, token 1 is the first key and each value follows its key.
            // After skips a whole value with its nested content, so a "name" inside "fields" is
            // never mistaken for the layer's own. A value's index is at least 2, which frees 0 to
            // mean absent.
            for (std::size_t key = 1; key < list.tokens[0].close; key = list.After(key + 1))
                if (list.Text(list.tokens[key]) == member)
                    found = key + 1;
            if (found == 0)
                continue;
            if (specific.size() > 1)
                specific += ',';
            platform::jsontext::AppendQuoted(member, specific);
            specific += ':';
            platform::jsontext::AppendCompact(list, found, specific);
        }
        specific += '}';
        return target->ParseString(BString(WideFromUtf8(specific)).get());
    });
}

// Each output is optional. They are cleared before the definition is checked, so a null definition
// still leaves them null.
HRESULT GetFieldsFromLayerDef(IJSONObject* definition, IUnknown** fields, BSTR* objectIdField, BSTR* shapeField)
{
    if (fields)
        *fields = nullptr;
    if (objectIdField)
        *objectIdField = nullptr;
    if (shapeField)
        *shapeField = nullptr;
    RETURN_IF_NULL_OUT(definition);
    BString text;
    RETURN_IF_FAILED(definition->ToJSONString(nullptr, text.put()));
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IFields> list;
        std::wstring objectId, shape;
        RETURN_IF_FAILED(RecordSetFieldsFromJson(Utf8FromWide(text.view()), list.put(), objectId, &shape));
        // A definition that names no such field is no error: the output stays null and the call
        // succeeds.
        if (objectIdField && !objectId.empty())
            RETURN_IF_FAILED(CopyToBstr(objectId, objectIdField));
        if (shapeField && !shape.empty())
            RETURN_IF_FAILED(CopyToBstr(shape, shapeField));
        // Handed over last, so that a failed copy of a name leaves fields null and the list is
        // released here.
        if (fields && list)
            *fields = list.detach();
        return S_OK;
    });
}

} // namespace HostedGPUtil
