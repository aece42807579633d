// Paths made safe to show: only the values of secret query parameters are hidden.
#include "utilities/core/MaskSecrets.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

// Names are compared whole and without regard to case, so TOKEN, Password and key are masked while
// keys and mytoken pass through. Only a query is searched: text without a question mark comes back
// as it is, and so does a fragment after #, even with token=def in it. An empty value still
// becomes ***, but a bare token without = gains nothing.
TEST(MaskSecretsTest, HidesTheValuesOfSecretQueryParametersOnly)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* masked;
    };
    const Case cases[] = {
        {L"", L""},
        {L"C:\\data\\x.gdb\\roads", L"C:\\data\\x.gdb\\roads"},
        {L"https://h/arcgis/rest/services/A/MapServer?token=abc123", L"https://h/arcgis/rest/services/A/MapServer?token=***"},
        {L"https://h/s?f=json&TOKEN=abc&Password=p%26w&key=k1&keys=open",
         L"https://h/s?f=json&TOKEN=***&Password=***&key=***&keys=open"},
        {L"https://h/s?token=&x=1", L"https://h/s?token=***&x=1"},
        {L"https://h/s?token=abc#frag&token=def", L"https://h/s?token=***#frag&token=def"},
        {L"https://h/s?mytoken=abc&token", L"https://h/s?mytoken=abc&token"},
        {L"https://h/s?a=1&&token=x&", L"https://h/s?a=1&&token=***&"},
        {L"plain text with token=abc", L"plain text with token=abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskSecrets(c.text), c.masked) << testing::PrintToString(std::wstring(c.text));
}

} // namespace
} // namespace kavo
