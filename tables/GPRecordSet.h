// GPRecordSet and GPRecordSetType: a parameter value that carries a table's
// records themselves (a record set handed over, a record-set file ".dat",
// or a service layer's address), seen as a table data element whose catalog
// path is an in-memory table made on first need; and its data type.
#pragma once

#include "elemfound/DETableBase.h"
#include "elemfound/DocumentVersionSupport.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "server/Unknown.h"
#include "values/DataType.h"
#include "veltraxis/IGPRecordSet.h"

struct ITable;
struct IWorkspace;

namespace kavo {

inline constexpr CLSID CLSID_GPRecordSet = MakeGuid("{38DB67C2-EBC1-461A-8729-011BB7DBAF0C}");
inline constexpr CLSID CLSID_GPRecordSetType = MakeGuid("{8E899C4E-B519-4ADD-AE4F-A16DF1E16075}");

// The numbered error of a service address that cannot be loaded.
inline constexpr LONG kMessageServiceNotLoaded = 823;

class GPRecordSet final : public Unknown,
                          public DETableBase,
                          public IGPRecordSet2,
                          public IGPRecordSetImpl,
                          public IDocumentVersionSupport {
    KAVO_INTERFACES(GPRecordSet, IGPRecordSet2, AnswerAs<IGPRecordSet, IGPRecordSet2>, IGPRecordSetImpl,
                    IDEGdbTable7, AnswerAs<IDETableIdentifier, IDEGdbTable7>, IDETableInfo,
                    AnswerAs<IDEDataset3Identifier, IDEDataset4>, IDEDataset4,
                    AnswerAs<IDEDataset2Identifier, IDEDataset4>, IDataElement, IDataElementImpl, IMetadata,
                    IGPValue, IXMLSerialize, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IDocumentVersionSupport, IGeodatabaseVersionSupportImpl, IGPDescribe)
    KAVO_IDENTITY(.clsid = &CLSID_GPRecordSet, .name = L"GPRecordSet", .dataTypeClass = &CLSID_GPRecordSetType)

public:
    explicit GPRecordSet(IUnknown* outer);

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
    // table element's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IPersistStream and IXMLSerialize (type "GPRecordSet").
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: copies share the record set, filter and service properties.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // IDocumentVersionSupport
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPRecordSet() override;

    HRESULT LoadRecords();
    HRESULT DownloadRecordSetFile(const std::wstring& address);
    HRESULT ReadRecordSetFile(const std::wstring& path);
    HRESULT MakeInMemoryTable();
    HRESULT AssignTablePart(ITable* table);
    void AdoptSchema();
    HRESULT ApplyLayerDefinition(IJSONObject* definition);
    HRESULT ApplyDefinitionText();
    HRESULT UseService(BSTR url, BSTR token, BSTR referer, IJSONObject* given);
    HRESULT OpenInputLayer();
    HRESULT KeepDefinition(IJSONObject* definition);
    void DropTemporaryTable() noexcept;
    HRESULT RecordsJson(bool indent, BString& text);

    VARIANT_BOOL exceededTransferLimit_ = VARIANT_FALSE;
    String sourcePath_;
    ComPtr<IRecordSet> recordSet_;
    String url_;
    String token_;
    String referer_;
    String oidFieldName_;
    String layerDefinition_;
    String name_;
    String temporaryTableName_;
    ComPtr<IWorkspace> temporaryWorkspace_;
    ComPtr<ITable> temporaryTable_;
    ComPtr<IQueryFilter> queryFilter_;
    ComPtr<IPropertySet> serviceProperties_;
    ComPtr<IRecordSetLayerMetaData> inputLayer_;
    VARIANT_BOOL noteFlag_ = VARIANT_FALSE;
    String noteText_;
    // The failure of the last load of the source path; kept until the
    // source changes so that a bad source is not read again and again.
    HRESULT loadFailure_ = S_OK;
    // The workspace path the records were last copied into.
    String copiedInto_;
};

inline constexpr DataTypeKind kGPRecordSetTypeKind{
    {&CLSID_GPRecordSetType, L"GPRecordSetType", nullptr, nullptr, 4779},
    &GPRecordSet::Identity, 4779, 4780, 4777,
    MakeGuid("{D6D9B0AB-9339-4895-B69C-00CD49ECC7AE}"), IGPRecordSetType::iid, IGPRecordSet::iid};

class GPRecordSetType final
    : public DataType<kGPRecordSetTypeKind, IGPRecordSetType, IDETableType, IDEDatasetType, IDataElementType> {
public:
    using DataType::DataType;

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

private:
    ~GPRecordSetType() override = default;
};

} // namespace kavo
