// The base of the choice lists, which hold nothing of their own: the class
// D names its identity and interfaces and answers GetChoices; its stream
// form is the version (1) alone, its XML form the type alone, and any two
// of a kind are equal. A class that loads any version up to 1, however low,
// says so with kLoadsAnyOlderVersion = true.
#pragma once

#include "com/errors.h"
#include "domains/DomainPattern.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "server/Unknown.h"
#include "toolrunner/GPChoiceList.h"
#include "values/ValueFrame.h"

namespace kavo {

template <class D>
class ChoiceList : public Unknown, public IXMLSerialize, public IClone, public IPersistStream, public IGPChoiceList {
public:
    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override { return SetDomainXmlType(data, D::Identity); }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return S_OK;
    }

    // IPersistStream
    HRESULT IsDirty() override { return changed_ ? S_OK : S_FALSE; }
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        if constexpr (D::kLoadsAnyOlderVersion)
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version > kVersion);
        else
            RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kVersion, version));
        changed_ = false;
        return S_OK;
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, kVersion));
        if (clearDirty)
            changed_ = false;
        return S_OK;
    }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return S_OK; }

    // IClone: a copy is a new object of the class.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        ComPtr<IClone> created;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(*D::Identity.clsid, created)) || !created);
        RETURN_IF_FAILED(created->Assign(this));
        *copy = created.detach();
        return S_OK;
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_HR_IF(E_POINTER, !other || !equal);
        *equal = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        return IsIdenticalObject(ControllingUnknown(), other, identical);
    }

protected:
    static constexpr bool kLoadsAnyOlderVersion = false;

    explicit ChoiceList(IUnknown* outer) noexcept : Unknown(outer) {}
    ~ChoiceList() override = default;

private:
    static constexpr SHORT kVersion = 1;

    bool changed_ = false;
};

} // namespace kavo
