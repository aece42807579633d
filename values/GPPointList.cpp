/*
 * Keeps an ordered list of points in an array object and carries it through text, stream, XML,
 * copying and comparison. Points enter the array through Append, which touches nothing else; the
 * public adders also call SetModified. The array and the base's empty flag are therefore separate
 * pieces of state that each method has to keep in step: IsEmpty goes by the number of points,
 * while the XML methods go by the flag.
 */
#include "values/GPPointList.h"

#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/XmlArrayItemType.h"
#include "values/NumberTokens.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <new>
#include <string>

namespace kavo {
namespace {

constexpr wchar_t kPointArrayElement[] = L"GPPointArray";

// Whether the object is a point value of this library's point class, the
// only kind a stored list may bring in.
bool IsPointValue(IUnknown* object)
{
    auto persist = QueryAs<IPersist>(object);
    CLSID clsid{};
    return persist && SUCCEEDED(persist->GetClassID(&clsid)) && clsid == CLSID_GPPoint;
}

} // namespace

template <class T>
GPPointList<T>::GPPointList(IUnknown* outer) : Unknown(outer), GPValue(*T::identity.clsid, *T::identity.dataTypeClass)
{
    // Construction fails without the array, so the other methods can use points_ without testing
    // it.
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, points_)) || !points_)
        throw std::bad_alloc();
}

template <class T>
HRESULT GPPointList<T>::get_PointCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    return points_->get_Count(count);
}

// Valid indexes run from 0 to the count less one. No copy is made here: the caller gets a
// reference to the element the array returned and must release it.
template <class T>
HRESULT GPPointList<T>::GetPoint(LONG index, IGPPoint** point)
{
    CLEAR_OUT_OR_RETURN(point);
    LONG count = 0;
    RETURN_IF_FAILED(points_->get_Count(&count));
    RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= count);
    ComPtr<IUnknown> element;
    RETURN_IF_FAILED(points_->get_Element(index, element.put()));
    auto held = QueryAs<IGPPoint>(element.get());
    RETURN_HR_IF_NULL(E_FAIL, held);
    *point = held.detach();
    return S_OK;
}

template <class T>
HRESULT GPPointList<T>::AddPoint(IGPPoint* point)
{
    RETURN_HR_IF_NULL(E_POINTER, point);
    const HRESULT added = Append(point);
    SetModified();
    return added;
}

template <class T>
HRESULT GPPointList<T>::QueryPointCoords(LONG index, double* x, double* y)
{
    RETURN_HR_IF(E_POINTER, !x || !y);
    ComPtr<IGPPoint> point;
    RETURN_IF_FAILED(GetPoint(index, point.put()));
    RETURN_IF_FAILED(point->get_X(x));
    return point->get_Y(y);
}

template <class T>
HRESULT GPPointList<T>::AddPointCoords(double x, double y)
{
    ComPtr<IGPPoint> point;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPPoint, point));
    RETURN_HR_IF_NULL(E_FAIL, point);
    // The coordinates are set before the point joins the list, so a failure in either setter
    // leaves the list as it was.
    RETURN_IF_FAILED(point->put_X(x));
    RETURN_IF_FAILED(point->put_Y(y));
    RETURN_IF_FAILED(Append(point.get()));
    SetModified();
    return S_OK;
}

template <class T>
HRESULT GPPointList<T>::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    LONG count = 0;
    points_->get_Count(&count);
    *empty = count == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class T>
HRESULT GPPointList<T>::Empty()
{
    points_->RemoveAll();
    return GPValue::Empty();
}

template <class T>
HRESULT GPPointList<T>::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    LONG count = 0;
    RETURN_IF_FAILED(points_->get_Count(&count));
    return Boundary([&]() -> HRESULT {
        std::wstring printed;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            RETURN_IF_FAILED(points_->get_Element(i, element.put()));
            auto value = QueryAs<IGPValue>(element.get());
            if (!value)
                continue;
            BString item;
            RETURN_IF_FAILED(value->GetAsText(item.put()));
            // The separator goes before each item except index 0, so the points 1 2 and 3 4 print
            // as 1 2;3 4, the form that SetAsText splits again.
            if (i != 0)
                printed += L';';
            printed += item.view();
        }
        return CopyToBstr(printed, text);
    });
}

// S_FALSE means that the item did not start with two numbers. It is not a failure code, so
// SetAsText skips the item and goes on: 1 2;abc;3 4 gives two points. A point that cannot be
// created, filled or appended returns a failure and stops the reading.
template <class T>
HRESULT GPPointList<T>::ReadItem(BSTR item)
{
    ComPtr<IGPParseString2> tokenizer;
    RETURN_IF_FAILED(NewTokenizer(tokenizer));
    double xy[2] = {};
    if (FAILED(SetNumberText(tokenizer.get(), item)) || FAILED(ReadNumbers(tokenizer.get(), xy)))
        return S_FALSE;
    ComPtr<IGPPoint> point;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPPoint, point));
    RETURN_HR_IF_NULL(E_FAIL, point);
    RETURN_IF_FAILED(point->put_X(xy[0]));
    RETURN_IF_FAILED(point->put_Y(xy[1]));
    return Append(point.get());
}

template <class T>
HRESULT GPPointList<T>::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    ComPtr<IGPParseString2> made;
    RETURN_IF_FAILED(NewTokenizer(made));
    auto fields = QueryAs<IGPParseString>(made.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, fields);
    HRESULT split = Boundary([&] { return fields->SetString(text, BString(L";").get()); });
    BString item;
    if (SUCCEEDED(split))
        split = fields->NextField(item.put());
    // The early returns above leave the old points in place; from here on they are gone, whatever
    // the outcome.
    Empty();
    // The loop ends at the first empty field, which is what NextField returns once the text is
    // used up. A blank text therefore gives a list without points.
    while (SUCCEEDED(split) && !item.empty()) {
        RETURN_IF_FAILED(ReadItem(item.get()));
        split = fields->NextField(item.put());
    }
    if (FAILED(split))
        RETURN_IF_FAILED(SetMessageError(*message, T::textMessage));
    SetModified();
    return S_OK;
}

template <class T>
HRESULT GPPointList<T>::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, 1, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    LONG count = 0;
    // Without the sign test a negative count would skip the loop and pass for an empty list.
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0);
    // The list is cleared without touching the empty flag the base part
    // just read, so that what was stored as a value stays one.
    points_->RemoveAll();
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPPoint> point;
        RETURN_HR_IF(E_FAIL, FAILED(LoadObject(stream, {CLSID_GPPoint}, point)) || !point);
        // Append is used rather than AddPoint, whose SetModified would disturb the flag just read.
        // After a failure the points read so far stay in the list.
        RETURN_FAIL_IF_FAILED(Append(point.get()));
    }
    return LoadComplete();
}

// Writes the version, the base part, the count and then the points; Load reads them in this same
// order.
template <class T>
HRESULT GPPointList<T>::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, 1));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    LONG count = 0;
    RETURN_IF_FAILED(points_->get_Count(&count));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(points_->get_Element(i, element.put()));
        auto point = QueryAs<IGPPoint>(element.get());
        // An element that is not a point fails the save instead of being skipped, because the
        // count already written includes it.
        RETURN_HR_IF(E_FAIL, !point || FAILED(SaveObject(stream, point.get(), clearDirty)));
    }
    return SaveComplete(clearDirty);
}

template <class T>
HRESULT GPPointList<T>::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetXmlType(data, T::identity.name));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    if (EmptyFlag())
        return S_OK;
    // A separate array carries the item type name and namespace for the XML, so points_ itself is
    // not altered.
    ComPtr<IArray> array;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, array));
    auto itemType = QueryAs<IXMLArrayItemType>(array.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, itemType);
    RETURN_IF_FAILED(Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(itemType->put_ItemTypeName(BString(L"GPPoint").get()));
        return itemType->put_ItemTypeNamespace(BString(c_xml_ns_kavo).get());
    }));
    LONG count = 0;
    RETURN_IF_FAILED(points_->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(points_->get_Element(i, element.put()));
        auto point = QueryAs<IGPPoint>(element.get());
        if (point)
            RETURN_IF_FAILED(array->Add(point.get()));
    }
    return XmlWriteObject(data, kPointArrayElement, array.get());
}

template <class T>
HRESULT GPPointList<T>::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    GPValue::Deserialize(data);
    if (EmptyFlag())
        return S_OK;
    Empty();
    ComPtr<IUnknown> read;
    // A value not marked as empty must bring its array, so a missing element is an error here and
    // not an empty list.
    RETURN_HR_IF(E_FAIL, XmlReadObject(data, kPointArrayElement, L"ArrayOfGPPoint", read) != S_OK);
    auto array = QueryAs<IArray>(read.get());
    RETURN_HR_IF_NULL(E_FAIL, array);
    LONG count = 0;
    RETURN_IF_FAILED(array->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(array->get_Element(i, element.put()));
        auto point = QueryAs<IGPPoint>(element.get());
        // Elements of another class are passed over without an error. AddPoint is needed instead
        // of Append because Empty has reset the value, and SetModified marks it as filled again.
        if (point && IsPointValue(element.get()))
            RETURN_IF_FAILED(AddPoint(point.get()));
    }
    return S_OK;
}

template <class T>
HRESULT GPPointList<T>::Assign(IClone* source)
{
    auto list = QueryAs<typename T::Kind>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, list);
    Empty();
    LONG count = 0;
    RETURN_IF_FAILED(list->get_PointCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPPoint> point;
        RETURN_IF_FAILED(list->GetPoint(i, point.put()));
        // Each point is cloned, so a later change to a point in one list does not show in the
        // other.
        auto original = QueryAs<IClone>(point.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, original);
        ComPtr<IClone> copied;
        RETURN_IF_FAILED(original->Clone(copied.put()));
        auto copy = QueryAs<IGPPoint>(copied.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, copy);
        RETURN_IF_FAILED(AddPoint(copy.get()));
    }
    // Runs last, so that the base state of the source replaces what Empty and AddPoint set on the
    // way.
    return GPValue::Assign(source);
}

// Points are compared pairwise by index, so 1 2;3 4 and 3 4;1 2 are different lists. An object of
// another kind is unequal with S_OK, whereas null is E_POINTER. The base part has the final say
// once the points match.
template <class T>
HRESULT GPPointList<T>::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto list = QueryAs<typename T::Kind>(other);
    if (!list)
        return S_OK;
    LONG own = 0;
    LONG theirs = 0;
    RETURN_IF_FAILED(points_->get_Count(&own));
    RETURN_IF_FAILED(list->get_PointCount(&theirs));
    if (own != theirs)
        return S_OK;
    for (LONG i = 0; i < own; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(points_->get_Element(i, element.put()));
        ComPtr<IGPPoint> point;
        RETURN_IF_FAILED(list->GetPoint(i, point.put()));
        auto mine = QueryAs<IClone>(element.get());
        auto their = QueryAs<IClone>(point.get());
        RETURN_HR_IF(E_NOINTERFACE, !mine || !their);
        VARIANT_BOOL same = VARIANT_FALSE;
        RETURN_IF_FAILED(mine->IsEqual(their.get(), &same));
        if (!same)
            return S_OK;
    }
    return GPValue::IsEqual(other, equal);
}

template <class T>
HRESULT GPPointList<T>::Append(IGPPoint* point)
{
    return points_->Add(point);
}

// The member bodies stand in this source file, so other sources can link only against the kinds
// instantiated here.
template class GPPointList<GPLineTraits>;
template class GPPointList<GPPolygonTraits>;

} // namespace kavo
