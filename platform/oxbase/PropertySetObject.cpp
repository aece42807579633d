// The property set, a platform class created by class identifier and the
// class XML readers create for the type "PropertySet".
#include "oxbase/PropertySet.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/HexText.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "oxbase/XmlNamespaces.h"

#include <limits>
#include <vector>

namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"PropertySet";
constexpr wchar_t kKeyElement[] = L"Key";
constexpr wchar_t kValueElement[] = L"Value";
constexpr wchar_t kBytesElement[] = L"Bytes";

// How an item's value is stored after its key: a VARIANT in its own form,
// an object in the object form, or a stream as a 32-bit count and its bytes.
enum class ItemForm : SHORT { Value = 0, Object = 1, Stream = 2 };

// A key keeps the spelling it was first added with, since a later SetProperty replaces only the
// value. Lookups ignore case.
struct Item {
    String key;
    Variant value;
};
using Items = std::vector<Item>;

// Both object types are treated alike, and punkVal is read for either, because IDispatch derives
// from IUnknown. The pointer may still be null.
bool HoldsObject(const Variant& value) noexcept
{
    return value.vt() == VT_UNKNOWN || value.vt() == VT_DISPATCH;
}

// Null when the value holds no object or its object does not offer IStream. Callers ask this
// before they treat a value as a plain object, so that streams are copied, compared and stored by
// their bytes.
ComPtr<IStream> StreamOf(const Variant& value) noexcept
{
    return HoldsObject(value) ? QueryAs<IStream>(value.get().punkVal) : nullptr;
}

// Every byte of the stream, from its start; its position is kept.
HRESULT BytesOf(IStream* stream, std::vector<BYTE>& bytes)
{
    ULARGE_INTEGER position{};
    RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position));
    STATSTG stat{};
    RETURN_IF_FAILED(stream->Stat(&stat, STATFLAG_NONAME));
    // Sizes are passed on and stored as ULONG, so 4294967295 bytes is the most that is taken; one
    // byte more gives E_FAIL.
    RETURN_HR_IF(E_FAIL, stat.cbSize.QuadPart > std::numeric_limits<ULONG>::max());
    std::vector<BYTE> read(static_cast<std::size_t>(stat.cbSize.QuadPart));
    RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    // The result is held back until the position has been restored, so a failed read does not
    // leave the stream at another place. The caller's vector is replaced only when both have
    // succeeded.
    const HRESULT hr = OxStreamRead(stream, read.data(), static_cast<ULONG>(read.size()));
    LARGE_INTEGER back{};
    back.QuadPart = static_cast<LONGLONG>(position.QuadPart);
    RETURN_IF_FAILED(stream->Seek(back, STREAM_SEEK_SET, nullptr));
    RETURN_IF_FAILED(hr);
    bytes = std::move(read);
    return S_OK;
}

// Wraps the bytes in a new memory stream held as VT_UNKNOWN. Success or failure comes back through
// hr, which callers must return; on failure the value is a default Variant.
Variant StreamItem(const std::vector<BYTE>& bytes, HRESULT& hr)
{
    ComPtr<IStream> stream;
    hr = CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put());
    Variant value;
    if (SUCCEEDED(hr)) {
        value.get().vt = VT_UNKNOWN;
        value.get().punkVal = stream.detach();
    }
    return value;
}

// The value an independent copy holds; an object without IClone is shared.
HRESULT CopyOfValue(const Variant& value, Variant& copy)
{
    // A stream is copied by content, so the copy has its own bytes and its own position.
    if (auto stream = StreamOf(value)) {
        std::vector<BYTE> bytes;
        RETURN_IF_FAILED(BytesOf(stream.get(), bytes));
        HRESULT hr = S_OK;
        copy = StreamItem(bytes, hr);
        return hr;
    }
    ComPtr<IUnknown> object;
    if (HoldsObject(value))
        RETURN_IF_FAILED(CopyOf(value.get().punkVal, object, CopyPolicy::Share));
    // A new object made by CopyOf is held as VT_UNKNOWN, even when the source was VT_DISPATCH. An
    // object that was only shared takes the path below, which copies the variant along with its
    // type.
    if (!IsSameObject(object.get(), HoldsObject(value) ? value.get().punkVal : nullptr)) {
        Variant made;
        made.get().vt = VT_UNKNOWN;
        made.get().punkVal = object.detach();
        copy = std::move(made);
        return S_OK;
    }
    copy = value;
    return S_OK;
}

// Objects are compared by the strongest means both offer: bytes for streams, then IsEqual through
// IClone, then identity. A stream never equals an object that is no stream, and a comparison that
// fails counts as unequal.
bool SameValue(const Variant& a, const Variant& b)
{
    if (!HoldsObject(a) || !HoldsObject(b))
        return a == b;
    IUnknown* first = a.get().punkVal;
    IUnknown* second = b.get().punkVal;
    // Two null objects are equal; a null and a real one are not. The queries below need both
    // pointers.
    if (!first || !second)
        return first == second;
    auto firstStream = QueryAs<IStream>(first);
    auto secondStream = QueryAs<IStream>(second);
    if (firstStream || secondStream) {
        std::vector<BYTE> firstBytes, secondBytes;
        return firstStream && secondStream && SUCCEEDED(BytesOf(firstStream.get(), firstBytes)) &&
               SUCCEEDED(BytesOf(secondStream.get(), secondBytes)) && firstBytes == secondBytes;
    }
    auto firstClone = QueryAs<IClone>(first);
    auto secondClone = QueryAs<IClone>(second);
    if (!firstClone || !secondClone)
        return IsSameObject(first, second);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return SUCCEEDED(firstClone->IsEqual(secondClone.get(), &equal)) && equal;
}

// The item under the key, or null.
template <class List>
auto* FindItem(List& items, std::wstring_view key) noexcept
{
    // The pointer takes its constness from the list, so one template serves both Items and const
    // Items. The typed variable is needed because auto* cannot be deduced from a bare nullptr.
    decltype(&items.front()) found = nullptr;
    for (auto& item : items)
        if (item.key.EqualsNoCase(key))
            return found = &item;
    return found;
}

// Adds an item read from a stored form; a key stored twice makes the form
// unreadable.
HRESULT AddReadItem(Items& items, String key, Variant value)
{
    // The comparison ignores case, so "Name" followed by "NAME" is a duplicate. An empty key is
    // refused because SetProperty would not have accepted one either.
    RETURN_HR_IF(E_FAIL, key.empty() || FindItem(items, key.view()));
    items.push_back({std::move(key), std::move(value)});
    return S_OK;
}

// The items of another property set of this class, for copying and
// comparing; not published.
struct IPropertySetItems : IUnknown {
    static constexpr IID iid = MakeGuid("{03B00035-FE56-5CCC-8E61-7F22273A2D3D}");
    // The reference is to the set's own list, not to a copy. Code that may change that set while
    // it reads must copy the list first, as CopyPropertySetItems does.
    virtual const Items& HeldItems() const noexcept = 0;

protected:
    // Protected, so that nobody can delete a set through this interface; its life is ruled by its
    // reference count.
    ~IPropertySetItems() = default;
};

// Items stay in the order they were first added, which is also the order Save and Serialize write.
// Load, Deserialize and Assign build a complete new list before they move it into items_, so a
// failure on the way leaves the old items in place. Keys are unique without regard to case, a rule
// that SetProperty and AddReadItem keep and IsEqual relies on.
class PropertySetObject final
    : public platform::PersistentObject<
          platform::PlatformObject<IPropertySet, IClone, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>,
                                   IXMLSerialize, IPropertySetItems, IPropertySetRefresh, IPropertySetNamed>,
          platform::FixedClass<CLSID_PropertySet>, platform::DirtyAnswer::Tracked> {
public:
    // IPropertySet
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT GetProperty(BSTR name, VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        // VariantInit frees nothing, so the caller must pass a variant that holds nothing to
        // release.
        VariantInit(value);
        const Item* item = FindItem(items_, BstrView(name));
        // An unknown name is no error: the caller gets S_OK and VT_EMPTY.
        return item ? item->value.CopyTo(value) : S_OK;
    }
    // IPropertySetRefresh
    HRESULT Refresh() override { return S_OK; }

    HRESULT SetNamedValue(BSTR name, VARIANT value) override { return SetProperty(name, value); }
    HRESULT SetProperty(BSTR name, VARIANT value) override
    {
        // SysStringLen gives 0 for a null BSTR too, so null and empty names are both refused.
        RETURN_HR_IF(E_INVALIDARG, SysStringLen(name) == 0);
        Variant copy;
        // The copy is made before the list is touched, so a value that cannot be copied leaves the
        // set unchanged. An object is not cloned here: the set holds a reference to the caller's
        // object.
        RETURN_IF_FAILED(VariantCopy(copy.put(), &value));
        return kavo::Boundary([&] {
            if (Item* item = FindItem(items_, BstrView(name)))
                item->value = std::move(copy);
            else
                items_.push_back({String::FromBSTR(name), std::move(copy)});
            // Set even when the new value equals the old one, as the two are not compared.
            dirty_ = true;
            return S_OK;
        });
    }

    // IClone
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            auto made = ComPtr<PropertySetObject>::attach(new PropertySetObject);
            // Going through Assign gives a clone the same copying rules as an assigned set, and
            // also leaves it dirty. If it fails, made still owns the new object and the caller
            // gets no copy.
            RETURN_IF_FAILED(made->Assign(this));
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    // Only another property set of this class is a source; its items are
    // copied whole before any of this set's items is replaced.
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        auto other = QueryAs<IPropertySetItems>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        return kavo::Boundary([&]() -> HRESULT {
            Items copies;
            for (const Item& item : other->HeldItems()) {
                Variant value;
                RETURN_IF_FAILED(CopyOfValue(item.value, value));
                copies.push_back({item.key, std::move(value)});
            }
            // Assigning a set to itself works as well, because the loop has finished reading the
            // old list before it is replaced here.
            items_ = std::move(copies);
            dirty_ = true;
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        auto set = QueryAs<IPropertySetItems>(other);
        if (!set)
            return S_OK;
        const Items& theirs = set->HeldItems();
        // With unique keys, equal counts and a match for each item here leave no room for an extra
        // key on the other side. Order does not matter: a=1, b=2 equals B=2, A=1.
        if (theirs.size() != items_.size())
            return S_OK;
        return kavo::Boundary([&] {
            for (const Item& item : items_) {
                const Item* match = FindItem(theirs, item.key.view());
                if (!match || !SameValue(item.value, match->value))
                    return S_OK;
            }
            *equal = VARIANT_TRUE;
            return S_OK;
        });
    }
    // Asks whether both are the same COM object, whatever they contain; null gives VARIANT_FALSE.
    // The cast selects one base, since this class reaches IUnknown through several interfaces and
    // a plain conversion would be ambiguous.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<IPropertySet*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream: a 16-bit version (1), a 32-bit count, then per item
    // its key (text form), a 16-bit ItemForm and the value in that form.
    // Any stream that holds no whole property set gives E_FAIL, the set
    // unchanged.
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            LONG count = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0);
            // The list grows item by item and is not sized from the count, so a count larger than
            // the stream can back fails at the first item that cannot be read.
            Items read;
            for (LONG i = 0; i < count; ++i) {
                String key;
                Variant value;
                // Whatever code the key or value reader gives, the caller sees E_FAIL.
                RETURN_HR_IF(E_FAIL, FAILED(key.Read(stream)) || FAILED(ReadValue(stream, value)));
                RETURN_IF_FAILED(AddReadItem(read, std::move(key), std::move(value)));
            }
            items_ = std::move(read);
            // The items now match what is stored, so there is nothing to save.
            dirty_ = false;
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            // The cast fixes the width: Load reads the count back as a 32-bit LONG, while size()
            // has a type of its own. The order of the writes must stay that of the reads in Load.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, kStreamVersion)) ||
                                     FAILED(OxStreamWrite(stream, static_cast<LONG>(items_.size()))));
            for (const Item& item : items_) {
                RETURN_FAIL_IF_FAILED(item.key.Write(stream));
                RETURN_IF_FAILED(WriteValue(stream, item.value, clearDirty));
            }
            // Reached only after every item has been written, so a Save that fails midway leaves
            // the set marked as changed.
            if (clearDirty)
                dirty_ = false;
            return S_OK;
        });
    }

    // IXMLSerialize: per item a text child "Key", then its value as a typed
    // child "Value" (an object writes itself into it), or a stream's bytes
    // as hexadecimal text in a child "Bytes".
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            const BString keyElement(kKeyElement);
            for (const Item& item : items_) {
                // Each item makes exactly two children, the key first. Deserialize finds them by
                // position, so nothing may be added between or around them.
                RETURN_IF_FAILED(data->AddText(keyElement.get(), BString(item.key.view()).get()));
                if (auto stream = StreamOf(item.value)) {
                    std::vector<BYTE> bytes;
                    RETURN_IF_FAILED(BytesOf(stream.get(), bytes));
                    std::wstring hex;
                    OxAppendHex(hex, bytes.data(), bytes.size());
                    RETURN_IF_FAILED(data->AddText(BString(kBytesElement).get(), BString(hex).get()));
                } else {
                    RETURN_IF_FAILED(data->AddVariant(BString(kValueElement).get(), item.value.get()));
                }
            }
            return S_OK;
        });
    }
    // Children in any other arrangement give E_FAIL, the set unchanged.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            LONG count = 0;
            RETURN_IF_FAILED(data->GetElementCount(&count));
            // Three children, for instance, would be one whole item and a key without a value.
            RETURN_HR_IF(E_FAIL, count % 2 != 0);
            Items read;
            for (LONG i = 0; i < count; i += 2) {
                BString keyName, valueName, key;
                // The child's name is checked before its text is read, and the name of the value
                // child is fetched for ReadXmlValue, which chooses the reader by it.
                RETURN_HR_IF(E_FAIL, FAILED(data->GetElementName(i, keyName.put())) ||
                                         keyName.view() != kKeyElement ||
                                         FAILED(data->ReadText(i, key.put())) ||
                                         FAILED(data->GetElementName(i + 1, valueName.put())));
                Variant value;
                RETURN_IF_FAILED(ReadXmlValue(data, i + 1, valueName.view(), value));
                RETURN_IF_FAILED(AddReadItem(read, String::FromBSTR(key.get()), std::move(value)));
            }
            items_ = std::move(read);
            // Unlike Load, reading from XML leaves the set marked as changed.
            dirty_ = true;
            return S_OK;
        });
    }

    const Items& HeldItems() const noexcept override { return items_; }

private:
    ~PropertySetObject() override = default;

    static HRESULT WriteValue(IStream* stream, const Variant& value, BOOL clearDirty)
    {
        // This test must come before HoldsObject, which is also true for a stream; in the other
        // order streams would go to SaveObject.
        if (auto held = StreamOf(value)) {
            std::vector<BYTE> bytes;
            RETURN_IF_FAILED(BytesOf(held.get(), bytes));
            // A stream of 3 bytes takes 2 + 4 + 3 = 9 bytes here. An empty one takes 6, as
            // OxStreamWrite does nothing for size 0.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, static_cast<SHORT>(ItemForm::Stream))) ||
                                     FAILED(OxStreamWrite(stream, static_cast<ULONG>(bytes.size()))) ||
                                     FAILED(OxStreamWrite(stream, bytes.data(), static_cast<ULONG>(bytes.size()))));
            return S_OK;
        }
        if (HoldsObject(value)) {
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(ItemForm::Object)));
            return SaveObject(stream, value.get().punkVal, clearDirty);
        }
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(ItemForm::Value)));
        return value.Write(stream);
    }

    static HRESULT ReadValue(IStream* stream, Variant& value)
    {
        SHORT form = 0;
        RETURN_IF_FAILED(OxStreamRead(stream, form));
        switch (static_cast<ItemForm>(form)) {
        case ItemForm::Value:
            return value.Read(stream);
        case ItemForm::Object: {
            ComPtr<IUnknown> object;
            RETURN_IF_FAILED(LoadObject(stream, object));
            // The stored form does not tell the two object types apart, so an item saved as
            // VT_DISPATCH comes back as VT_UNKNOWN.
            value.get().vt = VT_UNKNOWN;
            value.get().punkVal = object.detach();
            return S_OK;
        }
        case ItemForm::Stream: {
            ULONG size = 0;
            ULONGLONG remaining = 0;
            RETURN_IF_FAILED(OxStreamRead(stream, size));
            // The size is compared with what is left before memory is taken for it: a size of 1000
            // with 10 bytes left fails here. A stream that cannot tell what remains is refused
            // too.
            RETURN_HR_IF(E_FAIL, !OxStreamRemaining(stream, &remaining) || remaining < size);
            std::vector<BYTE> bytes(size);
            RETURN_IF_FAILED(OxStreamRead(stream, bytes.data(), size));
            HRESULT hr = S_OK;
            value = StreamItem(bytes, hr);
            return hr;
        }
        }
        // Reached for a form other than 0, 1 or 2. Casting such a number is well defined, because
        // ItemForm has a fixed underlying type.
        return E_FAIL;
    }

    static HRESULT ReadXmlValue(IXMLSerializeData* data, LONG index, std::wstring_view element, Variant& value)
    {
        if (element == kValueElement)
            return FAILED(data->ReadVariant(index, value.put())) ? E_FAIL : S_OK;
        RETURN_HR_IF(E_FAIL, element != kBytesElement);
        BString hex;
        // Two digits make one byte, so six characters give three bytes and an odd length cannot be
        // whole.
        RETURN_HR_IF(E_FAIL, FAILED(data->ReadText(index, hex.put())) || hex.view().size() % 2 != 0);
        std::vector<BYTE> bytes(hex.view().size() / 2);
        RETURN_HR_IF(E_FAIL, !OxReadHex(hex.view(), bytes.data(), bytes.size()));
        HRESULT hr = S_OK;
        value = StreamItem(bytes, hr);
        return hr;
    }

    Items items_;
};

// Initialising this constant is what runs the registrations when the program's statics are set up.
// The XML type is registered only if the class was.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_PropertySet, &platform::CreatePlatformObject<PropertySetObject>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_PropertySet));

} // namespace

// Merges: keys already in the target get the new value, and its other items stay. The source must
// be a set of this class, while the target may be any IPropertySet. If SetProperty fails midway,
// the items set before it remain.
HRESULT CopyPropertySetItems(IPropertySet* from, IPropertySet* into)
{
    RETURN_HR_IF(E_POINTER, !from || !into);
    auto source = QueryAs<IPropertySetItems>(from);
    RETURN_HR_IF_NULL(E_INVALIDARG, source);
    return kavo::Boundary([&]() -> HRESULT {
        // A copy first, so that copying a set into itself is safe.
        const Items items = source->HeldItems();
        for (const Item& item : items) {
            BString key(item.key.view());
            RETURN_IF_FAILED(into->SetProperty(key.get(), item.value.get()));
        }
        return S_OK;
    });
}

HRESULT GetPropertySetKeys(IPropertySet* set, std::vector<std::wstring>& keys)
{
    // Cleared before the checks, so a caller never sees old keys after an error. The new ones come
    // in the order of the items.
    keys.clear();
    RETURN_HR_IF(E_POINTER, !set);
    auto source = QueryAs<IPropertySetItems>(set);
    RETURN_HR_IF_NULL(E_INVALIDARG, source);
    return kavo::Boundary([&] {
        for (const Item& item : source->HeldItems())
            keys.emplace_back(item.key.view());
        return S_OK;
    });
}
