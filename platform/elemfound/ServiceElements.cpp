/*
 * Implements the data elements for a server connection and ten kinds of service, and registers
 * each class under its class id during static initialisation. The classes are layered: ElementCore
 * holds what every element here has, ServiceElement adds the service type and URL,
 * RasterServiceElement adds the raster properties, and the final classes close the chain. A Kind
 * struct passed down as a template argument carries the type text, so the type is fixed at compile
 * time and takes no field. Property methods only store and return values; they go through Keep,
 * HandOut, GetMark and Set, which hold the shared rules for text, references and marks.
 */
#include "elemfound/ServiceElements.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "elemfound/DataElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/IName.h"

#include <string>

namespace {

// Builds the new string in full before assigning it, so if the allocation throws, the field still
// holds its old text. The work runs inside kavo::Boundary because callers expect an HRESULT, not
// an exception.
HRESULT Keep(std::wstring& field, BSTR text)
{
    return kavo::Boundary([&] {
        field = std::wstring(BstrView(text));
        return S_OK;
    });
}

// Copying the held pointer takes a reference of its own, and detach passes that reference to the
// caller, who must release it; the element's own reference stays. If nothing is held, the caller
// gets null with S_OK.
template <class T>
HRESULT HandOut(const ComPtr<T>& held, T** out)
{
    CLEAR_OUT_OR_RETURN(out);
    *out = ComPtr<T>(held).detach();
    return S_OK;
}

// Returns the mark as stored. It needs no conversion, because the fields start as VARIANT_FALSE
// and change only through ElementCore::Set, which normalises them.
HRESULT GetMark(VARIANT_BOOL mark, VARIANT_BOOL* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = mark;
    return S_OK;
}

// The element's name, path, children and marks, and for a service its type
// and URL; Kind names the element's type text.
template <class Kind, class... Faces>
class ElementCore : public platform::PlatformObject<IDataElement, Faces...> {
public:
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(Kind::kType, type); }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT put_Name(BSTR name) override { return Keep(name_, name); }
    HRESULT get_CatalogPath(BSTR* path) override { return CopyToBstr(path_, path); }
    HRESULT put_CatalogPath(BSTR path) override { return Keep(path_, path); }
    // Hands out the array itself, not a copy, so what a caller changes in it is seen by everyone
    // who holds it.
    HRESULT get_Children(IArray** children) override { return HandOut(children_, children); }
    HRESULT putref_Children(IArray* children) override
    {
        // Shares the caller's array; null drops the one held.
        children_ = ComPtr<IArray>(children);
        return S_OK;
    }
    // The three marks are plain storage. No method here sets one as a side effect, so setting the
    // children does not change the expanded mark; whoever fills the element must set them.
    HRESULT get_ChildrenExpanded(VARIANT_BOOL* mark) override { return GetMark(expanded_, mark); }
    HRESULT put_ChildrenExpanded(VARIANT_BOOL mark) override { return Set(expanded_, mark); }
    HRESULT get_MetadataRetrieved(VARIANT_BOOL* mark) override { return GetMark(metadata_, mark); }
    HRESULT put_MetadataRetrieved(VARIANT_BOOL mark) override { return Set(metadata_, mark); }
    HRESULT get_FullPropsRetrieved(VARIANT_BOOL* mark) override { return GetMark(full_, mark); }
    HRESULT put_FullPropsRetrieved(VARIANT_BOOL mark) override { return Set(full_, mark); }
    HRESULT GetExtension(BSTR* extension) override
    {
        // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
        // counts as the last component. Cutting to that component first keeps a dot in a folder
        // name out: for "C:\data.v2\roads" the search sees only "roads" and the extension is
        // empty.
        const std::wstring_view last = std::wstring_view(path_).substr(path_.find_last_of(L"\\/") + 1);
        const std::size_t point = last.rfind(L'.');
        // The extension comes without its dot and from the last dot only: "a\b.tar.gz" gives "gz".
        // No dot, or a dot at the very end, gives empty text.
        return CopyToBstr(point == std::wstring_view::npos ? std::wstring_view() : last.substr(point + 1), extension);
    }

protected:
    // Destructors in this hierarchy are not public, so an element cannot live on the stack or be
    // deleted directly; its lifetime follows its reference count.
    ~ElementCore() override = default;

private:
    // Turns any nonzero value into VARIANT_TRUE, which is -1. A caller that passes 1 reads back
    // -1, so a later comparison with VARIANT_TRUE holds.
    static HRESULT Set(VARIANT_BOOL& field, VARIANT_BOOL mark)
    {
        field = mark != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    std::wstring name_, path_;
    ComPtr<IArray> children_;
    VARIANT_BOOL expanded_ = VARIANT_FALSE;
    VARIANT_BOOL metadata_ = VARIANT_FALSE;
    VARIANT_BOOL full_ = VARIANT_FALSE;
};

// Own is the interface particular to one service. It is passed down with IDEService to
// PlatformObject, and methods it declares beyond those implemented here must come from a derived
// class, or that class stays abstract.
template <class Kind, class Own>
class ServiceElement : public ElementCore<Kind, IDEService, Own> {
public:
    HRESULT get_ServiceType(BSTR* type) override { return CopyToBstr(serviceType_, type); }
    HRESULT put_ServiceType(BSTR type) override { return Keep(serviceType_, type); }
    HRESULT get_URL(BSTR* url) override { return CopyToBstr(url_, url); }
    HRESULT put_URL(BSTR url) override { return Keep(url_, url); }

protected:
    ~ServiceElement() override = default;

private:
    std::wstring serviceType_, url_;
};

// A raster service's element: the raster information's two objects and
// band count besides.
template <class Kind, class Own>
class RasterServiceElement : public ServiceElement<Kind, Own> {
public:
    // The extent and spatial reference are held as IUnknown, so a reader must query for the
    // interface it needs. Both are null until set, and the getters then return null with S_OK.
    HRESULT get_RasterExtent(IUnknown** extent) override { return HandOut(extent_, extent); }
    HRESULT putref_RasterExtent(IUnknown* extent) override
    {
        extent_ = ComPtr<IUnknown>(extent);
        return S_OK;
    }
    HRESULT get_RasterSpatialReference(IUnknown** spatialReference) override
    {
        return HandOut(spatialReference_, spatialReference);
    }
    HRESULT putref_RasterSpatialReference(IUnknown* spatialReference) override
    {
        spatialReference_ = ComPtr<IUnknown>(spatialReference);
        return S_OK;
    }
    HRESULT get_BandCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = bands_;
        return S_OK;
    }
    HRESULT put_BandCount(LONG count) override
    {
        bands_ = count;
        return S_OK;
    }

protected:
    ~RasterServiceElement() override = default;

private:
    ComPtr<IUnknown> extent_, spatialReference_;
    LONG bands_ = 0;
};

// Each struct is a compile-time tag and is never instantiated. The view points at a string
// literal, which lasts as long as the program, so kType cannot dangle.
#define VELTRAXIS_ELEMENT_KIND(Name, text)                                                          \
    struct Name {                                                                                  \
        static constexpr std::wstring_view kType = text;                                           \
    };
VELTRAXIS_ELEMENT_KIND(ConnectionKind, L"DEServerConnection")
VELTRAXIS_ELEMENT_KIND(MapKind, L"DEMapServer")
VELTRAXIS_ELEMENT_KIND(ImageKind, L"DEImageServer")
VELTRAXIS_ELEMENT_KIND(GPKind, L"DEGPServer")
VELTRAXIS_ELEMENT_KIND(GlobeKind, L"DEGlobeServer")
VELTRAXIS_ELEMENT_KIND(GeodataKind, L"DEGeodataServer")
VELTRAXIS_ELEMENT_KIND(GeocodeKind, L"DEGeocodeServer")
VELTRAXIS_ELEMENT_KIND(GeometryKind, L"DEGeometryServer")
VELTRAXIS_ELEMENT_KIND(WCSKind, L"DEWCSServer")
VELTRAXIS_ELEMENT_KIND(WMSKind, L"DEWMSServer")
VELTRAXIS_ELEMENT_KIND(WMTSKind, L"DEWMTSServer")
#undef VELTRAXIS_ELEMENT_KIND

class ServerConnectionElement final : public ElementCore<ConnectionKind> {
    ~ServerConnectionElement() override = default;
};

// Closes the chain for services whose own interface asks for nothing beyond ServiceElement; one
// template serves six of them.
template <class Kind, class Own>
class PlainServiceElement final : public ServiceElement<Kind, Own> {
    ~PlainServiceElement() override = default;
};

class ImageServiceElement final : public RasterServiceElement<ImageKind, IDEImageServer> {
public:
    HRESULT get_Description(BSTR* text) override { return CopyToBstr(description_, text); }
    HRESULT put_Description(BSTR text) override { return Keep(description_, text); }
    HRESULT get_ClientXADef(BSTR* text) override { return CopyToBstr(clientXADef_, text); }
    HRESULT put_ClientXADef(BSTR text) override { return Keep(clientXADef_, text); }

private:
    ~ImageServiceElement() override = default;
    std::wstring description_, clientXADef_;
};

// Adds a name object to the raster properties. It is shared by reference like the children, and
// null clears it.
class WMSServiceElement final : public RasterServiceElement<WMSKind, IDEWMSServer> {
public:
    HRESULT get_FullName(IName** name) override { return HandOut(name_, name); }
    HRESULT putref_FullName(IName* name) override
    {
        name_ = ComPtr<IName>(name);
        return S_OK;
    }

private:
    ~WMSServiceElement() override = default;
    ComPtr<IName> name_;
};

// The raster counterpart of PlainServiceElement, for services that need only what
// RasterServiceElement implements.
template <class Kind, class Own>
class TileOrCoverageElement final : public RasterServiceElement<Kind, Own> {
    ~TileOrCoverageElement() override = default;
};

template <class Object>
bool Register(const CLSID& clsid)
{
    return SUCCEEDED(CoRegisterPlatformFunction(clsid, &platform::CreatePlatformObject<Object>));
}

// Initialised for its side effect. The && chain stops at the first failure, so the classes listed
// after a failed one are not registered. A new service needs both a Kind struct above and a line
// here.
const bool g_registered =
    Register<ServerConnectionElement>(CLSID_DEServerConnection) &&
    Register<PlainServiceElement<MapKind, IDEMapServer>>(CLSID_DEMapServer) &&
    Register<ImageServiceElement>(CLSID_DEImageServer) &&
    Register<PlainServiceElement<GPKind, IDEGPServer>>(CLSID_DEGPServer) &&
    Register<PlainServiceElement<GlobeKind, IDEGlobeServer>>(CLSID_DEGlobeServer) &&
    Register<PlainServiceElement<GeodataKind, IDEGeodataServer>>(CLSID_DEGeodataServer) &&
    Register<PlainServiceElement<GeocodeKind, IDEGeocodeServer>>(CLSID_DEGeocodeServer) &&
    Register<PlainServiceElement<GeometryKind, IDEGeometryServer>>(CLSID_DEGeometryServer) &&
    Register<TileOrCoverageElement<WCSKind, IDEWCSServer>>(CLSID_DEWCSServer) &&
    Register<WMSServiceElement>(CLSID_DEWMSServer) &&
    Register<TileOrCoverageElement<WMTSKind, IDEWMTSServer>>(CLSID_DEWMTSServer);

} // namespace
