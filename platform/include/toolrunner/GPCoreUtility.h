// The geoprocessing core library's support object: resolves names of layers
// and rasters, gives extents and cell sizes, and makes the messages that
// validations hand out. One class with one interface, which its callers know
// under several names (GPCoreSupport, RasterService).
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IGPMessage;
struct IGPValue;

inline constexpr CLSID CLSID_GPCoreUtility = MakeGuid("{5919840A-FB1B-4FFB-856D-261745416D93}");
inline constexpr const CLSID& CLSID_GPCoreSupport = CLSID_GPCoreUtility;
inline constexpr const CLSID& CLSID_RasterService = CLSID_GPCoreUtility;

// Slots are counted with IUnknown's three. GetCellSize, GetExtentOfObject,
// MakeInvalidValueMessage and ResolveName are known only by their order
// around MakeDomainMessage; they stand next to it. The temporary
// workspace's place among them is this platform's own choice.
struct IGPCoreUtility : IUnknown {
    static constexpr IID iid = MakeGuid("{21607D20-7084-4D37-8EC9-F9033C796F48}");

    // Slot 3: whether a data element (IDEGeoDataset, or null) may stand
    // behind a raster layer.
    virtual HRESULT IsRasterDataset(IUnknown* geoDataset, VARIANT_BOOL* isRaster) = 0;
    // Slot 4: the mosaic dataset an object of one belongs to. GDAL has no
    // mosaic datasets, so the platform's object finds none.
    virtual HRESULT GetMosaicDatasetOfObject(IUnknown* /*object*/, IUnknown** mosaic)
    {
        if (mosaic)
            *mosaic = nullptr;
        return E_FAIL;
    }
    VELTRAXIS_RESERVED_SLOT(Slot5)
    VELTRAXIS_RESERVED_SLOT(Slot6)
    VELTRAXIS_RESERVED_SLOT(Slot7)
    VELTRAXIS_RESERVED_SLOT(Slot8)
    VELTRAXIS_RESERVED_SLOT(Slot9)
    VELTRAXIS_RESERVED_SLOT(Slot10)
    VELTRAXIS_RESERVED_SLOT(Slot11)
    VELTRAXIS_RESERVED_SLOT(Slot12)
    VELTRAXIS_RESERVED_SLOT(Slot13)
    VELTRAXIS_RESERVED_SLOT(Slot14)
    // Slot 15: the table data element of a raster value.
    virtual HRESULT GetTableDataElement(IGPValue* value, IUnknown** table) = 0;
    VELTRAXIS_RESERVED_SLOT(Slot16)
    VELTRAXIS_RESERVED_SLOT(Slot17)
    VELTRAXIS_RESERVED_SLOT(Slot18)
    VELTRAXIS_RESERVED_SLOT(Slot19)
    VELTRAXIS_RESERVED_SLOT(Slot20)
    VELTRAXIS_RESERVED_SLOT(Slot21)
    VELTRAXIS_RESERVED_SLOT(Slot22)
    VELTRAXIS_RESERVED_SLOT(Slot23)
    VELTRAXIS_RESERVED_SLOT(Slot24)
    VELTRAXIS_RESERVED_SLOT(Slot25)
    // Slot 26: the cell size of a raster geodataset (IDEGeoDataset); the
    // caller passes 1, 0 and null for the three arguments between.
    virtual HRESULT GetCellSize(IUnknown* geoDataset, LONG kind, LONG flags, IUnknown* environment,
                                double* cellSize) = 0;
    // Slot 27: the extent (IEnvelope) of a dataset, layer or data element.
    virtual HRESULT GetExtentOfObject(IUnknown* object, LONG flags, IUnknown** envelope) = 0;
    // Slot 28: the message a check or a text reader hands out, and the status
    // it answers. A succeeding status gives a message that reports nothing
    // and answers that status; a failing one with a number gives that
    // numbered error (type 100) and S_FALSE; a failing one without a number
    // gives a plain error message and answers the status itself. E_POINTER
    // for a null out, E_FAIL when no message object can be made.
    virtual HRESULT MakeDomainMessage(HRESULT status, LONG code, IGPMessage** message) = 0;
    // Slot 29: the message that says that the value is not valid.
    virtual HRESULT MakeInvalidValueMessage(IGPValue* value, IGPMessage** message) = 0;
    // Slot 30: resolves the value's name as a raster and fills the value.
    virtual HRESULT SetValueFromText(IGPValue* value, IGPMessage** message) = 0;
    // Slot 31: the object that a text names (a layer, a dataset), or none.
    virtual HRESULT ResolveName(BSTR text, IUnknown** object) = 0;
    // Slot 32: the workspace for outputs that have no workspace of their
    // own: the user's private temporary folder (KavoOSDir::GetTempPathW).
    virtual HRESULT GetTemporaryWorkspacePath(BSTR* path) = 0;
    VELTRAXIS_RESERVED_SLOT(Slot33)
    VELTRAXIS_RESERVED_SLOT(Slot34)
    VELTRAXIS_RESERVED_SLOT(Slot35)
    VELTRAXIS_RESERVED_SLOT(Slot36)
    VELTRAXIS_RESERVED_SLOT(Slot37)
    // Slot 38: a data element object for a raster text, or none.
    virtual HRESULT DataElementFromText(BSTR text, IUnknown** dataElement) = 0;

    // The names other callers give the same operations.
    HRESULT MakeResultMessage(HRESULT status, LONG code, IGPMessage** message)
    {
        return MakeDomainMessage(status, code, message);
    }
    HRESULT MakeMessage(HRESULT status, LONG code, IGPMessage** message)
    {
        return MakeDomainMessage(status, code, message);
    }

protected:
    ~IGPCoreUtility() = default;
};

using IGPCoreSupport = IGPCoreUtility;
using IRasterService = IGPCoreUtility;
