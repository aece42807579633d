// Data element faces the spatial reference readers ask for: the geographic
// dataset element, the projection file element, the file element. Slot 3
// is the first operation after IUnknown's three.
#pragma once

#include "com/unknown.h"

struct IEnvelope;
struct IPropertySet;
struct ISpatialReference;

// A data element of a dataset with a place on the earth.
struct IDEGeoDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{5ED64E50-A2F2-11D5-931B-0080C71A3226}");
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;                             // 3
    virtual HRESULT putref_Extent(IEnvelope* extent) = 0;                           // 4
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0; // 5
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0; // 6

protected:
    ~IDEGeoDataset() = default;
};

// The data element of a projection file.
struct IDEPrjFile : IUnknown {
    static constexpr IID iid = MakeGuid("{F69CA920-CFBB-11D5-933D-0080C71A3226}");
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;   // 3
    virtual HRESULT putref_SpatialReference(ISpatialReference* spatialReference) = 0; // 4

protected:
    ~IDEPrjFile() = default;
};

// Tells a data element as one of a file.
struct IDEFile : IUnknown {
    static constexpr IID iid = MakeGuid("{DF006D6F-661E-46CA-A591-D3C6CB5D94D3}");

protected:
    ~IDEFile() = default;
};

// Tells a data element whose data has side files (a metadata file, the
// files that share its name) that go with it when it is deleted or renamed.
struct IDESideFiles : IUnknown {
    static constexpr IID iid = MakeGuid("{5348D943-C798-434A-9E72-AC97CA802A71}");

protected:
    ~IDESideFiles() = default;
};

// Tells a data element as one of an address locator.
struct IDELocator : IUnknown {
    static constexpr IID iid = MakeGuid("{ECD14972-5ECD-4A6F-B62F-B741DD429E3C}");

protected:
    ~IDELocator() = default;
};

// The metadata of a data element, as a property set: slot 3 reads it (null
// and S_FALSE while it has none), slot 4 sets it (null drops it).
struct IMetadata : IUnknown {
    static constexpr IID iid = MakeGuid("{5DE04A82-24E4-11D3-A641-0008C7D3AE50}");
    virtual HRESULT get_Metadata(IPropertySet** metadata) = 0; // 3
    virtual HRESULT put_Metadata(IPropertySet* metadata) = 0;  // 4

protected:
    ~IMetadata() = default;
};

// Tells a data element as one whose text names a map.
struct IDEMapDocument : IUnknown {
    static constexpr IID iid = MakeGuid("{81DAEED8-EF11-40EB-A617-60E4D4654FD8}");

protected:
    ~IDEMapDocument() = default;
};

// Tells a data type as one of files.
struct IDEFileType : IUnknown {
    static constexpr IID iid = MakeGuid("{5CEA7586-5550-418A-A6CB-9B8E67133C43}");

protected:
    ~IDEFileType() = default;
};

// Tells a data type as one of folders.
struct IDEFolderType : IUnknown {
    static constexpr IID iid = MakeGuid("{D23FDD2B-1986-4359-AC2B-D7BF7D582C5E}");

protected:
    ~IDEFolderType() = default;
};

// Tells a data type as one of containers of data (folders, workspaces).
struct IDEContainerType : IUnknown {
    static constexpr IID iid = MakeGuid("{B2DFE80E-7EE0-4AAA-BEE0-498593374743}");

protected:
    ~IDEContainerType() = default;
};
