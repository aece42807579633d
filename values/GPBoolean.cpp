#include "values/GPBoolean.h"

namespace kavo {
namespace {

// The words of the text form, in the order they are tried.
struct BooleanWord {
    const wchar_t* text;
    VARIANT_BOOL value;
};
constexpr BooleanWord kWords[] = {
    {L"true", VARIANT_TRUE},
    {L"1", VARIANT_TRUE},
    {L"false", VARIANT_FALSE},
    {L"0", VARIANT_FALSE},
};

} // namespace

HRESULT GPBooleanTraits::PrintText(VARIANT_BOOL value, std::wstring& text)
{
    text = value ? L"true" : L"false";
    return S_OK;
}

HRESULT GPBooleanTraits::ReadText(BSTR text, IGPMessage*, VARIANT_BOOL& value)
{
    const String word = String::FromBSTR(text);
    for (const auto& entry : kWords) {
        if (word.EqualsNoCase(entry.text)) {
            value = entry.value;
            return S_OK;
        }
    }
    return E_FAIL;
}

} // namespace kavo
