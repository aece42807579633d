// The mosaic dataset and network data elements and their data types, as
// the composite layer types ask for them, the probe element, and the platform's element
// classes that answer these and the fabric markers. The mosaic dataset
// element reports a kind code (8: a trajectory dataset), which a program
// sets through SetMosaicDatasetKind.
#pragma once

#include "com/InterfaceMacros.h"

VELTRAXIS_MARKER_INTERFACE(IDEMosaicDatasetType, "{445BEC21-30AF-421A-B163-E272B2E9DAF2}")
VELTRAXIS_MARKER_INTERFACE(IDETraceNetworkType, "{311A7958-4C58-4BBE-A162-C01EA9940206}")
VELTRAXIS_MARKER_INTERFACE(IDETraceNetwork, "{B335FE69-711E-4A76-AEF8-8A08DD8F6238}")
VELTRAXIS_MARKER_INTERFACE(IDEUtilityNetworkType, "{FCA0A9A3-21C1-4D77-A090-8E5128F75340}")
VELTRAXIS_MARKER_INTERFACE(IDEUtilityNetwork, "{911DBBD5-4EA9-4EA4-99F2-447055CC2BAD}")
// The probe element: a plain element of a catalog path, made to ask whether
// data stands there.
VELTRAXIS_MARKER_INTERFACE(IDEProbeElementType, "{E5BE45ED-D688-595C-83BD-33FED06F200D}")
VELTRAXIS_MARKER_INTERFACE(IDEProbeElement, "{13898BAB-BAF8-438C-AE88-CC3F3341B270}")

// A mosaic dataset element that reports its kind.
struct IDEMosaicDatasetKind : IUnknown {
    static constexpr IID iid = MakeGuid("{AEA1D74B-29DD-4193-990C-D75C2AE8EA06}");
    VELTRAXIS_RESERVED_SLOT(MosaicDatasetKind3)
    VELTRAXIS_RESERVED_SLOT(MosaicDatasetKind4)
    VELTRAXIS_RESERVED_SLOT(MosaicDatasetKind5)
    VELTRAXIS_RESERVED_SLOT(MosaicDatasetKind6)
    VELTRAXIS_RESERVED_SLOT(MosaicDatasetKind7)
    // Slot 8: the kind code; 8 marks a trajectory dataset.
    virtual HRESULT get_Kind(LONG* kind) = 0;

protected:
    ~IDEMosaicDatasetKind() = default;
};

inline constexpr LONG kTrajectoryDatasetKind = 8;

// The element classes, created by class identifier: values whose text is
// their catalog path, each answering its kind's marker (the mosaic dataset
// also IDEMosaicDatasetKind), with the stream form of the value base, the
// catalog path and (mosaic dataset) the kind code.
inline constexpr CLSID CLSID_DEMosaicDataset = MakeGuid("{F5B0862D-3E81-45F7-9C79-52236743C95D}");
inline constexpr CLSID CLSID_DECadastralFabric = MakeGuid("{3AEA9951-B719-5FB4-ACC9-D98141BC6B64}");
inline constexpr CLSID CLSID_DEParcelFabric = MakeGuid("{37D21C30-7A85-51E9-A00B-2A14775D08F4}");
inline constexpr CLSID CLSID_DETraceNetwork = MakeGuid("{A76B1572-8010-559C-A03A-F65CA3C7074D}");
inline constexpr CLSID CLSID_DEUtilityNetwork = MakeGuid("{450E2B65-4C39-5EAC-A22D-39D538849E44}");
inline constexpr CLSID CLSID_DEProbeElement = MakeGuid("{FEC66B23-E62A-466F-B11B-A8A8F2C2504C}");
inline constexpr CLSID kDatasetKindElementClasses[] = {CLSID_DEMosaicDataset, CLSID_DECadastralFabric,
                                                      CLSID_DEParcelFabric, CLSID_DETraceNetwork,
                                                      CLSID_DEUtilityNetwork};

// Sets the kind code of a mosaic dataset element of this platform;
// E_INVALIDARG for any other object.
HRESULT SetMosaicDatasetKind(IUnknown* element, LONG kind) noexcept;
