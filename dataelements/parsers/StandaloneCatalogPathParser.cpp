/*
 * Recognises projection files, map documents and layer files by extension plus a test on
 * neighbouring files, turns an accepted path into a file name object, and builds a data element
 * from such a name. One table maps extensions to kinds and a second maps kinds to element classes.
 * CanParse and Parse share the neighbour test, whereas GetDataElements checks only existence and
 * extension. File content is read just when the options ask for full properties: a projection file
 * yields a spatial reference, and a layer file's dataset yields a table view or, failing that, a
 * layer value.
 */
#include "dataelements/parsers/StandaloneCatalogPathParser.h"

#include "com/bstr.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StaticFunctions.h"
#include "storefound/FileName.h"
#include "storefound/ITable.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPLayerSupport.h"
#include "veltraxis/IGPUtilities.h"
#include "viewfound/MapEngine.h"

#include <string>

namespace kavo {
namespace {

struct FileKindRow {
    StandaloneFileKind kind;
    std::wstring_view extension;
};

// In the order the kinds are tested.
constexpr FileKindRow kFileKinds[] = {
    {StandaloneFileKind::ProjectionFile, L".prj"}, {StandaloneFileKind::MapDocument, L".mxd"},
    {StandaloneFileKind::MapDocument, L".mxt"},    {StandaloneFileKind::MapDocument, L".pmf"},
    {StandaloneFileKind::MapDocument, L".zozu"},   {StandaloneFileKind::LayerFile, L".lyr"},
    {StandaloneFileKind::LayerFile, L".lyrx"},
};

struct ElementClassRow {
    StandaloneFileKind kind;
    const CLSID* elementClass;
};

// Holds one row for each kind except None. GetDataElements relies on that gap: a path of no known
// kind finds no class and fails.
constexpr ElementClassRow kElementClasses[] = {
    {StandaloneFileKind::ProjectionFile, &CLSID_DEPrjFile},
    {StandaloneFileKind::MapDocument, &CLSID_DEMapDocument},
    {StandaloneFileKind::LayerFile, &CLSID_DELayer},
};

// The kind's own test: a projection file beside a shapefile of its base
// name, and a map document with an "i" twin (its character n - 3 replaced
// by "i"), are not taken; a layer file always is.
bool PassesKindTest(StandaloneFileKind kind, const std::wstring& path)
{
    switch (kind) {
    case StandaloneFileKind::ProjectionFile: {
        // The extension includes its point, so "C:\a\roads.prj" loses four characters and
        // "C:\a\roads.shp" is looked for.
        const std::wstring extension = FileSystemPath(path).GetExtension();
        const std::wstring shapefile = path.substr(0, path.size() - extension.size()) + L".shp";
        return !FileSystemPath(shapefile).Exists();
    }
    case StandaloneFileKind::MapDocument: {
        std::wstring twin = path;
        // A map document's extension has at least four characters with its point, so the index
        // stays in range. "plan.mxd" becomes "plan.ixd", and "plan.zozu" becomes "plan.zizu".
        twin[twin.size() - 3] = L'i';
        return !FileSystemPath(twin).IsFile();
    }
    case StandaloneFileKind::LayerFile:
        return true;
    case StandaloneFileKind::None:
        break;
    }
    return false;
}

bool Accepts(const std::wstring& path)
{
    // The kind must be settled first, because the map document test indexes into the path on the
    // strength of its extension. Whether the file itself exists is not asked here.
    const StandaloneFileKind kind = StandaloneFileKindOf(path);
    return kind != StandaloneFileKind::None && PassesKindTest(kind, path);
}

// The layer value of an opened dataset from the first data type factory of
// the category whose layer support makes one.
ComPtr<IGPLayer> LayerValueOf(IDataset* dataset)
{
    CategoryMgr factories(CATID_GPDataTypeFactories);
    for (;;) {
        ComPtr<IGPDataTypeFactory> factory;
        // Any status other than S_OK, or a missing factory, ends the search with an empty result.
        if (factories.CreateNext(factory) != S_OK || !factory)
            return {};
        ComPtr<IGPLayerSupport> support = factory.query<IGPLayerSupport>();
        ComPtr<IGPLayer> layer;
        // A factory without layer support, or one that fails on this dataset, is passed over and
        // the next one is tried. The category's order therefore decides between several that could
        // serve.
        if (support && SUCCEEDED(support->CreateLayerValue(dataset, layer.put())) && layer)
            return layer;
    }
}

// A new element of a class with the layer file's path as its catalog path.
template <class I>
ComPtr<I> ElementWithPath(REFCLSID elementClass, BSTR path)
{
    // Gives an empty pointer when creation fails, when the path can't be set, or when the element
    // doesn't answer the wanted interface.
    ComPtr<IDataElement> element;
    if (FAILED(OxCreateInstance(elementClass, element)) || !element || FAILED(element->put_CatalogPath(path)))
        return {};
    return element.query<I>();
}

// A layer file's full properties: the table view of the map table its
// dataset is, else the layer value a factory makes of it. Nothing that
// fails here is reported.
void FillLayerFile(IDELayer* layerFile, BSTR path)
{
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities)
        return;
    ComPtr<IDataset> dataset;
    if (FAILED(utilities->OpenDatasetFromPath(path, dataset.put())) || !dataset)
        return;

    // The two results are alternatives: a finished table view ends the work, and a table whose
    // view can't be built goes on to the layer value below.
    if (QueryAs<IMEStandaloneTable>(dataset.get())) {
        ComPtr<IGPTableView> tableView;
        if (SUCCEEDED(StandaloneCatalogPathParser::BuildStandaloneTableView(dataset.get(), tableView.put())) &&
            tableView) {
            (void)layerFile->putref_TableView(tableView.get());
            ComPtr<IDETable> table;
            (void)tableView->get_DETable(table.put());
            // A view that came without a usable table element gets a bare one, which carries the
            // layer file's path rather than the table's.
            if (!QueryAs<IDataElement>(table.get())) {
                auto made = ElementWithPath<IDETable>(CLSID_DETable, path);
                (void)tableView->putref_DETable(made.get());
            }
            return;
        }
    }

    ComPtr<IGPLayer> layer = LayerValueOf(dataset.get());
    if (!layer)
        return;
    (void)layerFile->putref_Layer(layer.get());
    ComPtr<IDataElement> held;
    // A data element the factory already gave the layer is kept; only a layer without one gets an
    // element made from the layer file's path.
    if (FAILED(layer->get_DataElement(held.put())) || !held) {
        if (auto made = ElementWithPath<IDataElement>(CLSID_DELayer, path))
            (void)layer->putref_DataElement(made.get());
    }
}

} // namespace

StandaloneFileKind StandaloneFileKindOf(std::wstring_view path)
{
    const std::wstring extension = FileSystemPath(path).GetExtension();
    if (extension.empty())
        return StandaloneFileKind::None;
    for (const FileKindRow& row : kFileKinds)
        if (EqualsNoCase(extension, row.extension))
            return row.kind;
    return StandaloneFileKind::None;
}

HRESULT StandaloneCatalogPathParser::CanParse(BSTR path, VARIANT_BOOL* accepted)
{
    // The answer is set to false before the test runs, so a call that fails midway still leaves a
    // refusal behind.
    RETURN_IF_NULL_OUT(accepted);
    *accepted = VARIANT_FALSE;
    return Boundary([&] {
        *accepted = Accepts(std::wstring(BstrView(path))) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT StandaloneCatalogPathParser::Parse(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring text(BstrView(path));
        // An empty path or a missing file is S_FALSE, a "not mine" answer rather than an error.
        // CanParse makes no such check, so a path it accepts can still end here.
        if (text.empty() || !FileExists(text.c_str()))
            return S_FALSE;
        ComPtr<IFileName> fileName;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_FileName, fileName));
        // An existing file of the wrong kind, or one turned down by the neighbour test, is a
        // failure and not S_FALSE.
        RETURN_HR_IF(E_FAIL, !fileName || !Accepts(text));
        RETURN_IF_FAILED(fileName->put_Path(BString(text).get()));
        return QueryTo<IName>(fileName, name);
    });
}

HRESULT StandaloneCatalogPathParser::GetDataElements(IUnknown* name, IDEBrowseOptions* options,
                                                     IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return Boundary([&]() -> HRESULT {
        const auto fileName = QueryAs<IFileName>(name);
        RETURN_HR_IF(E_FAIL, !fileName);
        BString path;
        RETURN_IF_FAILED(fileName->get_Path(path.put()));
        const FileSystemPath file(path.view());
        // The file may have gone since its name was made, so its existence is tested again.
        RETURN_HR_IF(E_FAIL, path.view().empty() || !file.Exists());

        // Only the extension counts here. A name for "roads.prj" beside "roads.shp" gets its
        // element, although Parse would not have produced that name.
        const StandaloneFileKind kind = StandaloneFileKindOf(path.view());
        const CLSID* elementClass = nullptr;
        for (const ElementClassRow& row : kElementClasses)
            if (row.kind == kind)
                elementClass = row.elementClass;
        RETURN_HR_IF(E_FAIL, !elementClass);
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(*elementClass, made));
        RETURN_HR_IF(E_FAIL, !made);
        RETURN_IF_FAILED(made->put_CatalogPath(path.get()));
        RETURN_IF_FAILED(made->put_Name(BString(file.GetBaseName()).get()));

        VARIANT_BOOL full = VARIANT_FALSE;
        // Missing options or a failed read mean a plain element with just path and name. The
        // full-properties flag is set before the content is read and stays set if that reading
        // fails.
        if (options && SUCCEEDED(options->get_RetrieveFullProperties(&full)) && full != VARIANT_FALSE) {
            (void)made->put_FullPropsRetrieved(VARIANT_TRUE);
            if (auto prj = made.query<IDEPrjFile>()) {
                ComPtr<ISpatialReferenceFactory> factory;
                ComPtr<ISpatialReference> spatialReference;
                if (SUCCEEDED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory)) && factory &&
                    SUCCEEDED(factory->CreateFromFile(path.get(), spatialReference.put())) && spatialReference)
                    (void)prj->putref_SpatialReference(spatialReference.get());
            } else if (auto layerFile = made.query<IDELayer>()) {
                FillLayerFile(layerFile.get(), path.get());
            }
        }
        *element = made.detach();
        // The element is handed out as the last step, so an earlier failure releases it and leaves
        // the caller's pointer cleared.
        return S_OK;
    });
}

} // namespace kavo
