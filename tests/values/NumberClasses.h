// What the number value tests share: the number classes installed as
// platform classes (so that data types, clones and the XML readers can create
// them by class identifier), and a way to run checks under another user
// locale in a fresh process (the number texts read the locale once per
// process).
#pragma once

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/locale.h"
#include "elemfound/XmlSerialize.h"
#include "server/ClassFactory.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace numbertests {

class ScopedNumberClasses {
public:
    ScopedNumberClasses()
    {
        Install<kavo::GPDouble>(kavo::CLSID_GPDouble, L"GPDouble");
        Install<kavo::GPDoubleType>(kavo::CLSID_GPDoubleType, nullptr);
        Install<kavo::GPLong>(kavo::CLSID_GPLong, L"GPLong");
        Install<kavo::GPLongType>(kavo::CLSID_GPLongType, nullptr);
    }
    ~ScopedNumberClasses()
    {
        for (const CLSID* clsid : {&kavo::CLSID_GPDouble, &kavo::CLSID_GPDoubleType, &kavo::CLSID_GPLong,
                                   &kavo::CLSID_GPLongType})
            CoRevokePlatformClass(*clsid);
        RevokeXmlType(L"GPDouble");
        RevokeXmlType(L"GPLong");
    }
    ScopedNumberClasses(const ScopedNumberClasses&) = delete;
    ScopedNumberClasses& operator=(const ScopedNumberClasses&) = delete;

private:
    template <class T>
    static void Install(REFCLSID clsid, const wchar_t* xmlType)
    {
        auto factory = ComPtr<IClassFactory>::attach(new kavo::ClassFactory<T>);
        EXPECT_EQ(S_OK, CoRegisterPlatformClass(clsid, factory.get()));
        if (xmlType) {
            EXPECT_EQ(S_OK, RegisterXmlType(xmlType, clsid));
        }
    }
};

// Runs the checks in a new process of this test program whose user locale
// is locale, and fails the test when any of them fails there (its failures
// are written to the error output, which the test shows).
inline void InFreshProcessWithLocale(LCID locale, const std::function<void()>& checks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetUserDefaultLocaleForTests(locale);
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                checks();
            }
            int failures = 0;
            for (int i = 0; i < results.size(); ++i) {
                const auto& result = results.GetTestPartResult(i);
                if (result.failed()) {
                    ++failures;
                    std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                                 result.line_number(), result.message());
                }
            }
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace numbertests
