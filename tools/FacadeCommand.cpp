/*
 * Calls one method of a COM facade, picked by name at run time, with typed parameters built from
 * command-line words. RunFacade finds the name in a table generated from the facade's method rows,
 * creates the facade and passes the remaining words to that row's function. This leads to Call,
 * which deduces the parameter types from the method pointer and builds one Argument for each. The
 * Arguments draw words from one shared Texts cursor, so the order in which they are built decides
 * which word lands where. After the call the same objects print what the outs received.
 */
#include "FacadeCommand.h"

#include "MainJob.h"

#include "com/com.h"
#include "com/utf8.h"
#include "com/variant.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPStaticLibsWrapper.h"
#include "veltraxis/StaticLibsOuts.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace host {
namespace {

// The texts left for the parameters, in order.
class Texts {
public:
    // Keeps only views of the caller's words, so those must outlive this object.
    explicit Texts(std::span<const std::string_view> texts) : texts_(texts) {}
    // The next text, or none.
    bool Next(std::wstring& text)
    {
        // Running out is no error: the Argument that asked keeps its default value, so trailing
        // parameters may be omitted.
        if (next_ >= texts_.size())
            return false;
        text = WideFromUtf8(texts_[next_++]);
        return true;
    }
    std::size_t Left() const { return texts_.size() - next_; }

private:
    std::span<const std::string_view> texts_;
    std::size_t next_ = 0;
};

// What one parameter is made of, and what an out gave.
template <class T>
struct Argument {
    // Fallback for parameter types that no specialization below matches: it takes no word and
    // passes a value-initialized T.
    explicit Argument(Texts&) {}
    T get() { return T{}; }
    void Print(std::FILE*, int) {}
};
template <>
struct Argument<BSTR> {
    explicit Argument(Texts& texts)
    {
        std::wstring text;
        if (texts.Next(text))
            value = BString(text);
    }
    // The BString member keeps ownership, so the pointer stays valid only while this Argument
    // lives; Call holds the tuple until after the method returns.
    BSTR get() { return value.get(); }
    void Print(std::FILE*, int) {}
    BString value;
};
template <>
struct Argument<VARIANT_BOOL> {
    explicit Argument(Texts& texts)
    {
        std::wstring text;
        // The match is exact and case-sensitive: "true", "1" and "-1" set the flag, while "True"
        // or "yes" give VARIANT_FALSE.
        if (texts.Next(text))
            value = text == L"true" || text == L"-1" || text == L"1" ? VARIANT_TRUE : VARIANT_FALSE;
    }
    VARIANT_BOOL get() { return value; }
    void Print(std::FILE*, int) {}
    VARIANT_BOOL value = VARIANT_FALSE;
};
template <>
struct Argument<REFGUID> {
    explicit Argument(Texts& texts)
    {
        std::wstring text;
        // Text that does not parse as an identifier is reset to the zero GUID, so nothing partly
        // written reaches the method.
        if (texts.Next(text) && FAILED(IIDFromString(text.c_str(), &value)))
            value = GUID{};
    }
    REFGUID get() { return value; }
    void Print(std::FILE*, int) {}
    GUID value{};
};
template <class T>
    requires(std::is_arithmetic_v<T>)
struct Argument<T> {
    explicit Argument(Texts& texts)
    {
        std::wstring text;
        // Every number goes through double and is then cast: "2.9" for an integer parameter
        // becomes 2, and text with no leading number becomes 0.
        if (texts.Next(text))
            value = static_cast<T>(std::wcstod(text.c_str(), nullptr));
    }
    T get() { return value; }
    void Print(std::FILE*, int) {}
    T value{};
};

// Outs of texts, objects and plain values; other pointers are null.
template <class T>
    requires(std::is_pointer_v<T> && !std::is_same_v<T, BSTR>)
struct Argument<T> {
    using Out = StaticLibsOut<T>;
    explicit Argument(Texts&) {}
    T get() { return out.address(); }
    void Print(std::FILE* file, int position)
    {
        const auto& slot = out.slot;
        // The branches are settled at compile time by the pointee type. VARIANT_BOOL has to come
        // before the general value case, which would print true as -1. A pointer that fits no
        // branch prints nothing.
        if constexpr (Out::kText)
            std::fprintf(file, "out %d: %s\n", position, slot ? Utf8FromWide(slot).c_str() : "(none)");
        else if constexpr (Out::kObject)
            std::fprintf(file, "out %d: %s\n", position, slot ? "an object" : "(none)");
        else if constexpr (std::is_same_v<typename Out::Pointee, VARIANT_BOOL>)
            std::fprintf(file, "out %d: %s\n", position, slot == VARIANT_TRUE ? "true" : "false");
        else if constexpr (std::is_floating_point_v<typename Out::Pointee>)
            std::fprintf(file, "out %d: %g\n", position, static_cast<double>(slot));
        else if constexpr (Out::kValue)
            std::fprintf(file, "out %d: %lld\n", position, static_cast<long long>(slot));
    }
    Out out;
};

template <class... A>
int Call(IGPStaticLibsWrapper* facade, HRESULT (IGPStaticLibsWrapper::*method)(A...), Texts& texts, std::FILE* out,
         std::FILE* err)
{
    // Braces keep the parameters taking their texts in order.
    std::tuple<Argument<A>...> arguments{Argument<A>(texts)...};
    // Checked once all parameters have taken their words and before the method runs, so a surplus
    // word prevents the call altogether.
    if (texts.Left()) {
        std::fprintf(err, "error: %zu arguments too many\n", texts.Left());
        return 2;
    }
    // The status is output rather than an outcome of the command: a failing HRESULT is printed
    // too, and the exit code stays 0.
    const HRESULT hr = std::apply([&](auto&... argument) { return (facade->*method)(argument.get()...); }, arguments);
    std::fprintf(out, "%s\n", StatusName(hr).c_str());
    int position = 0;
    // The position rises for every parameter, including those that print nothing, so an out in
    // third place is labelled "out 3" even when it is the only out.
    std::apply([&](auto&... argument) { (argument.Print(out, ++position), ...); }, arguments);
    return 0;
}

struct Method {
    std::string_view name;
    int (*call)(IGPStaticLibsWrapper*, Texts&, std::FILE*, std::FILE*);
};

// Uses only the method column of each row. The lambda captures nothing, which lets it convert to
// the plain function pointer in Method and gives methods of different signatures one common type.
#define FACADE_HOST_ROW(method, folder, stand, ns, function, result, parameters, form, declared, arguments) \
    {#method, [](IGPStaticLibsWrapper* facade, Texts& texts, std::FILE* out, std::FILE* err) {               \
         return Call(facade, &IGPStaticLibsWrapper::method, texts, out, err);                                 \
     }},
constexpr Method kMethods[] = {VELTRAXIS_STATIC_LIBS_ROWS(FACADE_HOST_ROW)};
#undef FACADE_HOST_ROW

} // namespace

int RunFacade(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (args.empty()) {
        std::fputs("error: 'facade' needs the name of a method\n", err);
        PrintFacadeUsage(err);
        return 2;
    }
    const Method* found = nullptr;
    for (const Method& method : kMethods)
        if (method.name == args[0])
            found = &method;
    if (!found) {
        std::fprintf(err, "error: the facade has no method '%.*s'\n", static_cast<int>(args[0].size()), args[0].data());
        return 2;
    }
    ComPtr<IGPStaticLibsWrapper> facade;
    const HRESULT made =
        OxCreateInstance(CLSID_GPStaticLibsWrapper, nullptr, CLSCTX_ALL, IGPStaticLibsWrapper::iid, facade.put_void());
    // A success status with a null pointer also counts as failure, since the method would be
    // called through that pointer.
    if (FAILED(made) || !facade) {
        std::fprintf(err, "error: no facade: %s\n", StatusName(made).c_str());
        return 1;
    }
    Texts texts(args.subspan(1));
    return found->call(facade.get(), texts, out, err);
}

void PrintFacadeUsage(std::FILE* err)
{
    std::fputs("  facade METHOD [ARG]...                     calls a method of the static-library facade with\n"
               "                                             text arguments; prints its status and outs\n",
               err);
}

} // namespace host
