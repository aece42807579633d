// The network dataset element, its data type and the travel mode objects
// as platform classes, and the reader of network folders over GDAL's GNM.
//
// Element stream form: the base's part, a 16-bit version (1), the name and
// the catalog path (String form), the service flag (16-bit boolean), the
// spatial reference and the extent (object form), the 32-bit count of
// travel modes and each mode's name (String form) and 32-bit units.
// XML form: the base's part, the texts "Name" and "CatalogPath", the
// boolean "IsService", "SpatialReference" and "Extent" when held, then a
// text "TravelModeName" and an integer "TravelModeUnits" for each mode in
// order.
#include "netanalysis/NetworkDataset.h"

#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "com/utf8.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementBase.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlConstants.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/ShapeParts.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/XmlChildren.h"
#include "storefound/GdalSession.h"

#include <gdal.h>
#include <gnm_api.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <span>

namespace netanalysis {

// The match is exact and case-sensitive: "time" gives the time type, while "Time", "minutes" or an
// empty string gives the other type. ReadTravelModes relies on this fallback when a row has no
// units column, so an unknown word is not an error.
LONG UnitsOfWord(std::string_view word) noexcept
{
    if (word == "time")
        return kavoNetworkTravelModeUnitsDomainTypeTime;
    if (word == "distance")
        return kavoNetworkTravelModeUnitsDomainTypeDistance;
    return kavoNetworkTravelModeUnitsDomainTypeOther;
}

// The inverse of UnitsOfWord for the three words it can give. A number outside the domain also
// becomes "other", so converting it to a word and back does not restore it. The result is a string
// literal, which the caller must not free.
const wchar_t* WordOfUnits(LONG units) noexcept
{
    switch (units) {
    case kavoNetworkTravelModeUnitsDomainTypeTime:
        return L"time";
    case kavoNetworkTravelModeUnitsDomainTypeDistance:
        return L"distance";
    default:
        return L"other";
    }
}

} // namespace netanalysis

namespace {

// The library's string data type, the travel modes' type.
constexpr CLSID kStringTypeClass = MakeGuid("{33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9}");
// One name serves several places that must agree: the element's type text, the type name written
// to XML, the name registered for reading that XML back, and the data type's name. Changing it
// would leave earlier XML documents without a registered type.
constexpr wchar_t kElementType[] = L"DENetworkDataset";
// Save writes this after the base's part and Load hands it to ReadStreamVersion. The fields that
// follow carry no tags, so adding or moving one changes the layout and calls for a new version
// that Load can tell apart.
constexpr SHORT kElementVersion = 1;
constexpr SHORT kModeVersion = 1;
// The network element writes its modes flat, as sibling name and units pairs with these two names,
// and does not nest TravelMode objects. A lone TravelMode uses "Name" and "Units" instead, so the
// two XML forms are not interchangeable.
constexpr wchar_t kModeName[] = L"TravelModeName";
constexpr wchar_t kModeUnits[] = L"TravelModeUnits";

using netanalysis::TravelModeEntry;

// A travel mode: a value whose text is its name.
class TravelMode final
    : public platform::CountedObject<GPValue,
                                     platform::Answers<IGPValue, ITravelMode, IGPDescribe, IClone, IPersistStream,
                                                       platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
                                     ITravelMode> {
public:
    TravelMode() noexcept : CountedObject(CLSID_TravelMode, kStringTypeClass) {}

    // Takes name and units together; get_TravelModes uses it to fill a fresh object from the
    // element's stored entry. The entry is copied, so later changes to this object do not reach
    // the element.
    void Set(const TravelModeEntry& entry)
    {
        mode_ = entry;
        SetModified();
    }

    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(mode_.name, text); }
    // Only the name changes; the units stay as they were, since the text form does not carry them.
    // Any text is accepted, and the message is cleared because there is nothing to report.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        if (message)
            *message = nullptr;
        return kavo::Boundary([&] {
            mode_.name = std::wstring(BstrView(text));
            SetModified();
            return S_OK;
        });
    }

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(mode_.name, name); }
    HRESULT get_UnitsDomainType(LONG* units) override
    {
        RETURN_IF_NULL_OUT(units);
        *units = mode_.units;
        return S_OK;
    }

    // Fields are read in the order Save writes them: base part, version, name, units. Both values
    // go into locals first, so a stream that ends after the name leaves the old mode_ whole
    // instead of pairing a new name with old units.
    HRESULT Load(IStream* stream) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Load(stream));
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kModeVersion));
            String name;
            RETURN_FAIL_IF_FAILED(name.Read(stream));
            LONG units = 0;
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, units));
            mode_ = {name.str(), units};
            return LoadComplete();
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kModeVersion));
            RETURN_FAIL_IF_FAILED(String(mode_.name).Write(stream));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, mode_.units));
            return SaveComplete(clearDirty);
        });
    }
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(L"TravelMode").get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            RETURN_IF_FAILED(data->AddText(BString(L"Name").get(), BString(mode_.name).get()));
            return data->AddInteger(BString(L"Units").get(), mode_.units);
        });
    }
    // Reads into a fresh entry, so a missing "Name" or "Units" element leaves that entry's default
    // and not the value this object held before. Elements are looked up by name, so their order
    // does not matter here, unlike in the stream form.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        return kavo::Boundary([&]() -> HRESULT {
            TravelModeEntry read;
            LONG index = -1;
            if (data->FindElement(BString(L"Name").get(), &index) == S_OK) {
                BString name;
                RETURN_IF_FAILED(data->ReadText(index, name.put()));
                read.name = std::wstring(name.view());
            }
            if (data->FindElement(BString(L"Units").get(), &index) == S_OK)
                RETURN_IF_FAILED(data->ReadInteger(index, &read.units));
            mode_ = std::move(read);
            return S_OK;
        });
    }

    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        // The cast refuses a source of another class before the base's part is assigned, so an
        // unsuitable source leaves this object unchanged.
        auto* other = dynamic_cast<TravelMode*>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        RETURN_IF_FAILED(GPValue::Assign(source));
        return kavo::Boundary([&] {
            mode_ = other->mode_;
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        // The base decides first and its answer can only be lowered here: equal stays true when
        // the other object is also a TravelMode with the same name and units. Names are compared
        // with regard to case.
        RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
        const auto* mode = dynamic_cast<TravelMode*>(other);
        if (!mode || mode->mode_.name != mode_.name || mode->mode_.units != mode_.units)
            *equal = VARIANT_FALSE;
        return S_OK;
    }

private:
    ~TravelMode() override = default;
    TravelModeEntry mode_;
};

// The element's own state, kept in one struct so that Load and Deserialize can build a complete
// new value aside and move it in at the end. The children are held only in memory: neither the
// stream nor the XML form writes them.
struct NetworkFields {
    std::wstring name;
    std::wstring catalogPath;
    bool isService = false;
    ComPtr<ISpatialReference> spatialReference;
    ComPtr<IEnvelope> extent;
    std::vector<TravelModeEntry> modes;
    ComPtr<IArray> children;
};

// Its name is the catalog path's last name while none is given; its
// extension is always empty.
constexpr platform::ElementNameRules kNetworkNames{
    .nameFromPath = true, .nameDropsTrailing = true, .nameMarksChange = true, .pathExtension = false};

// An element is filled in one of four ways: by OpenNetworkFolder, by NewServiceElement, from a
// stream or from XML. ElementBase handles the name and path according to kNetworkNames and reaches
// the stored strings through the private overrides at the end of the class.
class NetworkDatasetElement final
    : public platform::ElementBase<kNetworkNames, GPValue,
                                   platform::Answers<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                     platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                                     IDataElement, IDEGeoDataset, IDENetworkDataset,
                                                     IDENetworkServiceFlag>,
                                   IDEGeoDataset, IDENetworkDataset, IDENetworkServiceFlag> {
public:
    NetworkDatasetElement() noexcept : ElementBase(CLSID_DENetworkDataset, CLSID_DENetworkDatasetType) {}

    // Gives the two creating functions direct access while they build an element. Writing through
    // it does not call SetModified, and the reference is valid only as long as the element lives.
    NetworkFields& fields() noexcept { return fields_; }

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(kElementType, type); }
    HRESULT get_Children(IArray** children) override { return fields_.children.copy_to(children); }
    HRESULT putref_Children(IArray* children) override
    {
        fields_.children = ComPtr<IArray>(children);
        return S_OK;
    }

    // IDEGeoDataset
    HRESULT get_Extent(IEnvelope** extent) override { return fields_.extent.copy_to(extent); }
    HRESULT putref_Extent(IEnvelope* extent) override
    {
        fields_.extent = ComPtr<IEnvelope>(extent);
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        return fields_.spatialReference.copy_to(spatialReference);
    }
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override
    {
        fields_.spatialReference = ComPtr<ISpatialReference>(spatialReference);
        return S_OK;
    }

    // IDENetworkDataset
    HRESULT get_TravelModes(IArray** modes) override
    {
        CLEAR_OUT_OR_RETURN(modes);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IArray> list;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, list));
            RETURN_HR_IF_NULL(E_FAIL, list);
            for (const TravelModeEntry& entry : fields_.modes) {
                const auto mode = ComPtr<TravelMode>::attach(new TravelMode());
                mode->Set(entry);
                RETURN_IF_FAILED(list->Add(static_cast<IGPValue*>(mode.get())));
            }
            *modes = list.detach();
            return S_OK;
        });
    }

    // IDENetworkServiceFlag
    HRESULT get_IsService(VARIANT_BOOL* isService) override
    {
        RETURN_IF_NULL_OUT(isService);
        *isService = fields_.isService ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_IsService(VARIANT_BOOL isService) override
    {
        // Any non-zero value counts as true and is read back as VARIANT_TRUE: putting 1 gives -1
        // from get_IsService.
        fields_.isService = isService != VARIANT_FALSE;
        SetModified();
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Load(stream));
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kElementVersion));
            // Everything is gathered here and fields_ is replaced only at the end, so a stream
            // that breaks off in the middle of the modes does not leave new names beside an old
            // extent. The base's part has already been loaded by then and is not rolled back.
            NetworkFields read;
            String name, path;
            RETURN_FAIL_IF_FAILED(name.Read(stream));
            RETURN_FAIL_IF_FAILED(path.Read(stream));
            read.name = name.str();
            read.catalogPath = path.str();
            SHORT isService = 0;
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, isService));
            read.isService = isService != 0;
            // The object must be of one of the listed classes, which keeps a stream from placing
            // an unrelated object where a spatial reference is expected. The extent below is
            // limited to the envelope class in the same way.
            RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kSpatialReferenceClasses),
                                             read.spatialReference));
            RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_Envelope}, read.extent));
            LONG count = 0;
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, count));
            // The count comes from the stream, so it is bounded before the loop trusts it. The
            // negative test comes first because -1 cast to std::size_t would turn into a huge
            // number.
            RETURN_HR_IF(E_FAIL, count < 0 || static_cast<std::size_t>(count) > netanalysis::kMaxTravelModes);
            for (LONG i = 0; i < count; ++i) {
                String modeName;
                LONG units = 0;
                RETURN_FAIL_IF_FAILED(modeName.Read(stream));
                RETURN_FAIL_IF_FAILED(OxStreamRead(stream, units));
                read.modes.push_back({modeName.str(), units});
            }
            // The stream holds no children, so the current ones are carried over; without this
            // line the move below would drop them.
            read.children = fields_.children;
            fields_ = std::move(read);
            return LoadComplete();
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kElementVersion));
            RETURN_FAIL_IF_FAILED(String(fields_.name).Write(stream));
            RETURN_FAIL_IF_FAILED(String(fields_.catalogPath).Write(stream));
            // A true flag is written as -1 and a false one as 0, the 16-bit boolean form; Load
            // accepts any non-zero value as true.
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(fields_.isService ? VARIANT_TRUE : 0)));
            RETURN_FAIL_IF_FAILED(SaveObject(stream, fields_.spatialReference.get(), clearDirty));
            RETURN_FAIL_IF_FAILED(SaveObject(stream, fields_.extent.get(), clearDirty));
            // The count has to precede the modes because Load uses it to know how many name and
            // units pairs to read. With two modes the stream goes on with 2, name, units, name,
            // units.
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(fields_.modes.size())));
            for (const TravelModeEntry& mode : fields_.modes) {
                RETURN_FAIL_IF_FAILED(String(mode.name).Write(stream));
                RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, mode.units));
            }
            return SaveComplete(clearDirty);
        });
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kElementType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            RETURN_IF_FAILED(data->AddText(BString(L"Name").get(), BString(fields_.name).get()));
            RETURN_IF_FAILED(data->AddText(BString(L"CatalogPath").get(), BString(fields_.catalogPath).get()));
            RETURN_IF_FAILED(
                data->AddBoolean(BString(L"IsService").get(), fields_.isService ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(platform::geometry::WriteSpatialReference(data, fields_.spatialReference.get()));
            // A missing extent is left out rather than written as an empty element; Deserialize
            // then finds none and leaves the extent null.
            if (fields_.extent)
                RETURN_IF_FAILED(data->AddObject(BString(L"Extent").get(), fields_.extent.get()));
            // The name must be written before its units, because Deserialize attaches a units
            // element to the name read last.
            for (const TravelModeEntry& mode : fields_.modes) {
                RETURN_IF_FAILED(data->AddText(BString(kModeName).get(), BString(mode.name).get()));
                RETURN_IF_FAILED(data->AddInteger(BString(kModeUnits).get(), mode.units));
            }
            return S_OK;
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Deserialize(data));
            NetworkFields read;
            RETURN_IF_FAILED(ReadXmlText(data, L"Name", read.name));
            RETURN_IF_FAILED(ReadXmlText(data, L"CatalogPath", read.catalogPath));
            LONG index = -1;
            VARIANT_BOOL isService = VARIANT_FALSE;
            // Only S_OK counts as found, so a document without this element gives false, and other
            // success codes are treated as absence too.
            if (data->FindElement(BString(L"IsService").get(), &index) == S_OK)
                RETURN_IF_FAILED(data->ReadBoolean(index, &isService));
            read.isService = isService != VARIANT_FALSE;
            RETURN_IF_FAILED(platform::geometry::ReadSpatialReference(data, read.spatialReference));
            if (data->FindElement(BString(L"Extent").get(), &index) == S_OK) {
                ComPtr<IUnknown> object;
                RETURN_IF_FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(), BString(L"Envelope").get(),
                                                  object.put()));
                read.extent = QueryAs<IEnvelope>(object.get());
                // An object that was read but is no envelope makes the document invalid, while a
                // null object simply leaves the element without an extent.
                RETURN_HR_IF(E_FAIL, object && !read.extent);
            }
            // Each name, with the units that follow it (other when none do).
            LONG count = 0;
            // FindElement looks up a single index by name, so the repeated pairs are collected by
            // walking the elements by position. For name A, units 0, name B, the result is A with
            // 0 and B with the other type. A units element before the first name is ignored, and a
            // second one after the same name overwrites the first.
            RETURN_IF_FAILED(data->GetElementCount(&count));
            for (LONG i = 0; i < count; ++i) {
                BString element;
                RETURN_IF_FAILED(data->GetElementName(i, element.put()));
                if (element.view() == kModeName) {
                    RETURN_HR_IF(E_FAIL, read.modes.size() >= netanalysis::kMaxTravelModes);
                    BString name;
                    RETURN_IF_FAILED(data->ReadText(i, name.put()));
                    read.modes.push_back({std::wstring(name.view()), kavoNetworkTravelModeUnitsDomainTypeOther});
                } else if (element.view() == kModeUnits && !read.modes.empty()) {
                    RETURN_IF_FAILED(data->ReadInteger(i, &read.modes.back().units));
                }
            }
            read.children = fields_.children;
            fields_ = std::move(read);
            return S_OK;
        });
    }

    // IClone: every field but the children, which are shared.
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        auto* other = dynamic_cast<NetworkDatasetElement*>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        RETURN_IF_FAILED(GPValue::Assign(source));
        return kavo::Boundary([&] {
            // Copying the struct copies its pointers, so both elements then refer to the same
            // spatial reference, extent and children objects. Changing one of those objects in
            // place shows in both elements, while replacing it through a putref method affects one
            // alone. The strings and the list of modes are separate copies.
            fields_ = other->fields_;
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
        const auto* element = dynamic_cast<NetworkDatasetElement*>(other);
        // Identity rests on path, service flag and name. The modes, the extent, the spatial
        // reference and the children are not compared, so two elements that differ only in those
        // are equal here.
        if (!element || element->fields_.catalogPath != fields_.catalogPath ||
            element->fields_.isService != fields_.isService || element->fields_.name != fields_.name)
            *equal = VARIANT_FALSE;
        return S_OK;
    }

private:
    ~NetworkDatasetElement() override = default;

    // These four overrides are how ElementBase reads and stores the name and path. The setters
    // only store; they do not call SetModified themselves.
    const std::wstring& ElementName() const noexcept override { return fields_.name; }
    const std::wstring& ElementPath() const noexcept override { return fields_.catalogPath; }
    void SetElementName(std::wstring_view name) override { fields_.name = name; }
    void SetElementPath(std::wstring_view path) override { fields_.catalogPath = path; }

    NetworkFields fields_;
};

// The data type of network dataset elements: the data type base's rules.
class NetworkDatasetType final
    : public platform::CountedObject<GPDataType,
                                     platform::Answers<IGPDataType, IClone, IDENetworkDatasetType, IDEDatasetType>,
                                     IDENetworkDatasetType, IDEDatasetType> {
public:
    // The descriptor is what the data type base works from. It ties this type to the element class
    // and to the interface a value has to offer, so its classes and interfaces must match those
    // the element registers and answers.
    NetworkDatasetType()
    {
        descriptor_.name = kElementType;
        descriptor_.displayName = L"Network Dataset";
        descriptor_.typeClass = CLSID_DENetworkDatasetType;
        descriptor_.valueClass = CLSID_DENetworkDataset;
        descriptor_.kindInterface = IDENetworkDatasetType::iid;
        descriptor_.valueInterface = IDENetworkDataset::iid;
    }

private:
    ~NetworkDatasetType() override = default;
};

// Runs during static initialisation. The chain stops at the first registration that fails, and the
// later ones are then not attempted. The XML names must equal those the two Serialize methods pass
// to SetTypeName, or written objects could not be created again.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DENetworkDataset, &platform::CreatePlatformObject<NetworkDatasetElement>)) &&
    SUCCEEDED(RegisterXmlType(kElementType, CLSID_DENetworkDataset)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DENetworkDatasetType, &platform::CreatePlatformObject<NetworkDatasetType>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_TravelMode, &platform::CreatePlatformObject<TravelMode>)) &&
    SUCCEEDED(RegisterXmlType(L"TravelMode", CLSID_TravelMode));

// Closes the dataset when the scope ends, on early error returns too. It is created only after the
// handle has been tested for null. Layers belong to the dataset, so they must not be used past
// that point and are not freed separately.
struct DatasetCloser {
    GDALDatasetH dataset;
    ~DatasetCloser() { GDALClose(dataset); }
};

// Gives null for missing or empty text and for text the factory cannot parse. ReadExtent stores
// the result as it is, so a network with an unreadable spatial reference still opens, just without
// one.
ComPtr<ISpatialReference> SpatialReferenceOfWkt(const char* wkt)
{
    ComPtr<ISpatialReference> result;
    ComPtr<ISpatialReferenceFactory> factory;
    if (!wkt || !*wkt || FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory)))
        return result;
    if (FAILED(factory->CreateFromText(BString(platform::WideFromSystem(wkt)).get(), result.put(), nullptr)))
        result.reset();
    return result;
}

// The travel modes of the layer "travel_modes", in row order; E_INVALIDARG
// for too many rows or too long a name.
HRESULT ReadTravelModes(GDALDatasetH dataset, std::vector<TravelModeEntry>& modes)
{
    OGRLayerH layer = GDALDatasetGetLayerByName(dataset, "travel_modes");
    // A network without this layer, or whose layer has no "name" field, is valid and simply has no
    // modes. Only an excess of rows or an overlong name makes the reading fail.
    if (!layer)
        return S_OK;
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    const int nameField = OGR_FD_GetFieldIndex(definition, "name");
    const int unitsField = OGR_FD_GetFieldIndex(definition, "units");
    if (nameField < 0)
        return S_OK;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH row = OGR_L_GetNextFeature(layer)) {
        // Each row returned by OGR_L_GetNextFeature belongs to the caller. The closer destroys it
        // at the end of the pass and on the early returns below. Field strings point into the row,
        // so the name is converted to its own string before that happens.
        struct RowCloser {
            OGRFeatureH row;
            ~RowCloser() { OGR_F_Destroy(row); }
        } closer{row};
        RETURN_HR_IF(E_INVALIDARG, modes.size() >= netanalysis::kMaxTravelModes);
        std::wstring name = WideFromUtf8(OGR_F_GetFieldAsString(row, nameField));
        RETURN_HR_IF(E_INVALIDARG, name.size() > netanalysis::kMaxTravelModeName);
        const char* units = unitsField >= 0 ? OGR_F_GetFieldAsString(row, unitsField) : "";
        modes.push_back({std::move(name), netanalysis::UnitsOfWord(units ? units : "")});
    }
    return S_OK;
}

// The union of the layers' extents and the first spatial reference a layer
// carries; none for a network without features.
void ReadExtent(GDALDatasetH dataset, NetworkFields& fields)
{
    bool any = false;
    OGREnvelope all{};
    const char* wkt = nullptr;
    std::string kept;
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
        // Only the first spatial reference that exports to text is kept; later layers are not
        // asked. The text is copied because CPLFree releases the exported buffer right after.
        // Extents are merged as they stand, without being converted to that reference.
        if (!kept.size()) {
            if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer)) {
                char* text = nullptr;
                if (OSRExportToWkt(srs, &text) == OGRERR_NONE && text)
                    kept = text;
                CPLFree(text);
            }
        }
        OGREnvelope envelope{};
        // Layers without geometry, such as plain tables, have no extent to add. TRUE lets GDAL
        // scan the features when the extent is not known in advance, which can be slow on a large
        // layer.
        if (OGR_L_GetGeomType(layer) == wkbNone || OGR_L_GetExtent(layer, &envelope, TRUE) != OGRERR_NONE)
            continue;
        // The first extent replaces the zeroed start value; otherwise the origin would join the
        // union, and a layer from 100 to 200 would yield 0 to 200. Then (0, 0, 10, 5) and (-2, 1,
        // 4, 9), as MinX, MinY, MaxX, MaxY, give (-2, 0, 10, 9).
        if (!any)
            all = envelope;
        all.MinX = std::min(all.MinX, envelope.MinX);
        all.MinY = std::min(all.MinY, envelope.MinY);
        all.MaxX = std::max(all.MaxX, envelope.MaxX);
        all.MaxY = std::max(all.MaxY, envelope.MaxY);
        any = true;
    }
    if (!kept.empty())
        wkt = kept.c_str();
    fields.spatialReference = SpatialReferenceOfWkt(wkt);
    if (!any)
        return;
    ComPtr<IEnvelope> extent;
    if (SUCCEEDED(OxCreateInstance(CLSID_Envelope, extent)) && extent &&
        SUCCEEDED(extent->PutCoords(all.MinX, all.MinY, all.MaxX, all.MaxY)))
        fields.extent = std::move(extent);
}

// GDALOpenEx tries only the drivers named here, and the null entry ends the list.
const char* const kNetworkDrivers[] = {"GNMFile", nullptr};

} // namespace

namespace netanalysis {

// Tells a network folder by its metadata table without opening it in GDAL. The function is
// noexcept, so exceptions from building the strings and paths are caught and count as no. The
// error-code form of is_regular_file likewise turns an inaccessible file into false.
bool IsNetworkFolder(std::wstring_view path) noexcept
{
    try {
        std::string utf8;
        if (FAILED(storefound::LocalPath(path, utf8)) || FAILED(storefound::CheckEntry(utf8, true)))
            return false;
        std::error_code failed;
        return std::filesystem::is_regular_file(std::filesystem::path(utf8) / "_gnm_meta.dbf", failed);
    } catch (...) {
        return false;
    }
}

HRESULT OpenNetworkFolder(std::wstring_view path, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return kavo::Boundary([&]() -> HRESULT {
        std::string utf8;
        RETURN_IF_FAILED(storefound::LocalPath(path, utf8));
        RETURN_IF_FAILED(storefound::CheckDataset(utf8, true));
        // A folder without the metadata table is turned away here, before GDAL is set up or asked
        // to open anything.
        RETURN_HR_IF(E_INVALIDARG, !IsNetworkFolder(path));
        storefound::EnsureGdal();
        GDALDatasetH dataset =
            GDALOpenEx(utf8.c_str(), GDAL_OF_GNM | GDAL_OF_READONLY, kNetworkDrivers, nullptr, nullptr);
        RETURN_HR_IF_NULL(E_INVALIDARG, dataset);
        const DatasetCloser closer{dataset};
        const auto made = ComPtr<NetworkDatasetElement>::attach(new NetworkDatasetElement());
        NetworkFields& fields = made->fields();
        const char* name = GNMGetName(dataset);
        // A network that carries no name of its own takes the last name of the folder path.
        fields.name = name && *name ? WideFromUtf8(name) : std::wstring(platform::LastNameOfPath(path, true));
        fields.catalogPath = std::wstring(path);
        // A failure here abandons the whole element, whereas ReadExtent reports nothing and merely
        // leaves the spatial reference or extent null. The values are copied into the element, so
        // it does not need the dataset once this function returns.
        RETURN_IF_FAILED(ReadTravelModes(dataset, fields.modes));
        ReadExtent(dataset, fields);
        *element = made.get();
        (*element)->AddRef();
        return S_OK;
    });
}

// Used by the service reader: a new element with the service flag set.
HRESULT NewServiceElement(std::wstring_view address, std::wstring name, std::vector<TravelModeEntry> modes,
                          IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return kavo::Boundary([&]() -> HRESULT {
        const auto made = ComPtr<NetworkDatasetElement>::attach(new NetworkDatasetElement());
        NetworkFields& fields = made->fields();
        // The name and modes are taken by value and moved in, so a caller that moves its own list
        // avoids a copy. The extent and spatial reference stay null. The modes are not counted
        // here, but Load refuses more than kMaxTravelModes, so a longer list could be saved and
        // not read back.
        fields.name = std::move(name);
        fields.catalogPath = std::wstring(address);
        fields.isService = true;
        fields.modes = std::move(modes);
        *element = made.get();
        (*element)->AddRef();
        return S_OK;
    });
}

} // namespace netanalysis
