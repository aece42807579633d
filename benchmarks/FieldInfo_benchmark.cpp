// The field info at 5,000 entries: finding a field by name through the
// name index against a case-insensitive linear scan of the names, and
// reading plus writing the text form against splitting the text at ";" and
// joining the pieces again. A look-up should cost the same at any size; the
// text form should stay within a small factor of the plain split and join.
#include "com/activation.h"
#include "fields/GPFieldInfo.h"
#include "oxbase/BString.h"
#include "server/ClassFactory.h"
#include "toolrunner/GPMessage.h"
#include "values/GPParseString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The names registered at the end spell this number out as text, so both have to change together.
constexpr int kEntries = 5000;

void InstallClasses()
{
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count; the static makes the registration happen once. Release gives up the
    // reference held since new.
    static const bool installed = [] {
        auto* factory = new kavo::ClassFactory<kavo::GPParseString>();
        CoRegisterPlatformClass(CLSID_GPParseString, factory);
        factory->Release();
        return true;
    }();
    (void)installed;
}

std::wstring FieldName(int i) { return L"Field_" + std::to_wstring(i); }

ComPtr<IGPFieldInfo> MakeFieldInfo()
{
    auto object = ComPtr<kavo::GPFieldInfo>::attach(new kavo::GPFieldInfo(nullptr));
    auto info = object.query<IGPFieldInfo>();
    for (int i = 0; i < kEntries; ++i) {
        BString name(FieldName(i));
        // The last two arguments cycle with 2 and 3: entry 3 gets VARIANT_TRUE and 1, entry 4 gets
        // VARIANT_FALSE and 0.
        info->AddField(i, name.get(), name.get(), i % 2 ? VARIANT_TRUE : VARIANT_FALSE, i % 3 ? 0 : 1);
    }
    return info;
}

void FindLibrary(benchmark::State& state)
{
    const auto info = MakeFieldInfo();
    // The capital letters mean that the look-up has to ignore case to succeed, and the last entry,
    // number 4999, is the one a linear scan reaches last.
    BString asked(L"FIELD_" + std::to_wstring(kEntries - 1));
    for (auto _ : state) {
        LONG position = -1;
        if (info->FindField(asked.get(), &position) != S_OK) {
            state.SkipWithError("the last field was not found");
            break;
        }
        benchmark::DoNotOptimize(position);
    }
}

bool SameNoCase(std::wstring_view a, std::wstring_view b)
{
    // The length test comes first because the three-iterator std::equal reads as many characters
    // of b as a has. It also drops short names cheaply: Field_7 differs in length from FIELD_4999,
    // so no letter of it is folded.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

void FindBaseline(benchmark::State& state)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < kEntries; ++i)
        names.push_back(FieldName(i));
    const std::wstring asked = L"FIELD_" + std::to_wstring(kEntries - 1);
    for (auto _ : state) {
        auto found = std::find_if(names.begin(), names.end(), [&](const std::wstring& name) { return SameNoCase(name, asked); });
        benchmark::DoNotOptimize(found);
    }
}

void TextLibrary(benchmark::State& state)
{
    InstallClasses();
    BString text;
    MakeFieldInfo().query<IGPValue>()->GetAsText(text.put());
    // One object serves the whole loop, so from the second iteration on SetAsText meets the
    // entries left by the one before.
    const auto object = ComPtr<kavo::GPFieldInfo>::attach(new kavo::GPFieldInfo(nullptr));
    const auto value = object.query<IGPValue>();
    for (auto _ : state) {
        ComPtr<IGPMessage> message;
        BString written;
        if (value->SetAsText(text.get(), message.put()) != S_OK || value->GetAsText(written.put()) != S_OK) {
            state.SkipWithError("the text was not read and written");
            break;
        }
        benchmark::DoNotOptimize(written.get());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void TextBaseline(benchmark::State& state)
{
    BString text;
    MakeFieldInfo().query<IGPValue>()->GetAsText(text.put());
    const std::wstring source(text.view());
    for (auto _ : state) {
        std::vector<std::wstring> entries;
        std::size_t start = 0;
        // The <= lets a text that ends in ";" give a last, empty piece. For "a;b", size 3, the
        // pieces are "a" (start 0, end 1) and "b" (start 2, end 3 because find gives npos); start
        // is then 4 and the loop ends.
        while (start <= source.size()) {
            const std::size_t end = std::min(source.find(L';', start), source.size());
            entries.emplace_back(source, start, end - start);
            start = end + 1;
        }
        std::wstring joined;
        for (const auto& entry : entries) {
            if (!joined.empty())
                joined += L';';
            joined += entry;
        }
        benchmark::DoNotOptimize(joined);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// Initialising this constant registers the four benchmarks before main runs them. The look-ups
// report in the library's default unit, the text pair in milliseconds.
const bool g_registered = [] {
    benchmark::RegisterBenchmark("FieldInfoFind/5000/Library", FindLibrary);
    benchmark::RegisterBenchmark("FieldInfoFind/5000/Baseline", FindBaseline);
    benchmark::RegisterBenchmark("FieldInfoText/5000/Library", TextLibrary)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FieldInfoText/5000/Baseline", TextBaseline)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
