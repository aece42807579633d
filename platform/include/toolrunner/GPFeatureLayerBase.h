// The geoprocessing core library's feature layer bases: GPFeatureLayerBase,
// a layer value that is at the same time a table view of its data, and
// GPFeatureLayerTypeBase, its data type.
//
// The table view's and the feature layer's namesakes of the layer's
// operations (name string, layer ID, FID set, map and display names,
// repository index) answer from the layer base's one member; the data
// element is handed out through its table face (get_DETable) or, when it
// is a feature class, its feature class face (get_DEFeatureClass). Own
// members: the field info, the where clause, the table definition and data
// connection and the original data element (the first element the layer
// was given).
//
// Stream form: the layer base's part, then a 16-bit version (1), the field
// info (object), the where clause, the table definition, the table data
// connection and the original element (objects). XML form: the layer
// base's part, then "FieldInfo", "WhereClause", "TableDefinition",
// "TableDataConnection", "OriginalDE".
#pragma once

#include "toolrunner/GPLayerBase.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPFieldInfo.h"

// What the layer support hands a feature layer value it builds, without a
// copy: a field info shared with the other layers over the same class, and
// name strings the value takes over.
struct IGPFeatureLayerFill : IUnknown {
    static constexpr IID iid = MakeGuid("{47132678-7324-40AD-A572-0488DE894A7A}");
    // Holds a field info that others hold too and that none of them
    // changes: the value takes its own copy at the first ask that hands it
    // out or changes it.
    virtual HRESULT ShareFieldInfo(IGPFieldInfo* fieldInfo) = 0;
    // A new value's members set in one call: the name string (taken over,
    // *name left null), the definition, a field info held as
    // ShareFieldInfo holds it (null leaves the field info as it is) and the
    // data element.
    virtual HRESULT FillLayer(BSTR* name, ICIMDefinition* definition, IGPFieldInfo* sharedFieldInfo,
                              IDataElement* element) = 0;
    // What the map gives the layer, set in one call: the display name
    // (taken over, *displayName left null; no displayName: the display
    // name is the name string's text), the data connection, the definition
    // and, where given, the layer ID.
    virtual HRESULT FinishLayer(BSTR* displayName, IUnknown* connection, ICIMDefinition* definition,
                                const LONG* layerId) = 0;

protected:
    ~IGPFeatureLayerFill() = default;
};

class GPFeatureLayerBase : public GPLayerBase,
                           public IGPFeatureLayer,
                           public IGPTableView,
                           public IGPTableView2,
                           public IGPTableViewImpl,
                           public IGPFeatureLayerFill {
public:
    HRESULT Empty() override;
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IClone: the layer base's copy, and the own members of a feature layer
    // source (none of another layer).
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // The layer's members through every face.
    HRESULT get_NameString(BSTR* name) override { return GPLayerBase::get_NameString(name); }
    HRESULT put_NameString(BSTR name) override { return GPLayerBase::put_NameString(name); }
    HRESULT get_LayerID(LONG* id) override { return GPLayerBase::get_LayerID(id); }
    HRESULT put_LayerID(LONG id) override { return GPLayerBase::put_LayerID(id); }
    HRESULT get_FIDSet(IFIDSet** fids) override { return GPLayerBase::get_FIDSet(fids); }
    HRESULT putref_FIDSet(IFIDSet* fids) override { return GPLayerBase::putref_FIDSet(fids); }
    HRESULT get_MapName(BSTR* name) override { return GPLayerBase::get_MapName(name); }
    HRESULT put_MapName(BSTR name) override { return GPLayerBase::put_MapName(name); }
    HRESULT get_DisplayName(BSTR* name) override { return GPLayerBase::get_DisplayName(name); }
    HRESULT put_DisplayName(BSTR name) override { return GPLayerBase::put_DisplayName(name); }
    HRESULT get_RepID(LONG* id) override { return GPLayerBase::get_RepID(id); }
    HRESULT put_RepID(LONG id) override { return GPLayerBase::put_RepID(id); }
    // The first element given is kept as the original one.
    HRESULT putref_DataElement(IDataElement* element) override;

    // IGPFeatureLayer
    HRESULT get_DEFeatureClass(IDataElement** element) override;
    HRESULT putref_DEFeatureClass(IDataElement* element) override;
    HRESULT get_FieldInfo(IGPFieldInfo** fieldInfo) override;
    HRESULT putref_FieldInfo(IGPFieldInfo* fieldInfo) override;
    HRESULT get_WhereClause(BSTR* whereClause) override;
    HRESULT put_WhereClause(BSTR whereClause) override;
    HRESULT AddToFIDSet(LONG count, const LONG* ids) override;

    // IGPTableView's own
    HRESULT get_DETable(IDETable** table) override;
    HRESULT putref_DETable(IDETable* table) override;
    HRESULT get_TableDefinition(ICIMDefinition** definition) override;
    HRESULT putref_TableDefinition(ICIMDefinition* definition) override;
    HRESULT get_TableDataConnection(IUnknown** connection) override;
    HRESULT putref_TableDataConnection(IUnknown* connection) override;

    // IGPTableViewImpl
    HRESULT get_OriginalDE(IDataElement** element) override;

    // IGPFeatureLayerFill: many layers over one class need no copy of its
    // field info each until one of them is asked for it.
    HRESULT ShareFieldInfo(IGPFieldInfo* fieldInfo) override;
    HRESULT FillLayer(BSTR* name, ICIMDefinition* definition, IGPFieldInfo* sharedFieldInfo,
                      IDataElement* element) override;
    HRESULT FinishLayer(BSTR* displayName, IUnknown* connection, ICIMDefinition* definition,
                        const LONG* layerId) override;

protected:
    GPFeatureLayerBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept;
    ~GPFeatureLayerBase() override;

private:
    struct FeatureMembers {
        ComPtr<IGPFieldInfo> fieldInfo;
        BString whereClause;
        ComPtr<ICIMDefinition> definition;
        ComPtr<IUnknown> connection;
        ComPtr<IDataElement> original;
    };
    HRESULT ReadFeatureMembers(IStream* stream, FeatureMembers& read);
    HRESULT ReadFeatureLayer(IUnknown* source, FeatureMembers& read);
    // Replaces a shared field info with the value's own copy.
    HRESULT OwnFieldInfo();
    template <class T, class V>
    HRESULT WriteMember(T& member, V value)
    {
        return ::WriteProperty(member, value, [this] { SetModified(); });
    }

    FeatureMembers own_;
    // Whether own_.fieldInfo is held for others too (ShareFieldInfo).
    bool fieldInfoShared_ = false;
};

class GPFeatureLayerTypeBase : public GPLayerTypeBase, public IGPFeatureLayerType, public IGPTableViewType {
public:
    // Valid for a feature layer type, the raster catalog data type or a
    // layer file's type.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // Valid for a feature layer, a feature class element, or a holder that
    // holds none or a feature layer.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

protected:
    GPFeatureLayerTypeBase() noexcept;
    ~GPFeatureLayerTypeBase() override;
};
