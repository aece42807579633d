#include "values/GPStringHidden.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"

namespace kavo {
namespace {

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
    : Unknown(outer), TextValue(CLSID_GPStringHidden, CLSID_GPStringHiddenType)
{
}

HRESULT GPStringHidden::GetAsText(BSTR* text) { return CopyToBstr(text_.empty() ? L"" : kMask, text); }

HRESULT GPStringHidden::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    return put_Value(text);
}

HRESULT GPStringHidden::get_Value(VARIANT* value) { return TextAsVariant(value); }

HRESULT GPStringHidden::put_Value(VARIANT value)
{
    return PutVariantThrough(static_cast<IGPStringHidden*>(this), value);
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

HRESULT GPStringHidden::Assign(IClone* source)
{
    return AssignThrough(static_cast<IGPStringHidden*>(this), source);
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
    if (!text.get() || !own.get())
        return S_OK;
    bool same = false;
    RETURN_IF_FAILED(Boundary([&] {
        same = String(own.view()).EqualsNoCase(text.view());
        return S_OK;
    }));
    if (!same)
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
