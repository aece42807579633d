// The elevation surfaces of live maps: a surface holds its name and its
// source layers, each a small object over its definition; the walks over a
// map's surfaces find every source layer and the surface that holds one.
#include "viewfound/ElevationSurfaces.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"

#include <string>
#include <vector>

namespace {

HRESULT NewArray(ComPtr<IArray>& array)
{
    return CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, array.put_void());
}

// Each definition gets a wrapper of its own, so two source layers over the same definition are
// still different objects to the identity search in Holds. The definition cannot be replaced after
// construction.
class ElevationSourceLayer final : public platform::PlatformObject<IMEElevationSourceLayer> {
public:
    explicit ElevationSourceLayer(ComPtr<IUnknown> definition) : definition_(std::move(definition)) {}

    HRESULT get_Definition(IUnknown** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        return definition_.copy_to(definition);
    }

private:
    ~ElevationSourceLayer() override = default;
    const ComPtr<IUnknown> definition_;
};

class ElevationSurface final
    : public platform::PlatformObject<IMEElevationSurfaceSetup, IMEElevationSurface, IDataset> {
public:
    // A surface can be set up successfully only once. The layers are gathered in a local list and
    // reach the members after every definition has passed, so a failed call leaves the surface
    // unset and Setup may be called again.
    HRESULT Setup(BSTR name, IArray* definitions) override
    {
        RETURN_HR_IF(E_INVALIDARG, set_);
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<ComPtr<IUnknown>> layers;
            // Stays 0 when no array is given, which makes a named surface without source layers.
            LONG count = 0;
            if (definitions)
                RETURN_IF_FAILED(definitions->get_Count(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> definition;
                RETURN_IF_FAILED(definitions->get_Element(i, definition.put()));
                // One element that is not a definition fails the whole setup; it is not skipped.
                RETURN_HR_IF(E_INVALIDARG, !QueryAs<ICIMDefinition>(definition.get()));
                layers.push_back(ComPtr<IUnknown>::attach(
                    static_cast<IMEElevationSourceLayer*>(new ElevationSourceLayer(std::move(definition)))));
            }
            // Copying the name can throw, so it comes before the layers are moved in and the flag
            // is set.
            name_.assign(BstrView(name));
            layers_ = std::move(layers);
            set_ = true;
            return S_OK;
        });
    }

    // Builds a new array on each call, so a caller may change the array without changing the
    // surface. The layers in it are the same objects every time, which is what lets Holds find one
    // by identity. Before Setup the array is empty.
    HRESULT get_SourceLayers(IArray** layers) override
    {
        CLEAR_OUT_OR_RETURN(layers);
        ComPtr<IArray> made;
        RETURN_IF_FAILED(NewArray(made));
        for (const ComPtr<IUnknown>& layer : layers_)
            RETURN_IF_FAILED(made->Add(layer.get()));
        *layers = made.detach();
        return S_OK;
    }

    // IDataset: the surface's name; it stands on no data of its own.
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return E_NOTIMPL;
    }
    HRESULT get_BrowseName(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 0;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return E_NOTIMPL;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ~ElevationSurface() override = default;
    bool set_ = false;
    std::wstring name_;
    std::vector<ComPtr<IUnknown>> layers_;
};

// Whether the surface lists the layer (the same object) among its own.
bool Holds(IMEElevationSurface* surface, IUnknown* layer)
{
    ComPtr<IArray> own;
    LONG count = 0;
    // A surface that cannot list its layers counts as not holding the layer; the search has no way
    // to report the error.
    if (FAILED(surface->get_SourceLayers(own.put())) || !own || FAILED(own->get_Count(&count)))
        return false;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> held;
        // An element that cannot be read is passed over and the rest are still compared.
        if (SUCCEEDED(own->get_Element(i, held.put())) && IsSameObject(held.get(), layer))
            return true;
    }
    return false;
}

// Registers the class while the program or library loads. A surface created by class id has
// neither name nor layers until Setup is called.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_MEElevationSurface, &platform::CreatePlatformObject<ElevationSurface>));

} // namespace

namespace ElevationSurfaceLayerUtil {

// The result follows the order of the surfaces and, within each, of their layers, without removing
// repeats: surfaces with 2 and 3 layers give 5 entries.
HRESULT GetAllElevationSourceLayers(IArray* surfaces, IArray** layers)
{
    CLEAR_OUT_OR_RETURN(layers);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IArray> all;
        RETURN_IF_FAILED(NewArray(all));
        LONG count = 0;
        // A missing surface array is not an error; the caller then gets an empty array.
        if (surfaces)
            RETURN_IF_FAILED(surfaces->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            RETURN_IF_FAILED(surfaces->get_Element(i, element.put()));
            auto surface = QueryAs<IMEElevationSurface>(element.get());
            ComPtr<IArray> own;
            // Elements that are not surfaces, or that fail to list their layers, are left out.
            // Other failures in the walk end it, and since the array is handed over only at the
            // end, the caller never gets a partial list.
            if (!surface || FAILED(surface->get_SourceLayers(own.put())) || !own)
                continue;
            LONG held = 0;
            RETURN_IF_FAILED(own->get_Count(&held));
            for (LONG j = 0; j < held; ++j) {
                ComPtr<IUnknown> layer;
                RETURN_IF_FAILED(own->get_Element(j, layer.put()));
                RETURN_IF_FAILED(all->Add(layer.get()));
            }
        }
        *layers = all.detach();
        return S_OK;
    });
}

// Not finding a container is reported as S_FALSE, which passes SUCCEEDED, so callers must compare
// with S_OK or test the container for null. Errors from the surfaces along the way are not passed
// on either.
HRESULT FindElevationSourceLayerContainer(IArray* surfaces, IUnknown* layer, IDataset** container)
{
    CLEAR_OUT_OR_RETURN(container);
    LONG count = 0;
    if (!surfaces || !layer || FAILED(surfaces->get_Count(&count)))
        return S_FALSE;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        // An element that cannot be read is skipped here, whereas GetAllElevationSourceLayers
        // stops with the error.
        if (FAILED(surfaces->get_Element(i, element.put())))
            continue;
        auto surface = QueryAs<IMEElevationSurface>(element.get());
        if (!surface || !Holds(surface.get(), layer))
            continue;
        auto dataset = QueryAs<IDataset>(element.get());
        BString name;
        // The first surface that holds the layer decides the outcome. If it has no name, the
        // search ends with S_FALSE, even when a later surface holds the same layer and has one.
        if (!dataset || FAILED(dataset->get_Name(name.put())) || name.view().empty())
            return S_FALSE;
        *container = dataset.detach();
        return S_OK;
    }
    return S_FALSE;
}

} // namespace ElevationSurfaceLayerUtil
