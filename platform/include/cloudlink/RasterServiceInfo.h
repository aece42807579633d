// The raster information of image, coverage, map and tile services as the
// path parsers read it. The image service layer holds the name object it
// is connected to, or the address it is given, and reaches no server: it
// has no service information (get_ServiceInfo fails). The raster opening
// object (cloudlink/WebServiceConnections.h) answers from connection files.
//
// Slots (0-2 are IUnknown's): IImageServiceLayerInit 4 InitFromName;
// IImageServiceLayerInfo 34 get_ServiceInfo; IImageServiceInfoText 7
// GetInfoProperty, 9 get_InfoDescription; IImageServiceInfoSource 11
// get_InfoSource; IRasterInfoHolder 14 get_RasterInfo.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IName;

inline constexpr CLSID CLSID_ImageServiceLayer = MakeGuid("{477D13E7-8D68-45B6-A7FD-2EF442BCCE95}");

struct IImageServiceLayerInit : IUnknown {
    static constexpr IID iid = MakeGuid("{6CA416B1-E160-11D2-9F4E-00C04F6BC78E}");
    VELTRAXIS_RESERVED_SLOT(ImageServiceLayerInit3)
    virtual HRESULT InitFromName(IName* name) = 0;
    // The service address the layer is to show, in place of a name.
    virtual HRESULT put_ServiceURL(BSTR) { return E_NOTIMPL; }
    // What the layer holds: its address (empty without one) and the name
    // object it is connected to (none: S_FALSE).
    virtual HRESULT get_ServiceURL(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT get_ConnectedName(IName**) { return E_NOTIMPL; }

protected:
    ~IImageServiceLayerInit() = default;
};

struct IImageServiceLayerInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{CC22E766-607F-4C98-932E-E1A08A928A33}");
    VELTRAXIS_RESERVED_SLOTS(ImageServiceLayerInfo, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33)
    // The service's information object.
    virtual HRESULT get_ServiceInfo(IUnknown** info) = 0; // 34

protected:
    ~IImageServiceLayerInfo() = default;
};

struct IImageServiceInfoText : IUnknown {
    static constexpr IID iid = MakeGuid("{6DB867A4-D78E-4471-A86D-6E455FC680D8}");
    VELTRAXIS_RESERVED_SLOTS(ImageServiceInfoText, 3, 4, 5, 6)
    virtual HRESULT GetInfoProperty(BSTR name, BSTR* value) = 0; // 7
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoText8)
    virtual HRESULT get_InfoDescription(BSTR* text) = 0; // 9

protected:
    ~IImageServiceInfoText() = default;
};

struct IImageServiceInfoSource : IUnknown {
    static constexpr IID iid = MakeGuid("{0D668D08-92C1-4999-9A77-490790821969}");
    VELTRAXIS_RESERVED_SLOTS(ImageServiceInfoSource, 3, 4, 5, 6, 7, 8, 9, 10)
    virtual HRESULT get_InfoSource(IUnknown** source) = 0; // 11
    // The attribute table the source's dataset is to use.
    virtual HRESULT putref_AttributeTable(IUnknown*) { return E_NOTIMPL; } // 12

protected:
    ~IImageServiceInfoSource() = default;
};

// An opened raster that holds its raster information.
struct IRasterInfoHolder : IUnknown {
    static constexpr IID iid = MakeGuid("{76AA6A59-25B4-4F26-9079-7A634759FED9}");
    VELTRAXIS_RESERVED_SLOTS(RasterInfoHolder, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)
    virtual HRESULT get_RasterInfo(IUnknown** info) = 0; // 14
    // The raster of a catalog item's dataset (none by default).
    virtual HRESULT get_ItemRaster(IUnknown** raster) // 15
    {
        if (raster)
            *raster = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IRasterInfoHolder() = default;
};

