/*
 * Common behaviour of data type objects, driven by a descriptor that holds the names, help data,
 * class identifiers and interface identifiers of one type. The descriptor's classes are used to
 * create values and copies, and its interfaces decide which other types and values are accepted.
 * Validation reports its verdict in a message object, while the HRESULT tells only whether the
 * check could be carried out. The plain validators pass one interface from the descriptor to the
 * "Accepting" forms, which take a list. A value wrapped in a variable is unpacked before it is
 * judged.
 */
#include "elemfound/GPDataType.h"

#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/IGPVariable.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"

#include <cwchar>
#include <string>

namespace {

// True once one of the interfaces is answered with success and a non-null pointer. A null object
// or an empty list gives false. The pointer obtained is released at once, as only the answer
// matters.
bool AnswersAny(IUnknown* object, std::span<const IID> interfaces)
{
    if (!object)
        return false;
    for (const IID& iid : interfaces) {
        ComPtr<IUnknown> answer;
        if (SUCCEEDED(object->QueryInterface(iid, answer.put_void())) && answer)
            return true;
    }
    return false;
}

// A new message object with the given contents.
HRESULT NewMessage(LONG type, const std::wstring& description, IGPMessage** message)
{
    // Held locally until every property is set, so a failing setter releases the new message and
    // the caller receives none.
    ComPtr<IGPMessage> created;
    RETURN_FAIL_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, created));
    RETURN_IF_FAILED(created->put_Type(type));
    RETURN_IF_FAILED(created->put_ErrorCode(0));
    BString text(description);
    RETURN_IF_FAILED(created->put_Description(text.get()));
    *message = created.detach();
    return S_OK;
}

// Falls back from the display name to the name and then to an empty text. It serves only to word
// messages, so a failing getter is not reported.
std::wstring DisplayNameOf(IGPDataType* type)
{
    BString name;
    if (type && SUCCEEDED(type->get_DisplayName(name.put())) && !name.empty())
        return name.str();
    if (type && SUCCEEDED(type->get_Name(name.put())))
        return name.str();
    return {};
}

} // namespace

GPDataType::GPDataType() noexcept = default;
GPDataType::~GPDataType() = default;

HRESULT GPDataType::get_Name(BSTR* name) { return CopyToBstr(descriptor_.name, name); }

HRESULT GPDataType::get_DisplayName(BSTR* name) { return CopyToBstr(descriptor_.displayName, name); }

HRESULT GPDataType::get_ControlCLSID(IUID** clsid)
{
    CLEAR_OUT_OR_RETURN(clsid);
    // S_FALSE with a null pointer means that the type names no control class.
    if (descriptor_.controlClass == GUID_NULL)
        return S_FALSE;
    ComPtr<IGPClassInfo> identifier;
    RETURN_FAIL_IF_FAILED(OxCreateInstance(CLSID_UID, identifier));
    RETURN_IF_FAILED(identifier->SetGUID(&descriptor_.controlClass, 0));
    return QueryTo<IUID>(identifier, clsid);
}

HRESULT GPDataType::get_FullName(IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return kavo::Boundary([&]() -> HRESULT {
        // The name object carries no reference to this type. It gets the two names but no factory,
        // so its Open falls back to the data type factory and looks the type up there by name.
        ComPtr<IGPName> created;
        RETURN_FAIL_IF_FAILED(OxCreateInstance(CLSID_GPDataTypeName, created));
        BString typeName(descriptor_.name);
        BString displayName(descriptor_.displayName);
        RETURN_IF_FAILED(created->put_Name(typeName.get()));
        RETURN_IF_FAILED(created->put_DisplayName(displayName.get()));
        return QueryTo<IName>(created, name);
    });
}

HRESULT GPDataType::get_HelpFile(BSTR* file) { return CopyToBstr(descriptor_.helpFile, file); }

HRESULT GPDataType::get_HelpContext(LONG* context)
{
    RETURN_IF_NULL_OUT(context);
    *context = descriptor_.helpContext;
    return S_OK;
}

HRESULT GPDataType::get_MetadataFile(BSTR* file) { return CopyToBstr(descriptor_.metadataFile, file); }

HRESULT GPDataType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPValue> created;
    RETURN_IF_FAILED(OxCreateInstance(descriptor_.valueClass, created));
    // A text the value cannot read gives no value.
    RETURN_IF_FAILED(ReadNewValueText(created.get(), text));
    *value = created.detach();
    return S_OK;
}

HRESULT GPDataType::ReadNewValueText(IGPValue* value, BSTR text)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    // SysStringLen gives 0 for a null BSTR too, so a missing or empty text leaves the new value as
    // it was created.
    if (SysStringLen(text) == 0)
        return S_OK;
    ComPtr<IGPMessage> message;
    RETURN_IF_FAILED(value->SetAsText(text, message.put()));
    VARIANT_BOOL error = VARIANT_FALSE;
    // SetAsText can return success and still report a bad text through the message, so both are
    // checked. With no message, or one whose IsError fails, the text counts as read.
    return message && SUCCEEDED(message->IsError(&error)) && error ? E_FAIL : S_OK;
}

HRESULT GPDataType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    return ValidateDataTypeAccepting(other, std::span<const IID>(&descriptor_.kindInterface, 1), message);
}

HRESULT GPDataType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    return ValidateValueAccepting(value, domain, std::span<const IID>(&descriptor_.valueInterface, 1), message);
}

HRESULT GPDataType::ValidateDataTypeAccepting(IGPDataType* other, std::span<const IID> kinds,
                                              IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_POINTER, other);
    // An unsuitable type is no failure of the call: the caller gets S_OK and an error message, and
    // must look at the message for the verdict.
    const VARIANT_BOOL valid = AnswersAny(other, kinds) ? VARIANT_TRUE : VARIANT_FALSE;
    return MakeDataTypeErrorMessage(valid, other, message);
}

HRESULT GPDataType::ValidateValueAccepting(IGPValue* value, IGPDomain* domain,
                                           std::span<const IID> valueInterfaces, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> inner;
    // May succeed with a null inner value, which then fails the interface check and ends in the
    // error message.
    RETURN_IF_FAILED(UnpackValue(value, inner.put()));
    const bool valid = AnswersAny(inner.get(), valueInterfaces);
    // The domain is asked only about a value of the right kind, and its message then replaces the
    // one made here.
    if (valid && domain)
        return domain->CheckValue(inner.get(), message);
    return MakeValueErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, inner.get(), message);
}

HRESULT GPDataType::UnpackValue(IGPValue* value, IGPValue** inner)
{
    CLEAR_OUT_OR_RETURN(inner);
    RETURN_HR_IF_NULL(E_POINTER, value);
    return platform::ValueBehind(value, inner);
}

// Looks through one level of variable to the value it holds. An object that is neither a variable
// nor a value gives S_OK and null, so callers must test the pointer as well as the result.
HRESULT platform::ValueBehind(IGPValue* value, IGPValue** inner)
{
    if (auto variable = QueryAs<IGPVariable>(value))
        return variable->get_Value(inner);
    // The caller's pointer may be any interface of the object.
    if (FAILED(QueryTo<IGPValue>(value, inner)))
        *inner = nullptr;
    return S_OK;
}

HRESULT GPDataType::MakeDataTypeErrorMessage(VARIANT_BOOL valid, IGPDataType* other, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return kavo::Boundary([&]() -> HRESULT {
        // A valid type still gets a message, an informative one with no text, so the caller has an
        // object to ask in either case.
        if (valid)
            return NewMessage(GPMessageTypeInformative, {}, message);
        std::wstring text = L"The data type ";
        text += DisplayNameOf(other);
        text += L" is not valid for ";
        // The descriptor's plain name stands in for a missing display name. With the names "Text"
        // and "Raster" the message reads: The data type Text is not valid for Raster.
        text += descriptor_.displayName.empty() ? descriptor_.name : descriptor_.displayName;
        text += L'.';
        return NewMessage(GPMessageTypeError, text, message);
    });
}

HRESULT GPDataType::MakeValueErrorMessage(VARIANT_BOOL valid, IGPValue*, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return kavo::Boundary([&]() -> HRESULT {
        if (valid)
            return NewMessage(GPMessageTypeInformative, {}, message);
        std::wstring text = L"The value is not a valid ";
        text += descriptor_.displayName.empty() ? descriptor_.name : descriptor_.displayName;
        text += L'.';
        return NewMessage(GPMessageTypeError, text, message);
    });
}

HRESULT GPDataType::Clone(IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    ComPtr<IClone> created;
    RETURN_IF_FAILED(OxCreateInstance(descriptor_.typeClass, created));
    // The copy already has its descriptor from its own class, so Assign only confirms that both
    // are the same type. If they are not, the copy is released and the error returned.
    RETURN_IF_FAILED(created->Assign(static_cast<IClone*>(this)));
    *copy = created.detach();
    return S_OK;
}

// Copies nothing, since a type's state is its fixed descriptor. It accepts an equal type and
// refuses any other with E_INVALIDARG.
HRESULT GPDataType::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    VARIANT_BOOL equal = VARIANT_FALSE;
    RETURN_IF_FAILED(IsEqual(source, &equal));
    return equal ? S_OK : E_INVALIDARG;
}

HRESULT GPDataType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_IF_NULL_OUT(identical);
    *identical = other && IsSameObject(static_cast<IGPDataType*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Equal means the same kind interface and the same name, compared with case. An object that is no
// data type, or is of another kind, is unequal with S_OK, not an error.
HRESULT GPDataType::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto type = QueryAs<IGPDataType>(other);
    if (!type || !AnswersAny(other, std::span<const IID>(&descriptor_.kindInterface, 1)))
        return S_OK;
    BString name;
    RETURN_IF_FAILED(type->get_Name(name.put()));
    *equal = name.view() == descriptor_.name ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
