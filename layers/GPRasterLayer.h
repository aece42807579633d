// GPRasterLayer: the layer value through which a tool receives a raster (a
// map's raster layer, a layer file, a raster dataset or band by its path, an
// image service, or a raster with one of its fields chosen). Beside the
// layer base it keeps a field and a where clause of the raster's attribute
// table, and band count and cell sizes refreshed from its data element
// whenever the element changes; the integer flag is worked out when asked.
// GPRasterLayerType: its data type, which resolves text itself through the
// map, the raster service and the utilities object.
//
// Stream form: a 16-bit version (1; 0 reads alike), the layer base's part,
// the where clause (String form) and the field (object form, the field
// class only). XML form: the layer base's part, then, unless the value is
// empty, "WhereClause" and the object "Field".
#pragma once

#include "layers/LayerKinds.h"
#include "toolrunner/GPCoreUtility.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/RasterLayerInterfaces.h"

struct IField;

namespace kavo {

class GPRasterLayer final : public LayerValue<kGPRasterLayerKind, IGPRasterLayer2> {
    KAVO_INTERFACES(GPRasterLayer, IGPRasterLayer2, AnswerAs<IGPRasterLayer, IGPRasterLayer2>, IGPLayer, IGPLayer2,
                    IDEGeoDataset, IGPValue, IGPDescribe, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IGPValueExpression)

public:
    explicit GPRasterLayer(IUnknown* outer);

    // IGPValue. Emptying keeps the attached object, the raster service and
    // the utilities object. Without a utilities object or raster service:
    // E_FAIL, the value emptied and named.
    HRESULT Empty() override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;
    // IGPDescribe: "WhereClause" and "Field" besides the base's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;
    // IGPLayer: an element the raster service does not take as a raster
    // is refused (E_FAIL, the layer unchanged); without a raster service,
    // E_FAIL.
    HRESULT putref_DataElement(IDataElement* element) override;

    // IGPRasterLayer2
    HRESULT get_Field(IField** field) override;
    HRESULT putref_Field(IField* field) override;
    HRESULT get_WhereClause(BSTR* clause) override;
    HRESULT put_WhereClause(BSTR clause) override;
    HRESULT get_IsInteger(VARIANT_BOOL* integer) override;
    HRESULT put_IsInteger(VARIANT_BOOL integer) override;
    HRESULT get_BandCount(LONG* count) override;
    HRESULT put_BandCount(LONG count) override;
    HRESULT get_CellWidth(double* width) override;
    HRESULT put_CellWidth(double width) override;
    HRESULT get_CellHeight(double* height) override;
    HRESULT put_CellHeight(double height) override;
    // The extent's height (width) in cells, rounded; 0 without a cell size
    // or without an extent.
    HRESULT get_RowCount(LONG* rows) override;
    HRESULT get_ColumnCount(LONG* columns) override;
    HRESULT get_AttachedObject(IUnknown** object) override;
    HRESULT putref_AttachedObject(IUnknown* object) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the where clause and a copy of the field, then the layer
    // base's copy. Where clauses compare without regard to case, fields by
    // IClone::IsEqual; the derived properties and the attached object are
    // not compared.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPRasterLayer() override = default;

    // Band count and cell sizes from the data element.
    void RefreshRasterProperties();
    IRasterService* RasterService();
    IGPUtilities4* Utilities();
    // The field of the given name among the member's fields; none when it
    // has none of that name.
    HRESULT FieldOf(IUnknown* member, std::wstring_view name, ComPtr<IField>& field);

    ComPtr<IField> field_;
    BString whereClause_;
    LONG bandCount_ = 0;
    VARIANT_BOOL isInteger_ = VARIANT_FALSE;
    SHORT unused_ = 0;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    ComPtr<IUnknown> attached_;
    ComPtr<IRasterService> rasterService_;
    ComPtr<IGPUtilities4> utilities_;
};

class GPRasterLayerType final : public LayerType<kGPRasterLayerKind, IGPRasterLayerType> {
public:
    explicit GPRasterLayerType(IUnknown* outer);

    // The map's raster layer the text names; else a raster the raster
    // service opens; else a raster dataset element of the path; else
    // "<raster>.<field>" (a map layer or a raster path, and one of its
    // fields); else the data type base's value. Without a utilities object
    // or raster service: E_FAIL.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

private:
    ~GPRasterLayerType() override = default;

    HRESULT Check(IGPValue* value, IGPValue* unpacked, IGPDomain* domain, bool valid, IGPMessage** message);
};

} // namespace kavo
