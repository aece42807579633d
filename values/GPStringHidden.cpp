#include "values/GPStringHidden.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
// Older documents read the hidden string as a plain string.
constexpr wchar_t kXmlType[] = L"GPString";
constexpr wchar_t kValueElement[] = L"Value";
constexpr wchar_t kMask[] = L"*****";
constexpr kavoTerrixVersion kSupportedFrom = 370;

} // namespace

std::wstring EscapeLineBreaks(std::wstring_view text)
{
    if (text.find(L'\n') == std::wstring_view::npos)
        return std::wstring(text);
    std::wstring out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            const bool last = i + 1 == text.size();
            const bool beforeLineFeed = !last && text[i + 1] == L'\n';
            if (!last && !beforeLineFeed)
                out += L"\\n";
            // before a line feed the line feed writes the break; at the end
            // the carriage return is dropped
        } else if (c == L'\n') {
            out += L"\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring UnescapeLineBreaks(std::wstring_view text)
{
    // Replacing one occurrence cannot make another, so one pass from the
    // left replaces them all.
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
            out += L'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// GPStringHidden

GPStringHidden::GPStringHidden(IUnknown* outer)
    : Unknown(outer), GPValue(CLSID_GPStringHidden, CLSID_GPStringHiddenType)
{
}

HRESULT GPStringHidden::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = text_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPStringHidden::Empty()
{
    text_.Empty();
    return GPValue::Empty();
}

HRESULT GPStringHidden::GetAsText(BSTR* text) { return CopyToBstr(text_.empty() ? L"" : kMask, text); }

HRESULT GPStringHidden::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    return put_Value(text);
}

HRESULT GPStringHidden::get_Value(VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    BSTR copy = text_.AllocSysString();
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

HRESULT GPStringHidden::put_Value(VARIANT value)
{
    return Boundary([&]() -> HRESULT {
        String text;
        RETURN_HR_IF(E_FAIL, FAILED(StringFromVariant(value, text)));
        BString converted(text.view());
        return put_Value(converted.get());
    });
}

HRESULT GPStringHidden::get_Value(BSTR* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = nullptr;
    return Boundary([&] { return CopyToBstr(EscapeLineBreaks(text_.view()), value); });
}

HRESULT GPStringHidden::put_Value(BSTR value)
{
    return Boundary([&] {
        text_ = String(UnescapeLineBreaks(BstrView(value)));
        SetModified();
        return S_OK;
    });
}

HRESULT GPStringHidden::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPStringHidden::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithStoredText(text_.view(), replacement);
}

HRESULT GPStringHidden::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    RETURN_HR_IF(E_FAIL, FAILED(text_.Read(stream)));
    return S_OK;
}

HRESULT GPStringHidden::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(text_.Write(stream)));
    return S_OK;
}

HRESULT GPStringHidden::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, kXmlType);
    GPValue::Serialize(data);
    if (!EmptyFlag())
        XmlWriteString(data, kValueElement, text_);
    return S_OK;
}

HRESULT GPStringHidden::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag()) {
        text_.Empty();
        return S_OK;
    }
    String text;
    RETURN_IF_FAILED(XmlReadString(data, kValueElement, text));
    text_ = std::move(text);
    return S_OK;
}

HRESULT GPStringHidden::Assign(IClone* source)
{
    auto other = QueryAs<IGPStringHidden>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    BString text;
    RETURN_IF_FAILED(other->get_Value(text.put()));
    RETURN_IF_FAILED(put_Value(text.get()));
    return GPValue::Assign(source);
}

HRESULT GPStringHidden::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto hidden = QueryAs<IGPStringHidden>(other);
    if (!hidden)
        return S_OK;
    BString text;
    RETURN_IF_FAILED(hidden->get_Value(text.put()));
    BString own;
    RETURN_IF_FAILED(get_Value(own.put()));
    if (!text.get() || !own.get() || !String(own.view()).EqualsNoCase(text.view()))
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPStringHidden::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPValue*>(this), other, identical);
}

// ---------------------------------------------------------------------------
// GPStringHiddenType

GPStringHiddenType::GPStringHiddenType(IUnknown* outer) : Unknown(outer)
{
    FillDescriptor(descriptor_, {L"GPStringHidden", 4741, CLSID_GPStringHiddenType, CLSID_GPStringHidden,
                                 MakeGuid("{9CFEE873-8C35-4BFF-B216-70B496DF3E01}"),
                                 IGPStringHiddenType::iid, IGPStringHidden::iid});
}

HRESULT GPStringHiddenType::CreateValue(BSTR text, IGPValue** value)
{
    RETURN_IF_NULL_OUT(value);
    *value = nullptr;
    ComPtr<IGPStringHidden> created;
    RETURN_IF_FAILED(OxCreateInstance(descriptor_.valueClass, created));
    RETURN_IF_FAILED(created->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value)));
    if (SysStringLen(text) == 0)
        return S_OK;
    return created->put_Value(text);
}

HRESULT GPStringHiddenType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPDataType*>(this), other, identical);
}

} // namespace kavo
