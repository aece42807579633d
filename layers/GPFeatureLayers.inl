// The composite layers' bodies, included by GPFeatureLayers.h.
#pragma once

#include "com/casefold.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/XmlArrayItemType.h"

namespace kavo {

// --- IGPCompositeLayer ----------------------------------------------------------------------

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = 0;
    return children_ ? children_->get_Count(count) : S_OK;
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::get_Layer(LONG index, IGPLayer** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    if (!children_)
        return S_FALSE;
    ComPtr<IUnknown> element;
    RETURN_IF_FAILED(children_->get_Element(index, element.put()));
    if (!element)
        return S_OK;
    return element->QueryInterface(IGPLayer::iid, reinterpret_cast<void**>(layer));
}

// The list is made with the first child; when it cannot be made nothing is
// added (E_OUTOFMEMORY).
template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Add(IGPLayer* layer)
{
    if (!layer)
        return S_OK;
    if (!children_) {
        ComPtr<IArray> made;
        RETURN_HR_IF(E_OUTOFMEMORY, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
        children_ = std::move(made);
    }
    RETURN_IF_FAILED(children_->Add(layer));
    this->SetModified();
    return S_OK;
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Remove(LONG index)
{
    if (!children_)
        return S_FALSE;
    const HRESULT removed = children_->Remove(index);
    this->SetModified();
    return removed;
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Clear()
{
    if (children_)
        children_->RemoveAll();
    children_.reset();
    this->SetModified();
    return S_OK;
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::get_Children(IArray** children)
{
    CLEAR_OUT_OR_RETURN(children);
    LONG count = 0;
    RETURN_IF_FAILED(get_Count(&count));
    if (count < 1)
        return S_OK;
    return children_.copy_to(children);
}

// --- IGPValue, IGPDescribe, IClone ----------------------------------------------------------

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Empty()
{
    if constexpr (E) {
        Clear();
        V::Empty();
        return S_OK;
    } else {
        return V::Empty();
    }
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Describe(BSTR name, VARIANT* value)
{
    const std::wstring_view asked = name ? std::wstring_view(name, SysStringLen(name)) : std::wstring_view();
    if (value && children_ && EqualsNoCase(asked, L"Children"))
        return GPValue::DescribeUnknown(children_.get(), value);
    return V::Describe(name, value);
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(R.nullArgument, source);
    if constexpr (R.layerBaseCopy)
        return V::Assign(source);
    auto composite = QueryAs<IGPCompositeLayer>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, composite);
    if (IsSameObject(source, static_cast<IGPCompositeLayer*>(this)))
        return S_OK;
    ComPtr<IArray> theirs;
    RETURN_IF_FAILED(composite->get_Children(theirs.put()));
    ComPtr<IArray> copy;
    RETURN_IF_FAILED(composite_rules::CopyChildren(theirs.get(), copy));
    // The leaf's checks come first: a refused source leaves the children.
    RETURN_IF_FAILED(V::Assign(source));
    children_ = std::move(copy);
    return S_OK;
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(R.nullArgument, other);
    if constexpr (R.layerBaseCopy)
        return V::IsEqual(other, equal);
    auto composite = QueryAs<IGPCompositeLayer>(other);
    if (!composite)
        return S_OK;
    ComPtr<IArray> own;
    ComPtr<IArray> theirs;
    RETURN_IF_FAILED(get_Children(own.put()));
    RETURN_IF_FAILED(composite->get_Children(theirs.put()));
    bool same = false;
    RETURN_IF_FAILED(composite_rules::SameChildren(own.get(), theirs.get(), same));
    if (!same)
        return S_OK;
    return V::IsEqual(other, equal);
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_IF_NULL_OUT(identical);
    *identical = VARIANT_FALSE;
    RETURN_HR_IF(R.nullArgument, !other && R.nullArgument != E_POINTER);
    return V::IsIdentical(other, identical);
}

// --- IPersistStream -------------------------------------------------------------------------

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::ReadChildren(IStream* stream)
{
    Clear();
    LONG count = 0;
    if (const HRESULT read = OxStreamRead(stream, count); FAILED(read))
        return StreamFailure(read);
    RETURN_HR_IF(E_FAIL, count < 0);
    // The count reserves nothing: each child is read before the next.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        if (const HRESULT read = LoadObject(stream, composite_rules::LayerClasses(), child); FAILED(read))
            return StreamFailure(read);
        if (const HRESULT added = Add(child.get()); FAILED(added))
            return StreamFailure(added);
    }
    return S_OK;
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::LoadParts(IStream* stream)
{
    USHORT version = 0;
    if (const HRESULT read = OxStreamRead(stream, version); FAILED(read))
        return StreamFailure(read);
    RETURN_HR_IF(E_FAIL, version > 1);
    if constexpr (C) {
        RETURN_IF_FAILED(ReadChildren(stream));
        return V::Load(stream);
    } else {
        if (const HRESULT read = GPLayerBase::Load(stream); FAILED(read))
            return StreamFailure(read);
        return ReadChildren(stream);
    }
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(R.nullArgument, stream);
    composite_rules::NestingLevel level;
    RETURN_HR_IF(E_FAIL, level.TooDeep());
    const HRESULT hr = kavo::Boundary([&] { return LoadParts(stream); });
    if (FAILED(hr)) {
        Clear();
        return StreamFailure(hr);
    }
    return this->LoadComplete();
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::WriteChildren(IStream* stream, BOOL clearDirty)
{
    LONG count = 0;
    RETURN_IF_FAILED(get_Count(&count));
    if (const HRESULT written = OxStreamWrite(stream, count); FAILED(written))
        return StreamFailure(written);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_FAIL_IF_FAILED(children_->get_Element(i, child.put()));
        if (const HRESULT written = SaveObject(stream, child.get(), clearDirty); FAILED(written))
            return StreamFailure(written);
    }
    return S_OK;
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(R.nullArgument, stream);
    if (const HRESULT written = OxStreamWrite(stream, SHORT{1}); FAILED(written))
        return StreamFailure(written);
    if constexpr (C) {
        RETURN_IF_FAILED(WriteChildren(stream, clearDirty));
        RETURN_FAIL_IF_FAILED(V::Save(stream, clearDirty));
    } else {
        if (const HRESULT written = GPLayerBase::Save(stream, clearDirty); FAILED(written))
            return StreamFailure(written);
        RETURN_IF_FAILED(WriteChildren(stream, clearDirty));
    }
    return this->SaveComplete(clearDirty);
}

// --- IXMLSerialize --------------------------------------------------------------------------

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    if constexpr (!C)
        RETURN_IF_FAILED(SetXmlType(data, V::Identity.name));
    RETURN_IF_FAILED(V::Serialize(data));
    LONG count = 0;
    RETURN_IF_FAILED(get_Count(&count));
    if (count < 1)
        return S_OK;
    if (auto items = QueryAs<IXMLArrayItemType>(children_.get())) {
        RETURN_IF_FAILED(items->put_ItemTypeName(BString(L"GPLayer").get()));
        RETURN_IF_FAILED(items->put_ItemTypeNamespace(BString(c_xml_ns_kavo).get()));
    }
    auto writable = QueryAs<IXMLSerialize>(children_.get());
    RETURN_HR_IF_NULL(E_FAIL, writable);
    return data->AddObject(BString(L"Layers").get(), writable.get());
}

// The children read must all be layers; a failed read leaves them as they
// were.
template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    composite_rules::NestingLevel level;
    RETURN_HR_IF(E_FAIL, level.TooDeep());
    RETURN_IF_FAILED(V::Deserialize(data));
    if (this->EmptyFlag())
        return S_OK;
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
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            RETURN_FAIL_IF_FAILED(list->get_Element(i, child.put()));
            RETURN_HR_IF(E_FAIL, child && !QueryAs<IGPLayer>(child.get()));
        }
    }
    children_ = std::move(list);
    return S_OK;
}

} // namespace kavo

namespace kavo {

// --- IDEGeoDataset --------------------------------------------------------------------------

// A layer nested in itself stops at the nesting limit with no extent.
template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::get_Extent(IEnvelope** extent)
{
    RETURN_IF_FAILED(V::get_Extent(extent));
    composite_rules::NestingLevel level;
    if (*extent || !children_ || level.TooDeep())
        return S_OK;
    return composite_rules::UnionOfExtents(children_.get(), extent);
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::get_SpatialReference(ISpatialReference** spatialReference)
{
    RETURN_IF_FAILED(V::get_SpatialReference(spatialReference));
    composite_rules::NestingLevel level;
    if (*spatialReference || !children_ || level.TooDeep())
        return S_OK;
    return composite_rules::FirstSpatialReference(children_.get(), spatialReference);
}

} // namespace kavo
