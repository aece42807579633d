// Small probes the value tests share: what an object answers through the
// value interfaces, its stream form and its XML form, as plain C++ values.
// Each probe checks the status of the calls it makes; a failed call is a
// test failure, and the probe then gives an empty answer.
#pragma once

#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct IStringArray;

namespace kavo::testing {

// A new object of the library's class T, made without an outer object and
// reached through interface I.
template <class T, class I>
ComPtr<I> New()
{
    auto* object = new T(nullptr);
    ComPtr<I> result = QueryAs<I>(object->NonDelegatingUnknown());
    object->Release();
    return result;
}

// The text the object gives as a value (GetAsText).
std::wstring TextOf(IUnknown* value);

// The texts of a string array, in order.
std::vector<std::wstring> Texts(IStringArray* list);

// The text one of the object's getters hands out, as in
// TextOf(type, &IGPDataType::get_Name).
template <class I>
std::wstring TextOf(I* object, HRESULT (I::*get)(BSTR*))
{
    BString text;
    EXPECT_EQ(S_OK, (object->*get)(text.put()));
    return text.str();
}

// SetAsText's status, with the code the handed-out message carries in code
// (-1 when no message is handed out).
HRESULT SetText(IUnknown* value, const wchar_t* text, LONG& code);

// Whether the object is an empty value (IsEmpty).
bool IsEmptyValue(IUnknown* value);

// Whether a finds b equal, both asked as copies (IClone::IsEqual).
bool Equal(IUnknown* a, IUnknown* b);

// A new memory stream written for a document of the given version.
ComPtr<IStream> StreamFor(kavoTerrixVersion document);

// The bytes the object writes when saved (its changed mark cleared) into a
// new memory stream.
teststreams::Bytes SavedBytes(IUnknown* object);

// The object saved as one persisted object (its class identifier, then its
// own form), as a ".dat" file holds it.
std::string SavedObjectBytes(IUnknown* object);

// The status of the object's Save (its changed mark cleared) into a new
// memory stream for a document of the given version, and in bytes what it
// wrote there.
HRESULT SaveFor(kavoTerrixVersion document, IUnknown* object, teststreams::Bytes& bytes);

// The status of the object's Load from a new memory stream on the bytes.
HRESULT LoadFrom(IUnknown* object, const teststreams::Bytes& bytes);

// Where the stream stands now, from its start.
ULONGLONG PositionOf(IStream* stream);

// The object's XML form, written as an element of the given name.
std::wstring XmlOf(IUnknown* object, const wchar_t* element);

} // namespace kavo::testing
