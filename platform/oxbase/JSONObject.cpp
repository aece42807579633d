// The JSON object on Boost.JSON.
#include "oxbase/JSONObject.h"

#include "JSONTokens.h"

#include "oxbase/JSONReader.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"

#include <boost/json.hpp>

namespace json = boost::json;
namespace jsontext = platform::jsontext;

namespace {

// Takes the value that comes next on a reader as compact text, when it is
// of the kind (kJSONObject, kJSONArray).
HRESULT ReadWhole(IJSONReader* reader, JSONValueKind wanted, BString& text)
{
    RETURN_HR_IF_NULL(E_POINTER, reader);
    JSONValueKind kind = kJSONNoValue;
    RETURN_IF_FAILED(reader->PeekValueKind(&kind));
    RETURN_HR_IF(E_UNEXPECTED, kind != wanted);
    return reader->ReadValueJSON(text.put());
}

class JSONObject final : public platform::PlatformObject<IJSONObject, IJSONReadable> {
public:
    HRESULT ParseString(BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::string compact;
            RETURN_IF_FAILED(jsontext::CompactOf(BstrView(text), jsontext::TokenKind::ObjectStart, compact));
            json::parse_options options;
            options.max_depth = jsontext::kMaxDepth;
            json::value parsed = json::parse(compact, {}, options);
            object_ = std::move(parsed.as_object());
            text_ = std::move(compact);
            return S_OK;
        });
    }
    HRESULT ToJSONString(IUnknown*, BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        return kavo::Boundary([&] {
            if (text_.empty())
                text_ = json::serialize(object_);
            return CopyToBstr(WideFromUtf8(text_), text);
        });
    }
    HRESULT ReadFromReader(IJSONReader* reader) override
    {
        BString text;
        RETURN_IF_FAILED(ReadWhole(reader, kJSONObject, text));
        return ParseString(text.get());
    }
    HRESULT TryGetValueAsString(BSTR name, BSTR* text, VARIANT_BOOL* found) override
    {
        if (text)
            *text = nullptr;
        if (found)
            *found = VARIANT_FALSE;
        return kavo::Boundary([&]() -> HRESULT {
            const json::value* member = object_.if_contains(Utf8FromWide(BstrView(name)));
            if (!member || !member->is_string())
                return text ? CopyToBstr(L"", text) : S_OK;
            if (found)
                *found = VARIANT_TRUE;
            const json::string& value = member->as_string();
            return text ? CopyToBstr(WideFromUtf8(std::string_view(value.data(), value.size())), text) : S_OK;
        });
    }
    HRESULT TryGetValueAsObject(BSTR name, IJSONObject** object, VARIANT_BOOL* found) override
    {
        CLEAR_OUT_OR_RETURN(object);
        if (found)
            *found = VARIANT_FALSE;
        return kavo::Boundary([&]() -> HRESULT {
            const json::value* member = object_.if_contains(Utf8FromWide(BstrView(name)));
            if (!member || !member->is_object())
                return S_OK;
            auto made = ComPtr<JSONObject>::attach(new JSONObject);
            made->object_ = member->as_object();
            if (found)
                *found = VARIANT_TRUE;
            *object = made.detach();
            return S_OK;
        });
    }
    HRESULT AddString(BSTR name, BSTR text) override
    {
        return kavo::Boundary([&] {
            object_[Utf8FromWide(BstrView(name))] = Utf8FromWide(BstrView(text));
            text_.clear();
            return S_OK;
        });
    }
    HRESULT AddJSONObject(BSTR name, IJSONObject* object) override
    {
        RETURN_IF_NULL_OUT(object);
        BString text;
        RETURN_IF_FAILED(object->ToJSONString(nullptr, text.put()));
        return kavo::Boundary([&]() -> HRESULT {
            boost::system::error_code error;
            json::value parsed = json::parse(Utf8FromWide(text.view()), error);
            RETURN_HR_IF(E_FAIL, error);
            object_[Utf8FromWide(BstrView(name))] = std::move(parsed);
            text_.clear();
            return S_OK;
        });
    }

private:
    ~JSONObject() override = default;

    json::object object_;
    // The compact text while the object is as it was read; empty once it
    // changes, and then written from the members.
    std::string text_;
};

// The JSON list object keeps its array as compact text.
class JSONListObject final : public platform::PlatformObject<IJSONArray, IJSONReadable> {
public:
    HRESULT ParseString(BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::string compact;
            RETURN_IF_FAILED(jsontext::CompactOf(BstrView(text), jsontext::TokenKind::ArrayStart, compact));
            text_ = std::move(compact);
            return S_OK;
        });
    }
    HRESULT ToJSONString(IUnknown*, BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        return kavo::Boundary([&] { return CopyToBstr(WideFromUtf8(text_), text); });
    }
    HRESULT ReadFromReader(IJSONReader* reader) override
    {
        BString text;
        RETURN_IF_FAILED(ReadWhole(reader, kJSONArray, text));
        return ParseString(text.get());
    }

private:
    ~JSONListObject() override = default;

    std::string text_ = "[]";
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_JSONObject, &platform::CreatePlatformObject<JSONObject>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_JSONListObject, &platform::CreatePlatformObject<JSONListObject>));

} // namespace
