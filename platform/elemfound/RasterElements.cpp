// The raster dataset, raster band and raster function dataset elements: one
// object whose class decides which of them it is, filled from gridfound or
// from a function raster's bands.
#include "elemfound/RasterElements.h"

#include "DataElementObjects.h"

#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementBase.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/IDETable.h"
#include "gridfound/RasterProperties.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "geometry/ShapeParts.h"
#include "geometry/SpatialReferenceFactory.h"
#include "gridfound/Raster.h"
#include "storefound/RasterBandCollection.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/XmlChildren.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"

#include <span>
#include <string>

namespace platform::elemfound {
namespace {

// The raster dataset and raster band data types.
constexpr const CLSID& kRasterDatasetType = CLSID_DERasterDatasetType;
constexpr const CLSID& kRasterBandType = CLSID_DERasterBandType;

// Save writes this number between the base's part and the element's own fields, and Load hands it
// to ReadStreamVersion at the same place. The stream carries no field names, so the two methods
// must keep exactly the same order.
constexpr SHORT kStreamVersion = 1;

// The element's own state, held as one value. Load, Deserialize and FillRasterFunctionElement
// build a fresh one and move it in only after every read has succeeded, so a failure midway leaves
// the old fields in place.
struct RasterFields {
    std::wstring name;
    std::wstring catalogPath;
    // Kept apart from children: a function raster filled without expanding has a band count but no
    // child array, and a band element has the count 1.
    LONG bandCount = 0;
    // CreateRasterElement sets the cell sizes on the band elements only; its dataset element keeps
    // 0 for both.
    double cellWidth = 0;
    double cellHeight = 0;
    bool integer = false;
    // Empty while georeference is set, as is extent. Code that reads either must call
    // TakeGeoreference first.
    ComPtr<ISpatialReference> spatialReference;
    ComPtr<IEnvelope> extent;
    // The raster an element made from a file takes its extent and spatial
    // reference from, the first time either is asked for (or the element is
    // stored or copied): reading a raster's spatial reference costs more
    // than the rest of opening it.
    ComPtr<IRasterProperties> georeference;
    // Null when there are none. A dataset holds its bands in band order; an expanded function
    // raster holds its attribute table first, if it has one, and then its bands.
    ComPtr<IArray> children;
    // CreateRasterElement fills this on the first band only. A function raster's table is one of
    // its children instead, and AttributeTableOf knows both places.
    ComPtr<IDataElement> attributeTable;
    ::elemfound::RasterOutputProperties output;
    // Set by whoever expanded the element; not persisted.
    bool childrenExpanded = false;
};

// A child object of one of the accepted classes; none when the child is
// absent. A child of any other class is refused.
template <class I>
HRESULT ReadXmlObject(IXMLSerializeData* data, const wchar_t* name, std::span<const CLSID> accepted, ComPtr<I>& object)
{
    // Cleared first, so that an absent child gives success with a null object. A caller that needs
    // the child has to test for null itself.
    object.reset();
    LONG index = -1;
    // Every result other than S_OK counts as absent, failures included.
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    BString typeNamespace, typeName;
    RETURN_IF_FAILED(data->GetElementType(index, typeNamespace.put(), typeName.put()));
    CLSID clsid{};
    // The type name is resolved and compared with the accepted classes before ReadObject is
    // called, so a document that names another class is refused before its object is read.
    RETURN_FAIL_IF_FAILED(XmlTypeToClassID(typeName.c_str(), &clsid));
    bool known = false;
    for (const CLSID& one : accepted)
        known = known || one == clsid;
    RETURN_HR_IF(E_FAIL, !known);
    ComPtr<IUnknown> read;
    RETURN_IF_FAILED(data->ReadObject(index, typeNamespace.get(), typeName.get(), read.put()));
    object = QueryAs<I>(read.get());
    // A read that succeeds without an object passes as none; an object that does not answer the
    // wanted interface is an error.
    RETURN_HR_IF(E_FAIL, read && !object);
    return S_OK;
}

// Leaves the value untouched when the element is absent, so whatever the caller initialized it to
// is the default: 0 for BandCount and ChildCount.
HRESULT ReadXmlNumber(IXMLSerializeData* data, const wchar_t* name, LONG& value)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    return data->ReadInteger(index, &value);
}

// Absent means unchanged, as in ReadXmlNumber; the cell sizes then stay 0.
HRESULT ReadXmlDouble(IXMLSerializeData* data, const wchar_t* name, double& value)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    return data->ReadDouble(index, &value);
}

constexpr CLSID kBandClasses[] = {CLSID_DERasterBand};
constexpr CLSID kTableClasses[] = {CLSID_DETable};
// A function raster dataset's children: its attribute table and its bands.
constexpr CLSID kFunctionChildClasses[] = {CLSID_DETable, CLSID_DERasterBand};

// The values serve as indexes into kRasterClasses, so a new kind needs its row at the same
// position.
enum class RasterKind { kDataset, kBand, kFunction };

// Each kind's class, data type, type name (also its XML type), the classes
// of its children and the XML name its children are written under, with
// their position after it.
struct RasterClass {
    const CLSID* clsid;
    const CLSID* dataType;
    const wchar_t* typeName;
    // The accepted classes for children read back from a stream as well as from a document.
    std::span<const CLSID> childClasses;
    const wchar_t* childElement;
};
// The rows stand in the order of RasterKind: kFunction has the value 2 and so takes the third row.
constexpr RasterClass kRasterClasses[] = {
    {&CLSID_DERasterDataset, &kRasterDatasetType, L"DERasterDataset", kBandClasses, L"Band"},
    {&CLSID_DERasterBand, &kRasterBandType, L"DERasterBand", kBandClasses, L"Band"},
    {&CLSID_DERasterFunctionDataset, &kRasterDatasetType, L"DERasterFunctionDataset", kFunctionChildClasses, L"Child"},
};
constexpr const RasterClass& ClassOf(RasterKind kind) noexcept { return kRasterClasses[static_cast<int>(kind)]; }
constexpr CLSID kEnvelopeClasses[] = {CLSID_Envelope};
// Children read from a stream or a document: as many as a raster may have.
constexpr LONG kMaxChildren = gridfound::kMaxRasterBands;

constexpr platform::ElementNameRules kRasterNames{};

// One C++ class serves three platform classes. The kind given at construction picks the class
// identifier, the data type, the accepted children and which of the dataset and band interfaces
// the object answers; the rest of the code is shared.
class RasterElement
    : public platform::ElementBase<kRasterNames, GPValue,
                                   platform::Answers<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                     platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                                     IDataElement, IDEGeoDataset>,
                                   IDEGeoDataset, IDERasterDataset, IDERasterBand> {
public:
    explicit RasterElement(RasterKind kind) noexcept
        : ElementBase(*ClassOf(kind).clsid, *ClassOf(kind).dataType), kind_(kind)
    {
    }

    // Direct access for the functions below, without reading a pending raster: the extent and
    // spatial reference seen this way may still be empty.
    RasterFields& fields() noexcept { return fields_; }
    RasterKind kind() const noexcept { return kind_; }
    bool band() const noexcept { return kind_ == RasterKind::kBand; }

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(ClassOf(kind_).typeName, type); }
    HRESULT get_Children(IArray** children) override
    {
        // An element without children succeeds with a null array, so callers test the pointer as
        // well as the result.
        CLEAR_OUT_OR_RETURN(children);
        return fields_.children ? fields_.children.copy_to(children) : S_OK;
    }
    HRESULT putref_Children(IArray* children) override
    {
        // Replaces the array and nothing else: the band count is a field of its own and does not
        // follow it. Null removes the children.
        fields_.children = ComPtr<IArray>(children);
        return S_OK;
    }
    HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) override
    {
        RETURN_IF_NULL_OUT(expanded);
        *expanded = fields_.childrenExpanded ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_ChildrenExpanded(VARIANT_BOOL expanded) override
    {
        fields_.childrenExpanded = expanded != VARIANT_FALSE;
        return S_OK;
    }

    // IDEGeoDataset
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        // The first request for either the extent or the spatial reference reads both from the
        // raster. An element that has neither succeeds with null.
        RETURN_IF_FAILED(TakeGeoreference());
        return fields_.extent ? fields_.extent.copy_to(extent) : S_OK;
    }
    HRESULT putref_Extent(IEnvelope* extent) override
    {
        // The pending raster has to be read before the new extent is stored. Otherwise the next
        // TakeGeoreference would write the raster's extent over the one put here.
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
        // The same order as in putref_Extent: a raster read later would replace the spatial
        // reference put here. The extent is left as it is and is not projected.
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
            // The base's part comes first in the stream, as Save writes it.
            RETURN_IF_FAILED(GPValue::Load(stream));
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
            // Begins with no pending raster, no output properties and childrenExpanded false, so a
            // loaded element loses whatever it held of these before.
            RasterFields read;
            RETURN_IF_FAILED(ReadElementText(stream, read.name));
            RETURN_IF_FAILED(ReadElementText(stream, read.catalogPath));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read.bandCount));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read.cellWidth));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read.cellHeight));
            SHORT integer = 0;
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, integer));
            // Save writes VARIANT_TRUE, which is -1 as a SHORT, so the test is for nonzero and not
            // for 1.
            read.integer = integer != 0;
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kSpatialReferenceClasses),
                                             read.spatialReference));
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kEnvelopeClasses), read.extent));
            LONG count = 0;
            // The count comes from the stream, so it is bounded before it drives the loop: a
            // negative count or one above kMaxChildren fails with E_FAIL.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0 || count > kMaxChildren);
            // A count of 0 leaves children null, so an element saved with an empty array comes
            // back with none.
            if (count > 0) {
                RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, read.children));
                for (LONG i = 0; i < count; ++i) {
                    ComPtr<IDataElement> child;
                    RETURN_FAIL_IF_FAILED(LoadObject(stream, ClassOf(kind_).childClasses, child));
                    RETURN_IF_FAILED(read.children->Add(child.get()));
                }
            }
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kTableClasses), read.attributeTable));
            // The point where the new state takes effect; every failure above returns before it.
            fields_ = std::move(read);
            return LoadComplete();
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // Done before the first write: if the raster cannot give its extent or spatial reference,
        // the save fails with nothing written by this call.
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
            // The same number controls the loop below, so the count in the stream matches the
            // children that follow it. A missing array writes 0.
            const LONG count = ChildCount();
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> child;
                RETURN_FAIL_IF_FAILED(fields_.children->get_Element(i, child.put()));
                // The children and the attribute table are given clearDirty, unlike the spatial
                // reference and extent above.
                RETURN_FAIL_IF_FAILED(SaveObject(stream, child.get(), clearDirty));
            }
            RETURN_FAIL_IF_FAILED(SaveObject(stream, fields_.attributeTable.get(), clearDirty));
            // Reached only when everything above has been written, so a failed save does not get
            // to SaveComplete.
            return SaveComplete(clearDirty);
        });
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        // A document needs the extent and spatial reference themselves, so a raster still pending
        // is read now, before anything is added.
        RETURN_IF_FAILED(TakeGeoreference());
        return kavo::Boundary([&]() -> HRESULT {
            // The same name that Register ties to the class identifier, which is how a reader
            // finds the class to create for this element.
            RETURN_IF_FAILED(data->SetTypeName(BString(ClassOf(kind_).typeName).get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            RETURN_IF_FAILED(data->AddText(BString(L"Name").get(), BString(fields_.name).get()));
            RETURN_IF_FAILED(data->AddText(BString(L"CatalogPath").get(), BString(fields_.catalogPath).get()));
            RETURN_IF_FAILED(data->AddInteger(BString(L"BandCount").get(), fields_.bandCount));
            RETURN_IF_FAILED(data->AddDouble(BString(L"CellWidth").get(), fields_.cellWidth));
            RETURN_IF_FAILED(data->AddDouble(BString(L"CellHeight").get(), fields_.cellHeight));
            RETURN_IF_FAILED(
                data->AddBoolean(BString(L"IsInteger").get(), fields_.integer ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(geometry::WriteSpatialReference(data, fields_.spatialReference.get()));
            // An absent extent is left out altogether; ReadXmlObject takes a missing element as
            // none.
            if (fields_.extent)
                RETURN_IF_FAILED(data->AddObject(BString(L"Extent").get(), fields_.extent.get()));
            const LONG count = ChildCount();
            // Written even when it is 0. The reader needs it to know how many numbered child names
            // to look for.
            RETURN_IF_FAILED(data->AddInteger(BString(L"ChildCount").get(), count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> child;
                RETURN_IF_FAILED(fields_.children->get_Element(i, child.put()));
                RETURN_IF_FAILED(data->AddObject(BString(ChildElementName(i)).get(), child.get()));
            }
            if (fields_.attributeTable)
                RETURN_IF_FAILED(data->AddObject(BString(L"AttributeTable").get(), fields_.attributeTable.get()));
            return S_OK;
        });
    }
    // Finds the parts by name and not by position. Numbers that are absent keep the defaults of a
    // fresh RasterFields, and as in Load the old fields are replaced only at the end.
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
            // A document without this element reads as not integer.
            if (data->FindElement(BString(L"IsInteger").get(), &index) == S_OK)
                RETURN_IF_FAILED(data->ReadBoolean(index, &integer));
            read.integer = integer != VARIANT_FALSE;
            RETURN_IF_FAILED(geometry::ReadSpatialReference(data, read.spatialReference));
            RETURN_IF_FAILED(ReadXmlObject(data, L"Extent", std::span<const CLSID>(kEnvelopeClasses), read.extent));
            LONG count = 0;
            RETURN_IF_FAILED(ReadXmlNumber(data, L"ChildCount", count));
            // The same bounds as in Load, checked before the count decides how many names are
            // looked up.
            RETURN_HR_IF(E_FAIL, count < 0 || count > kMaxChildren);
            if (count > 0) {
                RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, read.children));
                for (LONG i = 0; i < count; ++i) {
                    ComPtr<IDataElement> child;
                    RETURN_IF_FAILED(ReadXmlObject(data, ChildElementName(i).c_str(), ClassOf(kind_).childClasses,
                                                   child));
                    // ReadXmlObject reports a missing child as success with null, but the count
                    // promised it. With ChildCount 3 and only Band1 and Band2 present, the read of
                    // Band3 ends here with E_FAIL.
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
        // An object of another implementation fails the cast, and the kinds must match as well: a
        // band cannot be assigned to a dataset though both are RasterElement.
        RETURN_HR_IF(E_INVALIDARG, !other || other->kind_ != kind_);
        RETURN_IF_FAILED(GPValue::Assign(source));
        // Changes the source too: its pending raster is read and released. The copy then receives
        // the finished extent and spatial reference, and the raster is not read once for each
        // element.
        RETURN_IF_FAILED(other->TakeGeoreference());
        return kavo::Boundary([&] {
            // Copies the pointers and not the objects behind them. The output properties and
            // childrenExpanded come along too, though neither is ever saved.
            fields_ = other->fields_;
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        // The base's answer comes first, and the code below can only turn it to false.
        RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
        const auto* element = dynamic_cast<RasterElement*>(other);
        // Beyond the base's test, only the kind, the catalog path and the band count are compared.
        // The path comparison is exact, so paths that differ in letter case are unequal; extents,
        // cell sizes and children play no part.
        if (!element || element->kind_ != kind_ || element->fields_.catalogPath != fields_.catalogPath ||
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
    std::wstring ChildElementName(LONG index) const
    {
        // Indexes start at 0 and names at 1: index 0 gives "Band1" for a dataset and "Child1" for
        // a function raster. These XML names are not the band elements' own names, which have an
        // underscore, as in "Band_1".
        return ClassOf(kind_).childElement + std::to_wstring(index + 1);
    }
    // The extent and spatial reference from the raster the element was
    // made from, once.
    HRESULT TakeGeoreference()
    {
        if (!fields_.georeference)
            return S_OK;
        // Moving the pointer out empties the field before the raster is asked, so later calls
        // return at once whatever the two reads give. The local reference keeps the raster alive
        // for both reads and lets it go on return.
        const ComPtr<IRasterProperties> raster = std::move(fields_.georeference);
        RETURN_IF_FAILED(raster->get_Extent(fields_.extent.put()));
        return raster->get_SpatialReference(fields_.spatialReference.put());
    }
    LONG ChildCount() const
    {
        // No array, or an array that fails to give its count, is treated as no children.
        LONG count = 0;
        if (fields_.children && FAILED(fields_.children->get_Count(&count)))
            count = 0;
        return count;
    }

    // A dataset (a function raster dataset too) answers the dataset face, a
    // band the band face.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        // Each element derives from both interfaces, so the casts would succeed for every kind;
        // the test of the kind is what keeps a band from passing as a dataset and the reverse.
        if (riid == IDERasterDataset::iid && !band())
            return static_cast<IDERasterDataset*>(this);
        if (riid == IDERasterBand::iid && band())
            return static_cast<IDERasterBand*>(this);
        return nullptr;
    }
    const std::wstring& ElementName() const noexcept override { return fields_.name; }
    const std::wstring& ElementPath() const noexcept override { return fields_.catalogPath; }
    void SetElementName(std::wstring_view name) override { fields_.name = name; }
    void SetElementPath(std::wstring_view path) override { fields_.catalogPath = path; }

    // Constant because the interfaces an object answers depend on it, and COM requires that set to
    // stay the same for the object's whole life.
    const RasterKind kind_;
    RasterFields fields_;
};

// Gives each kind a class with a default constructor, the form that CreatePlatformObject is given
// in Register.
template <RasterKind Kind>
class RasterElementOf final : public RasterElement {
public:
    RasterElementOf() noexcept : RasterElement(Kind) {}
};

template <RasterKind Kind>
bool Register() noexcept
{
    // The XML type is registered only if the class itself was.
    return SUCCEEDED(CoRegisterPlatformFunction(*ClassOf(Kind).clsid, &CreatePlatformObject<RasterElementOf<Kind>>)) &&
           SUCCEEDED(RegisterXmlType(ClassOf(Kind).typeName, *ClassOf(Kind).clsid));
}

// Runs during static initialization; the chain stops at the first kind that fails to register.
const bool g_registered =
    Register<RasterKind::kDataset>() && Register<RasterKind::kBand>() && Register<RasterKind::kFunction>();

// Returns a plain pointer that holds no reference: it is valid only while the caller or a
// container keeps the element alive. An object that is not a raster element gives null.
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
    // A raster without attribute columns is no error: the call succeeds and leaves table as the
    // caller had it.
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
    // The element is made only after every column has been read, so a column that fails leaves
    // table untouched.
    RETURN_IF_FAILED(NewElement(CLSID_DETable, table));
    ElementFields* filled = FieldsOfElement(table.get());
    RETURN_HR_IF_NULL(E_FAIL, filled);
    filled->name = name;
    filled->catalogPath = path;
    filled->datasetType = 10;
    filled->schema.Edit().tableFields = QueryAs<IFields>(fields.get());
    return S_OK;
}

// A new band element of a raster: "Band_<n>" under the raster's path, one
// band.
HRESULT NewBandElement(const std::wstring& rasterPath, LONG index, ComPtr<IDataElement>& made, RasterElement*& band)
{
    // The reference in made owns the element; band points into the same object and must not
    // outlive it.
    RETURN_IF_FAILED(NewElement(CLSID_DERasterBand, made));
    band = RasterOf(made.get());
    RETURN_HR_IF_NULL(E_FAIL, band);
    auto& fields = band->fields();
    // For the raster path "dem.tif", index 0 gives the name "Band_1" and the path
    // "dem.tif/Band_1".
    fields.name = L"Band_" + std::to_wstring(index + 1);
    fields.catalogPath = rasterPath + L"/" + fields.name;
    fields.bandCount = 1;
    return S_OK;
}

// The attribute table of a function raster's first band: a table element of
// the raster that band's dataset names, when GDAL reads it (through
// gridfound::OpenRaster's path rule and driver allow-list) and it has one;
// none otherwise.
HRESULT FirstBandAttributeTable(IRasterBandCollection* bands, LONG bandCount, ComPtr<IDataElement>& table)
{
    // The table is optional, so each step that finds nothing to go on returns success with none;
    // only failures after the raster has opened are passed to the caller.
    table.reset();
    ComPtr<IUnknown> first;
    // The count is tested before band 0 is asked for, and a null collection is accepted because
    // the caller may have none.
    if (!bands || bandCount < 1 || FAILED(bands->Item(0, first.put())))
        return S_OK;
    const auto dataset = QueryAs<IDataset>(first.get());
    BString path;
    if (!dataset || FAILED(dataset->get_Name(path.put())) || path.view().empty())
        return S_OK;
    ComPtr<IRaster> raster;
    // The band's name need not be something that opens as a raster, so a failed open means no
    // table and does not fail the element.
    if (FAILED(gridfound::OpenRaster(path.view(), raster.put())) || !raster)
        return S_OK;
    const std::wstring rasterPath(path.view());
    // The table element is named after the raster behind the first band, not after the function
    // raster.
    return AttributeTableElement(raster.get(), rasterPath, std::wstring(platform::LastNameOfPath(rasterPath)), table);
}

} // namespace
} // namespace platform::elemfound

namespace elemfound {

using platform::elemfound::RasterElement;
using platform::elemfound::RasterFields;
using platform::elemfound::RasterKind;
using platform::elemfound::RasterOf;

// Opens the raster and builds a dataset element with one child per band. The result is handed out
// only when all bands are complete; on an earlier failure made releases what was built.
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
        // One mean cell size is read for the whole raster, X as the width and Y as the height, and
        // every band gets the same two numbers.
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
        // This reference keeps the raster alive after the function returns. The dataset and each
        // band hold their own, so it is freed only when all of them have read their georeference
        // or are gone.
        fields.georeference = properties;
        // Made before the loop, so the element has an array, possibly empty, whatever the band
        // count is.
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, fields.children));
        for (LONG i = 0; i < bands; ++i) {
            ComPtr<IDataElement> bandElement;
            RasterElement* band = nullptr;
            RETURN_IF_FAILED(platform::elemfound::NewBandElement(catalogPath, i, bandElement, band));
            auto& bandFields = band->fields();
            bandFields.cellWidth = cellWidth;
            bandFields.cellHeight = cellHeight;
            VARIANT_BOOL integer = VARIANT_FALSE;
            RETURN_IF_FAILED(raster->get_BandIsInteger(i, &integer));
            bandFields.integer = integer != VARIANT_FALSE;
            bandFields.georeference = properties;
            // The attribute table belongs to the raster as a whole and is stored once, on the
            // first band, where AttributeTableOf looks for it.
            if (i == 0)
                RETURN_IF_FAILED(platform::elemfound::AttributeTableElement(raster.get(), catalogPath, name,
                                                                            bandFields.attributeTable));
            RETURN_IF_FAILED(fields.children->Add(bandElement.get()));
        }
        *element = made.detach();
        return S_OK;
    });
}

bool IsRasterFunctionElement(IUnknown* element) noexcept
{
    const RasterElement* raster = RasterOf(element);
    return raster && raster->kind() == RasterKind::kFunction;
}

// Fills an existing function raster element from the function raster itself. All fields are
// replaced together, so children and output properties the element had before are dropped, while a
// failure leaves it unchanged.
HRESULT FillRasterFunctionElement(IDataset* functionRaster, LONG expandLevel, IDataElement* element)
{
    RETURN_HR_IF(E_POINTER, !functionRaster || !element);
    RasterElement* target = RasterOf(element);
    RETURN_HR_IF(E_INVALIDARG, !target || target->kind() != RasterKind::kFunction);
    return kavo::Boundary([&]() -> HRESULT {
        BString path;
        RETURN_IF_FAILED(functionRaster->get_Name(path.put()));
        RasterFields filled;
        filled.catalogPath = std::wstring(path.view());
        filled.name = std::wstring(platform::LastNameOfPath(filled.catalogPath));
        // A raster without a band collection is accepted and counts as 0 bands.
        const auto bands = QueryAs<IRasterBandCollection>(functionRaster);
        if (bands)
            RETURN_IF_FAILED(bands->get_Count(&filled.bandCount));
        // Checked before the count is used to make one element per band.
        RETURN_HR_IF(E_FAIL, filled.bandCount < 0 || filled.bandCount > platform::elemfound::kMaxChildren);
        // Read at once here and not left pending as in CreateRasterElement. Without this interface
        // both stay empty.
        if (const auto geo = QueryAs<IGeoDataset>(functionRaster)) {
            RETURN_IF_FAILED(geo->get_Extent(filled.extent.put()));
            RETURN_IF_FAILED(geo->get_SpatialReference(filled.spatialReference.put()));
        }
        // Any value but 0, a negative one included, expands the one level below the element; the
        // number itself is not passed on.
        if (expandLevel != 0) {
            // The attribute table first, then one element per band.
            RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, filled.children));
            ComPtr<IDataElement> table;
            RETURN_IF_FAILED(platform::elemfound::FirstBandAttributeTable(bands.get(), filled.bandCount, table));
            if (table)
                RETURN_IF_FAILED(filled.children->Add(table.get()));
            // The table does not count as a band: three bands and a table make four children while
            // bandCount stays 3.
            for (LONG i = 0; i < filled.bandCount; ++i) {
                ComPtr<IDataElement> bandElement;
                RasterElement* band = nullptr;
                RETURN_IF_FAILED(platform::elemfound::NewBandElement(filled.catalogPath, i, bandElement, band));
                // All bands point to the same extent and spatial reference objects as the dataset,
                // so changing one of these objects in place shows in all of them.
                band->fields().extent = filled.extent;
                band->fields().spatialReference = filled.spatialReference;
                RETURN_IF_FAILED(filled.children->Add(bandElement.get()));
            }
            filled.childrenExpanded = true;
        }
        target->fields() = std::move(filled);
        return S_OK;
    });
}

// Where the table is kept depends on the kind: among a function raster's children, on a dataset's
// first band, or on the band itself. An element without a table, or one that is no raster element,
// gives success with null.
HRESULT AttributeTableOf(IUnknown* element, IDataElement** table)
{
    CLEAR_OUT_OR_RETURN(table);
    RasterElement* raster = RasterOf(element);
    if (!raster)
        return S_OK;
    if (raster->kind() == RasterKind::kFunction) {
        // The first table among the children.
        const auto& children = raster->fields().children;
        LONG count = 0;
        if (!children || FAILED(children->get_Count(&count)))
            return S_OK;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            RETURN_IF_FAILED(children->get_Element(i, child.put()));
            // The table is recognized by its interface and not by its position, so children put in
            // another order still work.
            if (const auto found = QueryAs<IDETable>(child.get()))
                return QueryTo<IDataElement>(found, table);
        }
        return S_OK;
    }
    if (!raster->band()) {
        const auto& children = raster->fields().children;
        LONG count = 0;
        if (!children || FAILED(children->get_Count(&count)) || count < 1)
            return S_OK;
        ComPtr<IUnknown> first;
        RETURN_IF_FAILED(children->get_Element(0, first.put()));
        // The reference in first ends with this block, but raster stays valid afterwards because
        // the children array still holds the band.
        raster = RasterOf(first.get());
        if (!raster)
            return S_OK;
    }
    return raster->fields().attributeTable ? raster->fields().attributeTable.copy_to(table) : S_OK;
}

// For dataset and function raster elements; a band or any other object gives E_INVALIDARG. The
// values live in memory only: Save and Serialize do not write them, and copying the element
// through Assign carries them along.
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
    // Succeeds even when nothing was put before, so the caller has to look at the set member to
    // know whether the values count.
    properties = raster->fields().output;
    return S_OK;
}

} // namespace elemfound
