/*
 * Turns the text of a number list into doubles and back: NewTokenizer, then SetNumberText, then
 * ReadNumbers on the same tokenizer, with NumbersText as the way back.
 */
#include "values/NumberTokens.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "values/NumberText.h"

namespace kavo {

HRESULT NewTokenizer(ComPtr<IGPParseString2>& tokenizer)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPParseString, tokenizer));
    RETURN_HR_IF_NULL(E_FAIL, tokenizer);
    return S_OK;
}

HRESULT SetNumberText(IGPParseString2* tokenizer, BSTR text)
{
    return Boundary([&] { return tokenizer->SetString(text, BString(L" ").get()); });
}

HRESULT ReadNumbers(IGPParseString2* tokenizer, std::span<double> numbers)
{
    // A failure at the third of four numbers leaves the first two already overwritten.
    for (double& number : numbers)
        RETURN_IF_FAILED(tokenizer->NextDouble(&number));
    return S_OK;
}

std::wstring NumbersText(std::initializer_list<double> numbers)
{
    std::wstring text;
    for (double number : numbers) {
        // The numbers 0 and 10 give "0 10"; an empty list gives an empty text.
        if (!text.empty())
            text += L' ';
        text += DoubleToText(number);
    }
    return text;
}

} // namespace kavo
