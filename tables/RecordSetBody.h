// The body the record set and feature set values share: records handed
// over, a record-set file ".dat" (local or downloaded safely) or a service
// layer's address as the source, the in-memory table made on first need,
// copies into a workspace, the service faces and the JSON of the records.
// Each value adds its identity, interface list, stored forms and copy. The
// body stands over the value's element base: the table element for the
// record set, the feature class element for the feature set.
#pragma once

#include "elemfound/DEFeatureClassBase.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DocumentVersionSupport.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "server/Unknown.h"
#include "veltraxis/IGPRecordSet.h"

struct IDataset;
struct IField;
struct ITable;
struct IWorkspace;

namespace kavo {

// The numbered error of a service address that cannot be loaded.
inline constexpr LONG kMessageServiceNotLoaded = 823;

template <class ElementBase>
class RecordSetBody : public Unknown,
                      public ElementBase,
                      public IGPRecordSet2,
                      public IGPRecordSetImpl,
                      public IDocumentVersionSupport {
public:
    using ElementBase::Assign;
    using ElementBase::Name;
    using ElementBase::put_Name;

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IDataElement
    HRESULT get_CatalogPath(BSTR* path) override;

    // IGPRecordSet2 (the OID pair also serves IDEGdbTable7)
    HRESULT get_RecordSet(IRecordSet** records) override;
    HRESULT putref_RecordSet(IRecordSet* records) override;
    HRESULT get_OIDFieldName(BSTR* name) override;
    HRESULT put_OIDFieldName(BSTR name) override;
    HRESULT get_ExceededTransferLimit(VARIANT_BOOL* exceeded) override;
    HRESULT put_ExceededTransferLimit(VARIANT_BOOL exceeded) override;
    HRESULT SetURL(BSTR url, BSTR token, BSTR referer) override;
    HRESULT GetURL(BSTR* url, BSTR* token, BSTR* referer) override;
    HRESULT get_QueryFilter(IQueryFilter** filter) override;
    HRESULT putref_QueryFilter(IQueryFilter* filter) override;
    HRESULT get_HasURL(VARIANT_BOOL* hasURL) override;

    // IGPRecordSetImpl
    HRESULT get_SourcePath(BSTR* path) override;
    HRESULT put_SourcePath(BSTR path) override;
    HRESULT get_InputLayer(IRecordSetLayerMetaData** layer) override;
    HRESULT get_ServiceProperties(IPropertySet** properties) override;
    HRESULT putref_ServiceProperties(IPropertySet* properties) override;
    HRESULT SetURLWithDefinition(BSTR url, BSTR token, BSTR referer, IJSONObject* definition) override;
    HRESULT get_LayerDefinition(BSTR* definition) override;
    // A copy of the records into the workspace (the current one without) as
    // a new table named after name; E_INVALIDARG for a name that is no
    // table name once blanks and parentheses are replaced.
    HRESULT CopyToWorkspace(IWorkspace* workspace, BSTR name, BSTR* addedText) override;
    HRESULT GetNote(BSTR* text, VARIANT_BOOL* flag) override;
    HRESULT SetNote(BSTR text, VARIANT_BOOL flag) override;

    // IGPDescribe: "JSON", "PJSON", "catalogpath", "shapeType", then the
    // element base's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IXMLSerialize: the value part, then the records or the service's
    // address (token and referer empty), filter, object-id name, what the
    // class adds, and the transfer flag only when set.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IDocumentVersionSupport
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

protected:
    RecordSetBody(IUnknown* outer, REFCLSID valueClass, REFCLSID dataTypeClass);
    ~RecordSetBody() override;

    // What the body uses of its element base.
    using ElementBase::DescribeString;
    using ElementBase::EmptyFlag;
    using ElementBase::LoadComplete;
    using ElementBase::SaveComplete;
    using ElementBase::SetModified;
    using ElementBase::dirty_;

    // The element name records handed over take; a value of this name
    // stores no name of its own.
    virtual const wchar_t* DefaultName() const noexcept = 0;
    // The one class a ".dat" file may hold for this value.
    virtual const CLSID& StoredClass() const noexcept = 0;
    // Each field of records taken in, after the object-id field is found.
    virtual void AdoptField(IField*, LONG) {}
    // The class's own XML members, written and read after the object-id
    // name.
    virtual HRESULT SerializeOwnMembers(IXMLSerializeData*) { return S_OK; }
    virtual HRESULT DeserializeOwnMembers(IXMLSerializeData*) { return S_OK; }

    // The record-set part of a copy: service, records (shared or cloned),
    // filter, service properties, flag, source path and object-id name.
    HRESULT AssignRecordSetPart(IGPRecordSet2* other, IGPRecordSetImpl* otherImpl, bool cloneRecords);
    // Whether the other value's records equal these: the fields, or with
    // compareRows the stored forms of both record sets.
    HRESULT RecordsEqual(IGPRecordSet2* other, bool compareRows, bool& equal);

    HRESULT LoadRecords();
    // Ends a stream load once the members are read: a service value applies
    // its stored definition (the service is reached on first need only);
    // otherwise it takes the records, and a source file's name becomes its
    // name.
    HRESULT FinishStreamLoad(ComPtr<IRecordSet> records);
    HRESULT MakeInMemoryTable();
    void AdoptSchema();
    HRESULT ApplyDefinitionText();
    void DropTemporaryTable() noexcept;
    // The records as JSON; shapes with their Z and M as asked for.
    HRESULT RecordsJson(bool indent, BString& text, bool withZ = true, bool withM = true);
    // The shapes and object ids of the table made from the records, the
    // held filter's where clause applied, as JSON.
    HRESULT ShapeRecordsJson(bool withZ, bool withM, BString& text);
    bool IsDefaultName() const noexcept { return Name() == DefaultName(); }

    VARIANT_BOOL exceededTransferLimit_ = VARIANT_FALSE;
    String sourcePath_;
    ComPtr<IRecordSet> recordSet_;
    String url_;
    String token_;
    String referer_;
    String oidFieldName_;
    String layerDefinition_;
    String name_;
    ComPtr<ITable> temporaryTable_;
    ComPtr<IQueryFilter> queryFilter_;
    ComPtr<IPropertySet> serviceProperties_;
    ComPtr<IRecordSetLayerMetaData> inputLayer_;
    // The failure of the last load of the source path; kept until the
    // source changes so that a bad source is not read again and again.
    HRESULT loadFailure_ = S_OK;

private:
    static HRESULT WriteRecordsJson(IRecordSet* records, bool indent, bool withZ, bool withM, BString& text);
    HRESULT DownloadRecordSetFile(const std::wstring& address);
    HRESULT ReadRecordSetFile(const std::wstring& path);
    HRESULT AssignTablePart(ITable* table);
    static HRESULT ElementOfTable(ITable* table, ComPtr<IDataElement>& element);
    HRESULT ApplyLayerDefinition(IJSONObject* definition);
    HRESULT UseService(BSTR url, BSTR token, BSTR referer, IJSONObject* given);
    HRESULT OpenInputLayer();
    HRESULT KeepDefinition(IJSONObject* definition);

    String temporaryTableName_;
    ComPtr<IWorkspace> temporaryWorkspace_;
    VARIANT_BOOL noteFlag_ = VARIANT_FALSE;
    String noteText_;
    // The workspace path the records were last copied into.
    String copiedInto_;
};

extern template class RecordSetBody<DETableBase>;
extern template class RecordSetBody<DEFeatureClassBase>;

} // namespace kavo
