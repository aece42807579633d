// The list of values, a platform class created by class identifier. Its XML
// form is the type "GPValues" with one object child "GPValue" per entry (a
// null entry as a nil child), and XML readers create it for that type.
#include "toolrunner/GPValueArrayObject.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"

#include <vector>

namespace {

constexpr wchar_t kXmlType[] = L"GPValues";
constexpr wchar_t kItemElement[] = L"GPValue";

class GPValueArrayObject final : public platform::PlatformObject<IGPValueArray, IXMLSerialize> {
public:
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(values_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, IGPValue** value) override
    {
        CLEAR_OUT_OR_RETURN(value);
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= values_.size());
        return values_[static_cast<std::size_t>(index)].copy_to(value);
    }
    HRESULT Add(IGPValue* value) override
    {
        return kavo::Boundary([&] {
            values_.emplace_back(value);
            return S_OK;
        });
    }
    HRESULT RemoveAll() override
    {
        values_.clear();
        return S_OK;
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            const BString element(kItemElement);
            for (const auto& value : values_)
                RETURN_IF_FAILED(data->AddObject(element.get(), value.get()));
            return S_OK;
        });
    }

    // Reads every child as a value; a child that is no value, or that fails
    // to read, leaves the list as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            LONG count = 0;
            RETURN_IF_FAILED(data->GetElementCount(&count));
            const BString typeNamespace(c_xml_ns_kavo);
            const BString typeName(kItemElement);
            std::vector<ComPtr<IGPValue>> read;
            read.reserve(static_cast<std::size_t>(count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> item;
                RETURN_IF_FAILED(data->ReadObject(i, typeNamespace.get(), typeName.get(), item.put()));
                ComPtr<IGPValue> value = QueryAs<IGPValue>(item.get());
                RETURN_HR_IF(E_FAIL, item && !value);
                read.push_back(std::move(value));
            }
            values_.swap(read);
            return S_OK;
        });
    }

private:
    ~GPValueArrayObject() override = default;

    std::vector<ComPtr<IGPValue>> values_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPValueArrayObject, &platform::CreatePlatformObject<GPValueArrayObject>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_GPValueArrayObject));

} // namespace
