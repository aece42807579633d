// The data element kinds of geographic and raster datasets, as the values'
// types and validations ask for them: the raster dataset element (its band
// count), the raster band element (its cell size and integer flag), and the
// kinds only asked for by identity. Slot 3 is the first operation after
// IUnknown's three; slots nothing here calls keep their places.
#pragma once

#include "com/InterfaceMacros.h"
#include "elemfound/ServiceElements.h"

// The data types of geographic dataset data elements (layer types among
// them).
VELTRAXIS_MARKER_INTERFACE(IDEGeoDatasetType, "{264D4C00-A628-11D5-931D-0080C71A3226}")
// The data types of raster dataset and raster band data elements.
VELTRAXIS_MARKER_INTERFACE(IDERasterDatasetType, "{4A4A7C1E-7133-456B-85CF-47724861D8A3}")
VELTRAXIS_MARKER_INTERFACE(IDERasterBandType, "{CD3998C0-A631-11D5-931D-0080C71A3226}")

// A raster dataset's data element.
struct IDERasterDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{533C75E5-7CA0-40B5-9B20-5F6C1D4B4019}");
    VELTRAXIS_RESERVED_SLOT(RasterDataset3)
    VELTRAXIS_RESERVED_SLOT(RasterDataset4)
    VELTRAXIS_RESERVED_SLOT(RasterDataset5)
    VELTRAXIS_RESERVED_SLOT(RasterDataset6)
    VELTRAXIS_RESERVED_SLOT(RasterDataset7)
    VELTRAXIS_RESERVED_SLOT(RasterDataset8)
    // Slot 9: how many bands the raster holds.
    virtual HRESULT get_BandCount(LONG* count) = 0;

protected:
    ~IDERasterDataset() = default;
};

// A raster band's data element.
struct IDERasterBand : IUnknown {
    static constexpr IID iid = MakeGuid("{6CB0DAF7-1E85-4822-850A-297F0FB76B1F}");
    VELTRAXIS_RESERVED_SLOT(RasterBand3)
    VELTRAXIS_RESERVED_SLOT(RasterBand4)
    VELTRAXIS_RESERVED_SLOT(RasterBand5)
    VELTRAXIS_RESERVED_SLOT(RasterBand6)
    VELTRAXIS_RESERVED_SLOT(RasterBand7)
    VELTRAXIS_RESERVED_SLOT(RasterBand8)
    VELTRAXIS_RESERVED_SLOT(RasterBand9)
    VELTRAXIS_RESERVED_SLOT(RasterBand10)
    // Slots 11 and 12: the height and width of a cell.
    virtual HRESULT get_MeanCellHeight(double* height) = 0;
    virtual HRESULT get_MeanCellWidth(double* width) = 0;
    VELTRAXIS_RESERVED_SLOT(RasterBand13)
    VELTRAXIS_RESERVED_SLOT(RasterBand14)
    // Slot 15: whether the band holds integer values.
    virtual HRESULT get_IsInteger(VARIANT_BOOL* integer) = 0;

protected:
    ~IDERasterBand() = default;
};

// Image service and mosaic dataset elements (the image service element's
// own face, IDEImageServer, is in elemfound/ServiceElements.h), the data
// element kind of image services, and layer definitions of a kind a raster
// layer refuses: only asked for.
VELTRAXIS_MARKER_INTERFACE(IDEImageServiceElement, "{E53BB45A-0A34-4FC8-99D6-B94BE6D3577A}")
VELTRAXIS_MARKER_INTERFACE(IDEMosaicDataset, "{B29E01E9-F293-4B0F-9F1A-3BDAFC647EA4}")
VELTRAXIS_MARKER_INTERFACE(ICIMRefusedRasterLayerDefinition, "{5A84ABE6-6896-43E7-9879-F51DDF58968B}")
// The object a host attaches to a raster layer value.
VELTRAXIS_MARKER_INTERFACE(IRasterLayerAttachment, "{583C9454-50F0-4DEF-BAD5-C9B39ADD39D2}")
