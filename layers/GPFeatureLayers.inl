// The composite layers' bodies, included by GPFeatureLayers.h: the leaf's
// order of parts around the composite layer base's child parts.
#pragma once

#include "com/casefold.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/StreamHelpers.h"

namespace kavo {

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
    if (value && ChildList() && EqualsNoCase(asked, L"Children"))
        return GPValue::DescribeUnknown(ChildList(), value);
    return V::Describe(name, value);
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(R.nullArgument, source);
    if constexpr (R.layerBaseCopy)
        return V::Assign(source);
    if (IsSameObject(source, static_cast<IGPCompositeLayer*>(this)))
        return S_OK;
    ComPtr<IArray> copy;
    RETURN_IF_FAILED(CopyChildrenOf(source, copy));
    // The leaf's checks come first: a refused source leaves the children.
    RETURN_IF_FAILED(V::Assign(source));
    TakeChildren(std::move(copy));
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
    bool same = false;
    RETURN_IF_FAILED(SameChildrenAs(other, same));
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
HRESULT CompositeLayer<V, E, C, R>::LoadParts(IStream* stream)
{
    USHORT version = 0;
    if (const HRESULT read = OxStreamRead(stream, version); FAILED(read))
        return StreamFailure(read);
    RETURN_HR_IF(E_FAIL, version > 1);
    if constexpr (C) {
        if (const HRESULT read = ReadChildren(stream, composite_rules::LayerClasses()); FAILED(read))
            return StreamFailure(read);
        return V::Load(stream);
    } else {
        if (const HRESULT read = GPLayerBase::Load(stream); FAILED(read))
            return StreamFailure(read);
        if (const HRESULT read = ReadChildren(stream, composite_rules::LayerClasses()); FAILED(read))
            return StreamFailure(read);
        return S_OK;
    }
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(R.nullArgument, stream);
    NestingLevel level;
    RETURN_HR_IF(E_FAIL, level.TooDeep());
    const HRESULT hr = kavo::Boundary([&] { return LoadParts(stream); });
    if (FAILED(hr)) {
        Clear();
        return StreamFailure(hr);
    }
    return this->LoadComplete();
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(R.nullArgument, stream);
    if (const HRESULT written = OxStreamWrite(stream, SHORT{1}); FAILED(written))
        return StreamFailure(written);
    if constexpr (C) {
        if (const HRESULT written = WriteChildren(stream, clearDirty); FAILED(written))
            return StreamFailure(written);
        RETURN_FAIL_IF_FAILED(V::Save(stream, clearDirty));
    } else {
        if (const HRESULT written = GPLayerBase::Save(stream, clearDirty); FAILED(written))
            return StreamFailure(written);
        if (const HRESULT written = WriteChildren(stream, clearDirty); FAILED(written))
            return StreamFailure(written);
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
    return SerializeChildren(data);
}

// A failed read leaves the children as they were.
template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    NestingLevel level;
    RETURN_HR_IF(E_FAIL, level.TooDeep());
    RETURN_IF_FAILED(V::Deserialize(data));
    if (this->EmptyFlag())
        return S_OK;
    return DeserializeChildren(data);
}

// --- IDEGeoDataset --------------------------------------------------------------------------

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::get_Extent(IEnvelope** extent)
{
    RETURN_IF_FAILED(V::get_Extent(extent));
    return *extent ? S_OK : ChildrenExtent(extent);
}

template <class V, bool E, bool C, const CompositeRules& R>
HRESULT CompositeLayer<V, E, C, R>::get_SpatialReference(ISpatialReference** spatialReference)
{
    RETURN_IF_FAILED(V::get_SpatialReference(spatialReference));
    return *spatialReference ? S_OK : ChildrenSpatialReference(spatialReference);
}

} // namespace kavo
