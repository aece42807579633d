// A decimal-comma locale (German grouping) for the program and the user,
// restored when the guard goes.
#pragma once

#include "com/locale.h"

#include <locale>
#include <string>

class DecimalCommaLocale {
public:
    // The new locale owns the facet, so nothing deletes it here. Only the wchar_t facet changes;
    // narrow streams keep the classic point.
    DecimalCommaLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new Comma)))
    {
        SetUserDefaultLocaleForTests(0x0407);
    }
    ~DecimalCommaLocale()
    {
        SetUserDefaultLocaleForTests(0);
        std::locale::global(previous_);
    }
    // A copy would restore the locales a second time, perhaps in the middle of another guard's
    // life.
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

private:
    struct Comma : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
        wchar_t do_thousands_sep() const override { return L'.'; }
        // Groups of three digits: 1234567.5 is written 1.234.567,5.
        std::string do_grouping() const override { return "\3"; }
    };
    std::locale previous_;
};
