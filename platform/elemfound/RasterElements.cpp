// The raster dataset and raster band elements: one object whose class
// decides whether it is the dataset or a band, filled from gridfound.
#include "elemfound/RasterElements.h"

#include "DataElementObjects.h"

#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementBase.h"
#include "gridfound/RasterProperties.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/ShapeParts.h"
#include "geometry/SpatialReferenceFactory.h"
#include "gridfound/Raster.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/XmlChildren.h"
#include "storefound/IField.h"

#include <span>
#include <string>

namespace platform::elemfound {
namespace {

// The raster dataset and raster band data types.
constexpr CLSID kRasterDatasetType = MakeGuid("{933B026F-92A5-59CB-B61A-AF5BFD22249F}");
constexpr CLSID kRasterBandType = MakeGuid("{D045B3EF-85C1-5EC9-9CC6-B7CCA1AC0476}");

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kDatasetXmlType[] = L"DERasterDataset";
constexpr wchar_t kBandXmlType[] = L"DERasterBand";

struct RasterFields {
    std::wstring name;
    std::wstring catalogPath;
    LONG bandCount = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    bool integer = false;
    ComPtr<ISpatialReference> spatialReference;
    ComPtr<IEnvelope> extent;
    // The raster an element made from a file takes its extent and spatial
    // reference from, the first time either is asked for (or the element is
    // stored or copied): reading a raster's spatial reference costs more
    // than the rest of opening it.
    ComPtr<IRasterProperties> georeference;
    ComPtr<IArray> children;
    ComPtr<IDataElement> attributeTable;
    ::elemfound::RasterOutputProperties output;
};

// A child object of one of the accepted classes; none when the child is
// absent. A child of any other class is refused.
template <class I>
HRESULT ReadXmlObject(IXMLSerializeData* data, const wchar_t* name, std::span<const CLSID> accepted, ComPtr<I>& object)
{
    object.reset();
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    BString typeNamespace, typeName;
    RETURN_IF_FAILED(data->GetElementType(index, typeNamespace.put(), typeName.put()));
    CLSID clsid{};
    RETURN_FAIL_IF_FAILED(XmlTypeToClassID(typeName.c_str(), &clsid));
    bool known = false;
    for (const CLSID& one : accepted)
        known = known || one == clsid;
    RETURN_HR_IF(E_FAIL, !known);
    ComPtr<IUnknown> read;
    RETURN_IF_FAILED(data->ReadObject(index, typeNamespace.get(), typeName.get(), read.put()));
    object = QueryAs<I>(read.get());
    RETURN_HR_IF(E_FAIL, read && !object);
    return S_OK;
}

HRESULT ReadXmlNumber(IXMLSerializeData* data, const wchar_t* name, LONG& value)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    return data->ReadInteger(index, &value);
}

HRESULT ReadXmlDouble(IXMLSerializeData* data, const wchar_t* name, double& value)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    return data->ReadDouble(index, &value);
}

constexpr CLSID kBandClasses[] = {CLSID_DERasterBand};
constexpr CLSID kTableClasses[] = {CLSID_DETable};
constexpr CLSID kEnvelopeClasses[] = {CLSID_Envelope};
// Children read from a stream or a document: as many as a raster may have.
constexpr LONG kMaxChildren = gridfound::kMaxRasterBands;

constexpr platform::ElementNameRules kRasterNames{};

class RasterElement
    : public platform::ElementBase<kRasterNames, GPValue,
                                   platform::Answers<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                     platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                                     IDataElement, IDEGeoDataset>,
                                   IDEGeoDataset, IDERasterDataset, IDERasterBand> {
public:
    explicit RasterElement(bool band) noexcept
        : ElementBase(band ? CLSID_DERasterBand : CLSID_DERasterDataset, band ? kRasterBandType : kRasterDatasetType),
          band_(band)
    {
    }

    RasterFields& fields() noexcept { return fields_; }
    bool band() const noexcept { return band_; }

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(band_ ? kBandXmlType : kDatasetXmlType, type); }
    HRESULT get_Children(IArray** children) override
    {
        CLEAR_OUT_OR_RETURN(children);
        return fields_.children ? fields_.children.copy_to(children) : S_OK;
    }
    HRESULT putref_Children(IArray* children) override
    {
        fields_.children = ComPtr<IArray>(children);
        return S_OK;
    }

    // IDEGeoDataset
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        RETURN_IF_FAILED(TakeGeoreference());
        return fields_.extent ? fields_.extent.copy_to(extent) : S_OK;
    }
    HRESULT putref_Extent(IEnvelope* extent) override
    {
        RETURN_IF_FAILED(TakeGeoreference());
        fields_.extent = ComPtr<IEnvelope>(extent);
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        RETURN_IF_FAILED(TakeGeoreference());
        return fields_.spatialReference ? fields_.spatialReference.copy_to(spatialReference) : S_OK;
    }
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override
    {
        RETURN_IF_FAILED(TakeGeoreference());
        fields_.spatialReference = ComPtr<ISpatialReference>(spatialReference);
        return S_OK;
    }

    // IDERasterDataset
    HRESULT get_BandCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = fields_.bandCount;
        return S_OK;
    }

    // IDERasterBand
    HRESULT get_MeanCellHeight(double* height) override { return OutDouble(fields_.cellHeight, height); }
    HRESULT get_MeanCellWidth(double* width) override { return OutDouble(fields_.cellWidth, width); }
    HRESULT get_IsInteger(VARIANT_BOOL* integer) override
    {
        RETURN_IF_NULL_OUT(integer);
        *integer = fields_.integer ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Load(stream));
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
            RasterFields read;
            RETURN_IF_FAILED(ReadElementText(stream, read.name));
            RETURN_IF_FAILED(ReadElementText(stream, read.catalogPath));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read.bandCount));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read.cellWidth));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read.cellHeight));
            SHORT integer = 0;
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, integer));
            read.integer = integer != 0;
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kSpatialReferenceClasses),
                                             read.spatialReference));
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kEnvelopeClasses), read.extent));
            LONG count = 0;
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0 || count > kMaxChildren);
            if (count > 0) {
                RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, read.children));
                for (LONG i = 0; i < count; ++i) {
                    ComPtr<IDataElement> child;
                    RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kBandClasses), child));
                    RETURN_IF_FAILED(read.children->Add(child.get()));
                }
            }
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kTableClasses), read.attributeTable));
            fields_ = std::move(read);
            return LoadComplete();
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_IF_FAILED(TakeGeoreference());
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
            RETURN_FAIL_IF_FAILED(String(fields_.name).Write(stream));
            RETURN_FAIL_IF_FAILED(String(fields_.catalogPath).Write(stream));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, fields_.bandCount));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, fields_.cellWidth));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, fields_.cellHeight));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(fields_.integer ? VARIANT_TRUE : 0)));
            RETURN_FAIL_IF_FAILED(SaveObject(stream, fields_.spatialReference.get()));
            RETURN_FAIL_IF_FAILED(SaveObject(stream, fields_.extent.get()));
            const LONG count = ChildCount();
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> child;
                RETURN_FAIL_IF_FAILED(fields_.children->get_Element(i, child.put()));
                RETURN_FAIL_IF_FAILED(SaveObject(stream, child.get(), clearDirty));
            }
            RETURN_FAIL_IF_FAILED(SaveObject(stream, fields_.attributeTable.get(), clearDirty));
            return SaveComplete(clearDirty);
        });
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        RETURN_IF_FAILED(TakeGeoreference());
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(band_ ? kBandXmlType : kDatasetXmlType).get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            RETURN_IF_FAILED(data->AddText(BString(L"Name").get(), BString(fields_.name).get()));
            RETURN_IF_FAILED(data->AddText(BString(L"CatalogPath").get(), BString(fields_.catalogPath).get()));
            RETURN_IF_FAILED(data->AddInteger(BString(L"BandCount").get(), fields_.bandCount));
            RETURN_IF_FAILED(data->AddDouble(BString(L"CellWidth").get(), fields_.cellWidth));
            RETURN_IF_FAILED(data->AddDouble(BString(L"CellHeight").get(), fields_.cellHeight));
            RETURN_IF_FAILED(
                data->AddBoolean(BString(L"IsInteger").get(), fields_.integer ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(geometry::WriteSpatialReference(data, fields_.spatialReference.get()));
            if (fields_.extent)
                RETURN_IF_FAILED(data->AddObject(BString(L"Extent").get(), fields_.extent.get()));
            const LONG count = ChildCount();
            RETURN_IF_FAILED(data->AddInteger(BString(L"ChildCount").get(), count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> child;
                RETURN_IF_FAILED(fields_.children->get_Element(i, child.put()));
                RETURN_IF_FAILED(data->AddObject(BString(BandElementName(i)).get(), child.get()));
            }
            if (fields_.attributeTable)
                RETURN_IF_FAILED(data->AddObject(BString(L"AttributeTable").get(), fields_.attributeTable.get()));
            return S_OK;
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Deserialize(data));
            RasterFields read;
            RETURN_IF_FAILED(ReadXmlText(data, L"Name", read.name));
            RETURN_IF_FAILED(ReadXmlText(data, L"CatalogPath", read.catalogPath));
            RETURN_IF_FAILED(ReadXmlNumber(data, L"BandCount", read.bandCount));
            RETURN_IF_FAILED(ReadXmlDouble(data, L"CellWidth", read.cellWidth));
            RETURN_IF_FAILED(ReadXmlDouble(data, L"CellHeight", read.cellHeight));
            LONG index = -1;
            VARIANT_BOOL integer = VARIANT_FALSE;
            if (data->FindElement(BString(L"IsInteger").get(), &index) == S_OK)
                RETURN_IF_FAILED(data->ReadBoolean(index, &integer));
            read.integer = integer != VARIANT_FALSE;
            RETURN_IF_FAILED(geometry::ReadSpatialReference(data, read.spatialReference));
            RETURN_IF_FAILED(ReadXmlObject(data, L"Extent", std::span<const CLSID>(kEnvelopeClasses), read.extent));
            LONG count = 0;
            RETURN_IF_FAILED(ReadXmlNumber(data, L"ChildCount", count));
            RETURN_HR_IF(E_FAIL, count < 0 || count > kMaxChildren);
            if (count > 0) {
                RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, read.children));
                for (LONG i = 0; i < count; ++i) {
                    ComPtr<IDataElement> child;
                    RETURN_IF_FAILED(ReadXmlObject(data, BandElementName(i).c_str(),
                                                   std::span<const CLSID>(kBandClasses), child));
                    RETURN_HR_IF_NULL(E_FAIL, child);
                    RETURN_IF_FAILED(read.children->Add(child.get()));
                }
            }
            RETURN_IF_FAILED(ReadXmlObject(data, L"AttributeTable", std::span<const CLSID>(kTableClasses),
                                           read.attributeTable));
            fields_ = std::move(read);
            return S_OK;
        });
    }

    // IClone: every field of an element of the same class (children, the
    // attribute table and envelopes shared), then the base's part.
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        auto* other = dynamic_cast<RasterElement*>(source);
        RETURN_HR_IF(E_INVALIDARG, !other || other->band_ != band_);
        RETURN_IF_FAILED(GPValue::Assign(source));
        RETURN_IF_FAILED(other->TakeGeoreference());
        return kavo::Boundary([&] {
            fields_ = other->fields_;
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
        const auto* element = dynamic_cast<RasterElement*>(other);
        if (!element || element->band_ != band_ || element->fields_.catalogPath != fields_.catalogPath ||
            element->fields_.bandCount != fields_.bandCount)
            *equal = VARIANT_FALSE;
        return S_OK;
    }

protected:
    ~RasterElement() override = default;

private:
    static HRESULT OutDouble(double value, double* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }
    static std::wstring BandElementName(LONG index) { return L"Band" + std::to_wstring(index + 1); }
    // The extent and spatial reference from the raster the element was
    // made from, once.
    HRESULT TakeGeoreference()
    {
        if (!fields_.georeference)
            return S_OK;
        const ComPtr<IRasterProperties> raster = std::move(fields_.georeference);
        RETURN_IF_FAILED(raster->get_Extent(fields_.extent.put()));
        return raster->get_SpatialReference(fields_.spatialReference.put());
    }
    LONG ChildCount() const
    {
        LONG count = 0;
        if (fields_.children && FAILED(fields_.children->get_Count(&count)))
            count = 0;
        return count;
    }

    // A dataset answers the dataset face, a band the band face.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        if (riid == IDERasterDataset::iid && !band_)
            return static_cast<IDERasterDataset*>(this);
        if (riid == IDERasterBand::iid && band_)
            return static_cast<IDERasterBand*>(this);
        return nullptr;
    }
    std::wstring& ElementName() noexcept override { return fields_.name; }
    std::wstring& ElementPath() noexcept override { return fields_.catalogPath; }

    const bool band_;
    RasterFields fields_;
};

template <bool Band>
class RasterElementOf final : public RasterElement {
public:
    RasterElementOf() noexcept : RasterElement(Band) {}
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DERasterDataset, &CreatePlatformObject<RasterElementOf<false>>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DERasterBand, &CreatePlatformObject<RasterElementOf<true>>)) &&
    SUCCEEDED(RegisterXmlType(kDatasetXmlType, CLSID_DERasterDataset)) &&
    SUCCEEDED(RegisterXmlType(kBandXmlType, CLSID_DERasterBand));

RasterElement* RasterOf(IUnknown* object) noexcept
{
    const auto value = QueryAs<IGPValue>(object);
    return dynamic_cast<RasterElement*>(value.get());
}

// A table element of the raster's attribute table: the raster's path and
// name, one field per column.
HRESULT AttributeTableElement(IRaster* raster, const std::wstring& path, const std::wstring& name,
                              ComPtr<IDataElement>& table)
{
    LONG columns = 0;
    RETURN_IF_FAILED(raster->get_AttributeColumnCount(&columns));
    if (columns == 0)
        return S_OK;
    ComPtr<IFieldsEdit> fields;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, fields));
    for (LONG i = 0; i < columns; ++i) {
        BString columnName;
        LONG type = 0;
        RETURN_IF_FAILED(raster->get_AttributeColumn(i, columnName.put(), &type));
        ComPtr<IFieldEdit> field;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Field, field));
        RETURN_IF_FAILED(field->put_Name(columnName.get()));
        RETURN_IF_FAILED(field->put_Type(type));
        RETURN_IF_FAILED(fields->AddField(QueryAs<IField>(field.get()).get()));
    }
    RETURN_IF_FAILED(NewElement(CLSID_DETable, table));
    ElementFields* filled = FieldsOfElement(table.get());
    RETURN_HR_IF_NULL(E_FAIL, filled);
    filled->name = name;
    filled->catalogPath = path;
    filled->datasetType = 10;
    filled->tableFields = QueryAs<IFields>(fields.get());
    return S_OK;
}

} // namespace
} // namespace platform::elemfound

namespace elemfound {

using platform::elemfound::RasterElement;
using platform::elemfound::RasterOf;

HRESULT CreateRasterElement(std::wstring_view path, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IRaster> raster;
        RETURN_IF_FAILED(gridfound::OpenRaster(path, raster.put()));
        const std::wstring catalogPath(path);
        const std::wstring name(platform::LastNameOfPath(catalogPath));
        LONG bands = 0;
        RETURN_IF_FAILED(raster->get_BandCount(&bands));
        auto properties = QueryAs<IRasterProperties>(raster.get());
        RETURN_HR_IF_NULL(E_FAIL, properties);
        ComPtr<IPnt> cell;
        RETURN_IF_FAILED(properties->get_MeanCellSize(cell.put()));
        double cellWidth = 0, cellHeight = 0;
        RETURN_IF_FAILED(cell->get_X(&cellWidth));
        RETURN_IF_FAILED(cell->get_Y(&cellHeight));

        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(platform::elemfound::NewElement(CLSID_DERasterDataset, made));
        RasterElement* dataset = RasterOf(made.get());
        RETURN_HR_IF_NULL(E_FAIL, dataset);
        auto& fields = dataset->fields();
        fields.name = name;
        fields.catalogPath = catalogPath;
        fields.bandCount = bands;
        fields.georeference = properties;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, fields.children));
        for (LONG i = 0; i < bands; ++i) {
            ComPtr<IDataElement> bandElement;
            RETURN_IF_FAILED(platform::elemfound::NewElement(CLSID_DERasterBand, bandElement));
            RasterElement* band = RasterOf(bandElement.get());
            RETURN_HR_IF_NULL(E_FAIL, band);
            auto& bandFields = band->fields();
            bandFields.name = L"Band_" + std::to_wstring(i + 1);
            bandFields.catalogPath = catalogPath + L"/" + bandFields.name;
            bandFields.bandCount = 1;
            bandFields.cellWidth = cellWidth;
            bandFields.cellHeight = cellHeight;
            VARIANT_BOOL integer = VARIANT_FALSE;
            RETURN_IF_FAILED(raster->get_BandIsInteger(i, &integer));
            bandFields.integer = integer != VARIANT_FALSE;
            bandFields.georeference = properties;
            if (i == 0)
                RETURN_IF_FAILED(platform::elemfound::AttributeTableElement(raster.get(), catalogPath, name,
                                                                            bandFields.attributeTable));
            RETURN_IF_FAILED(fields.children->Add(bandElement.get()));
        }
        *element = made.detach();
        return S_OK;
    });
}

HRESULT AttributeTableOf(IUnknown* element, IDataElement** table)
{
    CLEAR_OUT_OR_RETURN(table);
    RasterElement* raster = RasterOf(element);
    if (!raster)
        return S_OK;
    if (!raster->band()) {
        const auto& children = raster->fields().children;
        LONG count = 0;
        if (!children || FAILED(children->get_Count(&count)) || count < 1)
            return S_OK;
        ComPtr<IUnknown> first;
        RETURN_IF_FAILED(children->get_Element(0, first.put()));
        raster = RasterOf(first.get());
        if (!raster)
            return S_OK;
    }
    return raster->fields().attributeTable ? raster->fields().attributeTable.copy_to(table) : S_OK;
}

HRESULT SetRasterOutputProperties(IUnknown* element, IEnvelope* extent, double cellSize, VARIANT_BOOL integer)
{
    RasterElement* raster = RasterOf(element);
    RETURN_HR_IF(E_INVALIDARG, !raster || raster->band());
    auto& output = raster->fields().output;
    output.extent = ComPtr<IEnvelope>(extent);
    output.cellSize = cellSize;
    output.integer = integer;
    output.set = true;
    return S_OK;
}

HRESULT GetRasterOutputProperties(IUnknown* element, RasterOutputProperties& properties)
{
    RasterElement* raster = RasterOf(element);
    RETURN_HR_IF(E_INVALIDARG, !raster || raster->band());
    properties = raster->fields().output;
    return S_OK;
}

} // namespace elemfound
