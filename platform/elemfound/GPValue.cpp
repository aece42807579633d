#include "elemfound/GPValue.h"

#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "toolrunner/GPMessage.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <string>

namespace {

constexpr SHORT kBaseStreamVersion = 1;
constexpr wchar_t kEmptyElement[] = L"IsEmpty";
// JSON texts nest at most this deep before the parser sees them.
constexpr int kMaxJsonDepth = 32;

void AppendJsonString(std::wstring& out, std::wstring_view text)
{
    out += L'"';
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c < 0x20) {
            wchar_t escape[8];
            std::swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    out += L'"';
}

bool JsonNestingAllowed(std::wstring_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inString) {
            if (c == L'\\')
                ++i;
            else if (c == L'"')
                inString = false;
        } else if (c == L'"') {
            inString = true;
        } else if (c == L'{' || c == L'[') {
            if (++depth > kMaxJsonDepth)
                return false;
        } else if (c == L'}' || c == L']') {
            --depth;
        }
    }
    return true;
}

HRESULT DataTypeName(IGPValue* value, BString& name)
{
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(value->get_DataType(type.put()));
    RETURN_HR_IF_NULL(E_FAIL, type);
    return type->get_Name(name.put());
}

} // namespace

GPValue::GPValue(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
    : valueClass_(valueClass), dataTypeClass_(dataTypeClass)
{
}

GPValue::~GPValue() = default;

void GPValue::SetModified() noexcept
{
    dirty_ = VARIANT_TRUE;
    empty_ = VARIANT_FALSE;
}

HRESULT GPValue::get_DataType(IGPDataType** type)
{
    RETURN_IF_NULL_OUT(type);
    *type = nullptr;
    ComPtr<IGPDataType> created;
    RETURN_IF_FAILED(OxCreateInstance(dataTypeClass_, created));
    *type = created.detach();
    return S_OK;
}

HRESULT GPValue::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = empty_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::Empty()
{
    empty_ = VARIANT_TRUE;
    dirty_ = VARIANT_TRUE;
    return S_OK;
}

HRESULT GPValue::SerializeJSONObject(BSTR* json)
{
    RETURN_IF_NULL_OUT(json);
    *json = nullptr;
    return kavo::Boundary([&]() -> HRESULT {
        BString typeName;
        RETURN_IF_FAILED(DataTypeName(this, typeName));
        VARIANT_BOOL empty = VARIANT_FALSE;
        RETURN_IF_FAILED(IsEmpty(&empty));
        std::wstring out = L"{\"dataType\":";
        AppendJsonString(out, typeName.view());
        if (!empty) {
            BString text;
            RETURN_IF_FAILED(GetAsText(text.put()));
            out += L",\"value\":";
            AppendJsonString(out, text.view());
        }
        out += L'}';
        return CopyToBstr(out, json);
    });
}

HRESULT GPValue::DeserializeJSONObject(BSTR json)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, json);
    return kavo::Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(json);
        RETURN_HR_IF(E_INVALIDARG, !JsonNestingAllowed(text));
        boost::property_tree::wptree tree;
        try {
            std::wistringstream stream{std::wstring(text)};
            boost::property_tree::read_json(stream, tree);
        } catch (const boost::property_tree::ptree_error&) {
            return E_INVALIDARG;
        }
        if (auto dataType = tree.get_child_optional(L"dataType")) {
            BString ownName;
            RETURN_IF_FAILED(DataTypeName(this, ownName));
            RETURN_HR_IF(E_INVALIDARG, dataType->data() != ownName.view());
        }
        auto value = tree.get_child_optional(L"value");
        if (!value)
            return Empty();
        RETURN_HR_IF(E_INVALIDARG, !value->empty()); // an object or array, not a text
        BString valueText(value->data());
        ComPtr<IGPMessage> message;
        RETURN_IF_FAILED(SetAsText(valueText.get(), message.put()));
        VARIANT_BOOL error = VARIANT_FALSE;
        if (message && SUCCEEDED(message->IsError(&error)) && error)
            return E_FAIL;
        return S_OK;
    });
}

HRESULT GPValue::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    return kavo::Boundary([&]() -> HRESULT {
        const String property(BstrView(name));
        if (property.EqualsNoCase(L"DataType")) {
            BString typeName;
            RETURN_IF_FAILED(DataTypeName(this, typeName));
            return DescribeString(typeName.c_str(), value);
        }
        if (property.EqualsNoCase(L"Text")) {
            BString text;
            RETURN_IF_FAILED(GetAsText(text.put()));
            return DescribeString(text.c_str(), value);
        }
        if (property.EqualsNoCase(L"IsEmpty")) {
            VARIANT_BOOL empty = VARIANT_FALSE;
            RETURN_IF_FAILED(IsEmpty(&empty));
            value->vt = VT_BOOL;
            value->boolVal = empty ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        return S_FALSE;
    });
}

HRESULT GPValue::DescribeString(const wchar_t* text, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    BSTR copy = SysAllocString(text ? text : L"");
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

HRESULT GPValue::DescribeUnknown(IUnknown* object, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    value->vt = VT_UNKNOWN;
    value->punkVal = object;
    if (object)
        object->AddRef();
    return S_OK;
}

HRESULT GPValue::Clone(IClone** copy)
{
    RETURN_IF_NULL_OUT(copy);
    *copy = nullptr;
    ComPtr<IClone> created;
    RETURN_IF_FAILED(OxCreateInstance(valueClass_, created));
    RETURN_IF_FAILED(created->Assign(static_cast<IClone*>(this)));
    *copy = created.detach();
    return S_OK;
}

HRESULT GPValue::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto value = QueryAs<IGPValue>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, value);
    VARIANT_BOOL empty = VARIANT_FALSE;
    RETURN_IF_FAILED(value->IsEmpty(&empty));
    dirty_ = VARIANT_TRUE;
    empty_ = empty ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto value = QueryAs<IGPValue>(other);
    if (!value)
        return S_OK;
    VARIANT_BOOL ownEmpty = VARIANT_FALSE;
    VARIANT_BOOL otherEmpty = VARIANT_FALSE;
    RETURN_IF_FAILED(IsEmpty(&ownEmpty));
    RETURN_IF_FAILED(value->IsEmpty(&otherEmpty));
    *equal = (ownEmpty != 0) == (otherEmpty != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::GetClassID(CLSID* clsid)
{
    RETURN_IF_NULL_OUT(clsid);
    *clsid = valueClass_;
    return S_OK;
}

HRESULT GPValue::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT GPValue::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    SHORT empty = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)));
    RETURN_HR_IF(E_FAIL, version < 0 || version > kBaseStreamVersion);
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, empty)));
    empty_ = empty ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::Save(IStream* stream, BOOL)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, kBaseStreamVersion)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, static_cast<SHORT>(empty_ ? VARIANT_TRUE : VARIANT_FALSE))));
    return S_OK;
}

HRESULT GPValue::LoadComplete() noexcept
{
    dirty_ = VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::SaveComplete(BOOL clearDirty) noexcept
{
    if (clearDirty)
        dirty_ = VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::GetSizeMax(ULARGE_INTEGER* size) { return OxMeasureSave(this, size); }

HRESULT GPValue::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&] {
        BString name(kEmptyElement);
        return data->AddBoolean(name.get(), empty_ ? VARIANT_TRUE : VARIANT_FALSE);
    });
}

HRESULT GPValue::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        BString name(kEmptyElement);
        LONG index = -1;
        VARIANT_BOOL empty = VARIANT_FALSE;
        if (data->FindElement(name.get(), &index) == S_OK)
            RETURN_IF_FAILED(data->ReadBoolean(index, &empty));
        empty_ = empty ? VARIANT_TRUE : VARIANT_FALSE;
        dirty_ = VARIANT_TRUE;
        return S_OK;
    });
}
