/*
 * Holds a named block of bytes, together with a remote number and an address, and can copy,
 * compare, stream and serialise it. Both stored forms carry only the name and the bytes; the
 * remote number and address pass from object to object through Clone and Assign. Load, Deserialize
 * and Assign read everything into locals before they touch a field, so a source that fails midway
 * leaves the object as it was. Static initialisation registers the class and the two XML type
 * names that create it.
 */
#include "elemfound/WexData.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/HexText.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Save writes it first and Load passes it to ReadStreamVersion. A change of layout has to be made
// in Save, Load and GetSizeMax together.
constexpr SHORT kStreamVersion = 1;
// Used both for the type name Serialize writes and for the registration below; the two must agree
// for written XML to find this class again.
constexpr wchar_t kXmlType[] = L"WexData";

class WexData final
    : public platform::PersistentObject<
          platform::PlatformObject<IWexData, IClone, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>,
                                   IXMLSerialize>,
          platform::FixedClass<CLSID_WexData>, platform::DirtyAnswer::Tracked, platform::SizeAnswer::Own> {
public:
    // IWexData
    HRESULT get_Name(BSTR* name) override
    {
        RETURN_IF_NULL_OUT(name);
        return name_.CopyTo(name);
    }
    HRESULT put_Name(BSTR name) override
    {
        return kavo::Boundary([&] {
            name_ = String::FromBSTR(name);
            return S_OK;
        });
    }
    HRESULT get_Size(ULONG* size) override
    {
        RETURN_IF_NULL_OUT(size);
        *size = static_cast<ULONG>(bytes_.size());
        return S_OK;
    }
    // Callers ask get_Size first and bring a buffer at least that large. A larger one is accepted,
    // but only the held bytes are written and the rest is left alone. A null buffer is accepted
    // only when there is nothing to copy.
    HRESULT GetBytes(ULONG size, BYTE* bytes) override
    {
        RETURN_HR_IF(E_INVALIDARG, size < bytes_.size());
        RETURN_HR_IF(E_POINTER, !bytes && !bytes_.empty());
        std::copy(bytes_.begin(), bytes_.end(), bytes);
        return S_OK;
    }
    // Replaces the whole block with a copy, so the caller keeps its buffer. Size 0 with a null
    // pointer is valid and empties the block; a null pointer with any other size, or a size over
    // kWexDataMaxBytes, is refused before anything changes.
    HRESULT SetBytes(ULONG size, const BYTE* bytes) override
    {
        RETURN_HR_IF(E_INVALIDARG, size > kWexDataMaxBytes || (!bytes && size > 0));
        return kavo::Boundary([&] {
            bytes_.assign(bytes, bytes + size);
            return S_OK;
        });
    }

    HRESULT put_Remote(LONG remote) override
    {
        remote_ = remote;
        return S_OK;
    }
    HRESULT get_Remote(LONG* remote) override
    {
        RETURN_IF_NULL_OUT(remote);
        *remote = remote_;
        return S_OK;
    }
    HRESULT put_Address(BSTR address) override
    {
        return kavo::Boundary([&] {
            address_ = String::FromBSTR(address);
            return S_OK;
        });
    }
    HRESULT get_Address(BSTR* address) override
    {
        RETURN_IF_NULL_OUT(address);
        return address_.CopyTo(address);
    }

    // IClone
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            // The ComPtr takes over the new object's first reference, so if copying a field
            // throws, the half-made copy is released.
            auto made = ComPtr<WexData>::attach(new WexData);
            made->name_ = name_;
            made->bytes_ = bytes_;
            made->remote_ = remote_;
            made->address_ = address_;
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        // Reads the source through IWexData and not through its fields, so any object offering
        // that interface can be assigned. An object without it gives E_INVALIDARG.
        auto other = QueryAs<IWexData>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        BString name;
        RETURN_IF_FAILED(other->get_Name(name.put()));
        ULONG size = 0;
        RETURN_IF_FAILED(other->get_Size(&size));
        LONG remote = 0;
        BString address;
        RETURN_IF_FAILED(other->get_Remote(&remote));
        RETURN_IF_FAILED(other->get_Address(address.put()));
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<BYTE> bytes(size);
            // For size 0 the vector's data pointer may be null, which this class's GetBytes
            // accepts. Since the fields are replaced only after this call, assigning an object to
            // itself also works.
            RETURN_IF_FAILED(other->GetBytes(size, bytes.data()));
            name_ = String::FromBSTR(name.get());
            bytes_ = std::move(bytes);
            remote_ = remote;
            address_ = String::FromBSTR(address.get());
            return S_OK;
        });
    }
    // The same name (exactly) and the same bytes.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        // An object that is not of this kind is simply unequal: the answer is VARIANT_FALSE with
        // S_OK, not an error.
        auto data = QueryAs<IWexData>(other);
        if (!data)
            return S_OK;
        BString name;
        ULONG size = 0;
        RETURN_IF_FAILED(data->get_Name(name.put()));
        RETURN_IF_FAILED(data->get_Size(&size));
        // Name and size are compared first, so the bytes are fetched only when they can still
        // decide the answer.
        if (name_.view() != name.view() || size != bytes_.size())
            return S_OK;
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<BYTE> bytes(size);
            RETURN_IF_FAILED(data->GetBytes(size, bytes.data()));
            *equal = bytes == bytes_ ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        // Asks whether both pointers lead to the same object, whatever they hold. A fresh clone is
        // equal to its source but not identical to it, and null is identical to nothing.
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<IWexData*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
            String name;
            RETURN_FAIL_IF_FAILED(name.Read(stream));
            ULONG size = 0;
            // The count comes from the stream, so it is checked against the limit before it is
            // used to size a buffer.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, size)) || size > kWexDataMaxBytes);
            ULONGLONG remaining = 0;
            // When the stream can tell how much is left, a count beyond that fails before the
            // allocation: 1000 bytes announced with 10 left ends here. When it cannot tell, the
            // read below decides.
            RETURN_HR_IF(E_FAIL, OxStreamRemaining(stream, &remaining) && remaining < size);
            std::vector<BYTE> bytes(size);
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, bytes.data(), size));
            // Everything has been read by now. The remote number and address are not in the stream
            // and keep their present values.
            name_ = std::move(name);
            bytes_ = std::move(bytes);
            dirty_ = false;
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // The order of version, name, count and bytes is the one Load expects. The || chain stops
        // at the first failed write, and any failure is reported as E_FAIL.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, kStreamVersion)) || FAILED(name_.Write(stream)) ||
                                 FAILED(OxStreamWrite(stream, static_cast<ULONG>(bytes_.size()))) ||
                                 FAILED(OxStreamWrite(stream, bytes_.data(), static_cast<ULONG>(bytes_.size()))));
        // Reached only after every write succeeded, so a failed save leaves the object marked as
        // changed.
        if (clearDirty)
            dirty_ = false;
        return S_OK;
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override
    {
        RETURN_IF_NULL_OUT(size);
        // Adds up what Save writes: the version, the name's length field and its two-byte
        // characters, the byte count and the bytes. The name "AB" with 3 bytes gives 2 + 4 + 4 + 4
        // + 3 = 17.
        size->QuadPart = sizeof(SHORT) + sizeof(ULONG) + 2 * name_.length() + sizeof(ULONG) + bytes_.size();
        return S_OK;
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            BString type(kXmlType);
            BString ns(c_xml_ns_kavo);
            RETURN_IF_FAILED(data->SetTypeName(type.get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(ns.get()));
            BString nameElement(L"Name");
            BString name(name_.view());
            RETURN_IF_FAILED(data->AddText(nameElement.get(), name.get()));
            // An empty block writes no Data element. Deserialize reads a missing one as empty
            // text, which gives zero bytes again.
            if (bytes_.empty())
                return S_OK;
            std::wstring hex;
            OxAppendHex(hex, bytes_.data(), bytes_.size());
            BString dataElement(L"Data");
            BString text(hex);
            return data->AddText(dataElement.get(), text.get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            String name;
            RETURN_IF_FAILED(ReadChild(data, L"Name", name));
            String hex;
            RETURN_IF_FAILED(ReadChild(data, L"Data", hex));
            // Two hex digits make one byte: "0AFF" gives 2 bytes, while "0A1" has an odd length
            // and is refused. The limit is checked here too, before the buffer is allocated.
            RETURN_HR_IF(E_FAIL, hex.length() % 2 != 0 || hex.length() / 2 > kWexDataMaxBytes);
            std::vector<BYTE> bytes(hex.length() / 2);
            RETURN_HR_IF(E_FAIL, !OxReadHex(hex.view(), bytes.data(), bytes.size()));
            name_ = std::move(name);
            bytes_ = std::move(bytes);
            // Unlike Load, which clears the mark, this sets it, because the content came from XML
            // and has not been saved to a stream.
            dirty_ = true;
            return S_OK;
        });
    }

private:
    ~WexData() override = default;

    // A text child; an absent one is the empty text.
    static HRESULT ReadChild(IXMLSerializeData* data, const wchar_t* element, String& text)
    {
        BString name(element);
        LONG index = -1;
        // Leaves the text untouched when the element is missing, so callers must pass a fresh
        // String for it to read as empty. An element that is present but unreadable fails instead.
        if (data->FindElement(name.get(), &index) != S_OK)
            return S_OK;
        BString read;
        RETURN_FAIL_IF_FAILED(data->ReadText(index, read.put()));
        text = String::FromBSTR(read.get());
        return S_OK;
    }

    String name_;
    std::vector<BYTE> bytes_;
    LONG remote_ = 0;
    String address_;
};

// Makes the data object a platform class, and the class XML readers create
// for its type.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_WexData, &platform::CreatePlatformObject<WexData>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_WexData)) &&
    SUCCEEDED(RegisterXmlType(L"ZOVData", CLSID_WexData));

} // namespace
