/*
 * Base part of value objects: it keeps whether the value is empty and whether it has changed, and
 * builds the shared JSON, description, copy and persistence steps on that. The content itself goes
 * through GetAsText and SetAsText, and the stream and XML forms here hold only the empty flag.
 * Emptiness and change are linked: SetModified also makes the value non-empty, so code that must
 * set or keep the empty flag writes both fields itself. Load and Save leave the dirty flag to
 * LoadComplete and SaveComplete, which must follow them.
 */
#include "elemfound/GPValue.h"

#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/BString.h"
#include "oxbase/JSONReader.h"
#include "oxbase/JSONWriter.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"

#include <optional>
#include <string>

namespace {

constexpr SHORT kBaseStreamVersion = 1;
constexpr wchar_t kEmptyElement[] = L"IsEmpty";
constexpr wchar_t kJsonTypeMember[] = L"dataType";
constexpr wchar_t kJsonValueMember[] = L"value";

// Asks a newly created data type object for its name. A success that brings no type is turned into
// E_FAIL before the pointer is used.
HRESULT DataTypeName(IGPValue* value, BString& name)
{
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(value->get_DataType(type.put()));
    RETURN_HR_IF_NULL(E_FAIL, type);
    return type->get_Name(name.put());
}

} // namespace

GPValue::GPValue(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
    : PersistentObject(valueClass), dataTypeClass_(dataTypeClass)
{
}

GPValue::~GPValue() = default;

// To be called after new content is stored: a value that has been given content is no longer
// empty.
void GPValue::SetModified() noexcept
{
    dirty_ = true;
    empty_ = VARIANT_FALSE;
}

// Creates a new data type object on every call, so two answers are to be compared by name or
// IsEqual, not by pointer.
HRESULT GPValue::get_DataType(IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    ComPtr<IGPDataType> created;
    RETURN_IF_FAILED(OxCreateInstance(dataTypeClass_, created));
    *type = created.detach();
    return S_OK;
}

HRESULT GPValue::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = empty_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::Empty()
{
    empty_ = VARIANT_TRUE;
    // Set directly, because SetModified would reset the empty flag just set.
    dirty_ = true;
    return S_OK;
}

HRESULT GPValue::SerializeJSONObject(BSTR* json) { return SerializeJSONObjectWith(json, {}); }

HRESULT GPValue::DeserializeJSONObject(BSTR json) { return DeserializeJSONObjectWith(json, {}); }

// Writes one object with the data type's name, the text unless the value is empty, and then the
// members added by the callback. A type named "GPLong" with the text "5" gives dataType "GPLong"
// and value "5".
HRESULT GPValue::SerializeJSONObjectWith(BSTR* json, const JSONMembersWriter& more)
{
    CLEAR_OUT_OR_RETURN(json);
    return kavo::Boundary([&]() -> HRESULT {
        BString typeName;
        RETURN_IF_FAILED(DataTypeName(this, typeName));
        VARIANT_BOOL empty = VARIANT_FALSE;
        RETURN_IF_FAILED(IsEmpty(&empty));
        ComPtr<IJSONWriter> writer;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_JSONWriterObject, writer)) || !writer);
        RETURN_IF_FAILED(writer->BeginTextOutput());
        RETURN_IF_FAILED(writer->StartObject(nullptr));
        RETURN_IF_FAILED(writer->WriteStringMember(BString(kJsonTypeMember).get(), typeName.get()));
        // An empty value is shown by leaving the member out, which the reader turns back into
        // Empty(). An empty text in a non-empty value is still written, so the two stay distinct.
        if (!empty) {
            BString text;
            RETURN_IF_FAILED(GetAsText(text.put()));
            RETURN_IF_FAILED(writer->WriteStringMember(BString(kJsonValueMember).get(), text.get()));
        }
        // Runs before EndObject, so the extra members land in the same object.
        if (more)
            RETURN_IF_FAILED(more(writer.get()));
        RETURN_IF_FAILED(writer->EndObject());
        return writer->GetText(json);
    });
}

// Reads the whole object into locals first, then checks the type, and only then changes the value.
// A null or malformed text, or one that is not an object, gives E_INVALIDARG.
HRESULT GPValue::DeserializeJSONObjectWith(BSTR json, const JSONMembersReader& more)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, json);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IJSONReader> reader;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_JSONReaderObject, reader)) || !reader);
        RETURN_HR_IF(E_INVALIDARG, FAILED(reader->ReadFromText(json)));
        VARIANT_BOOL answer = VARIANT_FALSE;
        RETURN_IF_FAILED(reader->IsObjectStart(&answer));
        RETURN_HR_IF(E_INVALIDARG, !answer);
        // Steps past the opening brace, so that the loop starts at the first property name or at
        // the end.
        RETURN_IF_FAILED(reader->SkipToken());
        // A later member of the same name wins; other members are passed over.
        std::optional<BString> dataType;
        std::optional<BString> valueText;
        JSONMembers others;
        // Each round takes one name and exactly one value, by skipping or reading it. A path that
        // left the value unread would make the next round take it for a name.
        for (;;) {
            RETURN_IF_FAILED(reader->IsObjectEnd(&answer));
            if (answer)
                break;
            BString member;
            RETURN_IF_FAILED(reader->ReadPropertyName(member.put()));
            JSONValueKind kind = kJSONNoValue;
            RETURN_IF_FAILED(reader->PeekValueKind(&kind));
            const bool ours = member.view() == kJsonTypeMember || member.view() == kJsonValueMember;
            if (kind == kJSONObject || kind == kJSONArray) {
                RETURN_HR_IF(E_INVALIDARG, ours); // an object or array, not a text
                RETURN_IF_FAILED(kind == kJSONObject ? reader->SkipObject() : reader->SkipArray());
                continue;
            }
            // A null counts as not given, so an object with only a null value member ends in
            // Empty() below. Other members are read only when a callback wants them.
            if (kind == kJSONNull || (!ours && !more)) {
                RETURN_IF_FAILED(reader->SkipToken());
                continue;
            }
            BString text;
            RETURN_IF_FAILED(reader->ReadValueText(text.put()));
            if (ours)
                (member.view() == kJsonTypeMember ? dataType : valueText) = std::move(text);
            else
                others[std::wstring(member.view())] = std::wstring(text.view());
        }
        // A missing type name is accepted; one that is given must match this value's own type
        // exactly, case included. The check comes before any change, so a value of another type
        // leaves this one intact.
        if (dataType) {
            BString ownName;
            RETURN_IF_FAILED(DataTypeName(this, ownName));
            RETURN_HR_IF(E_INVALIDARG, dataType->view() != ownName.view());
        }
        if (!valueText) {
            RETURN_IF_FAILED(Empty());
        } else {
            ComPtr<IGPMessage> message;
            RETURN_IF_FAILED(SetAsText(valueText->get(), message.put()));
            VARIANT_BOOL error = VARIANT_FALSE;
            // SetAsText can succeed and still report a bad text in its message, so that counts as
            // a failure too.
            if (message && SUCCEEDED(message->IsError(&error)) && error)
                return E_FAIL;
        }
        // Called last, so that what the callback sets is not overwritten by SetAsText or Empty.
        return more ? more(others) : S_OK;
    });
}

// Looks a property up by name, ignoring case: "text" and "TEXT" both give the value's text. An
// unknown name gives S_FALSE and an empty variant.
HRESULT GPValue::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    // VariantInit releases nothing, so the caller must pass a variant that owns no content.
    VariantInit(value);
    return kavo::Boundary([&]() -> HRESULT {
        const String property(BstrView(name));
        if (property.EqualsNoCase(L"DataType")) {
            BString typeName;
            RETURN_IF_FAILED(DataTypeName(this, typeName));
            return DescribeString(typeName.c_str(), value);
        }
        if (property.EqualsNoCase(L"Text")) {
            BString text;
            RETURN_IF_FAILED(GetAsText(text.put()));
            return DescribeString(text.c_str(), value);
        }
        if (property.EqualsNoCase(L"IsEmpty")) {
            VARIANT_BOOL empty = VARIANT_FALSE;
            RETURN_IF_FAILED(IsEmpty(&empty));
            value->vt = VT_BOOL;
            value->boolVal = empty ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        return S_FALSE;
    });
}

HRESULT GPValue::DescribeString(const wchar_t* text, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    // SysAllocString returns null for a null source, so the empty text is used instead, and a null
    // result then means lack of memory.
    BSTR copy = SysAllocString(text ? text : L"");
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
    // The type is set only after the allocation succeeded, so a failure leaves the variant empty.
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

HRESULT GPValue::DescribeUnknown(IUnknown* object, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    value->vt = VT_UNKNOWN;
    value->punkVal = object;
    // The variant owns a reference of its own, which the caller releases with VariantClear. A null
    // object is still given as VT_UNKNOWN.
    if (object)
        object->AddRef();
    return S_OK;
}

HRESULT GPValue::Clone(IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    ComPtr<IClone> created;
    RETURN_IF_FAILED(OxCreateInstance(classId_, created));
    // Assign is a virtual call on the new object, so a derived class that overrides it can copy
    // its content as well.
    RETURN_IF_FAILED(created->Assign(static_cast<IClone*>(this)));
    *copy = created.detach();
    return S_OK;
}

// Takes over only the empty flag, from any object that is a value. The source is asked first, so a
// failure changes nothing here.
HRESULT GPValue::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto value = QueryAs<IGPValue>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, value);
    VARIANT_BOOL empty = VARIANT_FALSE;
    RETURN_IF_FAILED(value->IsEmpty(&empty));
    // Both fields are written directly, because SetModified would make a copy of an empty value
    // non-empty.
    dirty_ = true;
    empty_ = empty ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_IF_NULL_OUT(identical);
    *identical = other && IsSameObject(static_cast<IGPValue*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Compares emptiness alone; type and content play no part at this level. An object that is not a
// value is unequal, with S_OK.
HRESULT GPValue::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto value = QueryAs<IGPValue>(other);
    if (!value)
        return S_OK;
    VARIANT_BOOL ownEmpty = VARIANT_FALSE;
    VARIANT_BOOL otherEmpty = VARIANT_FALSE;
    RETURN_IF_FAILED(IsEmpty(&ownEmpty));
    RETURN_IF_FAILED(value->IsEmpty(&otherEmpty));
    *equal = (ownEmpty != 0) == (otherEmpty != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    SHORT empty = 0;
    RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kBaseStreamVersion, 0));
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, empty));
    // Any non-zero number counts as empty; Save writes -1 or 0.
    empty_ = empty ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValue::Save(IStream* stream, BOOL)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kBaseStreamVersion));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(empty_ ? VARIANT_TRUE : VARIANT_FALSE)));
    return S_OK;
}

HRESULT GPValue::LoadComplete() noexcept
{
    dirty_ = false;
    return S_OK;
}

HRESULT GPValue::SaveComplete(BOOL clearDirty) noexcept
{
    // A save that does not clear the flag, such as one to a copy, leaves the value modified.
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

HRESULT GPValue::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&] {
        BString name(kEmptyElement);
        return data->AddBoolean(name.get(), empty_ ? VARIANT_TRUE : VARIANT_FALSE);
    });
}

HRESULT GPValue::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        BString name(kEmptyElement);
        LONG index = -1;
        VARIANT_BOOL empty = VARIANT_FALSE;
        // Without the element the value counts as not empty. If the element is there but cannot be
        // read, the method returns before the flags change.
        if (data->FindElement(name.get(), &index) == S_OK)
            RETURN_IF_FAILED(data->ReadBoolean(index, &empty));
        empty_ = empty ? VARIANT_TRUE : VARIANT_FALSE;
        // Reading from XML counts as a change. The field is set directly to keep the empty flag
        // just read.
        dirty_ = true;
        return S_OK;
    });
}
