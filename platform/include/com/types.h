// Basic types and status codes of the component object model, with their
// Windows widths and values.
#pragma once

#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using BYTE = std::uint8_t;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LCID = std::uint32_t;
using DATE = double;

using OLECHAR = wchar_t;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

using VARIANT_BOOL = std::int16_t;
// All sixteen bits are set, so a bitwise NOT turns this value into VARIANT_FALSE and back. It
// differs from TRUE, which is 1, so a VARIANT_BOOL compared with TRUE does not match even when it
// is true.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Only the sign counts, so S_FALSE (1) passes as success too. A caller that must tell "done" from
// "nothing there" compares with S_OK itself.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Failure codes have the top bit set and exceed the positive range of a signed 32-bit integer. The
// cast keeps the bits, so 0x80004005 becomes -2147467259 and FAILED sees it as negative.
constexpr HRESULT MakeHresult(std::uint32_t value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
// This is the value HRESULT_FROM_WIN32 gives for ERROR_ACCESS_DENIED (5). E_HANDLE (6) and
// E_INVALIDARG (87, hex 57) match their Win32 codes likewise.
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHresult(0x80070006u);
// The low word is 14, not ERROR_NOT_ENOUGH_MEMORY (8), so converting that error gives 0x80070008,
// which does not compare equal to this.
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150u);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
// CONNECT_E_ADVISELIMIT has the same value, so the code's meaning depends on which interface or
// entry point returned it, and one switch cannot have a case for both.
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHresult(0x80040201u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHresult(0x80040202u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001u);
inline constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001Eu);
inline constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001Du);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009u);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070u);

// Win32 error codes as the registry and file calls return them.
inline constexpr LONG ERROR_SUCCESS = 0;
// Win32 errors are positive numbers, so SUCCEEDED would accept them. Compare them with
// ERROR_SUCCESS or convert them with HRESULT_FROM_WIN32 first.
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BAD_NETPATH = 53;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;

// Zero stays S_OK, and a negative value, already a failure HRESULT, passes through unchanged, so
// converting twice does no harm.
constexpr HRESULT HRESULT_FROM_WIN32(LONG code)
{
    // The mask keeps the code out of the facility and severity bits: 2 becomes 0x80070002, and of
    // a larger code only the low 16 bits survive.
    return code <= 0 ? static_cast<HRESULT>(code)
                     : MakeHresult((static_cast<std::uint32_t>(code) & 0xFFFFu) | 0x80070000u);
}
