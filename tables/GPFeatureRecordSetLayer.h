// GPFeatureRecordSetLayer and GPFeatureRecordSetLayerType: a parameter value
// that carries features themselves (records handed over, a feature-set file
// ".dat", or a feature service layer's address), seen as a feature class
// data element made in the thread's in-memory workspace on first need,
// with the host's drawing description and edit templates; and its data
// type.
#pragma once

#include "elemfound/DEFeatureClassBase.h"
#include "elemfound/IGPValueUISupport.h"
#include "elemfound/RasterKinds.h"
#include "framework/DataTypeClassIds.h"
#include "tables/RecordSetBody.h"
#include "tables/TableKinds.h"
#include "values/DataType.h"
#include "veltraxis/IGPFeatureRecordSet.h"

namespace kavo {

class GPFeatureRecordSetLayer final : public RecordSetBody<DEFeatureClassBase>,
                                      public IGPFeatureRecordSetLayer,
                                      public IGPLayerDescription,
                                      public IGPFeatureRecordSet,
                                      public IGPLayerEditTemplateManagerImpl {
    KAVO_INTERFACES(GPFeatureRecordSetLayer, IGPFeatureRecordSetLayer, IGPLayerDescription, IGPFeatureRecordSet,
                    AnswerAs<IGPRecordSet, IGPRecordSet2>, IGPRecordSet2, IGPRecordSetImpl,
                    IGPLayerEditTemplateManagerImpl, IDEGdbFeatureClass3, IDEGeoDataset, IDEGdbTable7, IDETableInfo,
                    IDEDataset4, AnswerAs<IDEDataset3Identifier, IDEDataset4>,
                    AnswerAs<IDEDataset2Identifier, IDEDataset4>, IDataElement, IDataElementImpl, IMetadata, IGPValue,
                    IXMLSerialize, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IDocumentVersionSupport, IGPDescribe)
    KAVO_IDENTITY(kGPFeatureRecordSetLayerIdentity)

public:
    // The class stored edit templates may be: property sets.
    static constexpr CLSID kTemplateClasses[] = {MakeGuid("{588E5A11-D09B-11D1-AA7C-00C04FA33A15}")};

    explicit GPFeatureRecordSetLayer(IUnknown* outer);

    // IDEGeoDataset: the extent of the features, made on first need.
    HRESULT get_Extent(IEnvelope** extent) override;

    // IDEGdbFeatureClass3 and IGPFeatureRecordSet: the shape field name.
    HRESULT get_ShapeFieldName(BSTR* name) override;
    HRESULT put_ShapeFieldName(BSTR name) override;

    // IDETableInfo: a feature set reports no field information of its own
    // and has none to bring up to date; what is attached stays the base's.
    HRESULT get_HasFieldInfos(VARIANT_BOOL* has) override;
    HRESULT RefreshFieldInfos() override { return S_OK; }

    // IGPLayerDescription
    HRESULT get_LayerDescription(IUnknown** description) override;
    HRESULT putref_LayerDescription(IUnknown* description) override;
    HRESULT GetLayerDescription(IUnknown** description) override;

    // IGPLayerEditTemplateManagerImpl
    HRESULT putref_EditTemplates(IUnknown* templates) override;
    HRESULT get_EditTemplates(IUnknown** templates) override;

    // IGPDescribe: "JSONXY", "JSONXYZ", "JSONXYM" and "JSONXYZM" besides the
    // record set's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IPersistStream and IXMLSerialize (type "GPFeatureRecordSetLayer").
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: copies get their own records, description and templates.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFeatureRecordSetLayer() override = default;

    const wchar_t* DefaultName() const noexcept override { return L"feature_set"; }
    const CLSID& StoredClass() const noexcept override { return CLSID_GPFeatureRecordSetLayer; }
    void AdoptField(IField* field, LONG type) override;
    // "ShapeFieldName" and "LayerDrawingDescription".
    HRESULT SerializeOwnMembers(IXMLSerializeData* data) override;
    HRESULT DeserializeOwnMembers(IXMLSerializeData* data) override;

    HRESULT SaveDescription(IStream* stream, SHORT version);
    HRESULT LoadDescription(IStream* stream, SHORT version, ComPtr<IUnknown>& description);

    ComPtr<IUnknown> layerDrawingDescription_;
    ComPtr<IUnknown> editTemplates_;
};

// The type of feature class elements, with the feature set's own faces.
class GPFeatureRecordSetLayerType final : public Unknown,
                                          public DEFeatureClassTypeBase,
                                          public IGPFeatureRecordSetLayerType,
                                          public IGPFeatureRecordSetType,
                                          public IGPRecordSetType,
                                          public IGPValueUISupport {
    KAVO_INTERFACES(GPFeatureRecordSetLayerType, IGPFeatureRecordSetLayerType, IGPFeatureRecordSetType,
                    IGPRecordSetType, IDEFeatureClassType, IDEGeoDatasetType, IDETableType, IDEDatasetType,
                    IDataElementType, IGPDataType, IGPValueUISupport, IClone)
    KAVO_IDENTITY(kGPFeatureRecordSetLayerTypeKind.identity)

public:
    static constexpr const DataTypeKind& Kind = kGPFeatureRecordSetLayerTypeKind;

    explicit GPFeatureRecordSetLayerType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, Kind); }

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    // IDataElementType: a feature class element for the output.
    HRESULT CreateOutputDataElement(BSTR catalogPath, BSTR name, IDataElement** element) override;

    // IGPValueUISupport: "<cimdef>", "<cimrenderer>" and "<geometryType>"
    // elements for a tool dialog.
    HRESULT GetValueSupportXML(IGPValue* value, IUnknown* context, BSTR* xml) override;

private:
    ~GPFeatureRecordSetLayerType() override = default;

    static HRESULT RendererText(IUnknown* layer, BString& text);
};

} // namespace kavo
