/*
 * Implements two values, a distributed worker's arguments and its result, as typed accessors over
 * one property set, items_. A setter packs its argument into a variant, stores it under a fixed
 * key and hands the outcome to Changed; a getter reads the key back, as the type it needs. The
 * template DistributedWorkerValue carries what both values share: the grid ids, emptiness,
 * cloning, and the stream and XML forms, in which the GPValue part comes before the set. A set
 * that could not be created leaves items_ null, and the item helpers then answer E_FAIL.
 */
#include "framework/GPDistributedWorker.h"

#include "com/errors.h"
#include "com/guid.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

// Save picks the version it writes from this list, while Load passes kStreamVersion to the version
// check, so a new stream form has to change both.
constexpr SaveVersionEntry kSaveVersions[] = {1};
constexpr SHORT kStreamVersion = 1;
constexpr kavoTerrixVersion kSupportedFrom = 7;
constexpr wchar_t kPlaceholderText[] = L"placeholder";
// Serialize and Deserialize share this element name; the type name below is used only in reading.
constexpr wchar_t kItemsElement[] = L"Value";
constexpr wchar_t kItemsXmlType[] = L"PropertySet";

// The keys are part of the saved forms, because the set is written with them to stream and XML.
// Renaming one would leave the item of an earlier saved value unfound.
constexpr wchar_t kWorkerClassKey[] = L"WorkerCLSID";
constexpr wchar_t kGridId1Key[] = L"GridId1";
constexpr wchar_t kGridId2Key[] = L"GridId2";
constexpr wchar_t kGridId3Key[] = L"GridId3";
constexpr wchar_t kGridDim1Key[] = L"GridDim1";
constexpr wchar_t kGridDim2Key[] = L"GridDim2";
constexpr wchar_t kGridDim3Key[] = L"GridDim3";
constexpr wchar_t kDatabaseNameKey[] = L"CouchDBName";
constexpr wchar_t kColocatedKey[] = L"TryGetColocatedDataset";
constexpr wchar_t kPathKey[] = L"UNCPath";
constexpr wchar_t kStreamKey[] = L"Stream";
constexpr wchar_t kDocumentNameKey[] = L"CouchDBDocName";
constexpr wchar_t kStatisticsKey[] = L"PartialStatsHisto";

// The item under the key converted to vt (VT_EMPTY for a key not held).
HRESULT ReadItem(IPropertySet* items, const wchar_t* key, VARTYPE vt, Variant& value)
{
    RETURN_HR_IF_NULL(E_FAIL, items);
    Variant held;
    // The temporary BString lives until the end of the full expression, so the key stays valid for
    // the whole call.
    RETURN_IF_FAILED(Boundary([&] { return items->GetProperty(BString(key).get(), held.put()); }));
    // VT_EMPTY as the wanted type means "as held", which GetObject uses. Otherwise only a
    // differing type is converted: asked for VT_I4, a held VT_I4 is moved out unchanged, while the
    // text "12" (VT_BSTR) goes on to ChangeTypeTo.
    if (vt == VT_EMPTY || held.vt() == vt) {
        value = std::move(held);
        return S_OK;
    }
    return held.ChangeTypeTo(value, vt, true);
}

HRESULT SetText(IPropertySet* items, const wchar_t* key, BSTR text)
{
    Variant value;
    RETURN_IF_FAILED(Boundary([&] {
        value = Variant::FromBSTR(text);
        return S_OK;
    }));
    return worker::SetItem(items, key, value);
}

} // namespace

namespace worker {

HRESULT SetItem(IPropertySet* items, const wchar_t* key, const Variant& value)
{
    RETURN_HR_IF_NULL(E_FAIL, items);
    return Boundary([&] { return items->SetProperty(BString(key).get(), value.get()); });
}

HRESULT GetLong(IPropertySet* items, const wchar_t* key, LONG* value)
{
    RETURN_IF_NULL_OUT(value);
    Variant read;
    RETURN_IF_FAILED(ReadItem(items, key, VT_I4, read));
    *value = read.get().lVal;
    return S_OK;
}

HRESULT GetText(IPropertySet* items, const wchar_t* key, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    Variant read;
    RETURN_IF_FAILED(ReadItem(items, key, VT_BSTR, read));
    // The variant read ends with this method, so the caller is given a string of its own.
    return CopyToBstr(BstrView(read.get().bstrVal), text);
}

HRESULT GetFlag(IPropertySet* items, const wchar_t* key, VARIANT_BOOL* flag)
{
    RETURN_IF_NULL_OUT(flag);
    Variant read;
    // Flags are kept as VT_I2, not VT_BOOL, matching the FromI2 in put_TryGetColocatedDataset.
    // Both are 16 bits wide, so VARIANT_TRUE is held as -1 and comes back as -1 without a
    // conversion.
    RETURN_IF_FAILED(ReadItem(items, key, VT_I2, read));
    *flag = read.get().iVal;
    return S_OK;
}

// Succeeds with a null object when the item is no object, is a null one, or does not offer the
// interface, since the result of QueryInterface is not passed on. Callers must test the pointer,
// not only the HRESULT.
HRESULT GetObject(IPropertySet* items, const wchar_t* key, REFIID iid, void** object)
{
    CLEAR_OUT_OR_RETURN(object);
    Variant read;
    RETURN_IF_FAILED(ReadItem(items, key, VT_EMPTY, read));
    // One read through punkVal serves both types, because IDispatch derives from IUnknown and the
    // variant's pointers share their storage.
    const bool holdsObject = read.vt() == VT_UNKNOWN || read.vt() == VT_DISPATCH;
    if (holdsObject && read.get().punkVal)
        read.get().punkVal->QueryInterface(iid, object);
    return S_OK;
}

HRESULT SetObject(IPropertySet* items, const wchar_t* key, IUnknown* object)
{
    Variant value;
    // The variant is filled by hand, so the reference it owns has to be added here. A null object
    // is still stored, as a VT_UNKNOWN item holding null, which GetObject reads back as null.
    value.get().vt = VT_UNKNOWN;
    value.get().punkVal = object;
    if (object)
        object->AddRef();
    return SetItem(items, key, value);
}

// Failure is reported only as a null pointer. Empty, Load and Deserialize store the result
// unchecked and leave it to later uses of items_ to notice.
ComPtr<IPropertySet> NewItems() noexcept
{
    ComPtr<IPropertySet> items;
    if (FAILED(OxCreateInstance(CLSID_PropertySet, items)))
        items.reset();
    return items;
}

} // namespace worker

template <class T>
HRESULT DistributedWorkerValue<T>::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    LONG count = 0;
    // Emptiness is judged by the number of items, not by EmptyFlag(), which the XML methods use. A
    // missing set leaves the count at 0 and so counts as empty, while a set holding just GridId1 =
    // 0 has one item and does not.
    if (items_)
        RETURN_IF_FAILED(items_->get_Count(&count));
    *empty = count == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class T>
HRESULT DistributedWorkerValue<T>::Empty()
{
    // The set is replaced, not cleared: a caller still holding the one from get_PropertySet keeps
    // the old items and is no longer connected to this value.
    items_ = worker::NewItems();
    return GPValue::Empty();
}

// The text is the same constant whatever the items are, so it cannot be used to compare values or
// to restore one.
template <class T>
HRESULT DistributedWorkerValue<T>::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(kPlaceholderText, text);
}

// The message is handed out with nothing on it; the text is not read.
template <class T>
HRESULT DistributedWorkerValue<T>::SetAsText(BSTR, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    return T::setAsTextAnswer;
}

template <class T>
HRESULT DistributedWorkerValue<T>::get_GridId1(LONG* id)
{
    return worker::GetLong(items_.get(), kGridId1Key, id);
}

template <class T>
HRESULT DistributedWorkerValue<T>::put_GridId1(LONG id)
{
    // Changed is called with the outcome of the write, whether it succeeded or not; with a null
    // set that outcome is E_FAIL.
    return Changed(worker::SetItem(items_.get(), kGridId1Key, Variant::FromI4(id)));
}

template <class T>
HRESULT DistributedWorkerValue<T>::get_GridId2(LONG* id)
{
    return worker::GetLong(items_.get(), kGridId2Key, id);
}

template <class T>
HRESULT DistributedWorkerValue<T>::put_GridId2(LONG id)
{
    return Changed(worker::SetItem(items_.get(), kGridId2Key, Variant::FromI4(id)));
}

template <class T>
HRESULT DistributedWorkerValue<T>::get_GridId3(LONG* id)
{
    return worker::GetLong(items_.get(), kGridId3Key, id);
}

template <class T>
HRESULT DistributedWorkerValue<T>::put_GridId3(LONG id)
{
    return Changed(worker::SetItem(items_.get(), kGridId3Key, Variant::FromI4(id)));
}

template <class T>
HRESULT DistributedWorkerValue<T>::get_PropertySet(IPropertySet** properties)
{
    // Hands out the live set with a reference added for the caller, not a copy. Items written
    // through it show up in the getters here but bypass Changed. The pointer is null when there is
    // no set.
    RETURN_IF_NULL_OUT(properties);
    *properties = ComPtr<IPropertySet>(items_).detach();
    return S_OK;
}

template <class T>
HRESULT DistributedWorkerValue<T>::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

template <class T>
HRESULT DistributedWorkerValue<T>::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithNothing(replacement);
}

template <class T>
HRESULT DistributedWorkerValue<T>::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The old items are dropped before anything is read, so a failed load does not leave them
    // behind.
    items_ = worker::NewItems();
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    // The order has to mirror Save: version, GPValue part, then the set's own stream form.
    const HRESULT base = GPValue::Load(stream);
    if (FAILED(base))
        return T::baseLoadFailsWithEFail ? E_FAIL : base;
    auto persist = QueryAs<IPersistStream>(items_.get());
    RETURN_HR_IF_NULL(E_FAIL, persist);
    RETURN_IF_FAILED(persist->Load(stream));
    return LoadComplete();
}

template <class T>
HRESULT DistributedWorkerValue<T>::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSaveVersions);
    // With no version suited to the document, nothing at all is written and the save still
    // succeeds.
    if (version == -1)
        return S_OK;
    // The set's persistence is obtained before the first write, so a missing set fails without
    // leaving a half-written value in the stream.
    auto persist = QueryAs<IPersistStream>(items_.get());
    RETURN_HR_IF_NULL(E_FAIL, persist);
    RETURN_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_IF_FAILED(persist->Save(stream, clearDirty));
    return SaveComplete(clearDirty);
}

template <class T>
HRESULT DistributedWorkerValue<T>::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, T::identity.name));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    // A value flagged empty gets no "Value" element. Deserialize tests the same flag, after the
    // base part has been read, and then keeps its new set.
    if (EmptyFlag())
        return S_OK;
    return XmlWriteObject(data, kItemsElement, items_.get());
}

template <class T>
HRESULT DistributedWorkerValue<T>::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    items_ = worker::NewItems();
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    ComPtr<IUnknown> read;
    RETURN_IF_FAILED(XmlReadObjectOfType(data, kItemsElement, kItemsXmlType, read));
    if (!read)
        return S_OK; // no "Value", or a nil one: the empty set
    auto items = QueryAs<IPropertySet>(read.get());
    RETURN_HR_IF_NULL(E_FAIL, items);
    // The new set takes over only once it has been read and found to be a property set; until then
    // items_ is the fresh one made above.
    items_ = std::move(items);
    return S_OK;
}

template <class T>
HRESULT DistributedWorkerValue<T>::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<typename T::Impl>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    ComPtr<IPropertySet> theirs;
    RETURN_IF_FAILED(other->get_PropertySet(theirs.put()));
    auto own = QueryAs<IClone>(items_.get());
    auto copied = QueryAs<IClone>(theirs.get());
    // Both sets are checked before the base part is assigned, so that a set that cannot be cloned
    // leaves this value untouched.
    RETURN_HR_IF(E_FAIL, !own || !copied);
    RETURN_IF_FAILED(GPValue::Assign(source));
    // The contents are copied into the existing set and items_ itself stays the same object,
    // unlike in Empty, so earlier callers of get_PropertySet stay connected.
    return own->Assign(copied.get());
}

template <class T>
HRESULT DistributedWorkerValue<T>::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto impl = QueryAs<typename T::Impl>(other);
    // A value of the other kind, or any foreign object, is an ordinary "not equal" answered with
    // S_OK, whereas Assign refuses a source without the Impl interface with E_INVALIDARG.
    if (!QueryAs<typename T::Own>(other) || !impl)
        return S_OK;
    const HRESULT base = GPValue::IsEqual(other, equal);
    if (base != S_OK)
        return base;
    *equal = VARIANT_FALSE;
    ComPtr<IPropertySet> theirs;
    RETURN_IF_FAILED(impl->get_PropertySet(theirs.put()));
    auto own = QueryAs<IClone>(items_.get());
    auto compared = QueryAs<IClone>(theirs.get());
    // Sets that are missing or cannot be compared count as unequal, even when both values lack
    // one.
    if (!own || !compared)
        return S_OK;
    return own->IsEqual(compared.get(), equal);
}

// The template's members are defined in this source file, so each traits type in use needs its
// explicit instantiation here; without it other files would fail to link.
template class DistributedWorkerValue<WorkerArgumentsTraits>;
template class DistributedWorkerValue<WorkerResultTraits>;

HRESULT GPDistributedWorkerArguments::put_WorkerCLSID(GUID clsid)
{
    // The braced form of a GUID takes 38 characters plus the terminating zero, 39 in all, so 40 is
    // enough.
    OLECHAR text[40];
    StringFromGUID2(clsid, text, 40);
    return Changed(SetText(items_.get(), kWorkerClassKey, BString(text).get()));
}

HRESULT GPDistributedWorkerArguments::get_WorkerCLSID(GUID* clsid)
{
    RETURN_IF_NULL_OUT(clsid);
    BString text;
    RETURN_IF_FAILED(worker::GetText(items_.get(), kWorkerClassKey, text.put()));
    // The class id is held as text, so an item that does not parse is reported by this call and
    // not by the read above.
    return CLSIDFromString(text.c_str(), clsid);
}

HRESULT GPDistributedWorkerArguments::get_GridDim1(LONG* dimension)
{
    return worker::GetLong(items_.get(), kGridDim1Key, dimension);
}

HRESULT GPDistributedWorkerArguments::put_GridDim1(LONG dimension)
{
    return Changed(worker::SetItem(items_.get(), kGridDim1Key, Variant::FromI4(dimension)));
}

HRESULT GPDistributedWorkerArguments::get_GridDim2(LONG* dimension)
{
    return worker::GetLong(items_.get(), kGridDim2Key, dimension);
}

HRESULT GPDistributedWorkerArguments::put_GridDim2(LONG dimension)
{
    return Changed(worker::SetItem(items_.get(), kGridDim2Key, Variant::FromI4(dimension)));
}

HRESULT GPDistributedWorkerArguments::get_GridDim3(LONG* dimension)
{
    return worker::GetLong(items_.get(), kGridDim3Key, dimension);
}

HRESULT GPDistributedWorkerArguments::put_GridDim3(LONG dimension)
{
    return Changed(worker::SetItem(items_.get(), kGridDim3Key, Variant::FromI4(dimension)));
}

HRESULT GPDistributedWorkerArguments::get_CouchDBName(BSTR* name)
{
    return worker::GetText(items_.get(), kDatabaseNameKey, name);
}

HRESULT GPDistributedWorkerArguments::put_CouchDBName(BSTR name)
{
    return Changed(SetText(items_.get(), kDatabaseNameKey, name));
}

HRESULT GPDistributedWorkerArguments::get_TryGetColocatedDataset(VARIANT_BOOL* tryIt)
{
    return worker::GetFlag(items_.get(), kColocatedKey, tryIt);
}

HRESULT GPDistributedWorkerArguments::put_TryGetColocatedDataset(VARIANT_BOOL tryIt)
{
    return Changed(worker::SetItem(items_.get(), kColocatedKey, Variant::FromI2(tryIt)));
}

HRESULT GPDistributedWorkerResult::get_UNCPath(BSTR* path)
{
    return worker::GetText(items_.get(), kPathKey, path);
}

HRESULT GPDistributedWorkerResult::put_UNCPath(BSTR path)
{
    return Changed(SetText(items_.get(), kPathKey, path));
}

HRESULT GPDistributedWorkerResult::get_Stream(IStream** stream)
{
    // The cast hides the pointer type from the compiler, so the interface id has to name the same
    // interface as the out parameter. Nothing is rewound here; that happens once, in put_Stream.
    return worker::GetObject(items_.get(), kStreamKey, IStream::iid, reinterpret_cast<void**>(stream));
}

// The stream is kept at its start, so that a reader gets it from there.
HRESULT GPDistributedWorkerResult::put_Stream(IStream* stream)
{
    // The rewind comes before the store, so a stream that cannot seek is refused with the previous
    // item still in place. A null stream skips it and is stored as a null object.
    if (stream)
        RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    return Changed(worker::SetObject(items_.get(), kStreamKey, stream));
}

HRESULT GPDistributedWorkerResult::get_CouchDBDocName(BSTR* name)
{
    return worker::GetText(items_.get(), kDocumentNameKey, name);
}

HRESULT GPDistributedWorkerResult::put_CouchDBDocName(BSTR name)
{
    return Changed(SetText(items_.get(), kDocumentNameKey, name));
}

HRESULT GPDistributedWorkerResult::get_PartialStatsHisto(IStatisticsHistogram** statistics)
{
    // As with the stream, S_OK may come with a null pointer when no statistics are held.
    return worker::GetObject(items_.get(), kStatisticsKey, IStatisticsHistogram::iid,
                             reinterpret_cast<void**>(statistics));
}

HRESULT GPDistributedWorkerResult::put_PartialStatsHisto(IStatisticsHistogram* statistics)
{
    return Changed(worker::SetObject(items_.get(), kStatisticsKey, statistics));
}

} // namespace kavo
