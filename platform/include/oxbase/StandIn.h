// Recording stand-ins of sibling-library functions that this platform does
// not carry out. A stand-in is a named function object with the library
// function's signature: a call records the function's name and its
// arguments as texts (for tests and the host), then answers what a test
// scripted for that function, else "not implemented": E_NOTIMPL for a
// status, false, zero, an empty text or no object.
//
//     extern const platform::StandIn<HRESULT(ICIMDataConnection*, BSTR*)> GetDatasetName;
//
// A scripted answer gives the value returned (cast to the result type), an
// object handed back through every interface out-argument and as an
// interface result, and a text handed back through every text out-argument
// and as a text result. The record and the answers belong to the calling
// thread.
#pragma once

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/guid.h"
#include "com/unknown.h"
#include "oxbase/String.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

struct StandInCall {
    std::wstring function;
    std::vector<std::wstring> arguments;
};

struct StandInAnswer {
    long long value = 0;
    ComPtr<IUnknown> object;
    std::wstring text;
};

// Keeps the call; the oldest go beyond the last 64.
void RecordStandInCall(const wchar_t* function, std::vector<std::wstring> arguments);
// The calls recorded on this thread, oldest first, and forgets them.
std::vector<StandInCall> TakeStandInCalls();
// Scripts the answer of a function for this thread (replacing one given
// before); ClearStandInAnswers drops them all.
void SetStandInAnswer(std::wstring_view function, long long value, IUnknown* object = nullptr,
                      std::wstring text = {});
void ClearStandInAnswers() noexcept;
// The scripted answer of the function, or null.
const StandInAnswer* FindStandInAnswer(std::wstring_view function) noexcept;

namespace standin {

std::wstring RenderText(const wchar_t* text);
std::wstring RenderPointer(const void* pointer);
std::wstring RenderGuid(const GUID& guid);

template <class T>
std::wstring Render(const T& value)
{
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<Plain, bool>)
        return value ? L"true" : L"false";
    else if constexpr (std::is_same_v<Plain, wchar_t>)
        return std::to_wstring(static_cast<unsigned>(value));
    else if constexpr (std::is_arithmetic_v<Plain>)
        return std::to_wstring(value);
    else if constexpr (std::is_same_v<Plain, wchar_t*> || std::is_same_v<Plain, const wchar_t*>)
        return RenderText(value);
    else if constexpr (std::is_same_v<Plain, String>)
        return RenderText(value.c_str());
    else if constexpr (std::is_same_v<Plain, std::wstring>)
        return RenderText(value.c_str());
    else if constexpr (std::is_same_v<Plain, GUID>)
        return RenderGuid(value);
    else if constexpr (std::is_pointer_v<Plain>)
        return RenderPointer(reinterpret_cast<const void*>(value));
    else
        return L"?";
}

template <class T>
constexpr bool kIsInterface = std::is_class_v<T> && requires { T::iid; };

// Hands the scripted object or text back through an out-argument.
template <class P>
void Fill(const StandInAnswer& answer, P& argument)
{
    using Plain = std::remove_cvref_t<P>;
    if constexpr (std::is_pointer_v<Plain> && std::is_pointer_v<std::remove_pointer_t<Plain>>) {
        using Pointee = std::remove_pointer_t<std::remove_pointer_t<Plain>>;
        if constexpr (kIsInterface<Pointee>) {
            if (argument && answer.object)
                (void)QueryTo<Pointee>(answer.object.get(), argument);
        } else if constexpr (std::is_same_v<Pointee, wchar_t>) {
            if (argument && !answer.text.empty())
                *argument = SysAllocStringLen(answer.text.data(), static_cast<UINT>(answer.text.size()));
        }
    } else if constexpr (std::is_lvalue_reference_v<P> && std::is_same_v<Plain, String>) {
        argument = String(answer.text);
    } else if constexpr (std::is_same_v<Plain, std::wstring*>) {
        if (argument)
            *argument = answer.text;
    }
}

template <class R>
R Result(const StandInAnswer* answer)
{
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, HRESULT>) {
        return answer ? static_cast<HRESULT>(answer->value) : E_NOTIMPL;
    } else if constexpr (std::is_same_v<R, bool>) {
        return answer && answer->value != 0;
    } else if constexpr (std::is_arithmetic_v<R>) {
        return answer ? static_cast<R>(answer->value) : R{};
    } else if constexpr (std::is_same_v<R, String> || std::is_same_v<R, std::wstring>) {
        return answer ? R(answer->text) : R();
    } else if constexpr (std::is_pointer_v<R>) {
        using Pointee = std::remove_pointer_t<R>;
        R made = nullptr;
        if (answer && answer->object)
            (void)QueryTo<Pointee>(answer->object.get(), &made);
        return made;
    } else {
        return R{};
    }
}

} // namespace standin

template <class Signature>
class StandIn;

template <class R, class... P>
class StandIn<R(P...)> {
public:
    constexpr explicit StandIn(const wchar_t* function) noexcept : function_(function) {}

    R operator()(P... arguments) const
    {
        RecordStandInCall(function_, {standin::Render(arguments)...});
        const StandInAnswer* answer = FindStandInAnswer(function_);
        if (answer)
            (standin::Fill<P&>(*answer, arguments), ...);
        return standin::Result<R>(answer);
    }
    const wchar_t* function() const noexcept { return function_; }

private:
    const wchar_t* function_;
};

} // namespace platform

// The declaration and the definition of a recording stand-in made from a
// facade row (com/StaticLibsSelect.h): the function object Ns::Function,
// recording under the name "Ns::Function".
#define VELTRAXIS_DECLARE_STAND_IN(method, ns, function, result, parameters)                        \
    namespace ns {                                                                                 \
    extern const ::platform::StandIn<result parameters> function;                                  \
    }
#define VELTRAXIS_DEFINE_STAND_IN(method, ns, function, result, parameters)                         \
    const ::platform::StandIn<result parameters> ns::function{L"" #ns "::" #function};
