// The mapping core library's map engine objects and its scope for
// geographic transformations, as far as the extent value and the repository
// wrapper use them.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"


struct ICIMDefinition;
struct IEnvelope;
struct ISpatialReference;

// A layer of the map engine.
struct IMELayer : IUnknown {
    static constexpr IID iid = MakeGuid("{5979B91D-9EBA-40AC-8E97-5E26BAEB4C40}");
    // The layer's document-model definition; null when it has none.
    virtual HRESULT get_Definition(ICIMDefinition** definition) = 0;
    // A text that locates the layer in its map.
    virtual HRESULT get_LayerPath(BSTR* path) = 0;
    virtual HRESULT get_LayerID(LONG* id) = 0;
    // The layer's extent in its own spatial reference; null when it has none.
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;

protected:
    ~IMELayer() = default;
};

// A map's standalone table: the document-model definition behind it, its
// identifier in its map and its document-model path.
struct IMEStandaloneTable : IUnknown {
    static constexpr IID iid = MakeGuid("{9A0B2E51-36B1-4A4D-A7F0-C616AD810539}");
    virtual HRESULT get_Definition(IUnknown** definition) = 0;
    VELTRAXIS_RESERVED_SLOT(StandaloneTable4)
    virtual HRESULT get_MemberID(LONG* id) = 0;
    virtual HRESULT get_URI(BSTR* path) = 0;

protected:
    ~IMEStandaloneTable() = default;
};

// A live map: its definition.
struct IMEMap : IUnknown {
    static constexpr IID iid = MakeGuid("{8407BEA4-14CC-4176-9488-5FC37CEF5CC8}");
    // A map that keeps no definition answers E_NOTIMPL.
    virtual HRESULT get_Definition(ICIMDefinition** definition)
    {
        if (definition)
            *definition = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IMEMap() = default;
};

// The layers a map or group holds, and its standalone tables, in order; an
// index outside gives E_INVALIDARG.
struct IMELayerContainer : IUnknown {
    static constexpr IID iid = MakeGuid("{DD9D66F4-7395-4ED8-976A-F8FEF0E48817}");
    virtual HRESULT get_LayerCount(LONG* count) = 0;
    virtual HRESULT get_Layer(LONG index, IUnknown** layer) = 0;
    // The layer of that name (case-insensitive), S_FALSE and null for none;
    // the number is not used. A container that finds none answers E_NOTIMPL.
    virtual HRESULT FindLayer(BSTR, LONG, IUnknown** layer)
    {
        if (layer)
            *layer = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IMELayerContainer() = default;
};
struct IMEStandaloneTableContainer : IUnknown {
    static constexpr IID iid = MakeGuid("{2FBF02AB-7A3F-4039-840D-D65C2C6DE989}");
    // A member that lists no tables answers E_NOTIMPL.
    virtual HRESULT get_StandaloneTableCount(LONG* count)
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    virtual HRESULT get_StandaloneTable(LONG, IUnknown** table)
    {
        if (table)
            *table = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IMEStandaloneTableContainer() = default;
};

// The document-model definition behind a live layer (IMELayer) or
// standalone table (IMEStandaloneTable); null and S_FALSE for any other
// object. E_POINTER for a null out.
HRESULT GetMapMemberDefinition(IUnknown* member, ICIMDefinition** definition);

// While it lives, projections into the spatial reference may use the
// geographic transformations of the map definition. The geometry stand-in
// lets PROJ choose the transformation itself, so this scope only marks the
// span in which such projections happen.
class AutoInstallGeoTransformationsBase {
public:
    AutoInstallGeoTransformationsBase(IUnknown* mapDefinition, ISpatialReference* spatialReference,
                                      IUnknown* transformation, IUnknown* list) noexcept
    {
        (void)mapDefinition;
        (void)spatialReference;
        (void)transformation;
        (void)list;
    }
    AutoInstallGeoTransformationsBase(const AutoInstallGeoTransformationsBase&) = delete;
    AutoInstallGeoTransformationsBase& operator=(const AutoInstallGeoTransformationsBase&) = delete;
};
