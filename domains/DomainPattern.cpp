/*
 * Supplies the steps that domain classes share when they check a value, compare held objects, or
 * save and load one. A check gets a message object and its code part from NewDomainMessage, then
 * ends in AcceptValue or one of the two rejecting functions, which write to that same object. No
 * state is kept between calls: results travel through out parameters and the HRESULT, where
 * S_FALSE from a rejecting function means a refused value and not a failed call. The stream pair
 * keeps one order, version first and then the member.
 */
#include "domains/DomainPattern.h"

#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"

namespace kavo {

HRESULT NewDomainMessage(IGPMessage** message, ComPtr<IGPMessageCode>& code) noexcept
{
    CLEAR_OUT_OR_RETURN(message);
    code.reset();
    ComPtr<IGPMessage> created;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, created)) || !created);
    // Both pointers lead to one object, each with its own reference. *message is filled only after
    // this query succeeds, so on failure the caller gets null and created releases the object.
    code = created.query<IGPMessageCode>();
    RETURN_HR_IF_NULL(E_FAIL, code);
    *message = created.detach();
    return S_OK;
}

HRESULT RejectValue(IGPMessageCode* code, LONG number, std::wstring_view argument) noexcept
{
    RETURN_HR_IF_NULL(E_POINTER, code);
    return Boundary([&]() -> HRESULT {
        // The string is built inside Boundary so that an exception from it comes back as a status
        // instead of ending the program at noexcept.
        BString text(argument);
        RETURN_IF_FAILED(code->SetCodeWithArgument(GPMessageTypeError, number, text.get()));
        return S_FALSE;
    });
}

HRESULT RejectValueWithoutArgument(IGPMessageCode* code, LONG number) noexcept
{
    RETURN_HR_IF_NULL(E_POINTER, code);
    RETURN_IF_FAILED(code->SetCode(GPMessageTypeError, number));
    return S_FALSE;
}

HRESULT AcceptValue(IGPMessage* message) noexcept
{
    RETURN_HR_IF_NULL(E_POINTER, message);
    RETURN_IF_FAILED(message->put_Type(GPMessageTypeInformative));
    RETURN_IF_FAILED(message->put_ErrorCode(0));
    // A null BSTR is the empty text.
    RETURN_IF_FAILED(message->put_Description(nullptr));
    return S_OK;
}

HRESULT NewPlainMessage(ComPtr<IGPMessage>& message) noexcept
{
    message.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, message)) || !message);
    return S_OK;
}

HRESULT NewMessageList(ComPtr<IGPMessageList>& list) noexcept
{
    list.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageListObject, list)) || !list);
    return S_OK;
}

bool ReportsError(IGPMessage* message) noexcept
{
    VARIANT_BOOL error = VARIANT_FALSE;
    // The true value of a VARIANT_BOOL is -1, so the flag is tested for nonzero, not compared with
    // 1.
    return message && SUCCEEDED(message->IsError(&error)) && error;
}

bool ReportsNoProblem(IGPMessage* message) noexcept
{
    VARIANT_BOOL informational = VARIANT_FALSE;
    return message && SUCCEEDED(message->IsInformational(&informational)) && informational;
}

SHORT DomainSaveVersion(IStream* stream, std::span<const SaveVersionEntry> table) noexcept
{
    return OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), table);
}

SHORT DomainSaveVersion(IStream* stream, std::span<const SaveVersionEntry> newerLine,
                        std::span<const SaveVersionEntry> olderLine) noexcept
{
    return OxStreamGetVynSaveVersion(OxStreamGetDocumentVersion(stream), newerLine, olderLine);
}

HRESULT HeldObjectsEqual(IUnknown* mine, IUnknown* theirs, VARIANT_BOOL* equal) noexcept
{
    *equal = VARIANT_FALSE;
    // With a side missing, IClone is not asked: null and null gives true, null and an object gives
    // false.
    if (!mine || !theirs) {
        *equal = !mine && !theirs ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    auto own = QueryAs<IClone>(mine);
    auto other = QueryAs<IClone>(theirs);
    if (!own || !other)
        return S_OK;
    return own->IsEqual(other.get(), equal);
}

HRESULT SaveHeldObject(IStream* stream, SHORT version, IUnknown* held, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_FAIL_IF_FAILED(SaveObject(stream, held, clearDirty));
    return S_OK;
}

HRESULT LoadHeldObject(IStream* stream, SHORT version, REFCLSID heldClass, REFIID own, void** loaded)
{
    *loaded = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT read = 0;
    // The version found goes into read and is not used further: the member is loaded the same way
    // for every version that passes this call.
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, version, read));
    // Only the member's own class is created from the stream.
    RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(&heldClass, 1), own, loaded));
    return S_OK;
}

HRESULT SerializeHeldObject(IXMLSerializeData* data, const ClassIdentity& identity, const wchar_t* element,
                            IUnknown* held)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, identity));
    if (!held)
        return S_OK;
    return XmlWriteObject(data, element, held);
}

HRESULT DeserializeHeldObject(IXMLSerializeData* data, const wchar_t* element, REFIID own, void** read)
{
    *read = nullptr;
    ComPtr<IUnknown> child;
    RETURN_FAIL_IF_FAILED(XmlReadObject(data, element, element, child));
    // A child of another kind is dropped and the call still succeeds, so the template caller
    // replaces its held member with none.
    if (child && FAILED(child->QueryInterface(own, read)))
        *read = nullptr;
    return S_OK;
}

} // namespace kavo
