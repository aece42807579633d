// ComEnum: a fillable list and an enumerator at once. It keeps one of the
// platform's array objects, passes the array interfaces on to it, and
// enumerates its contents through an enumerator interface whose elements it
// hands out as ElementInterface. Its creatable classes are EnumGPName and
// EnumGPEnvironment.
#pragma once

#include "elemfound/GPName.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/OxCreateInstance.h"
#include "server/Unknown.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPEnvironment.h"

namespace kavo {

template <class EnumInterface, class ElementInterface>
class ComEnum : public Unknown, public IArray, public IArray2, public EnumInterface {
public:
    // Without the platform's array object every call answers E_UNEXPECTED.
    explicit ComEnum(IUnknown* outer) : Unknown(outer) { OxCreateInstance(CLSID_ArrayObject, inner_); }

    HRESULT get_Count(LONG* count) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->get_Count(count);
    }
    HRESULT get_Element(LONG index, IUnknown** element) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->get_Element(index, element);
    }
    HRESULT Add(IUnknown* element) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Add(element);
    }
    HRESULT Remove(LONG index) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Remove(index);
    }
    HRESULT Insert(LONG index, IUnknown* element) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Insert(index, element);
    }
    HRESULT RemoveAll() override
    {
        position_ = 0;
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->RemoveAll();
    }

    HRESULT Replace(LONG index, IUnknown* element) override
    {
        const ComPtr<IArray2> inner = QueryAs<IArray2>(inner_.get());
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner);
        return inner->Replace(index, element);
    }

    // The element at the position, asked for ElementInterface. The position
    // moves on once the element is had, also when it then refuses the
    // interface.
    HRESULT Next(ElementInterface** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        LONG count = 0;
        RETURN_IF_FAILED(inner_->get_Count(&count));
        if (position_ >= count)
            return S_FALSE;
        ComPtr<IUnknown> item;
        RETURN_IF_FAILED(inner_->get_Element(position_, item.put()));
        ++position_;
        RETURN_HR_IF_NULL(E_POINTER, item);
        return QueryTo<ElementInterface>(item, element);
    }

    HRESULT Reset() override
    {
        position_ = 0;
        return S_OK;
    }

protected:
    ~ComEnum() override = default;

private:
    ComPtr<IArray> inner_;
    LONG position_ = 0;
};

inline constexpr CLSID CLSID_EnumGPName = MakeGuid("{5B0071FC-8D88-49DF-8B40-50E9E190A0F6}");

class EnumGPName : public ComEnum<IEnumGPName, IGPName> {
    KAVO_INTERFACES(EnumGPName, IArray, IArray2, IEnumGPName)
    KAVO_IDENTITY(&CLSID_EnumGPName, L"EnumGPName")

public:
    using ComEnum::ComEnum;

protected:
    ~EnumGPName() override = default;
};

inline constexpr CLSID CLSID_EnumGPEnvironment = MakeGuid("{38AA0DE8-A116-447A-8E5D-FF145338567A}");

class EnumGPEnvironment : public ComEnum<IEnumGPEnvironment, IGPEnvironment> {
    KAVO_INTERFACES(EnumGPEnvironment, IArray, IArray2, IEnumGPEnvironment)
    KAVO_IDENTITY(&CLSID_EnumGPEnvironment, L"EnumGPEnvironment")

public:
    using ComEnum::ComEnum;

protected:
    ~EnumGPEnvironment() override = default;
};

} // namespace kavo
