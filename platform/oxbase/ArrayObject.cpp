#include "oxbase/ArrayObject.h"

#include "com/activation.h"
#include "com/PlatformObject.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/XmlNamespaces.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/XmlArrayItemType.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The array writes itself as "ArrayOf" followed by its items' type name;
// each item is a child element named after that type.
constexpr std::wstring_view kArrayTypePrefix = L"ArrayOf";
// The item type of an array that was never told one.
constexpr wchar_t kDefaultItemType[] = L"Object";

// The XML types of object arrays that readers create by name: the item types
// the library's lists of objects declare, and the form of an array without one.
constexpr const wchar_t* kArrayXmlTypes[] = {
    L"ArrayOfObject",
    L"ArrayOfGPCodedValueDomainProperty",
    L"ArrayOfGPDomain",
    L"ArrayOfGPDataTypeName",
    L"ArrayOfGPKeyValuePair",
    L"ArrayOfGPKeyValueTypeNamePair",
    L"ArrayOfGPValueTableTypeNameProperty",
    L"ArrayOfGPFieldInfoProperty",
    L"ArrayOfGPTableView",
    L"ArrayOfGPLayer",
    L"ArrayOfGPVariable",
    L"ArrayOfGPPoint",
};

// Item type names become element and type names: letters, digits and "_".
bool IsItemTypeName(std::wstring_view name) noexcept
{
    if (name.size() > 120)
        return false;
    for (wchar_t c : name)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}

class ArrayObject final
    : public platform::PlatformObject<IArray, IArray2, IXMLArrayItemType, IXMLSerialize> {
public:
    // IArray
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, IUnknown** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        return items_[static_cast<std::size_t>(index)].copy_to(element);
    }
    HRESULT Add(IUnknown* element) override { return Insert(static_cast<LONG>(items_.size()), element); }
    HRESULT Remove(LONG index) override
    {
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        items_.erase(items_.begin() + index);
        return S_OK;
    }
    HRESULT Insert(LONG index, IUnknown* element) override
    {
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) > items_.size());
        return kavo::Boundary([&] {
            items_.insert(items_.begin() + index, ComPtr<IUnknown>(element));
            return S_OK;
        });
    }
    HRESULT RemoveAll() override
    {
        items_.clear();
        return S_OK;
    }

    // IArray2
    HRESULT Replace(LONG index, IUnknown* element) override
    {
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        items_[static_cast<std::size_t>(index)] = ComPtr<IUnknown>(element);
        return S_OK;
    }

    // IXMLArrayItemType: empty texts until told otherwise.
    HRESULT get_ItemTypeName(BSTR* typeName) override
    {
        RETURN_IF_NULL_OUT(typeName);
        return CopyToBstr(itemType_, typeName);
    }
    HRESULT get_ItemTypeNamespace(BSTR* typeNamespace) override
    {
        RETURN_IF_NULL_OUT(typeNamespace);
        return CopyToBstr(itemNamespace_, typeNamespace);
    }
    HRESULT put_ItemTypeName(BSTR typeName) override
    {
        const std::wstring_view name = BstrView(typeName);
        RETURN_HR_IF(E_INVALIDARG, !IsItemTypeName(name));
        return kavo::Boundary([&] {
            itemType_ = name;
            return S_OK;
        });
    }
    HRESULT put_ItemTypeNamespace(BSTR typeNamespace) override
    {
        return kavo::Boundary([&] {
            itemNamespace_ = BstrView(typeNamespace);
            return S_OK;
        });
    }

    // IXMLSerialize: the array's type names its items' type, and each item
    // (null ones as nil elements) is one child in array order.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            const BString itemType(ItemType());
            const BString arrayType(std::wstring(kArrayTypePrefix) + itemType.str());
            const BString typeNamespace(itemNamespace_.empty() ? std::wstring_view(c_xml_ns_kavo)
                                                               : std::wstring_view(itemNamespace_));
            RETURN_IF_FAILED(data->SetTypeName(arrayType.get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(typeNamespace.get()));
            for (const auto& item : items_)
                RETURN_IF_FAILED(data->AddObject(itemType.get(), item.get()));
            return S_OK;
        });
    }

    // Reads every child as an item; the array's own type gives the item type
    // for children that name none. A failing item leaves the array as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            BString arrayType;
            BString arrayNamespace;
            RETURN_IF_FAILED(data->GetTypeName(arrayType.put()));
            RETURN_IF_FAILED(data->GetTypeNamespace(arrayNamespace.put()));
            std::wstring itemType = itemType_;
            std::wstring itemNamespace = itemNamespace_;
            if (arrayType.view().starts_with(kArrayTypePrefix)) {
                itemType = arrayType.view().substr(kArrayTypePrefix.size());
                if (!IsItemTypeName(itemType))
                    itemType.clear();
                if (!arrayNamespace.empty())
                    itemNamespace = arrayNamespace.view();
            }

            LONG count = 0;
            RETURN_IF_FAILED(data->GetElementCount(&count));
            const BString fallbackType(itemType.empty() ? std::wstring_view(kDefaultItemType) : itemType);
            const BString fallbackNamespace(itemNamespace.empty() ? std::wstring_view(c_xml_ns_kavo)
                                                                  : std::wstring_view(itemNamespace));
            std::vector<ComPtr<IUnknown>> read;
            read.reserve(static_cast<std::size_t>(count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> item;
                RETURN_IF_FAILED(data->ReadObject(i, fallbackNamespace.get(), fallbackType.get(), item.put()));
                read.push_back(std::move(item));
            }
            items_.swap(read);
            itemType_ = std::move(itemType);
            itemNamespace_ = std::move(itemNamespace);
            return S_OK;
        });
    }

private:
    ~ArrayObject() override = default;
    bool InRange(LONG index) const { return index >= 0 && static_cast<std::size_t>(index) < items_.size(); }
    std::wstring_view ItemType() const { return itemType_.empty() ? std::wstring_view(kDefaultItemType) : itemType_; }

    std::vector<ComPtr<IUnknown>> items_;
    std::wstring itemType_;
    std::wstring itemNamespace_;
};

// Makes the array a platform class when the platform is loaded, and the
// class that XML readers create for the array types.
const bool g_registered = [] {
    if (FAILED(CoRegisterPlatformFunction(CLSID_ArrayObject, &platform::CreatePlatformObject<ArrayObject>)))
        return false;
    bool all = true;
    for (const wchar_t* type : kArrayXmlTypes)
        all = SUCCEEDED(RegisterXmlType(type, CLSID_ArrayObject)) && all;
    return all;
}();

} // namespace
