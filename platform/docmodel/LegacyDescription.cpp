// The older drawing description's four classes.
#include "docmodel/LegacyDescription.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"

#include <span>
#include <utility>
#include <vector>

namespace {

// Implements four COM objects that nest in one another: a description holds a drawing part, the
// part holds a list, and the list holds text holders. They can be written to a binary stream or to
// XML and read back, each writing its own data and passing its children on to the stream or XML
// helpers. Reading goes into local variables first and replaces the held state only at the end, so
// a failed read leaves an object as it was. The classes and their XML type names are registered
// during static initialisation.
constexpr SHORT kStreamVersion = 1;
// The type names are used three times: Serialize writes them, ReadChildObject compares with them
// and RegisterXmlType ties them to classes. XML already written can no longer be read if one
// changes.
constexpr wchar_t kTextHolderXmlType[] = L"LegacyTextHolder";
constexpr wchar_t kPartListXmlType[] = L"LayerPartList";
constexpr wchar_t kDrawingPartXmlType[] = L"LayerDrawingPart";
// Element names, which must be the same in Serialize and Deserialize.
constexpr wchar_t kItemElement[] = L"Item";
constexpr wchar_t kListElement[] = L"List";
constexpr wchar_t kPartElement[] = L"Part";
constexpr wchar_t kTextElement[] = L"Text";

// The common base of the four classes, which differ in their main interface and their class
// identifier.
template <class Face, const CLSID& Class>
using LegacyObject =
    platform::PersistentObject<platform::PlatformObject<Face, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>,
                                                        IXMLSerialize>,
                               platform::FixedClass<Class>, platform::DirtyAnswer::Always, platform::SizeAnswer::Measured>;

// A stream form's reading: the version, then what read takes; E_POINTER for
// a null stream, E_FAIL for a version this build does not know.
template <class Read>
HRESULT LoadVersioned(IStream* stream, Read read)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return kavo::Boundary([&]() -> HRESULT {
        // The version stands first in the stream, where each Save puts it; read is called only
        // once it is accepted and finds the stream at the object's own data.
        SHORT version = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
        return read();
    });
}

// Each Serialize calls this before it adds any text or child.
HRESULT SetXmlType(IXMLSerializeData* data, const wchar_t* type)
{
    RETURN_IF_FAILED(data->SetTypeName(BString(type).get()));
    return data->SetTypeNamespace(BString(c_xml_ns_kavo).get());
}

// The child at index as an object of the XML type type and interface I: a
// child that names another type, or is not of I, gives E_FAIL before
// anything else is read.
template <class I>
HRESULT ReadChildObject(IXMLSerializeData* data, LONG index, const wchar_t* type, ComPtr<I>& object)
{
    BString readNs, readType;
    // The type is looked at before ReadObject, so that no object is built from an element of
    // another type.
    RETURN_FAIL_IF_FAILED(data->GetElementType(index, readNs.put(), readType.put()));
    // An element that names no type passes and is read as the expected one.
    RETURN_HR_IF(E_FAIL, !readType.empty() && readType.view() != type);
    ComPtr<IUnknown> read;
    RETURN_FAIL_IF_FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(), BString(type).get(), read.put()));
    // Tests the object itself: the right type name does not help if the object lacks the interface
    // I.
    object = QueryAs<I>(read.get());
    RETURN_HR_IF_NULL(E_FAIL, object);
    return S_OK;
}

// The innermost object of the nesting; it holds one text and no children.
class LegacyTextHolder final : public LegacyObject<ILegacyTextHolder, CLSID_LegacyTextHolder> {
public:
    HRESULT get_Text(BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        return text_.CopyTo(text);
    }
    HRESULT put_Text(BSTR text) override
    {
        return kavo::Boundary([&] {
            text_ = String::FromBSTR(text);
            return S_OK;
        });
    }

    HRESULT Load(IStream* stream) override
    {
        return LoadVersioned(stream, [&]() -> HRESULT {
            // Read into a local, so that a stream that breaks off does not damage the text held so
            // far.
            String text;
            RETURN_FAIL_IF_FAILED(text.Read(stream));
            text_ = std::move(text);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // The version goes first because LoadVersioned reads it before the text.
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_FAIL_IF_FAILED(text_.Write(stream));
            return S_OK;
        });
    }
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(SetXmlType(data, kTextHolderXmlType));
            return data->AddText(BString(kTextElement).get(), BString(text_.view()).get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            BString text;
            // A missing element is no error. The text is then set from the still empty BString, so
            // an earlier text is replaced and does not survive.
            LONG index = -1;
            if (data->FindElement(BString(kTextElement).get(), &index) == S_OK)
                RETURN_FAIL_IF_FAILED(data->ReadText(index, text.put()));
            text_ = String::FromBSTR(text.get());
            return S_OK;
        });
    }

private:
    ~LegacyTextHolder() override = default;
    String text_;
};

// The classes LoadObject is given for a list item.
constexpr CLSID kItemClasses[] = {CLSID_LegacyTextHolder};

// Keeps its items in order and has no empty places. Add, Load and Deserialize hold it to the same
// greatest number of items.
class LegacyPartList final : public LegacyObject<ILegacyPartList, CLSID_LegacyPartList> {
public:
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, IUnknown** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= items_.size());
        // Asks the item for IUnknown instead of converting the pointer, which by COM's identity
        // rule gives the pointer callers may compare.
        return items_[static_cast<std::size_t>(index)].query<IUnknown>().copy_to(item);
    }
    HRESULT Add(IUnknown* item) override
    {
        auto holder = QueryAs<ILegacyTextHolder>(item);
        // Tested before the new item goes in, so the list can reach the limit but not pass it. An
        // item that is no text holder gives the same E_INVALIDARG.
        RETURN_HR_IF(E_INVALIDARG, !holder || items_.size() >= static_cast<std::size_t>(kLegacyPartListMaxItems));
        return kavo::Boundary([&] {
            items_.push_back(std::move(holder));
            return S_OK;
        });
    }

    HRESULT Load(IStream* stream) override
    {
        return LoadVersioned(stream, [&]() -> HRESULT {
            LONG count = 0;
            // The count is checked before any item is read: -1 or a number above the limit fails
            // at once, 0 gives an empty list.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0 || count > kLegacyPartListMaxItems);
            std::vector<ComPtr<ILegacyTextHolder>> items;
            for (LONG i = 0; i < count; ++i) {
                ComPtr<ILegacyTextHolder> item;
                RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kItemClasses), item));
                // A null item fails the list, so that Save and Serialize can use the items without
                // testing them.
                RETURN_HR_IF_NULL(E_FAIL, item);
                items.push_back(std::move(item));
            }
            items_ = std::move(items);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // Version, count, items: Load reads in exactly this order.
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(items_.size())));
        for (const auto& item : items_)
            RETURN_FAIL_IF_FAILED(SaveObject(stream, item.get(), clearDirty));
        return S_OK;
    }
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(SetXmlType(data, kPartListXmlType));
            for (const auto& item : items_)
                RETURN_IF_FAILED(data->AddObject(BString(kItemElement).get(), item.get()));
            return S_OK;
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            // Walks through all child elements, since the items are repeated elements of one name;
            // their order in the XML becomes their order in the list.
            LONG children = 0;
            RETURN_FAIL_IF_FAILED(data->GetElementCount(&children));
            std::vector<ComPtr<ILegacyTextHolder>> items;
            for (LONG i = 0; i < children; ++i) {
                BString name;
                RETURN_FAIL_IF_FAILED(data->GetElementName(i, name.put()));
                // Other elements are skipped and do not count towards the limit.
                if (name.view() != kItemElement)
                    continue;
                RETURN_HR_IF(E_FAIL, items.size() >= static_cast<std::size_t>(kLegacyPartListMaxItems));
                ComPtr<ILegacyTextHolder> item;
                RETURN_IF_FAILED(ReadChildObject(data, i, kTextHolderXmlType, item));
                items.push_back(std::move(item));
            }
            // Replaces the former items, so reading does not add to them.
            items_ = std::move(items);
            return S_OK;
        });
    }

private:
    ~LegacyPartList() override = default;
    std::vector<ComPtr<ILegacyTextHolder>> items_;
};

// A class that holds one object of one class: the drawing part its list,
// the description its part. Its stream form is the object's; its XML form
// the object as the child element.
template <class Face, const CLSID& Class, class Child, const CLSID& ChildClass, const wchar_t* XmlType,
          const wchar_t* ChildElement, const wchar_t* ChildXmlType>
class LegacyHolder : public LegacyObject<Face, Class> {
public:
    HRESULT Load(IStream* stream) override
    {
        return LoadVersioned(stream, [&]() -> HRESULT {
            // Only the one child class is named to LoadObject.
            static constexpr CLSID kChildClasses[] = {ChildClass};
            ComPtr<Child> child;
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kChildClasses), child));
            // Unlike the list, this takes a null child too, which replaces the one held before.
            child_ = std::move(child);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
        // Called even when there is no child, because Load always reads an object after the
        // version.
        RETURN_FAIL_IF_FAILED(SaveObject(stream, child_.get(), clearDirty));
        return S_OK;
    }
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(SetXmlType(data, XmlType));
            // Without a child no element is written, and Deserialize takes the missing element to
            // mean none.
            return child_ ? data->AddObject(BString(ChildElement).get(), child_.get()) : S_OK;
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<Child> child;
            LONG index = -1;
            // When the element is missing, child stays null and the line after this clears the
            // held object.
            if (data->FindElement(BString(ChildElement).get(), &index) == S_OK)
                RETURN_IF_FAILED(ReadChildObject(data, index, ChildXmlType, child));
            child_ = std::move(child);
            return S_OK;
        });
    }

protected:
    ~LegacyHolder() override = default;

    HRESULT GetChild(Child** child) { return child_.copy_to(child); }
    HRESULT PutChild(Child* child)
    {
        // The constructor takes a reference, so the caller keeps its own; null removes the child.
        child_ = ComPtr<Child>(child);
        return S_OK;
    }

private:
    // May be null: nothing was set, or what was read had no child.
    ComPtr<Child> child_;
};

// Only the interface, class, element and type names are chosen here; reading and writing come from
// LegacyHolder.
class LegacyDrawingPart final
    : public LegacyHolder<ILegacyDrawingPart, CLSID_LegacyDrawingPart, ILegacyPartList, CLSID_LegacyPartList,
                          kDrawingPartXmlType, kListElement, kPartListXmlType> {
public:
    HRESULT get_List(ILegacyPartList** list) override { return GetChild(list); }
    HRESULT putref_List(ILegacyPartList* list) override { return PutChild(list); }

private:
    ~LegacyDrawingPart() override = default;
};

// The outermost object. Its XML nests as Part, then List, then one Item for each holder, with Text
// inside.
class LegacyDrawingDescription final
    : public LegacyHolder<ILegacyDrawingDescription, CLSID_LegacyDrawingDescription, ILegacyDrawingPart,
                          CLSID_LegacyDrawingPart, kLegacyDrawingDescriptionXmlType, kPartElement,
                          kDrawingPartXmlType> {
public:
    HRESULT get_Part(ILegacyDrawingPart** part) override { return GetChild(part); }
    HRESULT putref_Part(ILegacyDrawingPart* part) override { return PutChild(part); }

private:
    ~LegacyDrawingDescription() override = default;
};

// The chain stops at the first failure, so the XML types are registered only after all four
// classes. They must be known for ReadObject to be asked for a child by its type name.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LegacyTextHolder, &platform::CreatePlatformObject<LegacyTextHolder>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LegacyPartList, &platform::CreatePlatformObject<LegacyPartList>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LegacyDrawingPart, &platform::CreatePlatformObject<LegacyDrawingPart>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LegacyDrawingDescription,
                                         &platform::CreatePlatformObject<LegacyDrawingDescription>)) &&
    SUCCEEDED(RegisterXmlType(kTextHolderXmlType, CLSID_LegacyTextHolder)) &&
    SUCCEEDED(RegisterXmlType(kPartListXmlType, CLSID_LegacyPartList)) &&
    SUCCEEDED(RegisterXmlType(kDrawingPartXmlType, CLSID_LegacyDrawingPart)) &&
    SUCCEEDED(RegisterXmlType(kLegacyDrawingDescriptionXmlType, CLSID_LegacyDrawingDescription));

} // namespace
