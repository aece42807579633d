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
#include "support/ValueClasses.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace numbertests {

// The number classes are among the value classes the shared support installs.
using ScopedNumberClasses = kavo::testing::ScopedValueClasses;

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
