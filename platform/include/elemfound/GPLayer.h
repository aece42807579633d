// The geoprocessing core library's layer values, as the layer leaves, the
// domains and the expression types read them: the layer's name string, map
// and display names, data element, area of interest, FID set, definition
// and data connection, its map layer identifier and repository index, and
// the feature layer kind with its feature class element and field info.
//
// Slots of IGPLayer (0-2 are IUnknown's): 3-4 the name string, 5-6 the layer
// ID, 7 and 10 the map name, 8-9 the data element, 11-12 the area of
// interest, 13-14 the FID set, 15-18 the definition's and the connection's
// XML texts, 19-20 the display name, 21 reserved, 22-23 the definition,
// 24-25 the data connection. A layer that keeps none of them answers
// E_NOTIMPL.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct ICIMDefinition;
struct IDataElement;
struct IEnvelope;
struct IFIDSet;
struct IGPFieldInfo;

struct IGPLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{EA30B18D-2D75-4593-BF44-B3620F41D8DB}");
    virtual HRESULT get_NameString(BSTR*) { return E_NOTIMPL; }                      // 3
    virtual HRESULT put_NameString(BSTR) { return E_NOTIMPL; }                       // 4
    // The identifier of the map layer the value stands for; below 1 when it
    // stands for none.
    virtual HRESULT get_LayerID(LONG*) { return E_NOTIMPL; }                         // 5
    virtual HRESULT put_LayerID(LONG) { return E_NOTIMPL; }                          // 6
    virtual HRESULT get_MapName(BSTR*) { return E_NOTIMPL; }                         // 7
    // The data element of the layer's data; none when it has none.
    virtual HRESULT get_DataElement(IDataElement**) { return E_NOTIMPL; }            // 8
    virtual HRESULT putref_DataElement(IDataElement*) { return E_NOTIMPL; }          // 9
    virtual HRESULT put_MapName(BSTR) { return E_NOTIMPL; }                          // 10
    virtual HRESULT get_AreaOfInterest(IEnvelope**) { return E_NOTIMPL; }            // 11
    virtual HRESULT putref_AreaOfInterest(IEnvelope*) { return E_NOTIMPL; }          // 12
    virtual HRESULT get_FIDSet(IFIDSet**) { return E_NOTIMPL; }                      // 13
    virtual HRESULT putref_FIDSet(IFIDSet*) { return E_NOTIMPL; }                    // 14
    virtual HRESULT get_LayerDefinitionXML(BSTR*) { return E_NOTIMPL; }              // 15
    virtual HRESULT put_LayerDefinitionXML(BSTR) { return E_NOTIMPL; }               // 16
    virtual HRESULT get_LayerDataConnectionXML(BSTR*) { return E_NOTIMPL; }          // 17
    virtual HRESULT put_LayerDataConnectionXML(BSTR) { return E_NOTIMPL; }           // 18
    virtual HRESULT get_DisplayName(BSTR*) { return E_NOTIMPL; }                     // 19
    virtual HRESULT put_DisplayName(BSTR) { return E_NOTIMPL; }                      // 20
    VELTRAXIS_RESERVED_SLOT(Layer21)                                                 // 21
    // The document-model definition the value holds; none when it has none.
    virtual HRESULT get_LayerDefinition(ICIMDefinition**) { return E_NOTIMPL; }      // 22
    virtual HRESULT putref_LayerDefinition(ICIMDefinition*) { return E_NOTIMPL; }    // 23
    // The document-model data connection of the layer's data; null when it
    // has none.
    virtual HRESULT get_LayerDataConnection(IUnknown**) { return E_NOTIMPL; }        // 24
    virtual HRESULT putref_LayerDataConnection(IUnknown*) { return E_NOTIMPL; }      // 25

protected:
    ~IGPLayer() = default;
};

// The repository index of the layer's map (slots 3-4).
struct IGPLayer2 : IUnknown {
    static constexpr IID iid = MakeGuid("{255B3F1A-B841-4142-A84C-D1014E8BEBB1}");
    virtual HRESULT get_RepID(LONG* id) = 0;
    virtual HRESULT put_RepID(LONG id) = 0;

protected:
    ~IGPLayer2() = default;
};

// The data type of layer values; only asked for.
struct IGPLayerType : IUnknown {
    static constexpr IID iid = MakeGuid("{8547FF12-E020-4C17-893B-BDA0176F0C3B}");

protected:
    ~IGPLayerType() = default;
};

// Slots of IGPFeatureLayer: 3-4 the feature class data element, 5-6 the
// field info, 7-8 the FID set, 9-10 the where clause, 11 adding identifiers
// to the FID set. A layer that keeps none of them answers E_NOTIMPL.
struct IGPFeatureLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{067B4F1A-9064-4C95-AAEA-61598683C1DF}");
    virtual HRESULT get_DEFeatureClass(IDataElement**) { return E_NOTIMPL; }
    virtual HRESULT putref_DEFeatureClass(IDataElement*) { return E_NOTIMPL; }
    virtual HRESULT get_FieldInfo(IGPFieldInfo**) { return E_NOTIMPL; }
    virtual HRESULT putref_FieldInfo(IGPFieldInfo*) { return E_NOTIMPL; }
    virtual HRESULT get_FIDSet(IFIDSet**) { return E_NOTIMPL; }
    virtual HRESULT putref_FIDSet(IFIDSet*) { return E_NOTIMPL; }
    virtual HRESULT get_WhereClause(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_WhereClause(BSTR) { return E_NOTIMPL; }
    // Adds the count identifiers to the FID set, making one when there is none.
    virtual HRESULT AddToFIDSet(LONG, const LONG*) { return E_NOTIMPL; }

protected:
    ~IGPFeatureLayer() = default;
};

// The data type of feature layer values; only asked for.
struct IGPFeatureLayerType : IUnknown {
    static constexpr IID iid = MakeGuid("{34607462-B409-42F6-B020-7849C6FCFB76}");

protected:
    ~IGPFeatureLayerType() = default;
};

struct IArray;

// A layer that holds child layers (slots 3-8): the count, the child at an
// index, adding and removing one, removing all, and the list itself.
struct IGPCompositeLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{0BCC2E79-557E-4070-B876-F3928533830F}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Layer(LONG index, IGPLayer** layer) = 0;
    virtual HRESULT Add(IGPLayer* layer) = 0;
    virtual HRESULT Remove(LONG index) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT get_Children(IArray** children) = 0;

protected:
    ~IGPCompositeLayer() = default;
};

// The data type of layers that hold child layers; only asked for.
struct IGPCompositeLayerType : IUnknown {
    static constexpr IID iid = MakeGuid("{A9AFD68A-E20B-49EF-8842-C754F29B604A}");

protected:
    ~IGPCompositeLayerType() = default;
};
