// The data file value: a geodata service data object (the platform's
// WexData) with the file, dataset name and data type that describe it;
// and its data type. The value has no text form.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "elemfound/WexData.h"
#include "oxbase/String.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "values/RecordValue.h"
#include "values/ValueKinds.h"
#include "veltraxis/IGPDataFile.h"

namespace kavo {

// Empty while it has no data object, whatever its texts hold. Stream form
// version 1: the base's part, the data object (foundation object form,
// only the WexData class read back), then File, DatasetName and DataType.
// XML form: type "GPDataFile"; the data object as "Data" and the three
// texts, all written only together with a data object.
class GPDataFile final : public RecordValue<GPDataFile>,
                         public IGPDataFile,
                         public IGPDataFileImpl,
                         public IDocumentVersionSupport {
    KAVO_INTERFACES(GPDataFile, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                    IGPDataFile, IGPDataFileImpl, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPDataFileIdentity)

public:
    static constexpr CLSID kDataClasses[] = {CLSID_WexData};
    // Texts compare without regard to case, the data object by its own
    // IsEqual; a data object that cannot be copied leaves none.
    static constexpr auto Members()
    {
        return std::tuple{
            MemberOf(L"Data", &GPDataFile::data_, &IGPDataFile::get_Data)
                .Objects({.accepted = kDataClasses, .xmlType = L"WexData", .exactXmlType = true})
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"File", &GPDataFile::file_, &IGPDataFile::get_File)
                .ComparedBy(CompareRule::NoCase)
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"DatasetName", &GPDataFile::datasetName_, &IGPDataFile::get_DatasetName)
                .ComparedBy(CompareRule::NoCase)
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"DataType", &GPDataFile::dataType_, &IGPDataFile::get_DataType)
                .ComparedBy(CompareRule::NoCase)
                .WhenAbsent(XmlAbsent::Empties),
        };
    }
    // A stream cut off after the data object keeps it.
    static constexpr Keep kLoadKeeps = Keep::EachRead;
    static constexpr bool kXmlWritesLenient = true;
    static constexpr bool kNullRefused = false;
    // An empty element holds no data from before.
    static constexpr bool kEmptyFormClears = true;
    // The texts are written only together with a data object.
    bool WritesMembers() const noexcept { return !EmptyFlag() && data_; }

    explicit GPDataFile(IUnknown* outer) noexcept : RecordValue(outer, Identity) {}

    // IGPValue: an empty text always; SetAsText reads no text and empties
    // the value.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPDataFile and IGPDataFileImpl. The setters mark the value changed.
    using GPValue::get_DataType;
    HRESULT get_Data(IWexData** data) override { return Get(data_, data); }
    HRESULT putref_Data(IWexData* data) override { return Put(data_, data); }
    HRESULT get_File(BSTR* file) override { return Get(file_, file); }
    HRESULT put_File(BSTR file) override { return Put(file_, file); }
    HRESULT get_DatasetName(BSTR* name) override { return Get(datasetName_, name); }
    HRESULT put_DatasetName(BSTR name) override { return Put(datasetName_, name); }
    HRESULT get_DataType(BSTR* type) override { return Get(dataType_, type); }
    HRESULT put_DataType(BSTR type) override { return Put(dataType_, type); }

    // IXMLSerialize: a "Data" child of another XML type than "WexData", or
    // an unreadable child: E_FAIL, what was read before kept.

    // IDocumentVersionSupport: from version 2; older documents receive a
    // GPString with the (empty) text.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPDataFile() override = default;

    ComPtr<IWexData> data_;
    String file_;
    String datasetName_;
    String dataType_;
};

using GPDataFileType = DataType<kGPDataFileTypeKind, IGPDataFileType>;

} // namespace kavo
