// The adapters of the static-library facade: the forms that turn a library
// function's answer into a status and out-arguments, and the argument
// adapters that turn the facade's parameters into the library's. A facade
// row (com/StaticLibsRows.h) names its form and lists its arguments; its
// method is then one call:
//
//     return facade::ValueOut(Call, std::make_tuple(size, AskElseNull<ICIMSymbol>(symbol), false));
//
// Every argument adapter is checked first, in the row's order, and the
// first that fails ends the method with its code before the library is
// called; then a form with an out-argument tests that out (E_POINTER).
// Check adapters only test and are not handed on; the slots stand for
// locals of the form that the library fills.
#pragma once

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/unknown.h"
#include "docmodel/DataConnection.h"
#include "oxbase/String.h"

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kavo::facade {

// Argument adapters. Each has Check() (S_OK to go on) and Value() (what the
// library receives); Passed is false for those the library never sees.

// The argument asked for an interface: the failure code when it is null or
// does not answer, unless elseNull, when the library receives null.
template <class I>
struct Asked {
    IUnknown* given;
    HRESULT failure;
    bool elseNull;
    ComPtr<I> held;
    static constexpr bool kPassed = true;
    HRESULT Check()
    {
        if (given)
            (void)given->QueryInterface(I::iid, held.put_void());
        return held || elseNull ? S_OK : failure;
    }
    I* Value() const noexcept { return held.get(); }
};
template <class I>
Asked<I> Ask(IUnknown* given)
{
    return {given, E_POINTER, false, {}};
}
template <class I>
Asked<I> AskOr(IUnknown* given, HRESULT failure)
{
    return {given, failure, false, {}};
}
template <class I>
Asked<I> AskElseNull(IUnknown* given)
{
    return {given, S_OK, true, {}};
}

// A flag: nonzero counts as true, or only VARIANT_TRUE.
struct Flag {
    bool value;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return S_OK; }
    bool Value() const noexcept { return value; }
};
inline Flag Nonzero(VARIANT_BOOL flag) noexcept { return {flag != VARIANT_FALSE}; }
inline Flag OnlyTrue(VARIANT_BOOL flag) noexcept { return {flag == VARIANT_TRUE}; }

// A pointer handed on that must not be null.
template <class T>
struct Required {
    T pointer;
    HRESULT failure;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return pointer ? S_OK : failure; }
    T Value() const noexcept { return pointer; }
};
template <class T>
Required<T> NotNull(T pointer, HRESULT failure)
{
    return {pointer, failure};
}

// A test of a pointer that the library does not receive here (an out the
// form hands on later, or an argument tested before another).
struct Guard {
    bool present;
    HRESULT failure;
    static constexpr bool kPassed = false;
    HRESULT Check() const noexcept { return present ? S_OK : failure; }
};
template <class T>
Guard Check(T* pointer, HRESULT failure)
{
    return {pointer != nullptr, failure};
}

// An out-argument that must not be null and is cleared before the call.
template <class T>
struct Cleared {
    T** out;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return S_OK;
    }
    T** Value() const noexcept { return out; }
};
template <class T>
Cleared<T> ClearOut(T** out)
{
    return {out};
}

// A pointer whose target the library takes by reference.
template <class T>
struct Referenced {
    T* pointer;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return pointer ? S_OK : E_POINTER; }
    T& Value() const noexcept { return *pointer; }
};
template <class T>
Referenced<T> Deref(T* pointer)
{
    return {pointer};
}

// A text as a foundation String (by its length prefix), which the library
// may take by reference.
struct Text {
    String text;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return S_OK; }
    String& Value() noexcept { return text; }
};
inline Text Str(BSTR text) { return {String::FromBSTR(text)}; }

// A text up to its first NUL as a standard string; the failure code for a
// null or empty text.
struct WideText {
    std::wstring text;
    HRESULT failure;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return text.empty() ? failure : S_OK; }
    std::wstring Value() const { return text; }
};
inline WideText UpToNul(BSTR text, HRESULT failure) { return {text ? std::wstring(text) : std::wstring(), failure}; }

// Slots: locals that the library fills, read by the form afterwards.
struct TextSlot {
    String text;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return S_OK; }
    String& Value() noexcept { return text; }
};
struct FlagSlot {
    bool flag = false;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return S_OK; }
};
template <class I>
struct TypedOutSlot {
    ComPtr<I> object;
    static constexpr bool kPassed = true;
    HRESULT Check() const noexcept { return S_OK; }
    I** Value() noexcept { return object.put(); }
};
using OutSlot = TypedOutSlot<IUnknown>;

template <class T>
concept Adapter = requires(T& a) {
    { a.Check() } -> std::same_as<HRESULT>;
    T::kPassed;
};

namespace detail {

template <class T>
HRESULT CheckOne(T& argument)
{
    if constexpr (Adapter<T>)
        return argument.Check();
    else
        return S_OK;
}

// What the library receives for an argument: nothing for a guard.
template <class T>
auto Handed(T& argument)
{
    if constexpr (!Adapter<T>)
        return std::tuple<T&>(argument);
    else if constexpr (!T::kPassed)
        return std::tuple<>();
    else if constexpr (std::is_same_v<T, FlagSlot>)
        return std::tuple<bool*>(&argument.flag);
    else
        return std::tuple<decltype(argument.Value())>(argument.Value());
}

template <std::size_t From, class Tuple, std::size_t... I>
HRESULT CheckFrom(Tuple& arguments, std::index_sequence<I...>)
{
    HRESULT hr = S_OK;
    (void)((SUCCEEDED(hr = CheckOne(std::get<From + I>(arguments)))) && ...);
    return hr;
}

template <std::size_t From, class Fn, class Tuple, std::size_t... I>
decltype(auto) CallFrom(const Fn& fn, Tuple& arguments, std::index_sequence<I...>)
{
    return std::apply(fn, std::tuple_cat(Handed(std::get<From + I>(arguments))...));
}

template <std::size_t From, class Tuple>
constexpr auto kRest = std::make_index_sequence<std::tuple_size_v<Tuple> - From>();

// Checks the arguments from position From on, in order.
template <std::size_t From, class Tuple>
HRESULT CheckArguments(Tuple& arguments)
{
    return CheckFrom<From>(arguments, kRest<From, Tuple>);
}

// Calls the library with the arguments from position From on.
template <std::size_t From, class Fn, class Tuple>
decltype(auto) Call(const Fn& fn, Tuple& arguments)
{
    return CallFrom<From>(fn, arguments, kRest<From, Tuple>);
}

// The slot of a kind among the arguments.
template <class Slot, class Tuple>
Slot& SlotOf(Tuple& arguments)
{
    return std::get<Slot>(arguments);
}

template <class T>
constexpr bool kIsTypedSlot = false;
template <class I>
constexpr bool kIsTypedSlot<TypedOutSlot<I>> = true;

template <class Tuple, std::size_t... I>
constexpr std::size_t TypedSlotIndex(std::index_sequence<I...>)
{
    std::size_t found = 0;
    (void)((kIsTypedSlot<std::tuple_element_t<I, Tuple>> ? (found = I, true) : false) || ...);
    return found;
}

// The object the library gave through the row's object slot.
template <class Tuple>
auto& ObjectSlotOf(Tuple& arguments)
{
    return std::get<TypedSlotIndex<Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>())>(arguments).object;
}

// Checks the arguments after the out, then the out itself.
template <class Tuple>
HRESULT CheckWithOut(Tuple& arguments)
{
    RETURN_IF_FAILED(CheckArguments<1>(arguments));
    return std::get<0>(arguments) ? S_OK : E_POINTER;
}

} // namespace detail

// pass: the library's status.
template <class Fn, class Tuple>
HRESULT Pass(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    return static_cast<HRESULT>(detail::Call<0>(fn, arguments));
}

// void: S_OK after the call.
template <class Fn, class Tuple>
HRESULT Void(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    detail::Call<0>(fn, arguments);
    return S_OK;
}

// yes/no status: S_OK for true, S_FALSE for false.
template <class Fn, class Tuple>
HRESULT YesNo(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    return detail::Call<0>(fn, arguments) ? S_OK : S_FALSE;
}

// The library's answer is the status (1, S_FALSE, for a true answer).
template <class Fn, class Tuple>
HRESULT AnswerStatus(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    return static_cast<HRESULT>(detail::Call<0>(fn, arguments));
}

// S_OK only for an answer of exactly 1, else S_FALSE.
template <class Fn, class Tuple>
HRESULT ExactlyOne(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    return detail::Call<0>(fn, arguments) == 1 ? S_OK : S_FALSE;
}

// S_OK for any nonzero answer, else S_FALSE.
template <class Fn, class Tuple>
HRESULT NonzeroOk(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    return detail::Call<0>(fn, arguments) != 0 ? S_OK : S_FALSE;
}

// S_OK for true, E_FAIL for false.
template <class Fn, class Tuple>
HRESULT TrueOrFail(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    return detail::Call<0>(fn, arguments) ? S_OK : E_FAIL;
}

// A failing status as it is, every success S_OK.
template <class Fn, class Tuple>
HRESULT AnySuccessOk(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    const HRESULT hr = static_cast<HRESULT>(detail::Call<0>(fn, arguments));
    return FAILED(hr) ? hr : S_OK;
}

// The library reports a flag through a last argument of its own: a
// failing status as it is, else S_OK for VARIANT_TRUE and S_FALSE
// otherwise.
template <class Fn, class Tuple>
HRESULT ValidFlag(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckArguments<0>(arguments));
    SHORT answer = VARIANT_FALSE;
    const auto appended = [&](auto&&... handed) { return fn(handed..., &answer); };
    const HRESULT hr = static_cast<HRESULT>(detail::Call<0>(appended, arguments));
    if (FAILED(hr))
        return hr;
    return answer == VARIANT_TRUE ? S_OK : S_FALSE;
}

// yes/no flag: the answer to the out as VARIANT_TRUE or VARIANT_FALSE.
template <class Fn, class Tuple>
HRESULT FlagOut(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    VARIANT_BOOL* out = std::get<0>(arguments);
    *out = VARIANT_FALSE;
    *out = detail::Call<1>(fn, arguments) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// value out: the library's value to the out.
template <class Fn, class Tuple>
HRESULT ValueOut(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    auto* out = std::get<0>(arguments);
    *out = static_cast<std::remove_pointer_t<decltype(out)>>(detail::Call<1>(fn, arguments));
    return S_OK;
}

namespace detail {

// The text the library gave: its result, else what it left in the slot.
template <class Fn, class Tuple>
String TextOf(const Fn& fn, Tuple& arguments)
{
    using Result = decltype(Call<1>(fn, arguments));
    if constexpr (std::is_void_v<Result>) {
        Call<1>(fn, arguments);
        return std::move(SlotOf<TextSlot>(arguments).text);
    } else {
        return String(Call<1>(fn, arguments));
    }
}

} // namespace detail

// text out: the library's text to the out as a new BSTR.
template <class Fn, class Tuple>
HRESULT TextOut(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    return detail::TextOf(fn, arguments).CopyTo(std::get<0>(arguments));
}

// The text to the out only when it is not empty; S_OK either way.
template <class Fn, class Tuple>
HRESULT TextOutIfAny(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    const String text = detail::TextOf(fn, arguments);
    return text.view().empty() ? S_OK : text.CopyTo(std::get<0>(arguments));
}

// The text the library filled to the out only when it answers true; S_OK
// either way.
template <class Fn, class Tuple>
HRESULT TextOutOnTrue(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    if (!detail::Call<1>(fn, arguments))
        return S_OK;
    return detail::SlotOf<TextSlot>(arguments).text.CopyTo(std::get<0>(arguments));
}

// The library's status, with its flag to the out as VARIANT_TRUE or
// VARIANT_FALSE.
template <class Fn, class Tuple>
HRESULT PassFlagOut(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    const HRESULT hr = static_cast<HRESULT>(detail::Call<1>(fn, arguments));
    *std::get<0>(arguments) = detail::SlotOf<FlagSlot>(arguments).flag ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

namespace detail {

// object out: the library's object, asked for Want and then for IUnknown,
// into the out and the status of that request; else the library's status.
template <class Want, bool kClear, class Fn, class Tuple>
HRESULT ObjectOut(const Fn& fn, Tuple& arguments)
{
    RETURN_IF_FAILED(CheckWithOut(arguments));
    IUnknown** out = std::get<0>(arguments);
    if (kClear)
        *out = nullptr;
    const HRESULT hr = static_cast<HRESULT>(Call<1>(fn, arguments));
    auto& made = ObjectSlotOf(arguments);
    if (FAILED(hr) || !made)
        return hr;
    ComPtr<Want> wanted;
    (void)made->QueryInterface(Want::iid, wanted.put_void());
    if (!wanted)
        return E_NOINTERFACE;
    return QueryTo<IUnknown>(wanted.get(), out);
}

} // namespace detail

template <class Fn, class Tuple>
HRESULT ObjectOut(const Fn& fn, Tuple arguments)
{
    return detail::ObjectOut<IUnknown, true>(fn, arguments);
}
// The out is not cleared before the call.
template <class Fn, class Tuple>
HRESULT ObjectOutKept(const Fn& fn, Tuple arguments)
{
    return detail::ObjectOut<IUnknown, false>(fn, arguments);
}
// Only a data connection is handed out.
template <class Fn, class Tuple>
HRESULT ObjectOutDataConnection(const Fn& fn, Tuple arguments)
{
    return detail::ObjectOut<ICIMDataConnection, true>(fn, arguments);
}

// object result: the interface the library returns to the out, with the
// reference the library gave.
template <class Fn, class Tuple>
HRESULT ObjectResult(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    *std::get<0>(arguments) = detail::Call<1>(fn, arguments);
    return S_OK;
}
// The same, releasing what the out held first.
template <class Fn, class Tuple>
HRESULT ObjectResultReleasing(const Fn& fn, Tuple arguments)
{
    RETURN_IF_FAILED(detail::CheckWithOut(arguments));
    auto* out = std::get<0>(arguments);
    if (*out) {
        (*out)->Release();
        *out = nullptr;
    }
    *out = detail::Call<1>(fn, arguments);
    return S_OK;
}

namespace detail {

// The library's object handed over with its reference. kFail: E_FAIL when
// the library fails (kNeedObject: or gives none); otherwise S_OK whatever
// it reports.
template <bool kFail, bool kNeedObject, class Fn, class Tuple>
HRESULT Handover(const Fn& fn, Tuple& arguments)
{
    RETURN_IF_FAILED(CheckWithOut(arguments));
    auto* out = std::get<0>(arguments);
    *out = nullptr;
    const HRESULT hr = static_cast<HRESULT>(Call<1>(fn, arguments));
    auto& made = ObjectSlotOf(arguments);
    if (kFail && (FAILED(hr) || (kNeedObject && !made)))
        return E_FAIL;
    if (SUCCEEDED(hr))
        *out = made.detach();
    return S_OK;
}

} // namespace detail

template <class Fn, class Tuple>
HRESULT Handover(const Fn& fn, Tuple arguments)
{
    return detail::Handover<true, true>(fn, arguments);
}
template <class Fn, class Tuple>
HRESULT HandoverOrFail(const Fn& fn, Tuple arguments)
{
    return detail::Handover<true, false>(fn, arguments);
}
template <class Fn, class Tuple>
HRESULT HandoverAlways(const Fn& fn, Tuple arguments)
{
    return detail::Handover<false, false>(fn, arguments);
}

// A reserved slot: no library function.
template <class Fn, class Tuple>
HRESULT Reserved(const Fn&, Tuple)
{
    return E_NOTIMPL;
}

} // namespace kavo::facade
