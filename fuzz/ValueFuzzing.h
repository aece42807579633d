// What the value fuzz targets share: the value classes they drive, picked
// by a byte of the input, a fixed starting value per class, checks that
// abort with the failing line, and the readings of a value that the checks
// compare.
#pragma once

#include "com/errors.h"
#include "oxbase/BString.h"
#include "toolrunner/GPMessage.h"
#include "domains/GPRouteMeasureEventProperties.h"
#include "elemfound/WexData.h"
#include "framework/GPDistributedWorker.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "values/GPBoolean.h"
#include "values/GPDataFile.h"
#include "values/GPDate.h"
#include "values/GPDouble.h"
#include "values/GPEncryptedString.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"
#include "values/GPVariant.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace valuefuzzing {

inline void CheckAt(bool condition, const char* what, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
        std::abort();
    }
}
#define VALUE_FUZZ_CHECK(condition) ::valuefuzzing::CheckAt((condition), #condition, __LINE__)

enum class Kind {
    Boolean,
    String,
    StringHidden,
    Double,
    Long,
    Date,
    Variant,
    EncryptedString,
    DataFile,
    RouteMeasureEventProperties,
    WorkerArguments,
    WorkerResult,
};
inline constexpr int kKindCount = 12;

// The worker values are their property sets; what they read is compared by
// the form they write again, since the objects a set holds need not
// compare equal to their copies.
inline bool IsWorker(Kind kind) { return kind == Kind::WorkerArguments || kind == Kind::WorkerResult; }

inline Kind KindFromByte(std::uint8_t byte) { return static_cast<Kind>(byte % kKindCount); }

inline const wchar_t* XmlTypeName(Kind kind)
{
    // The hidden string writes itself as a string.
    constexpr const wchar_t* names[kKindCount] = {L"GPBoolean", L"GPString", L"GPString",
                                                  L"GPDouble", L"GPLong", L"GPDate",
                                                  L"GPVariant", L"GPEncryptedString", L"GPDataFile",
                                                  L"GPRouteMeasureEventProperties", L"GPDistributedWorkerArguments",
                                                  L"GPDistributedWorkerResult"};
    return names[static_cast<int>(kind)];
}

template <class T>
ComPtr<IGPValue> Make()
{
    auto* object = new T(nullptr);
    ComPtr<IGPValue> value = QueryAs<IGPValue>(object->NonDelegatingUnknown());
    object->Release();
    return value;
}

// A new, empty value of the kind.
inline ComPtr<IGPValue> NewValue(Kind kind)
{
    switch (kind) {
    case Kind::Boolean:
        return Make<kavo::GPBoolean>();
    case Kind::String:
        return Make<kavo::GPString>();
    case Kind::StringHidden:
        return Make<kavo::GPStringHidden>();
    case Kind::Double:
        return Make<kavo::GPDouble>();
    case Kind::Long:
        return Make<kavo::GPLong>();
    case Kind::Date:
        return Make<kavo::GPDate>();
    case Kind::Variant:
        return Make<kavo::GPVariant>();
    case Kind::EncryptedString:
        return Make<kavo::GPEncryptedString>();
    case Kind::DataFile:
        return Make<kavo::GPDataFile>();
    case Kind::RouteMeasureEventProperties:
        return Make<kavo::GPRouteMeasureEventProperties>();
    case Kind::WorkerArguments:
        return Make<kavo::GPDistributedWorkerArguments>();
    case Kind::WorkerResult:
        return Make<kavo::GPDistributedWorkerResult>();
    }
    std::abort();
}

// A new value of the kind holding a fixed value, set through its own
// interface.
inline ComPtr<IGPValue> NewStartingValue(Kind kind)
{
    ComPtr<IGPValue> value = NewValue(kind);
    HRESULT hr = E_FAIL;
    switch (kind) {
    case Kind::Boolean:
        hr = QueryAs<IGPBoolean>(value.get())->put_Value(VARIANT_TRUE);
        break;
    case Kind::String:
    case Kind::StringHidden: {
        BString text(L"old text");
        hr = QueryAs<IGPString>(value.get())->put_Value(text.get());
        break;
    }
    case Kind::Double:
        hr = QueryAs<IGPDouble>(value.get())->put_Value(-1.5);
        break;
    case Kind::Long:
        hr = QueryAs<IGPLong>(value.get())->put_Int64Value(0x123456789LL);
        break;
    case Kind::Date:
        hr = QueryAs<IGPDate>(value.get())->put_Value(Variant::FromDate(45000.25).get());
        break;
    case Kind::Variant:
        hr = QueryAs<IGPVariant>(value.get())->put_Value(Variant::FromString(L"old text").get());
        break;
    case Kind::EncryptedString: {
        // Stored as it stands: no key is needed to hold an enciphered text.
        BString text(L"0002a1b2c3");
        hr = QueryAs<IGPEncryptedString>(value.get())->put_EncryptedValue(text.get());
        break;
    }
    case Kind::DataFile: {
        ComPtr<IWexData> data;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_WexData, data) == S_OK);
        BString name(L"old data");
        const BYTE bytes[] = {1, 2, 3};
        VALUE_FUZZ_CHECK(data->put_Name(name.get()) == S_OK && data->SetBytes(3, bytes) == S_OK);
        hr = QueryAs<IGPDataFile>(value.get())->putref_Data(data.get());
        break;
    }
    case Kind::RouteMeasureEventProperties: {
        ComPtr<IGPMessage> message;
        BString text(L"RID; Line; FM; TM");
        hr = value->SetAsText(text.get(), message.put());
        break;
    }
    case Kind::WorkerArguments: {
        auto arguments = QueryAs<IGPDistributedWorkerArguments>(value.get());
        BString name(L"old database");
        hr = SUCCEEDED(arguments->put_GridId1(3)) ? arguments->put_CouchDBName(name.get()) : E_FAIL;
        break;
    }
    case Kind::WorkerResult: {
        auto result = QueryAs<IGPDistributedWorkerResult>(value.get());
        ComPtr<IStream> stream;
        const BYTE bytes[] = {1, 2, 3};
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes, 3, stream.put()) == S_OK);
        hr = SUCCEEDED(result->put_GridId2(5)) ? result->put_Stream(stream.get()) : E_FAIL;
        break;
    }
    }
    VALUE_FUZZ_CHECK(hr == S_OK);
    return value;
}

inline bool IsEmptyValue(IGPValue* value)
{
    VARIANT_BOOL empty = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(value->IsEmpty(&empty) == S_OK);
    return empty != VARIANT_FALSE;
}

// Same contents and the same emptiness.
inline bool SameValue(IGPValue* a, IGPValue* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal != VARIANT_FALSE && IsEmptyValue(a) == IsEmptyValue(b);
}

// An infinity, which the double's text form writes as not-a-number.
inline bool IsInfiniteDouble(IGPValue* value)
{
    auto number = QueryAs<IGPDouble>(value);
    double read = 0.0;
    return number && number->get_Value(&read) == S_OK && std::isinf(read);
}

inline bool IsNaNDouble(IGPValue* value)
{
    auto number = QueryAs<IGPDouble>(value);
    double read = 0.0;
    return number && number->get_Value(&read) == S_OK && std::isnan(read);
}

// The text that reads the value back: the text form, or for the hidden
// string (whose text form is a mask) its escaped value.
inline BString ReadableText(Kind kind, IGPValue* value)
{
    BString text;
    if (kind == Kind::StringHidden)
        VALUE_FUZZ_CHECK(QueryAs<IGPString>(value)->get_Value(text.put()) == S_OK);
    else
        VALUE_FUZZ_CHECK(value->GetAsText(text.put()) == S_OK);
    return text;
}

// Whether a fresh value of the kind reads the value's text back to the
// same value without complaint. A date's text is to the second, so the
// date read back need only print the same text.
inline bool ReadsBack(Kind kind, IGPValue* value)
{
    const BString text = ReadableText(kind, value);
    ComPtr<IGPValue> again = NewValue(kind);
    ComPtr<IGPMessage> message;
    if (again->SetAsText(text.get(), message.put()) != S_OK)
        return false;
    LONG code = 0;
    if (message && (message->get_ErrorCode(&code) != S_OK || code != 0))
        return false;
    // A date's text is to the second, and a route's leaves out the
    // to-measure field that a point event keeps.
    if (kind == Kind::Date || kind == Kind::RouteMeasureEventProperties)
        return ReadableText(kind, again.get()).view() == text.view();
    if (SameValue(value, again.get()))
        return true;
    // An infinity reads back as not-a-number, as its text says.
    return kind == Kind::Double && IsInfiniteDouble(value) && IsNaNDouble(again.get());
}

// The object's stream form, as a fresh memory stream holds it.
inline std::vector<BYTE> SavedBytes(IUnknown* value)
{
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(value)->Save(stream.get(), FALSE) == S_OK);
    STATSTG stat{};
    VALUE_FUZZ_CHECK(stream->Stat(&stat, STATFLAG_NONAME) == S_OK);
    std::vector<BYTE> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    VALUE_FUZZ_CHECK(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
    ULONG read = 0;
    if (!bytes.empty())
        VALUE_FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read) == S_OK);
    return bytes;
}

// Bytes as wide text: pairs of bytes as UTF-16 code units, so that every
// character of the basic plane, separators and blanks come up.
inline std::wstring WideFromBytes(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    return text;
}

} // namespace valuefuzzing
