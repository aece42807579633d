// Any texts through the static-library facade's methods, on the recording
// stand-ins: the first byte picks the method, the second how it is called
// (null texts, null outs, a 100,000-character text, what the stand-ins
// answer); the rest are UTF-16 texts, one per zero unit, handed to the
// method's text parameters in turn (their lengths hold no terminator of
// their own). No crash, no leak, and every text out comes back as a
// proper string.
#include "FuzzTarget.h"
#include "utilities/core/GPStaticLibsWrapper.h"

#include "com/variant.h"
#include "oxbase/BString.h"
#include "oxbase/StandIn.h"
#include "veltraxis/StaticLibsOuts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

constexpr std::uint8_t kNullTexts = 1;
constexpr std::uint8_t kNullOuts = 2;
constexpr std::uint8_t kLongText = 4;
constexpr std::uint8_t kAnswered = 8;
constexpr std::size_t kLongLength = 100000;

// The texts of the input, and whether outs are given.
struct Input {
    std::vector<std::wstring> texts;
    std::size_t next = 0;
    std::uint8_t mode = 0;

    bool Next(std::wstring& text)
    {
        if (next >= texts.size())
            return false;
        text = texts[next++];
        return true;
    }
};

template <class T>
struct Argument {
    explicit Argument(Input&) {}
    T get() { return T{}; }
};
template <>
struct Argument<BSTR> {
    explicit Argument(Input& input) : text(nullptr)
    {
        std::wstring read;
        if (!(input.mode & kNullTexts) && input.Next(read))
            text = BString(read);
    }
    BSTR get() { return text.get(); }
    BString text;
};
template <>
struct Argument<VARIANT_BOOL> {
    explicit Argument(Input& input) : flag(input.mode & 0x10 ? VARIANT_TRUE : static_cast<VARIANT_BOOL>(input.mode >> 5))
    {
    }
    VARIANT_BOOL get() { return flag; }
    VARIANT_BOOL flag;
};
template <>
struct Argument<REFGUID> {
    explicit Argument(Input&) {}
    REFGUID get() { return guid; }
    GUID guid{};
};
// Outs are real slots unless the mode says null; other pointers are null.
template <class T>
    requires(std::is_pointer_v<T> && !std::is_same_v<T, BSTR>)
struct Argument<T> {
    explicit Argument(Input& input) : given(!(input.mode & kNullOuts)) {}
    Argument(Argument&&) = default;
    ~Argument()
    {
        // A text handed out is a string of its stated length.
        if constexpr (StaticLibsOut<T>::kText)
            if (out.slot)
                FUZZ_CHECK(out.slot[SysStringLen(out.slot)] == L'\0');
    }
    T get() { return given ? out.address() : nullptr; }
    bool given;
    StaticLibsOut<T> out;
};

template <class... A>
void Call(IGPStaticLibsWrapper* facade, HRESULT (IGPStaticLibsWrapper::*method)(A...), Input& input)
{
    std::tuple<Argument<A>...> arguments{Argument<A>(input)...};
    (void)std::apply([&](auto&... argument) { return (facade->*method)(argument.get()...); }, arguments);
}

struct Method {
    std::wstring_view name;
    std::wstring_view function;
    void (*call)(IGPStaticLibsWrapper*, Input&);
};

#define FUZZ_FACADE_ROW(method, folder, stand, ns, function, result, parameters, form, declared, arguments) \
    {L## #method, L"" #ns "::" #function,                                                                   \
     [](IGPStaticLibsWrapper* facade, Input& input) { Call(facade, &IGPStaticLibsWrapper::method, input); }},
constexpr Method kMethods[] = {VELTRAXIS_STATIC_LIBS_ROWS(FUZZ_FACADE_ROW)};
#undef FUZZ_FACADE_ROW

// Methods that change what lies outside the process are not fuzzed.
bool Fuzzed(std::wstring_view name) { return name != L"GeoprocessingUtil_CreateDirectory"; }

} // namespace

// Each text-taking method once, with texts its library knows.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using fuzztarget::Text;
    for (std::size_t index = 0; index < std::size(kMethods); ++index) {
        if (!Fuzzed(kMethods[index].name))
            continue;
        const auto first = static_cast<std::uint8_t>(index);
        Bytes rest{kAnswered};
        const Bytes texts = BytesOf(Text::Utf16, std::wstring_view(L"C:\\data\\roads.nc\0https://example.invalid/ImageServer\0", 52));
        rest.insert(rest.end(), texts.begin(), texts.end());
        seeds.Add(first, rest);
    }
    seeds.Words(Text::Utf16, {L".nc", L".crf", L".acs", L"https://", L"/ImageServer", L"CIMPATH=", L"\\", L"/"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const Method& method = kMethods[data[0] % std::size(kMethods)];
    if (!Fuzzed(method.name))
        return 0;
    Input input{fuzztarget::Utf16Texts(data + 2, size - 2), 0, data[1]};
    if ((input.mode & kLongText) && !input.texts.empty())
        input.texts[0].resize(kLongLength, input.texts[0].empty() ? L'x' : input.texts[0][0]);
    if (input.mode & kAnswered)
        platform::SetStandInAnswer(method.function, static_cast<long long>(data[1] >> 4) - 2, nullptr,
                                   input.texts.empty() ? std::wstring() : input.texts.back());

    // The facade's own object, not the thread's singleton, so that each
    // input starts afresh.
    auto* made = new kavo::GPStaticLibsWrapper(nullptr);
    ComPtr<IGPStaticLibsWrapper> facade =
        ComPtr<IGPStaticLibsWrapper>::attach(static_cast<IGPStaticLibsWrapper*>(made));
    method.call(facade.get(), input);
    platform::ClearStandInAnswers();
    (void)platform::TakeStandInCalls();
    return 0;
}
