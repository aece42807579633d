// The geoprocessing core library's layer values, as the domains and the
// expression types read them: the layer's data element and definition, its
// map layer identifier and data connection, and the feature layer kind
// with its feature class element and field info.
//
// Slots of IGPLayer (0-2 are IUnknown's): 8 get_DataElement and 9
// putref_DataElement are fixed; get_LayerDefinition, get_LayerID and
// get_LayerDataConnection stand after them until the layer values settle
// their places (callers bind by name). The others are reserved.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct ICIMDefinition;
struct IDataElement;
struct IGPFieldInfo;

struct IGPLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{EA30B18D-2D75-4593-BF44-B3620F41D8DB}");
    VELTRAXIS_RESERVED_SLOT(Layer3)
    VELTRAXIS_RESERVED_SLOT(Layer4)
    VELTRAXIS_RESERVED_SLOT(Layer5)
    VELTRAXIS_RESERVED_SLOT(Layer6)
    VELTRAXIS_RESERVED_SLOT(Layer7)
    // The data element of the layer's data; none when it has none.
    virtual HRESULT get_DataElement(IDataElement** element) = 0;
    VELTRAXIS_RESERVED_SLOT(PutrefDataElement)
    // The document-model definition the value holds; none when it has none.
    virtual HRESULT get_LayerDefinition(ICIMDefinition** definition) = 0;
    // The identifier of the map layer the value stands for; below 1 when it
    // stands for none.
    virtual HRESULT get_LayerID(LONG* id) = 0;
    // The document-model data connection of the layer's data; null when it
    // has none.
    virtual HRESULT get_LayerDataConnection(IUnknown** connection) = 0;

protected:
    ~IGPLayer() = default;
};

// Slots of IGPFeatureLayer: 3-4 the feature class data element, 5-6 the
// field info. A layer that keeps none of them answers E_NOTIMPL.
struct IGPFeatureLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{067B4F1A-9064-4C95-AAEA-61598683C1DF}");
    virtual HRESULT get_DEFeatureClass(IDataElement**) { return E_NOTIMPL; }
    virtual HRESULT putref_DEFeatureClass(IDataElement*) { return E_NOTIMPL; }
    virtual HRESULT get_FieldInfo(IGPFieldInfo**) { return E_NOTIMPL; }
    virtual HRESULT putref_FieldInfo(IGPFieldInfo*) { return E_NOTIMPL; }

protected:
    ~IGPFeatureLayer() = default;
};
