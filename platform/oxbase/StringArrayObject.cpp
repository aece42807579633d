/*
 * Implements a growing list of texts as a platform object that can be filled one by one, read by
 * zero-based index, and written to or read from XML. Static initialization registers the class
 * identifier first and then the XML type name that leads to it. C++ callers can instead use
 * MakeStringArray, which builds and fills the object in one step. All of these paths work on the
 * single vector texts_, which owns its copies.
 */
#include "oxbase/StringArrayObject.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/XmlNamespaces.h"

#include <string>
#include <vector>

namespace {

constexpr wchar_t kXmlType[] = L"ArrayOfString";
constexpr wchar_t kItemElement[] = L"String";

class StringArrayObject final : public platform::PlatformObject<IStringArray, IXMLSerialize> {
public:
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(texts_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        // Valid indexes run from 0 to the count less one, so an empty list refuses every index.
        // The sign is tested before the cast to an unsigned type.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= texts_.size());
        return CopyToBstr(texts_[static_cast<std::size_t>(index)], text);
    }
    HRESULT Add(BSTR text) override
    {
        // Growing the vector can throw, so the work is done inside the kavo::Boundary callback and
        // not in the body of the COM method.
        return kavo::Boundary([&] {
            texts_.emplace_back(BstrView(text));
            return S_OK;
        });
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            const BString element(kItemElement);
            // Items all carry the same element name and are told apart only by their order. A
            // failure part way returns at once, with the earlier items already handed to data.
            for (const auto& text : texts_)
                RETURN_IF_FAILED(data->AddText(element.get(), BString(text).get()));
            return S_OK;
        });
    }

    // Reads every child as one text; a child that holds no text leaves the
    // list as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            LONG count = 0;
            RETURN_IF_FAILED(data->GetElementCount(&count));
            // The texts are collected aside, and swapped in only after the last one was read. An
            // element count of zero therefore succeeds and empties the list.
            std::vector<std::wstring> read;
            for (LONG i = 0; i < count; ++i) {
                BString text;
                RETURN_IF_FAILED(data->ReadText(i, text.put()));
                read.emplace_back(text.view());
            }
            texts_.swap(read);
            return S_OK;
        });
    }

    // Replaces the whole list and copies the characters, so the views need to stay valid only
    // during the call.
    void Assign(std::span<const std::wstring_view> texts) { texts_.assign(texts.begin(), texts.end()); }

private:
    // Being private, it keeps the object off the stack and out of reach of a plain delete by other
    // code.
    ~StringArrayObject() override = default;

    std::vector<std::wstring> texts_;
};

// The && makes the order fixed: the XML type is registered only if the class it refers to was
// registered.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_StringArrayObject, &platform::CreatePlatformObject<StringArrayObject>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_StringArrayObject));

} // namespace

HRESULT MakeStringArray(std::span<const std::wstring_view> texts, IStringArray** array)
{
    CLEAR_OUT_OR_RETURN(array);
    return kavo::Boundary([&] {
        auto* object = new StringArrayObject();
        // The smart pointer takes over the new object before Assign, which can throw; without it
        // the object would leak. detach then passes that same reference on to the caller.
        auto made = ComPtr<IStringArray>::attach(object);
        object->Assign(texts);
        *array = made.detach();
        return S_OK;
    });
}
