// The unique-identifier object, a platform class created by class identifier.
// Its XML form is the type "UID" with the identifier's braced text as the
// child "GUID"; XML readers create it for that type.
#include "oxbase/UID.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "oxbase/XmlNamespaces.h"

namespace {

// Used both when writing and when registering the type, so that readers find the class under the
// name that Serialize writes.
constexpr wchar_t kXmlType[] = L"UID";
constexpr wchar_t kGuidElement[] = L"GUID";

// The state is an identifier and a sub-type number. The property, XML and stream methods share
// these two fields, but not all carry both: the XML form and the value property leave the sub-type
// out, while the stream form and SetGUID/GetGUID include it.
class UIDObject final
    : public platform::PersistentObject<platform::PlatformObject<IUID, IGPClassInfo, IXMLSerialize, IPersistStream,
                                                                 platform::AnswerAs<IPersist, IPersistStream>>,
                                        platform::FixedClass<CLSID_UID>, platform::DirtyAnswer::Never,
                                        platform::SizeAnswer::Own> {
public:
    HRESULT get_Value(VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        // The braced text takes 38 characters and a terminating null, 39 in all, so 40 is enough
        // and StringFromGUID2 cannot run out of room.
        OLECHAR text[40];
        StringFromGUID2(guid_, text, 40);
        // Allocated before the result is touched, so a failure leaves the caller's VARIANT as it
        // was. VariantInit does not free earlier contents, so the caller must not pass a VARIANT
        // that still owns something.
        BSTR b = SysAllocString(text);
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, b);
        VariantInit(value);
        value->vt = VT_BSTR;
        value->bstrVal = b;
        return S_OK;
    }
    HRESULT put_Value(VARIANT value) override
    {
        RETURN_HR_IF(E_INVALIDARG, value.vt != VT_BSTR || !value.bstrVal);
        GUID parsed{};
        // The text is tried as an identifier first and then as a ProgID, looked up for its class
        // identifier. Parsing goes into a local, so a text that is neither leaves guid_ unchanged;
        // the sub-type is not touched in either case.
        if (FAILED(CLSIDFromString(value.bstrVal, &parsed)) && FAILED(CLSIDFromProgID(value.bstrVal, &parsed)))
            return E_INVALIDARG;
        guid_ = parsed;
        return S_OK;
    }
    // Replaces only the identifier; the sub-type stays.
    HRESULT Generate() override { return CoCreateGuid(&guid_); }
    HRESULT get_SubType(LONG* subType) override
    {
        RETURN_IF_NULL_OUT(subType);
        *subType = subType_;
        return S_OK;
    }
    HRESULT put_SubType(LONG subType) override
    {
        subType_ = subType;
        return S_OK;
    }
    // Asks the other object through its interface alone, so it need not be a UIDObject; its
    // identifier arrives as text and is parsed back. Both identifier and sub-type must match. The
    // answer is set to false first, so it is defined even when a later step fails.
    HRESULT Compare(IUID* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        Variant text;
        RETURN_IF_FAILED(other->get_Value(text.put()));
        GUID otherGuid{};
        RETURN_HR_IF(E_INVALIDARG, text.vt() != VT_BSTR);
        RETURN_IF_FAILED(CLSIDFromString(text.get().bstrVal, &otherGuid));
        LONG otherSubType = 0;
        RETURN_IF_FAILED(other->get_SubType(&otherSubType));
        *equal = otherGuid == guid_ && otherSubType == subType_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT SetGUID(const GUID* guid, LONG subType) override
    {
        RETURN_IF_NULL_OUT(guid);
        guid_ = *guid;
        subType_ = subType;
        return S_OK;
    }
    HRESULT GetGUID(GUID* guid, LONG* subType) override
    {
        RETURN_IF_NULL_OUT(guid);
        *guid = guid_;
        // The sub-type is optional here: a caller that wants only the identifier passes null.
        if (subType)
            *subType = subType_;
        return S_OK;
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            OLECHAR text[40];
            StringFromGUID2(guid_, text, 40);
            RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            return data->AddText(BString(kGuidElement).get(), BString(text).get());
        });
    }

    // A missing child or a text that is no identifier gives E_FAIL and
    // leaves the identifier as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            LONG index = -1;
            // Compared with S_OK and not tested with FAILED, so a success code such as S_FALSE
            // also counts as not found.
            RETURN_HR_IF(E_FAIL, data->FindElement(BString(kGuidElement).get(), &index) != S_OK);
            BString text;
            RETURN_IF_FAILED(data->ReadText(index, text.put()));
            GUID parsed{};
            RETURN_FAIL_IF_FAILED(CLSIDFromString(text.c_str(), &parsed));
            // Only the identifier is replaced; the sub-type keeps its value because the XML does
            // not hold one.
            guid_ = parsed;
            return S_OK;
        });
    }

    // IPersistStream: the identifier (16 bytes) and the 32-bit sub-type.
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        GUID guid{};
        LONG subType = 0;
        // Both values are read into locals before either field changes, so a stream that ends
        // after the identifier leaves the object whole. Any read error is reported as E_FAIL.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, guid)) || FAILED(OxStreamRead(stream, subType)));
        guid_ = guid;
        subType_ = subType;
        return S_OK;
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // The order must match Load. If the second write fails, the identifier is already in the
        // stream.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, guid_)) || FAILED(OxStreamWrite(stream, subType_)));
        return S_OK;
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override
    {
        RETURN_IF_NULL_OUT(size);
        // 16 + 4 = 20 bytes, which has to stay in step with what Save writes.
        size->QuadPart = sizeof(GUID) + sizeof(LONG);
        return S_OK;
    }

private:
    ~UIDObject() override = default;

    // A new object holds the null identifier until one is set, generated or loaded.
    GUID guid_ = GUID_NULL;
    LONG subType_ = 0;
};

// Makes the object a platform class when the platform is loaded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_UID, &platform::CreatePlatformObject<UIDObject>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_UID));

} // namespace
