/*
 * Holds the child layers of a composite layer and does the work on them that derived layers share:
 * editing, copying, comparing, saving, loading and combining extents. The children sit in one
 * array that is made when the first child is added, so a null array means no children and the
 * methods check for it. Copying is split in two, so that a failed copy can't disturb the current
 * children. Extent and spatial reference calls can pass down through nested composites, and a
 * counter for each thread limits how deep they go.
 */
#include "toolrunner/GPCompositeLayerBase.h"

#include "com/errors.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/XmlArrayItemType.h"

namespace {

// Counts the NestingLevel objects alive on this thread. Being thread-local, it needs no lock, and
// calls on other threads don't use up this thread's depth.
thread_local int g_nesting = 0;

// Both lists as get_Children gives them (none below one child): none and
// none are equal; else as many children, each equal by IClone in order.
HRESULT SameLists(IArray* own, IArray* other, bool& same)
{
    same = false;
    if (!own || !other) {
        same = !own && !other;
        return S_OK;
    }
    LONG count = 0;
    LONG otherCount = 0;
    RETURN_IF_FAILED(own->get_Count(&count));
    RETURN_IF_FAILED(other->get_Count(&otherCount));
    // Lists of different length are a normal "not the same", not an error: S_OK is returned with
    // same still false.
    if (count != otherCount)
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> a;
        ComPtr<IUnknown> b;
        RETURN_IF_FAILED(own->get_Element(i, a.put()));
        RETURN_IF_FAILED(other->get_Element(i, b.put()));
        // Two null elements at one index count as equal; a null against a child makes the lists
        // differ.
        if (!a || !b) {
            if (a || b)
                return S_OK;
            continue;
        }
        auto clone = QueryAs<IClone>(a.get());
        auto otherClone = QueryAs<IClone>(b.get());
        VARIANT_BOOL equal = VARIANT_FALSE;
        // A child that can't be compared, or whose comparison fails, counts as different.
        if (!clone || !otherClone || FAILED(clone->IsEqual(otherClone.get(), &equal)) || !equal)
            return S_OK;
    }
    same = true;
    return S_OK;
}

} // namespace

GPCompositeLayerBase::NestingLevel::NestingLevel() noexcept { ++g_nesting; }
GPCompositeLayerBase::NestingLevel::~NestingLevel() { --g_nesting; }
// The outermost call already counts as 1, so exactly kMaxLayerNesting levels are let through and
// the next one is too deep.
bool GPCompositeLayerBase::NestingLevel::TooDeep() const noexcept { return g_nesting > kMaxLayerNesting; }

GPCompositeLayerBase::~GPCompositeLayerBase() = default;

// --- IGPCompositeLayer ----------------------------------------------------------------------

HRESULT GPCompositeLayerBase::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = 0;
    return children_ ? children_->get_Count(count) : S_OK;
}

// Without a list the result is S_FALSE; a null element in the list gives S_OK with a null layer,
// so callers must check the pointer as well.
HRESULT GPCompositeLayerBase::get_Layer(LONG index, IGPLayer** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    if (!children_)
        return S_FALSE;
    ComPtr<IUnknown> element;
    RETURN_IF_FAILED(children_->get_Element(index, element.put()));
    if (!element)
        return S_OK;
    return QueryTo<IGPLayer>(element.get(), layer);
}

HRESULT GPCompositeLayerBase::Add(IGPLayer* layer)
{
    // A null layer is ignored without an error, so the list doesn't grow.
    if (!layer)
        return S_OK;
    if (!children_) {
        ComPtr<IArray> made;
        RETURN_HR_IF(E_OUTOFMEMORY, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
        children_ = std::move(made);
    }
    RETURN_IF_FAILED(children_->Add(layer));
    ChildrenChanged();
    return S_OK;
}

HRESULT GPCompositeLayerBase::Remove(LONG index)
{
    if (!children_)
        return S_FALSE;
    const HRESULT removed = children_->Remove(index);
    // Called whether or not the array could remove the element; the array's own result is what the
    // caller gets.
    ChildrenChanged();
    return removed;
}

HRESULT GPCompositeLayerBase::Clear()
{
    // The array is emptied before it is let go, because get_Children may have handed it out;
    // whoever still holds it then sees it empty.
    if (children_)
        children_->RemoveAll();
    children_.reset();
    ChildrenChanged();
    return S_OK;
}

HRESULT GPCompositeLayerBase::get_Children(IArray** children)
{
    CLEAR_OUT_OR_RETURN(children);
    LONG count = 0;
    RETURN_IF_FAILED(get_Count(&count));
    // An empty array is reported as null, so that a list emptied by Remove compares equal to one
    // that was never made.
    if (count < 1)
        return S_OK;
    // This is the layer's own array and not a copy, so a change made through it changes this layer
    // without a call to ChildrenChanged.
    return children_.copy_to(children);
}

// --- copies and comparisons -----------------------------------------------------------------

HRESULT GPCompositeLayerBase::CopyChildrenOf(IUnknown* source, ComPtr<IArray>& copy)
{
    copy.reset();
    auto composite = QueryAs<IGPCompositeLayer>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, composite);
    ComPtr<IArray> children;
    RETURN_IF_FAILED(composite->get_Children(children.put()));
    if (!children)
        return S_OK;
    ComPtr<IArray> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, made));
    LONG count = 0;
    RETURN_IF_FAILED(children->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_IF_FAILED(children->get_Element(i, child.put()));
        auto clone = QueryAs<IClone>(child.get());
        ComPtr<IClone> copied;
        // A child that can't be cloned is left out, so the copy can be shorter than the source: of
        // three children with one such, two are copied.
        if (!clone || FAILED(clone->Clone(copied.put())) || !copied)
            continue;
        RETURN_IF_FAILED(made->Add(copied.get()));
    }
    // Handed over only when complete; on an earlier failure the copy stays null.
    copy = std::move(made);
    return S_OK;
}

// The second half of a copy: it takes the list that CopyChildrenOf made and can't fail, so the old
// children are replaced only after the copying has succeeded.
void GPCompositeLayerBase::TakeChildren(ComPtr<IArray> children) noexcept { children_ = std::move(children); }

HRESULT GPCompositeLayerBase::SameChildrenAs(IUnknown* other, bool& same)
{
    same = false;
    auto composite = QueryAs<IGPCompositeLayer>(other);
    // An object that is no composite layer is simply not the same, which is no error.
    if (!composite)
        return S_OK;
    ComPtr<IArray> own;
    ComPtr<IArray> theirs;
    RETURN_IF_FAILED(get_Children(own.put()));
    RETURN_IF_FAILED(composite->get_Children(theirs.put()));
    return SameLists(own.get(), theirs.get(), same);
}

// --- stream and XML parts -------------------------------------------------------------------

HRESULT GPCompositeLayerBase::ReadChildren(IStream* stream, std::span<const CLSID> accepted)
{
    // The old children go before anything is read, so after a failure the layer holds just the
    // children read up to that point.
    Clear();
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    RETURN_HR_IF(E_FAIL, count < 0);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        RETURN_IF_FAILED(LoadObject(stream, accepted, IGPLayer::iid, child.put_void()));
        RETURN_IF_FAILED(Add(child.get()));
    }
    return S_OK;
}

// Writes the count and then each child in list order, the layout that ReadChildren expects.
HRESULT GPCompositeLayerBase::WriteChildren(IStream* stream, BOOL clearDirty)
{
    LONG count = 0;
    RETURN_IF_FAILED(get_Count(&count));
    RETURN_IF_FAILED(OxStreamWrite(stream, count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        // The array can't be null here: get_Count gives 0 without one, and the loop is then not
        // entered.
        RETURN_IF_FAILED(children_->get_Element(i, child.put()));
        RETURN_IF_FAILED(SaveObject(stream, child.get(), clearDirty));
    }
    return S_OK;
}

HRESULT GPCompositeLayerBase::SerializeChildren(IXMLSerializeData* data)
{
    LONG count = 0;
    RETURN_IF_FAILED(get_Count(&count));
    // No element is written for an empty list; DeserializeChildren takes a missing "Layers" as no
    // children.
    if (count < 1)
        return S_OK;
    if (auto items = QueryAs<IXMLArrayItemType>(children_.get())) {
        // The item type has to be set before AddObject is called, since it describes the elements
        // of the array to be written.
        RETURN_IF_FAILED(items->put_ItemTypeName(BString(L"GPLayer").get()));
        RETURN_IF_FAILED(items->put_ItemTypeNamespace(BString(c_xml_ns_kavo).get()));
    }
    auto writable = QueryAs<IXMLSerialize>(children_.get());
    RETURN_HR_IF_NULL(E_FAIL, writable);
    return data->AddObject(BString(L"Layers").get(), writable.get());
}

// The children read must all be layers.
HRESULT GPCompositeLayerBase::DeserializeChildren(IXMLSerializeData* data)
{
    LONG index = -1;
    if (data->FindElement(BString(L"Layers").get(), &index) != S_OK) {
        children_.reset();
        return S_OK;
    }
    ComPtr<IUnknown> read;
    RETURN_HR_IF(E_FAIL, FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(),
                                                 BString(L"ArrayOfGPLayer").get(), read.put())));
    auto list = QueryAs<IArray>(read.get());
    RETURN_HR_IF(E_FAIL, read && !list);
    if (list) {
        LONG count = 0;
        RETURN_FAIL_IF_FAILED(list->get_Count(&count));
        // All elements are checked before children_ is replaced, so a wrong one leaves the old
        // list in place. Null elements are let through.
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            RETURN_FAIL_IF_FAILED(list->get_Element(i, child.put()));
            RETURN_HR_IF(E_FAIL, child && !QueryAs<IGPLayer>(child.get()));
        }
    }
    children_ = std::move(list);
    return S_OK;
}

// --- extent and spatial reference -----------------------------------------------------------

// A layer nested in itself stops at the nesting limit with no extent.
HRESULT GPCompositeLayerBase::ChildrenExtent(IEnvelope** extent)
{
    CLEAR_OUT_OR_RETURN(extent);
    // Made before the check, so that this call is counted too; its destructor takes the level back
    // on every return.
    NestingLevel level;
    if (!children_ || level.TooDeep())
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(children_->get_Count(&count));
    ComPtr<IEnvelope> united;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_IF_FAILED(children_->get_Element(i, child.put()));
        auto dataset = QueryAs<IDEGeoDataset>(child.get());
        ComPtr<IEnvelope> own;
        VARIANT_BOOL empty = VARIANT_TRUE;
        // Children that have no extent, can't give one or have an empty one are passed over. If
        // that is so for all of them, the result is S_OK with a null extent.
        if (!dataset || FAILED(dataset->get_Extent(own.put())) || !own || FAILED(own->get_IsEmpty(&empty)) || empty)
            continue;
        if (united) {
            // Widens the copy in place: a first child from 0 to 10 and a second from 5 to 20 give
            // 0 to 20.
            RETURN_IF_FAILED(united->Union(own.get()));
            continue;
        }
        // The first extent is copied, so that no child's envelope changes.
        auto clone = QueryAs<IClone>(own.get());
        ComPtr<IClone> copy;
        RETURN_HR_IF(E_FAIL, !clone || FAILED(clone->Clone(copy.put())));
        united = QueryAs<IEnvelope>(copy.get());
        RETURN_HR_IF_NULL(E_FAIL, united);
    }
    *extent = united.detach();
    return S_OK;
}

HRESULT GPCompositeLayerBase::ChildrenSpatialReference(ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    NestingLevel level;
    LONG count = 0;
    if (!children_ || level.TooDeep() || FAILED(children_->get_Count(&count)) || count < 1)
        return S_OK;
    ComPtr<IUnknown> child;
    // Only the first child is asked. If it has no spatial reference to give, later children are
    // not tried.
    RETURN_IF_FAILED(children_->get_Element(0, child.put()));
    auto dataset = QueryAs<IDEGeoDataset>(child.get());
    return dataset ? dataset->get_SpatialReference(spatialReference) : S_OK;
}
