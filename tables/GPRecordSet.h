// GPRecordSet and GPRecordSetType: a parameter value that carries a table's
// records themselves (a record set handed over, a record-set file ".dat",
// or a service layer's address), seen as a table data element whose catalog
// path is an in-memory table made on first need; and its data type.
#pragma once

#include "tables/RecordSetBody.h"
#include "tables/TableKinds.h"
#include "values/DataType.h"
#include "veltraxis/IGPRecordSet.h"

namespace kavo {

class GPRecordSet final : public RecordSetBody<DETableBase> {
    KAVO_INTERFACES(GPRecordSet, IGPRecordSet2, AnswerAs<IGPRecordSet, IGPRecordSet2>, IGPRecordSetImpl,
                    IDEGdbTable7, AnswerAs<IDETableIdentifier, IDEGdbTable7>, IDETableInfo,
                    AnswerAs<IDEDataset3Identifier, IDEDataset4>, IDEDataset4,
                    AnswerAs<IDEDataset2Identifier, IDEDataset4>, IDataElement, IDataElementImpl, IMetadata,
                    IGPValue, IXMLSerialize, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IDocumentVersionSupport, IGeodatabaseVersionSupportImpl, IGPDescribe)
    KAVO_IDENTITY(kGPRecordSetIdentity)

public:
    explicit GPRecordSet(IUnknown* outer);

    // IPersistStream
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IClone: copies share the record set, filter and service properties.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPRecordSet() override = default;

    const wchar_t* DefaultName() const noexcept override { return L"record_set"; }
    const CLSID& StoredClass() const noexcept override { return CLSID_GPRecordSet; }
};

class GPRecordSetType final
    : public DataType<kGPRecordSetTypeKind, IGPRecordSetType, IDETableType, IDEDatasetType, IDataElementType> {
public:
    using DataType::DataType;

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    // IDataElementType: a table element for the output.
    HRESULT CreateOutputDataElement(BSTR catalogPath, BSTR name, IDataElement** element) override;

private:
    ~GPRecordSetType() override = default;
};

} // namespace kavo
