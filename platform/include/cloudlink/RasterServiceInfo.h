// The raster information of image, coverage, map and tile services as the
// path parsers read it. The image service layer would connect to its
// server and is not provided here (its creation fails); the raster opening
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

protected:
    ~IImageServiceLayerInit() = default;
};

#define VELTRAXIS_RESERVED_SLOTS_4_TO_13(Prefix)                                                    \
    VELTRAXIS_RESERVED_SLOT(Prefix##4) VELTRAXIS_RESERVED_SLOT(Prefix##5) VELTRAXIS_RESERVED_SLOT(Prefix##6) \
    VELTRAXIS_RESERVED_SLOT(Prefix##7) VELTRAXIS_RESERVED_SLOT(Prefix##8) VELTRAXIS_RESERVED_SLOT(Prefix##9) \
    VELTRAXIS_RESERVED_SLOT(Prefix##10) VELTRAXIS_RESERVED_SLOT(Prefix##11) VELTRAXIS_RESERVED_SLOT(Prefix##12) \
    VELTRAXIS_RESERVED_SLOT(Prefix##13)

struct IImageServiceLayerInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{CC22E766-607F-4C98-932E-E1A08A928A33}");
    VELTRAXIS_RESERVED_SLOT(ImageServiceLayerInfo3)
    VELTRAXIS_RESERVED_SLOTS_4_TO_13(ImageServiceLayerInfoA)
    VELTRAXIS_RESERVED_SLOTS_4_TO_13(ImageServiceLayerInfoB)
    VELTRAXIS_RESERVED_SLOTS_4_TO_13(ImageServiceLayerInfoC)
    // The service's information object.
    virtual HRESULT get_ServiceInfo(IUnknown** info) = 0; // 34

protected:
    ~IImageServiceLayerInfo() = default;
};

struct IImageServiceInfoText : IUnknown {
    static constexpr IID iid = MakeGuid("{6DB867A4-D78E-4471-A86D-6E455FC680D8}");
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoText3)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoText4)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoText5)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoText6)
    virtual HRESULT GetInfoProperty(BSTR name, BSTR* value) = 0; // 7
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoText8)
    virtual HRESULT get_InfoDescription(BSTR* text) = 0; // 9

protected:
    ~IImageServiceInfoText() = default;
};

struct IImageServiceInfoSource : IUnknown {
    static constexpr IID iid = MakeGuid("{0D668D08-92C1-4999-9A77-490790821969}");
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource3)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource4)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource5)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource6)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource7)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource8)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource9)
    VELTRAXIS_RESERVED_SLOT(ImageServiceInfoSource10)
    virtual HRESULT get_InfoSource(IUnknown** source) = 0; // 11

protected:
    ~IImageServiceInfoSource() = default;
};

// An opened raster that holds its raster information.
struct IRasterInfoHolder : IUnknown {
    static constexpr IID iid = MakeGuid("{76AA6A59-25B4-4F26-9079-7A634759FED9}");
    VELTRAXIS_RESERVED_SLOT(RasterInfoHolder3)
    VELTRAXIS_RESERVED_SLOTS_4_TO_13(RasterInfoHolder)
    virtual HRESULT get_RasterInfo(IUnknown** info) = 0; // 14

protected:
    ~IRasterInfoHolder() = default;
};

#undef VELTRAXIS_RESERVED_SLOTS_4_TO_13
