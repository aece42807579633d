// The geoprocessing core library's layer bases: GPLayerBase, the value of a
// layer (the data element it names and the display state a map gives it:
// name string, layer definition and data connection, map name, display
// name, layer ID, FID set, area of interest, extent, spatial reference,
// repository index), and GPLayerTypeBase, its data type. A layer value
// draws nothing. The leaves supply IUnknown's methods, their class identity
// and the XML type name.
//
// Text: the name string, else the data element's catalog path; empty while
// it has neither. SetAsText copies in the layer of the map member the text
// names; else holds the data element the utilities object makes of it, with
// the text as name string; else keeps the text as name string (S_FALSE).
//
// Stream form: a 16-bit version (1), the value base's part, then in order
// the name string, the data element (object), the layer definition and data
// connection (objects), the map name, the display name, the layer ID
// (32-bit), the FID set, the area of interest, the extent and the spatial
// reference (objects), the repository index (32-bit) and the variables
// (a 32-bit count, -1 for no list, then each variable as an object).
// Objects are read back only of the platform's classes for their member.
// XML form: the value base's part and one child per member in the same
// order: "NameString", "DataElement", "LayerDefinition",
// "LayerDataConnection", "MapName", "DisplayName", "LayerID", "FIDSet",
// "AreaOfInterest", "Extent", "SpatialReference", "RepID", "Variables";
// objects that are not held, or that have no XML form, are left out.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/RasterKinds.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "elemfound/GPLayer.h"
#include "toolrunner/VariableFreeExpression.h"
#include "toolrunner/PropertyAccess.h"
#include "veltraxis/IGxFilterInfo.h"

#include <optional>

struct IGPUtilities4;

class GPLayerBase : public GPValue,
                    public IGPLayer,
                    public IGPLayer2,
                    public IDEGeoDataset,
                    public VariableFreeExpression<GPLayerBase> {
public:
    // IGPValue. Empty while it has neither a name string nor an element.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    using VariableFreeExpression<GPLayerBase>::GetAsText;
    // Without a utilities object of the thread: E_UNEXPECTED, the value
    // unchanged.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPDescribe: "DataElement" besides the value base's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IClone: from any layer value; the element, FID set, envelopes and
    // spatial reference are copied, the definition and data connection
    // shared. IsEqual compares every persisted member, texts without regard
    // to case.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IGPLayer: each setter stores its argument. The definition's and the
    // connection's XML texts are not kept apart from the objects.
    HRESULT get_NameString(BSTR* name) override;
    HRESULT put_NameString(BSTR name) override;
    HRESULT get_LayerID(LONG* id) override;
    HRESULT put_LayerID(LONG id) override;
    HRESULT get_MapName(BSTR* name) override;
    HRESULT get_DataElement(IDataElement** element) override;
    HRESULT putref_DataElement(IDataElement* element) override;
    HRESULT put_MapName(BSTR name) override;
    HRESULT get_AreaOfInterest(IEnvelope** area) override;
    HRESULT putref_AreaOfInterest(IEnvelope* area) override;
    HRESULT get_FIDSet(IFIDSet** fids) override;
    HRESULT putref_FIDSet(IFIDSet* fids) override;
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT put_DisplayName(BSTR name) override;
    HRESULT get_LayerDefinition(ICIMDefinition** definition) override;
    HRESULT putref_LayerDefinition(ICIMDefinition* definition) override;
    HRESULT get_LayerDataConnection(IUnknown** connection) override;
    HRESULT putref_LayerDataConnection(IUnknown* connection) override;

    // IGPLayer2: the repository index does not mark the value changed.
    HRESULT get_RepID(LONG* id) override;
    HRESULT put_RepID(LONG id) override;

    // IGPValueExpression: the variables are the list given last (none at
    // first); copies hold copies of them.
    HRESULT get_Variables(IArray** variables) override;
    HRESULT putref_Variables(IArray* variables) override;

    // IDEGeoDataset: the value's own extent and spatial reference, else
    // those of its data element.
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT putref_Extent(IEnvelope* extent) override;
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override;


protected:
    GPLayerBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept;
    ~GPLayerBase() override;

    // The members a builder sets on a new value, and those the map gives
    // it, each set in one step. The name string is taken over (*name left
    // null) once the value can hold it. Without a display name, the display
    // name is the name string's text, held once until either changes.
    HRESULT FillLayerOf(BSTR* name, ICIMDefinition* definition, IDataElement* element) noexcept;
    void FinishLayerOf(std::optional<BString> displayName, IUnknown* connection, ICIMDefinition* definition,
                       const LONG* layerId) noexcept;

private:
    // The persisted members, read whole before the value takes them.
    struct StoredMembers {
        BString name, mapName, displayName;
        ComPtr<IDataElement> element;
        ComPtr<ICIMDefinition> definition;
        ComPtr<IUnknown> connection;
        ComPtr<IFIDSet> fids;
        ComPtr<IEnvelope> areaOfInterest, extent;
        ComPtr<ISpatialReference> spatialReference;
        LONG layerId = -1;
        LONG repId = -1;
        ComPtr<IArray> variables;
    };
    void Adopt(StoredMembers&& read) noexcept;
    // The display name's text, wherever it is held.
    const BString& DisplayNameText() const noexcept { return displayNameIsName_ ? name_ : displayName_; }
    // Gives a display name that shares the name string's text a copy of
    // its own, before the name string changes.
    HRESULT SeparateDisplayName() noexcept;
    HRESULT ReadMembers(IStream* stream);
    HRESULT WriteMembers(IStream* stream, BOOL clearDirty);
    HRESULT ReadXmlMembers(IXMLSerializeData* data);
    HRESULT ReadLayer(IGPLayer* layer, IClone* source, StoredMembers& read);
    template <class T, class V>
    HRESULT WriteProperty(T& member, V value)
    {
        return ::WriteProperty(member, value, [this] { SetModified(); });
    }

    BString name_;
    ComPtr<IDataElement> element_;
    ComPtr<ICIMDefinition> definition_;
    ComPtr<IUnknown> connection_;
    BString mapName_;
    BString displayName_;
    // Whether the display name is the name string's text (displayName_
    // then holds none).
    bool displayNameIsName_ = false;
    LONG layerId_ = -1;
    ComPtr<IFIDSet> fids_;
    ComPtr<IEnvelope> areaOfInterest_;
    ComPtr<IEnvelope> extent_;
    ComPtr<ISpatialReference> spatialReference_;
    LONG repId_ = -1;
    ComPtr<IArray> variables_;
};

class GPLayerTypeBase : public GPDataType, public IGPLayerType, public IGxFilterInfo, public IDEGeoDatasetType {
public:
    // The layer value of the map member the text names; else a new value of
    // the type's value class holding the data element the utilities object
    // makes of the text; else the data type base's value of the text.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;

    // IGxFilterInfo: the layer file filter alone, for opening and saving.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;
    HRESULT get_SaveGxObjectFilters(IArray** filters) override;

protected:
    GPLayerTypeBase() noexcept;
    ~GPLayerTypeBase() override;
};

// The utilities object of the calling thread, or none.
ComPtr<IGPUtilities4> ThreadUtilities() noexcept;

