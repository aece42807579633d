/*
 * Implements a layer definition: a name and an optional data connection that can be copied,
 * compared, streamed and written as XML. Assign, Load and Deserialize first gather their input in
 * locals and store both fields as the last step, so a failing source leaves the object as it was.
 * The property methods share the connection with callers, while Assign, and Clone through it,
 * makes a copy. A static registration ties the class to its CLSID and its XML type name.
 */
#include "docmodel/CIMLayerDefinition.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"

#include <utility>

namespace {

// Save writes this number ahead of the fields and Load passes it to ReadStreamVersion, so a change
// to the saved fields or their order needs a new number and a matching branch in Load.
constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kNameElement[] = L"Name";
constexpr wchar_t kConnectionElement[] = L"DataConnection";
constexpr CLSID kConnectionClasses[] = {CLSID_CIMDataConnection};

// Two connections alike: both none, or equal by their IsEqual.
bool SameConnection(ICIMDataConnection* a, ICIMDataConnection* b)
{
    // Settles each case with a missing connection: two nulls are alike, one null is not. Below
    // this point both pointers are set.
    if (!a || !b)
        return !a && !b;
    // A connection without IClone, or one whose IsEqual fails, counts as different, even when a
    // and b are the same object.
    const auto clone = QueryAs<IClone>(a);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return clone && SUCCEEDED(clone->IsEqual(QueryAs<IClone>(b).get(), &equal)) && equal != VARIANT_FALSE;
}

// The setters record no change anywhere; the base is given DirtyAnswer::Always instead of a flag
// to consult.
class CIMLayerDefinition final
    : public platform::PersistentObject<
          platform::PlatformObject<ICIMObject, ICIMDefinition, ICIMLayerDefinition, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_CIMLayerDefinition>, platform::DirtyAnswer::Always,
          platform::SizeAnswer::Measured> {
public:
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
    HRESULT get_DataConnection(ICIMDataConnection** connection) override { return connection_.copy_to(connection); }
    HRESULT putref_DataConnection(ICIMDataConnection* connection) override
    {
        // Keeps the caller's object itself, not a copy, so later changes to that object show here
        // too. A null argument removes the connection.
        connection_ = ComPtr<ICIMDataConnection>(connection);
        return S_OK;
    }

    // IClone: a copy has a copy of the connection.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            // The ComPtr owns the new object until detach, so a failing Assign releases it and the
            // caller's pointer stays null.
            auto made = ComPtr<CIMLayerDefinition>::attach(new CIMLayerDefinition);
            RETURN_IF_FAILED(made->Assign(this));
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        // The source is read through its interface only, so it may be another implementation of
        // ICIMLayerDefinition.
        auto other = QueryAs<ICIMLayerDefinition>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        BString name;
        ComPtr<ICIMDataConnection> connection, copy;
        RETURN_IF_FAILED(other->get_Name(name.put()));
        RETURN_IF_FAILED(other->get_DataConnection(connection.put()));
        // With no connection in the source, copy stays null and the move below clears the one held
        // here.
        if (connection)
            RETURN_IF_FAILED(CopyOf(connection.get(), copy));
        return kavo::Boundary([&] {
            name_ = String::FromBSTR(name.get());
            connection_ = std::move(copy);
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        // An object of another kind is a valid question with the answer false, hence S_OK and not
        // an error.
        auto definition = QueryAs<ICIMLayerDefinition>(other);
        if (!definition)
            return S_OK;
        BString name;
        ComPtr<ICIMDataConnection> connection;
        RETURN_IF_FAILED(definition->get_Name(name.put()));
        RETURN_IF_FAILED(definition->get_DataConnection(connection.put()));
        *equal = name_.view() == name.view() && SameConnection(connection_.get(), connection.get()) ? VARIANT_TRUE
                                                                                                  : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        // The cast in the next statement picks one base because the class has several COM
        // interfaces, and a plain conversion to IUnknown would be ambiguous.
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<ICIMObject*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
            // The order of reading mirrors Save: version, name, connection.
            String name;
            RETURN_FAIL_IF_FAILED(name.Read(stream));
            ComPtr<ICIMDataConnection> connection;
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kConnectionClasses), connection));
            name_ = std::move(name);
            connection_ = std::move(connection);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
            RETURN_FAIL_IF_FAILED(name_.Write(stream));
            // Called even when there is no connection, so that Load finds an entry for it after
            // the name. The clearDirty wish only concerns the connection, as this object has no
            // flag to clear.
            RETURN_FAIL_IF_FAILED(SaveObject(stream, connection_.get(), clearDirty));
            return S_OK;
        });
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kCIMLayerDefinitionXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            RETURN_IF_FAILED(data->AddText(BString(kNameElement).get(), BString(name_.view()).get()));
            // No connection means no element at all; Deserialize takes the missing element as no
            // connection.
            if (!connection_)
                return S_OK;
            return data->AddObject(BString(kConnectionElement).get(), connection_.get());
        });
    }
    // A child "DataConnection" that is no data connection refuses the
    // element (E_FAIL); the definition is then left as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            BString name;
            LONG index = -1;
            // Only S_OK counts as found; S_FALSE is a success code too, so SUCCEEDED would not do.
            // Without the element the name stays empty and replaces the old one.
            if (data->FindElement(BString(kNameElement).get(), &index) == S_OK)
                RETURN_FAIL_IF_FAILED(data->ReadText(index, name.put()));
            ComPtr<ICIMDataConnection> connection;
            if (data->FindElement(BString(kConnectionElement).get(), &index) == S_OK) {
                BString type(L"DataConnection");
                BString ns(c_xml_ns_kavo);
                BString readNs, readType;
                RETURN_FAIL_IF_FAILED(data->GetElementType(index, readNs.put(), readType.put()));
                // An element that names no type is accepted and read as the type given below. A
                // named type must match exactly, including case, and is refused before an object
                // is read.
                RETURN_HR_IF(E_FAIL, !readType.empty() && readType.view() != type.view());
                ComPtr<IUnknown> object;
                RETURN_FAIL_IF_FAILED(data->ReadObject(index, ns.get(), type.get(), object.put()));
                // The type name does not prove what object was made, so the interface is asked for
                // as well.
                connection = QueryAs<ICIMDataConnection>(object.get());
                RETURN_HR_IF_NULL(E_FAIL, connection);
            }
            name_ = String::FromBSTR(name.get());
            connection_ = std::move(connection);
            return S_OK;
        });
    }

private:
    ~CIMLayerDefinition() override = default;

    String name_;
    ComPtr<ICIMDataConnection> connection_;
};

// Runs during static initialisation. The && means that the XML type is registered only after the
// class itself was.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMLayerDefinition, &platform::CreatePlatformObject<CIMLayerDefinition>)) &&
    SUCCEEDED(RegisterXmlType(kCIMLayerDefinitionXmlType, CLSID_CIMLayerDefinition));

} // namespace
