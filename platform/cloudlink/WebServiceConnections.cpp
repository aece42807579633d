/*
 * Reads service description files for coverage, map and tile services and offers what they declare
 * through COM objects. A maker parses a file into a Description and, if the file is of its kind,
 * wraps it in a connection name that also carries a property set. That name lists the coverages or
 * opens into an object with the tile layers. The raster opener later finds its way from such a
 * name back to the same Description and builds band count, extent and spatial reference from it.
 * These answers therefore reflect the file as it was when the name was made.
 */
#include "cloudlink/WebServiceConnections.h"

#include "cloudlink/ConnectionXml.h"
#include "cloudlink/RasterServiceInfo.h"
#include "cloudlink/ServerConnections.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/casefold.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "gridfound/RasterProperties.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/RasterWorkspace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using cloudlink::AttributeText;
using cloudlink::ChildText;
using cloudlink::Tree;

// The numbers are fixed because WebServiceKindOf hands them out as plain integers, with 0 for
// content that is none of the three.
enum class Kind { None = 0, Coverage = 1, Map = 2, Tile = 3 };

struct Coverage {
    std::wstring name;
    // Turned off by a Coverage element whose enabled attribute is exactly "false"; a coverage
    // given by a CoverageName element stays usable.
    bool usable = true;
};

struct TileLayer {
    std::wstring identifier, title;
};

// What a service description declares.
struct Description {
    Kind kind = Kind::None;
    std::wstring file, url, container;
    std::vector<Coverage> coverages;
    std::vector<TileLayer> layers;
    bool hasSize = false;
    // Ordered as minimum x, minimum y, maximum x, maximum y, the order in which OpenDescribed
    // passes it to PutCoords. It is set only when all four corner values could be read.
    std::optional<std::array<double, 4>> extent;
    std::wstring projection;
    LONG bands = 0;
};

// Tried in this order. The first root element found settles the kind, and Describe returns without
// looking for the others.
constexpr struct {
    Kind kind;
    const char* root;
} kRoots[] = {{Kind::Coverage, "WCS_GDAL"}, {Kind::Map, "GDAL_WMS"}, {Kind::Tile, "GDAL_WMTS"}};

// The path may be dotted, as in "DataWindow.SizeX" for an element inside another. The whole text
// has to be a number: "256" is read, while "256px" or " 256" gives nothing, because from_chars
// skips no blanks and end must reach the end of the text.
std::optional<double> Number(const Tree& node, const char* path)
{
    const auto child = node.get_child_optional(path);
    if (!child)
        return std::nullopt;
    const std::string& text = child->data();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Fills in defaults as it goes, so a sparse file still gives a usable description. Without a known
// root element the kind stays None, which the makers answer with S_FALSE.
Description Describe(const Tree& tree)
{
    Description described;
    for (const auto& row : kRoots) {
        const auto top = tree.get_child_optional(row.root);
        if (!top)
            continue;
        const Tree& root = *top;
        described.kind = row.kind;
        described.url = ChildText(root, "ServiceURL");
        // The address can stand in one of three elements; the first that is not empty is taken.
        if (described.url.empty())
            described.url = ChildText(root, "GetCapabilitiesUrl");
        if (described.url.empty())
            described.url = ChildText(root, "Service.ServerUrl");
        described.container = ChildText(root, "Title");
        if (described.container.empty())
            described.container = L"Coverages";
        for (const auto& [tag, node] : root) {
            if (tag == "CoverageName")
                described.coverages.push_back({cloudlink::WideText(node.data()), true});
            else if (tag == "Coverage")
                described.coverages.push_back({AttributeText(node, "name"), AttributeText(node, "enabled") != L"false"});
            else if (tag == "Layer") {
                TileLayer layer{cloudlink::WideText(node.data()), AttributeText(node, "title")};
                // A layer without a title shows its identifier instead, so get_Title has text
                // whenever get_Identifier has.
                if (layer.title.empty())
                    layer.title = layer.identifier;
                described.layers.push_back(std::move(layer));
            }
        }
        const auto sizeX = Number(root, "DataWindow.SizeX");
        const auto sizeY = Number(root, "DataWindow.SizeY");
        // Both sizes must be present and above zero. OpenDescribed refuses a description without
        // them.
        described.hasSize = sizeX && sizeY && *sizeX > 0 && *sizeY > 0;
        const auto left = Number(root, "DataWindow.UpperLeftX");
        const auto top_ = Number(root, "DataWindow.UpperLeftY");
        const auto right = Number(root, "DataWindow.LowerRightX");
        const auto bottom = Number(root, "DataWindow.LowerRightY");
        // Sorting the corners makes the result independent of the direction of the axes. An upper
        // left of (-180, 90) and a lower right of (180, -90) become -180, -90, 180, 90.
        if (left && top_ && right && bottom)
            described.extent = std::array<double, 4>{std::min(*left, *right), std::min(*top_, *bottom),
                                                     std::max(*left, *right), std::max(*top_, *bottom)};
        described.projection = ChildText(root, "Projection");
        const auto bands = Number(root, "BandsCount");
        // A count from 1 to 1024 is taken, with a fraction cut off, so 4.7 gives 4. A missing,
        // unreadable or out-of-range count becomes 1 for a coverage and 3 for a map or tile
        // service; 0 and 2000 both fall back this way.
        described.bands = bands && *bands >= 1 && *bands <= 1024 ? static_cast<LONG>(*bands)
                                                                  : (row.kind == Kind::Coverage ? 1 : 3);
        return described;
    }
    return described;
}

HRESULT ReadDescription(std::wstring_view file, Description& described)
{
    Tree tree;
    RETURN_IF_FAILED(cloudlink::ReadConnectionXml(file, tree));
    described = Describe(tree);
    // Set after Describe, which returns a new description without a file and would overwrite an
    // earlier value.
    described.file = std::wstring(file);
    return S_OK;
}

HRESULT NewProperties(const Description& described, ComPtr<IPropertySet>& set)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, set));
    RETURN_HR_IF(E_FAIL, !set);
    RETURN_IF_FAILED(set->SetProperty(BString(L"URL").get(), Variant::FromString(described.url).get()));
    return set->SetProperty(BString(L"ConnectionFile").get(), Variant::FromString(described.file).get());
}

// Gives the caller a separate set, so adding or replacing properties there does not alter the
// name's own. Without a source set the result is S_FALSE.
HRESULT CopyProperties(IPropertySet* from, IPropertySet** to)
{
    CLEAR_OUT_OR_RETURN(to);
    RETURN_HR_IF(S_FALSE, !from);
    ComPtr<IPropertySet> copy;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, copy));
    RETURN_HR_IF(E_FAIL, !copy);
    RETURN_IF_FAILED(CopyPropertySetItems(from, copy.get()));
    *to = copy.detach();
    return S_OK;
}

// What every web service name keeps: the description read from its file
// and its connection properties.
class DescribedName {
public:
    explicit DescribedName(Description described) : described_(std::move(described)) {}
    virtual ~DescribedName() = default;
    // The way back from a plain IName to the description: OpenDescribed looks for this base class
    // with dynamic_cast.
    const Description& Described() const noexcept { return described_; }

protected:
    Description described_;
    ComPtr<IPropertySet> properties_;
};

// The layer list of an opened tile service. It owns a copy of the layers, so it does not depend on
// the name it was opened from.
class TileConnection final : public platform::PlatformObject<ITileConnection> {
public:
    explicit TileConnection(std::vector<TileLayer> layers) : layers_(std::move(layers)) {}
    HRESULT get_LayerCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(layers_.size());
        return S_OK;
    }
    // Defined after TileLayerObject, because creating one needs the complete type.
    HRESULT get_Layer(LONG index, ITileLayerEntry** layer) override;

private:
    ~TileConnection() override = default;
    std::vector<TileLayer> layers_;
};

class TileLayerObject final : public platform::PlatformObject<ITileLayerEntry> {
public:
    explicit TileLayerObject(TileLayer layer) : layer_(std::move(layer)) {}
    HRESULT get_Identifier(BSTR* identifier) override { return CopyToBstr(layer_.identifier, identifier); }
    HRESULT get_Title(BSTR* title) override { return CopyToBstr(layer_.title, title); }

private:
    ~TileLayerObject() override = default;
    TileLayer layer_;
};

HRESULT TileConnection::get_Layer(LONG index, ITileLayerEntry** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    // Indexes start at 0, so with three layers 0 to 2 are accepted and 3 or a negative one is
    // refused.
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= layers_.size());
    return kavo::Boundary([&] {
        *layer = new TileLayerObject(layers_[static_cast<std::size_t>(index)]);
        return S_OK;
    });
}

// A map, tile or coverage service's connection name.
template <class Face>
class WebServiceName : public platform::PlatformObject<IName, Face>, public DescribedName {
public:
    explicit WebServiceName(Description described) : DescribedName(std::move(described)) {}

    // Creates the property set from the description. It stands apart from the constructor because
    // it can fail and a constructor has no HRESULT to return; MakeName calls it before giving the
    // name out.
    HRESULT Init() { return NewProperties(described_, properties_); }

    // Holds the given set itself, while get_ConnectionProperties returns a copy. The description
    // is not changed, so coverages, layers and raster information still come from the file.
    HRESULT put_ConnectionProperties(IPropertySet* properties) override
    {
        RETURN_HR_IF(E_POINTER, !properties);
        properties_ = ComPtr<IPropertySet>(properties);
        return S_OK;
    }
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        return kavo::Boundary([&] { return CopyProperties(properties_.get(), properties); });
    }

    // IName: the service's address; it opens into the connection's layer
    // list, without connecting.
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override
    {
        // An address from the description wins, even after other properties have been put. The URL
        // property counts only for a name without one, such as a map or tile name created empty
        // and then given properties; if it is missing or not a string, the text is empty.
        if (!described_.url.empty() || !properties_)
            return CopyToBstr(described_.url, text);
        Variant url;
        (void)properties_->GetProperty(BString(L"URL").get(), url.put());
        return CopyToBstr(url.vt() == VT_BSTR ? std::wstring_view(BstrView(url.get().bstrVal)) : std::wstring_view(),
                          text);
    }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return kavo::Boundary([&] {
            *object = static_cast<ITileConnection*>(new TileConnection(described_.layers));
            return S_OK;
        });
    }

protected:
    ~WebServiceName() override = default;
};

// Names one coverage within a connection. It cannot be opened itself; the raster opener takes it,
// asks for the connection name and goes on with that.
class CoverageNameObject final : public platform::PlatformObject<ICoverageName, IName> {
public:
    CoverageNameObject(ComPtr<IName> connection, std::wstring coverage)
        : connection_(std::move(connection)), coverage_(std::move(coverage))
    {
    }
    HRESULT get_CoverageConnectionName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        *name = ComPtr<IName>(connection_).detach();
        return *name ? S_OK : S_FALSE;
    }
    HRESULT get_CoverageName(BSTR* name) override { return CopyToBstr(coverage_, name); }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return CopyToBstr(coverage_, text); }
    HRESULT Open(IUnknown**) override { return E_NOTIMPL; }

private:
    ~CoverageNameObject() override = default;
    ComPtr<IName> connection_;
    std::wstring coverage_;
};

// One line of a coverage list. It keeps the connection's name so that get_FullName can build a
// complete coverage name later, even if the list has been released.
class CoverageEntryObject final : public platform::PlatformObject<ICoverageEntry, ICoverageEntryState> {
public:
    CoverageEntryObject(ComPtr<IName> connection, Coverage coverage)
        : connection_(std::move(connection)), coverage_(std::move(coverage))
    {
    }
    // A coverage has one name: its identifier, shown as its title too.
    HRESULT get_Title(BSTR* title) override { return CopyToBstr(coverage_.name, title); }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(coverage_.name, name); }
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return kavo::Boundary([&] {
            *name = static_cast<IName*>(new CoverageNameObject(connection_, coverage_.name));
            return S_OK;
        });
    }
    HRESULT get_Usable(VARIANT_BOOL* usable) override
    {
        RETURN_IF_NULL_OUT(usable);
        *usable = coverage_.usable ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~CoverageEntryObject() override = default;
    ComPtr<IName> connection_;
    Coverage coverage_;
};

class CoverageContainerObject final : public platform::PlatformObject<ICoverageContainer> {
public:
    CoverageContainerObject(std::wstring name, std::vector<ComPtr<ICoverageEntry>> entries)
        : name_(std::move(name)), entries_(std::move(entries))
    {
    }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(entries_.size());
        return S_OK;
    }
    HRESULT get_Entry(LONG index, ICoverageEntry** entry) override
    {
        CLEAR_OUT_OR_RETURN(entry);
        // The bounds are checked here because indexing a vector does no check of its own.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= entries_.size());
        *entry = ComPtr<ICoverageEntry>(entries_[static_cast<std::size_t>(index)]).detach();
        return S_OK;
    }

private:
    ~CoverageContainerObject() override = default;
    std::wstring name_;
    std::vector<ComPtr<ICoverageEntry>> entries_;
};

class CoverageConnectionName final : public WebServiceName<ICoverageConnection> {
public:
    using WebServiceName::WebServiceName;
    HRESULT get_FileProperties(IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IPropertySet> set;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, set));
            RETURN_HR_IF(E_FAIL, !set);
            RETURN_IF_FAILED(set->SetProperty(BString(L"Path").get(), Variant::FromString(described_.file).get()));
            *properties = set.detach();
            return S_OK;
        });
    }
    // Lists the coverages in file order, including disabled ones, which callers recognise through
    // get_Usable.
    HRESULT GetCoverages(LONG, ICoverageContainer** coverages) override
    {
        CLEAR_OUT_OR_RETURN(coverages);
        return kavo::Boundary([&] {
            // Each entry shares this reference, so the connection name lives as long as one of its
            // entries. The name does not keep the entries it makes, so there is no reference
            // cycle.
            const auto self = ComPtr<IName>(static_cast<IName*>(this));
            std::vector<ComPtr<ICoverageEntry>> entries;
            for (const Coverage& coverage : described_.coverages)
                entries.push_back(
                    ComPtr<ICoverageEntry>::attach(static_cast<ICoverageEntry*>(new CoverageEntryObject(self, coverage))));
            *coverages = new CoverageContainerObject(described_.container, std::move(entries));
            return S_OK;
        });
    }

private:
    ~CoverageConnectionName() override = default;
};

class MapConnection final : public platform::PlatformObject<IMapServiceConnection> {
private:
    ~MapConnection() override = default;
};

class MapServiceName final : public WebServiceName<IWMSConnectionName> {
public:
    // Lets the class be created by class id, with an empty description and no property set. Such a
    // name takes its address from put_ConnectionProperties, but OpenDescribed refuses it, since it
    // declares no size.
    MapServiceName() : WebServiceName(Description{}) {}
    using WebServiceName::WebServiceName;
    // A map service opens to its connection, without connecting.
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return kavo::Boundary([&] {
            *object = static_cast<IMapServiceConnection*>(new MapConnection());
            return S_OK;
        });
    }

private:
    ~MapServiceName() override = default;
};

class TileServiceName final : public WebServiceName<IWMTSConnectionName> {
public:
    TileServiceName() : WebServiceName(Description{}) {}
    using WebServiceName::WebServiceName;

private:
    ~TileServiceName() override = default;
};

// The name a maker gives for a file of its kind; S_FALSE and none for a
// file of another kind.
template <class Name>
HRESULT MakeName(BSTR file, Kind kind, BSTR* url, IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    if (url)
        *url = nullptr;
    return kavo::Boundary([&]() -> HRESULT {
        Description described;
        // A file that cannot be read is a failure, while a readable file of another kind is
        // S_FALSE, so a caller can try the makers one after another.
        RETURN_IF_FAILED(ReadDescription(BstrView(file), described));
        if (described.kind != kind)
            return S_FALSE;
        // The description is copied and not moved, because its address is still needed for the url
        // output below.
        auto made = ComPtr<Name>::attach(new Name(described));
        RETURN_IF_FAILED(made->Init());
        // The address is copied out before the object is handed over, so if this fails made still
        // owns the name and releases it.
        if (url)
            RETURN_IF_FAILED(CopyToBstr(described.url, url));
        *object = static_cast<IName*>(made.detach());
        return S_OK;
    });
}

class WCSConnectionMaker final : public platform::PlatformObject<IWCSConnectionMaker> {
public:
    HRESULT MakeConnectionName(BSTR file, IUnknown** object) override
    {
        return MakeName<CoverageConnectionName>(file, Kind::Coverage, nullptr, object);
    }

private:
    ~WCSConnectionMaker() override = default;
};

class WMSConnectionMaker final : public platform::PlatformObject<IWMSConnectionMaker> {
public:
    HRESULT MakeConnectionName(BSTR file, BSTR* url, IUnknown** object) override
    {
        return MakeName<MapServiceName>(file, Kind::Map, url, object);
    }

private:
    ~WMSConnectionMaker() override = default;
};

class WMTSConnectionMaker final : public platform::PlatformObject<IWMTSConnectionMaker> {
public:
    HRESULT MakeConnectionName(BSTR file, BSTR* url, IUnknown** object) override
    {
        return MakeName<TileServiceName>(file, Kind::Tile, url, object);
    }

private:
    ~WMTSConnectionMaker() override = default;
};

// The raster information a description declares: its band count, extent
// and spatial reference.
class RasterInfo final : public platform::PlatformObject<IRasterBandCollection, IRasterProperties> {
public:
    // Holds values worked out beforehand. The extent and the spatial reference may be null when
    // the file declares none or they could not be created.
    RasterInfo(LONG bands, ComPtr<IEnvelope> extent, ComPtr<ISpatialReference> spatialReference)
        : bands_(bands), extent_(std::move(extent)), spatialReference_(std::move(spatialReference))
    {
    }
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = bands_;
        return S_OK;
    }
    HRESULT Item(LONG, IUnknown** band) override
    {
        CLEAR_OUT_OR_RETURN(band);
        return E_NOTIMPL;
    }
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        *extent = ComPtr<IEnvelope>(extent_).detach();
        return *extent ? S_OK : S_FALSE;
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        *spatialReference = ComPtr<ISpatialReference>(spatialReference_).detach();
        return *spatialReference ? S_OK : S_FALSE;
    }
    HRESULT get_MeanCellSize(IPnt** cellSize) override
    {
        CLEAR_OUT_OR_RETURN(cellSize);
        return E_NOTIMPL;
    }
    // Returns S_OK even when there is no spatial reference, unlike get_SpatialReference with its
    // S_FALSE, so callers have to test the pointer. get_InfoExtent behaves the same way.
    HRESULT get_InfoSpatialReference(IUnknown** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        *spatialReference = ComPtr<ISpatialReference>(spatialReference_).detach();
        return S_OK;
    }
    HRESULT get_InfoExtent(IUnknown** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        *extent = ComPtr<IEnvelope>(extent_).detach();
        return S_OK;
    }

private:
    ~RasterInfo() override = default;
    LONG bands_;
    ComPtr<IEnvelope> extent_;
    ComPtr<ISpatialReference> spatialReference_;
};

// The object that the openers return; the raster information is reached through get_RasterInfo.
class RasterHolder final : public platform::PlatformObject<IRasterInfoHolder> {
public:
    explicit RasterHolder(ComPtr<IUnknown> info) : info_(std::move(info)) {}
    HRESULT get_RasterInfo(IUnknown** info) override
    {
        CLEAR_OUT_OR_RETURN(info);
        *info = ComPtr<IUnknown>(info_).detach();
        return S_OK;
    }

private:
    ~RasterHolder() override = default;
    ComPtr<IUnknown> info_;
};

// Gives null when the text is empty or cannot be turned into a spatial reference, and
// OpenDescribed carries on without one. "EPSG:4326" is split into the prefix and the code 4326;
// text without that prefix goes to the factory as a full definition.
ComPtr<ISpatialReference> SpatialReferenceOf(const std::wstring& projection)
{
    ComPtr<ISpatialReferenceFactory> factory;
    ComPtr<ISpatialReference> made;
    if (projection.empty() || FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory)) || !factory)
        return made;
    if (kavo::StartsWithNoCase(projection, L"EPSG:")) {
        const std::string digits(projection.begin() + 5, projection.end());
        LONG code = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        // The digits must be used up to the end, so "EPSG:4326x" creates nothing instead of being
        // taken for 4326.
        if (error == std::errc() && end == digits.data() + digits.size())
            (void)factory->CreateFromCode(code, made.put());
    } else {
        (void)factory->CreateFromText(BString(projection).get(), made.put(), nullptr);
    }
    return made;
}

// The common path of the coverage, map and tile openers. It works from the description in the name
// and does not read the file again. A missing extent or spatial reference is tolerated, a missing
// size is not.
HRESULT OpenDescribed(IName* name, IUnknown** raster)
{
    CLEAR_OUT_OR_RETURN(raster);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IName> held(name);
        // A coverage name has no description of its own, so it is exchanged for its connection
        // name. Coverages of one connection therefore report the same bands, extent and spatial
        // reference.
        if (const auto coverage = held.query<ICoverageName>()) {
            ComPtr<IName> connection;
            RETURN_IF_FAILED(coverage->get_CoverageConnectionName(connection.put()));
            held = connection;
        }
        // Finds the description only in names built on DescribedName; an IName implemented by
        // another class ends in E_INVALIDARG. held has to stay in place from here on, because
        // description refers into that object.
        const auto* described = dynamic_cast<const DescribedName*>(held.get());
        RETURN_HR_IF(E_INVALIDARG, !described);
        const Description& description = described->Described();
        RETURN_HR_IF(E_FAIL, !description.hasSize);
        auto spatialReference = SpatialReferenceOf(description.projection);
        ComPtr<IEnvelope> extent;
        // If the envelope cannot be created the raster simply has no extent, but an envelope that
        // refuses the coordinates fails the call.
        if (description.extent && SUCCEEDED(OxCreateInstance(CLSID_Envelope, extent)) && extent) {
            const auto& box = *description.extent;
            RETURN_IF_FAILED(extent->PutCoords(box[0], box[1], box[2], box[3]));
            if (spatialReference)
                (void)extent->putref_SpatialReference(spatialReference.get());
        }
        // RasterInfo derives from two interfaces, each with IUnknown beneath it, so the cast names
        // the one to go through. The extent and spatial reference are moved only here, after their
        // last use above.
        auto info = ComPtr<IUnknown>::attach(static_cast<IRasterProperties*>(
            new RasterInfo(description.bands, std::move(extent), std::move(spatialReference))));
        *raster = static_cast<IRasterInfoHolder*>(new RasterHolder(std::move(info)));
        return S_OK;
    });
}

class RasterServiceOpener final
    : public platform::PlatformObject<IRasterServiceOpener, IMapServiceRasterOpener, ITileServiceRasterOpener> {
public:
    HRESULT OpenCoverage(IName* name, IUnknown** raster) override { return OpenDescribed(name, raster); }
    HRESULT OpenMapService(IName* name, LONG, IPropertySet*, IUnknown** raster) override
    {
        return OpenDescribed(name, raster);
    }
    HRESULT OpenTileService(IName* name, LONG, LONG, IUnknown** raster) override
    {
        return OpenDescribed(name, raster);
    }
    // A map service's own object is had only from its server.
    HRESULT OpenServerObject(BSTR, BSTR, LONG, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return E_FAIL;
    }

private:
    ~RasterServiceOpener() override = default;
};

template <class Object>
bool Register(const CLSID& clsid)
{
    return SUCCEEDED(CoRegisterPlatformFunction(clsid, &platform::CreatePlatformObject<Object>));
}

// Coverage connection names are missing from this list because they come from WCSConnectionMaker
// alone. As the terms are joined by &&, one failed registration stops those after it.
const bool g_registered = Register<WCSConnectionMaker>(CLSID_WCSConnectionMaker) &&
                          Register<WMSConnectionMaker>(CLSID_WMSConnectionMaker) &&
                          Register<WMTSConnectionMaker>(CLSID_WMTSConnectionMaker) &&
                          Register<RasterServiceOpener>(CLSID_RasterServiceOpener) &&
                          Register<MapServiceName>(CLSID_WMSConnectionName) &&
                          Register<TileServiceName>(CLSID_WMTSConnectionName);

} // namespace

namespace cloudlink {

// Parses bytes already in memory and returns the number of the Kind. Content that does not parse,
// an unknown root element and an exception all give 0; the catch is needed because an exception
// leaving a noexcept function would end the process.
int WebServiceKindOf(std::string_view bytes) noexcept
{
    try {
        Tree tree;
        if (FAILED(ParseConnectionXml(bytes, tree)))
            return 0;
        return static_cast<int>(Describe(tree).kind);
    } catch (...) {
        return 0;
    }
}

} // namespace cloudlink
