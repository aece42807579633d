// The JSON object on Boost.JSON.
#include "oxbase/JSONObject.h"

#include "oxbase/JSONTokens.h"

#include "oxbase/JSONReader.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace json = boost::json;
namespace jsontext = platform::jsontext;

namespace {

// A double as a JSON value: null for one that is no finite number, which
// JSON cannot write.
json::value JsonDouble(double value)
{
    return std::isfinite(value) ? json::value(value) : json::value(nullptr);
}

// The value of a JSON object's or array's compact text.
template <class Face>
HRESULT ParsedText(Face* face, json::value& parsed)
{
    // Going through text works for any implementation of the interface, not just the classes here.
    // The result is a copy, so later changes to the source do not show in it.
    BString text;
    RETURN_IF_FAILED(face->ToJSONString(nullptr, text.put()));
    return kavo::Boundary([&]() -> HRESULT {
        boost::system::error_code error;
        json::parse_options options;
        // The same depth limit as in ParseString, in place of the library's own default, so
        // nesting is judged alike on both ways in.
        options.max_depth = jsontext::kMaxDepth;
        parsed = json::parse(Utf8FromWide(text.view()), error, {}, options);
        RETURN_HR_IF(E_FAIL, error.failed());
        return S_OK;
    });
}

// Takes the value that comes next on a reader as compact text, when it is
// of the kind (kJSONObject, kJSONArray).
HRESULT ReadWhole(IJSONReader* reader, JSONValueKind wanted, BString& text)
{
    RETURN_HR_IF_NULL(E_POINTER, reader);
    JSONValueKind kind = kJSONNoValue;
    // The kind is checked before the value is read, so a value of the wrong kind is refused
    // without calling ReadValueJSON.
    RETURN_IF_FAILED(reader->PeekValueKind(&kind));
    RETURN_HR_IF(E_UNEXPECTED, kind != wanted);
    return reader->ReadValueJSON(text.put());
}

// Keeps the members in object_ and, beside them, a cached text in text_. A method that changes a
// member must clear text_, or ToJSONString would go on returning the old text.
class JSONObject final : public platform::PlatformObject<IJSONObject, IJSONReadable> {
public:
    HRESULT ParseString(BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::string compact;
            // ObjectStart asks for text whose outermost value is an object, which as_object relies
            // on below.
            RETURN_IF_FAILED(jsontext::CompactOf(BstrView(text), jsontext::TokenKind::ObjectStart, compact));
            json::parse_options options;
            options.max_depth = jsontext::kMaxDepth;
            // This form of parse throws on bad text. The exception leaves before either field is
            // assigned, so a failed parse keeps the earlier content.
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
            // Empty can stand for "out of date" because no object serialises to nothing: even one
            // without members gives "{}". The new text is kept, so repeated calls without a change
            // do not serialise again.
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
            // if_contains gives null for a missing name, whereas the index operator would add the
            // member.
            const json::value* member = object_.if_contains(Utf8FromWide(BstrView(name)));
            // A missing member and one that is not a string both succeed with an empty text, and a
            // number is not converted. Only found tells these cases from a member that is really
            // "". Either output may be null, so a caller can ask just whether the string is there.
            if (!member || !member->is_string())
                return text ? CopyToBstr(L"", text) : S_OK;
            if (found)
                *found = VARIANT_TRUE;
            const json::string& value = member->as_string();
            // The view is built with its size, so a null character inside the string does not cut
            // it short.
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
            // The members are copied, so changes to the returned object do not reach this one. Its
            // text_ is still empty and is written when first asked for.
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
            // A new name is added, and a name already present has its value replaced, so adding
            // "a" twice leaves one member with the second value.
            object_[Utf8FromWide(BstrView(name))] = Utf8FromWide(BstrView(text));
            text_.clear();
            return S_OK;
        });
    }
    // Any value other than VARIANT_FALSE becomes true, so a caller passing 1 instead of
    // VARIANT_TRUE, which is -1, still gets true.
    HRESULT AddBoolean(BSTR name, VARIANT_BOOL value) override { return Add(name, json::value(value != VARIANT_FALSE)); }
    HRESULT AddLong(BSTR name, LONG value) override { return Add(name, json::value(static_cast<std::int64_t>(value))); }
    HRESULT AddDouble(BSTR name, double value) override { return Add(name, JsonDouble(value)); }
    HRESULT AddJSONObject(BSTR name, IJSONObject* object) override
    {
        RETURN_IF_NULL_OUT(object);
        json::value parsed;
        RETURN_IF_FAILED(ParsedText(object, parsed));
        return Add(name, std::move(parsed));
    }
    HRESULT AddJSONArray(BSTR name, IJSONArray* array) override
    {
        RETURN_IF_NULL_OUT(array);
        json::value parsed;
        RETURN_IF_FAILED(ParsedText(array, parsed));
        return Add(name, std::move(parsed));
    }

private:
    ~JSONObject() override = default;

    // The shared path of the Add methods that do not take a string. The value is moved in, and the
    // cached text is dropped after the change.
    HRESULT Add(BSTR name, json::value value)
    {
        return kavo::Boundary([&] {
            object_[Utf8FromWide(BstrView(name))] = std::move(value);
            text_.clear();
            return S_OK;
        });
    }

    json::object object_;
    // The compact text while the object is as it was read; empty once it
    // changes, and then written from the members.
    std::string text_;
};

// The JSON list object keeps its array, and its compact text while it is
// as it was read.
class JSONListObject final : public platform::PlatformObject<IJSONArray, IJSONReadable> {
public:
    HRESULT ParseString(BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::string compact;
            RETURN_IF_FAILED(jsontext::CompactOf(BstrView(text), jsontext::TokenKind::ArrayStart, compact));
            json::parse_options options;
            options.max_depth = jsontext::kMaxDepth;
            json::value parsed = json::parse(compact, {}, options);
            array_ = std::move(parsed.as_array());
            text_ = std::move(compact);
            return S_OK;
        });
    }
    HRESULT get_Count(LONG* count) override
    {
        // A size beyond the range of LONG is reported as 2147483647 instead of wrapping to a
        // negative number.
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(std::min<std::size_t>(array_.size(), std::numeric_limits<LONG>::max()));
        return S_OK;
    }
    HRESULT get_Element(LONG index, VARIANT* value) override;
    HRESULT AddLong(LONG value) override { return Append(json::value(static_cast<std::int64_t>(value))); }
    HRESULT AddJSONObject(IJSONObject* object) override
    {
        RETURN_IF_NULL_OUT(object);
        json::value parsed;
        RETURN_IF_FAILED(ParsedText(object, parsed));
        return Append(std::move(parsed));
    }
    HRESULT ToJSONString(IUnknown*, BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        return kavo::Boundary([&] {
            if (text_.empty())
                text_ = json::serialize(array_);
            return CopyToBstr(WideFromUtf8(text_), text);
        });
    }
    HRESULT ReadFromReader(IJSONReader* reader) override
    {
        BString text;
        RETURN_IF_FAILED(ReadWhole(reader, kJSONArray, text));
        return ParseString(text.get());
    }

private:
    ~JSONListObject() override = default;

    // Adds at the end and drops the cached text, so the next ToJSONString writes the array afresh.
    HRESULT Append(json::value value)
    {
        return kavo::Boundary([&] {
            array_.push_back(std::move(value));
            text_.clear();
            return S_OK;
        });
    }

    json::array array_;
    // A new list starts with the text that matches its empty array. Code that fills array_
    // directly must clear this, or the list would still be written as "[]".
    std::string text_ = "[]";
};

// Gives one element as a VARIANT that the caller must clear. Objects and arrays come back as new
// objects holding copies, so changing them leaves this list as it is.
HRESULT JSONListObject::get_Element(LONG index, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    // Done before the index check, so the caller has a valid empty VARIANT even when the call
    // fails.
    VariantInit(value);
    if (index < 0 || static_cast<std::size_t>(index) >= array_.size())
        return E_INVALIDARG;
    return kavo::Boundary([&]() -> HRESULT {
        const json::value& element = array_[static_cast<std::size_t>(index)];
        if (element.is_object()) {
            auto made = ComPtr<JSONObject>::attach(new JSONObject);
            BString text(WideFromUtf8(json::serialize(element)));
            // The element passes through text, so the new object gets its members and its cached
            // text together. If this fails, made releases the object.
            RETURN_IF_FAILED(made->ParseString(text.get()));
            value->vt = VT_UNKNOWN;
            // The class has two interfaces with IUnknown beneath them, so the cast chooses the one
            // to convert through. detach hands the reference over to the VARIANT, which then owns
            // it.
            value->punkVal = static_cast<IJSONObject*>(made.detach());
            return S_OK;
        }
        if (element.is_array()) {
            auto made = ComPtr<JSONListObject>::attach(new JSONListObject);
            made->array_ = element.as_array();
            // Needed because a new list starts with "[]", which would otherwise be returned for
            // the copied elements.
            made->text_.clear();
            value->vt = VT_UNKNOWN;
            value->punkVal = static_cast<IJSONArray*>(made.detach());
            return S_OK;
        }
        Variant held;
        if (element.is_string()) {
            const json::string& text = element.as_string();
            held = Variant::FromString(WideFromUtf8(std::string_view(text.data(), text.size())));
        } else if (element.is_bool()) {
            held = Variant::FromBool(element.as_bool());
        } else if (element.is_null()) {
            held = Variant::Null();
        } else if (element.is_int64() && element.as_int64() >= std::numeric_limits<LONG>::min() &&
                   element.as_int64() <= std::numeric_limits<LONG>::max()) {
            // Integers that fit a LONG keep their integer type: 2147483647 comes back as one,
            // while 2147483648 goes to the next branch and becomes a double.
            held = Variant::FromI4(static_cast<LONG>(element.as_int64()));
        } else {
            // Takes the remaining numbers: doubles and integers outside the range of LONG.
            // Integers beyond 2^53 may be rounded here.
            held = Variant::FromR8(element.to_number<double>());
        }
        held.detach(value);
        return S_OK;
    });
}

// The registrations are joined by &&, so the list class is registered only when the object class
// was.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_JSONObject, &platform::CreatePlatformObject<JSONObject>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_JSONListObject, &platform::CreatePlatformObject<JSONListObject>));

} // namespace
