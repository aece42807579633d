// The host's main job: the data types the library knows, and a value of a
// named type made from text, printed, validated (optionally against a
// coded-value domain), stored in a stream and read back. The library must
// be loaded and named to the platform before these run.
#pragma once

#include "com/com_ptr.h"
#include "com/types.h"
#include "com/utf8.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

struct IGPDataType;
struct IGPDomain;
struct IGPMessage;
struct IGPValue;

namespace host {

// Exit codes: done, the library failed, words the host cannot use.
inline constexpr int kDone = 0;
inline constexpr int kLibraryFailed = 1;
inline constexpr int kBadInput = 2;

// Output helpers the jobs share (wide text goes out as lenient UTF-8,
// com/utf8.h): a label and a text on one line; an error with its status
// (answers kLibraryFailed); a message's number and text, empty for one that
// reports no error.
void Print(std::FILE* out, std::string_view label, std::wstring_view text);
// The name of a status the host knows ("S_OK", "E_FAIL", ...), or null.
const char* KnownStatusName(HRESULT hr);
// The status's name, or its number in hexadecimal.
std::string StatusName(HRESULT hr);
int Fail(std::FILE* err, const char* what, HRESULT hr);
std::wstring Problem(IGPMessage* message);
// One word or text as strict UTF-8; false after saying what it is and where
// it goes wrong.
bool DecodeArgument(std::string_view bytes, const char* what, std::wstring& text, std::FILE* err);
// "xml: " and the object's XML form as an element of that name; the
// writer's failure.
HRESULT PrintXml(std::FILE* out, IUnknown* object, const wchar_t* element);
// "stored: N bytes" for the object's stored form, and that form read back
// as a new object of its class; kDone, or kLibraryFailed after saying why.
int StoreAndReload(std::FILE* out, std::FILE* err, IUnknown* object, REFIID riid, void** reloaded);
template <class I>
int StoreAndReload(std::FILE* out, std::FILE* err, IUnknown* object, ComPtr<I>& reloaded)
{
    return StoreAndReload(out, err, object, I::iid, reloaded.put_void());
}

// StoreAndReload of a value, then "reloaded: " and the text of the value
// read back; the exit code.
int PrintReloaded(std::FILE* out, std::FILE* err, IUnknown* value);

// The value's XML form, its validation by the type (against the domain,
// when there is one), then PrintReloaded; the exit code.
int PrintValidatedAndReloaded(IGPDataType* type, IGPValue* value, IGPDomain* domain, std::FILE* out, std::FILE* err);
// "validated: " and whether the type takes the value (against the domain,
// when there is one), or why not.
void PrintValidated(IGPDataType* type, IGPValue* value, IGPDomain* domain, std::FILE* out);

// "types": one line per data type: name, display name, category and whether
// this build can create it. Answers the process exit code.
int RunTypes(std::FILE* out, std::FILE* err);

// "value <TypeName> <text> [--domain code1,code2,...]": args are the words
// after "value"; "--text-file PATH" or "-" in place of the text reads it
// from the file or from standard input. Answers the process exit code: 0 when the value was made
// and stored (whether or not it validated), 1 when the library failed, 2
// for words it cannot use.
int RunValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

// The usage lines of the two subcommands.
void PrintMainJobUsage(std::FILE* err);

} // namespace host
