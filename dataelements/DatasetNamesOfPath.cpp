// Name objects of feature classes, rasters, generic datasets and tables for
// catalog paths that may not exist yet: the workspace (or feature dataset)
// the path lies in is found through the names search, and the dataset's
// name is built inside it. Nothing is opened but the workspace of an INFO
// table, which decides whether its folder must be asked for one.
#include "dataelements/DEUtilities.h"

#include "dataelements/CatalogPaths.h"
#include "dataelements/ConnectionTexts.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "oxbase/IGPValue.h"
#include "gridfound/RasterPaths.h"
#include "gridfound/RasterNames.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/ParseCatalogPath.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "viewfound/Tavrin.h"

#include <cwchar>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// InfoTableName creates this factory directly when the folder does not open as a workspace. The
// workspace name itself refers to the factory by the text kDramiqFactory.
constexpr CLSID kDramiqWorkspaceFactory = MakeGuid("{1D887452-D9F2-11D1-AA81-00C04FA33A15}");

// These factory names go into workspace names as plain text through MakeWorkspaceName, so a name
// can be built without creating the factory it refers to.
constexpr std::wstring_view kShapefileFactory = L"kavoDataSourcesFile.ShapefileWorkspaceFactory";
constexpr std::wstring_view kTextFileFactory = L"kavoDataSourcesFile.TextFileWorkspaceFactory";
constexpr std::wstring_view kDramiqFactory = L"kavoDataSourcesFile.DramiqWorkspaceFactory";
constexpr std::wstring_view kRasterFactory = L"kavoDataSourcesRaster.RasterWorkspaceFactory";
// CreateFeatureClassName passes this for a class in a plain folder. The other names built here get
// no category.
constexpr std::wstring_view kShapefileCategory = L"Shapefile Feature Class";

// The dataset type codes a data connection names a name for.
constexpr LONG kFeatureClassCode = 5;
constexpr LONG kTableCode = 10;
// A connection whose code is none of these three is refused with E_FAIL, because there is no name
// class to build for it.
constexpr LONG kRasterCode = 12;

// How deep raster function texts may name their rasters by further texts.
constexpr int kMaxRasterTextNesting = 8;

// Every creation failure becomes E_FAIL, and so does a success that hands back no object. After
// RETURN_IF_FAILED(Create(...)) a caller may therefore use the pointer without a null check.
template <class Face>
HRESULT Create(const CLSID& clsid, ComPtr<Face>& made)
{
    if (FAILED(OxCreateInstance(clsid, made)) || !made)
        return E_FAIL;
    return S_OK;
}

// The standard face of a data connection: the object itself, or the view
// its source face hands out.
ComPtr<IStandardDataConnection> StandardOf(IUnknown* object)
{
    // The object's own face is preferred. The source face is asked second, and a null result means
    // that neither way led to a standard connection.
    if (auto standard = QueryAs<IStandardDataConnection>(object))
        return standard;
    ComPtr<IUnknown> view;
    if (auto source = QueryAs<ICIMStandardConnectionSource>(object);
        source && SUCCEEDED(source->get_StandardConnection(view.put())))
        return view.query<IStandardDataConnection>();
    return {};
}

// A new workspace name of that factory and path, its name string the path.
HRESULT MakeWorkspaceName(std::wstring_view factory, std::wstring_view path, ComPtr<IWorkspaceName>& name)
{
    // The pointer is filled before the properties are set, so after a failure it may hold a
    // half-built name. Callers must go by the returned status and not by whether the pointer is
    // null.
    RETURN_IF_FAILED(Create(CLSID_WorkspaceName, name));
    RETURN_IF_FAILED(name->put_WorkspaceFactoryProgID(BString(factory).get()));
    RETURN_IF_FAILED(name->put_PathName(BString(path).get()));
    const auto named = name.query<IName>();
    RETURN_HR_IF_NULL(E_FAIL, named);
    return named->put_NameString(BString(path).get());
}

// A parquet file's workspace name: the file is its own workspace, opened
// by the parquet factory when there is one.
HRESULT MakeParquetWorkspaceName(std::wstring_view path, ComPtr<IWorkspaceName>& name)
{
    RETURN_IF_FAILED(Create(CLSID_WorkspaceName, name));
    // The result is dropped on purpose: without the factory the pointer stays null and the name is
    // still built from its path.
    ComPtr<IWorkspaceFactory> factory;
    (void)OxCreateInstance(CLSID_ParquetWorkspaceFactory, factory);
    const auto second = name.query<IWorkspaceName2>();
    RETURN_HR_IF_NULL(E_FAIL, second);
    const BString text(path);
    // The same text serves as the path given with the factory, as the path name and as the name
    // string, so the three must be kept equal when one is changed.
    RETURN_IF_FAILED(second->SetPathAndFactory(text.get(), 0, factory.get()));
    RETURN_IF_FAILED(name->put_PathName(text.get()));
    const auto named = name.query<IName>();
    RETURN_HR_IF_NULL(E_FAIL, named);
    return named->put_NameString(text.get());
}

// A new dataset name of that class in the workspace name: its name, its
// category when one is given, and its name string when one is given.
HRESULT MakeDatasetName(const CLSID& clsid, IWorkspaceName* workspace, std::wstring_view text,
                        std::wstring_view category, std::wstring_view nameString, ComPtr<IDatasetName>& name)
{
    // An empty dataset name is refused before anything is created. A path whose file or base part
    // comes out empty fails here, whichever method asked for the name.
    RETURN_HR_IF(E_FAIL, text.empty());
    RETURN_IF_FAILED(Create(clsid, name));
    // The workspace may be null: CreateFeatureClassName passes null when a feature dataset's name
    // gives no workspace name.
    if (workspace)
        RETURN_IF_FAILED(name->putref_WorkspaceName(workspace));
    RETURN_IF_FAILED(name->put_Name(BString(text).get()));
    if (!category.empty())
        RETURN_IF_FAILED(name->put_Category(BString(category).get()));
    // Datasets found through a folder get their full path as name string. Those inside a workspace
    // or feature dataset pass an empty text, and the property is left untouched.
    if (!nameString.empty()) {
        const auto named = name.query<IName>();
        RETURN_HR_IF_NULL(E_FAIL, named);
        RETURN_IF_FAILED(named->put_NameString(BString(nameString).get()));
    }
    return S_OK;
}

HRESULT HandOut(const ComPtr<IDatasetName>& made, IName** name) { return QueryTo<IName>(made, name); }

// The path a file name object holds.
std::wstring PathOfFileName(IFileName* file)
{
    BString held;
    if (!file || FAILED(file->get_Path(held.put())))
        return {};
    return std::wstring(held.view());
}

// A name as a workspace name, or else the workspace name of the dataset
// name it is; null for neither.
ComPtr<IWorkspaceName> WorkspaceNameOf(IUnknown* name)
{
    // The workspace face is tested first, so a name with both faces stands for itself. A failed
    // get_WorkspaceName is not reported but leaves the result null, which callers have to test.
    if (auto workspace = QueryAs<IWorkspaceName>(name))
        return workspace;
    ComPtr<IWorkspaceName> held;
    if (auto dataset = QueryAs<IDatasetName>(name))
        (void)dataset->get_WorkspaceName(held.put());
    return held;
}

// The raster path object of a text when it takes it, else null.
ComPtr<IRasterPathName> RasterPathNameOf(BSTR text)
{
    ComPtr<IRasterPathName> raster;
    // Zero alone counts as acceptance here, so a success code such as S_FALSE is taken as a
    // refusal too.
    if (FAILED(Create(CLSID_RasterPathName, raster)) || raster->SetRasterPath(text) != 0)
        return {};
    return raster;
}

// A function raster name of the function and its arguments.
HRESULT FunctionRasterNameOf(IUnknown* function, IUnknown* arguments, IName** name)
{
    ComPtr<IFunctionRasterName> made;
    RETURN_IF_FAILED(Create(CLSID_FunctionRasterName, made));
    RETURN_IF_FAILED(made->putref_RasterFunction(function));
    RETURN_IF_FAILED(made->putref_Arguments(arguments));
    return QueryTo<IName>(made, name);
}

// The extension is compared with its dot and without regard to case, so "roads.PARQUET" counts as
// well.
bool IsParquet(std::wstring_view path) { return EqualsNoCase(GPCatalogPath(path).GetExtension(true), L".parquet"); }

// A file-based dataset of a folder: the workspace name of that factory on
// the folder the file name object holds, and a dataset name of the class
// called text inside it.
HRESULT FolderDatasetName(const CLSID& clsid, std::wstring_view factory, IFileName* folder, std::wstring_view text,
                          std::wstring_view category, std::wstring_view path, IName** name)
{
    // For "C:/data/roads.shp" with a folder object holding "C:/data" and the text "roads", the
    // workspace path is "C:/data", the dataset name "roads" and the name string the whole
    // "C:/data/roads.shp".
    ComPtr<IWorkspaceName> workspace;
    RETURN_IF_FAILED(MakeWorkspaceName(factory, PathOfFileName(folder), workspace));
    ComPtr<IDatasetName> made;
    RETURN_IF_FAILED(MakeDatasetName(clsid, workspace.get(), text, category, path, made));
    return HandOut(made, name);
}

// A parquet file's dataset name of the class: the file is the workspace and
// the dataset is named by the whole file part.
HRESULT ParquetDatasetName(const CLSID& clsid, std::wstring_view path, IName** name)
{
    ComPtr<IWorkspaceName> workspace;
    RETURN_IF_FAILED(MakeParquetWorkspaceName(path, workspace));
    ComPtr<IDatasetName> made;
    // The extension stays in the dataset name: "C:/data/roads.parquet" is both workspace path and
    // name string, and the dataset is called "roads.parquet".
    RETURN_IF_FAILED(MakeDatasetName(clsid, workspace.get(), GPCatalogPath(path).GetFile(), {}, path, made));
    return HandOut(made, name);
}

} // namespace

// For "D:/t/list.csv" the result is "list" when baseName is true and "list.csv" when it is false.
std::wstring DEUtilities::GetFileOrBaseName(std::wstring_view path, bool baseName)
{
    const GPCatalogPath parts(path);
    return baseName ? parts.GetBaseName() : parts.GetFile();
}

// The feature class, table and raster methods try this first and carry on with the text as a path
// when it fails. E_FAIL is thus the ordinary answer for a plain path, not a sign of trouble.
HRESULT DEUtilities::GetNameFromDataConnectionPath(std::wstring_view path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        // Testing the prefix before anything is created keeps this attempt cheap for plain paths,
        // which all pass through here.
        RETURN_HR_IF(E_FAIL, !StartsWithNoCase(path, kDataConnectionPrefix));
        ComPtr<IXmlTextSerializer> reader;
        RETURN_IF_FAILED(Create(CLSID_XmlTextSerializer, reader));
        ComPtr<IUnknown> object;
        // The serializer gets the text after the prefix, since the prefix is not part of the XML.
        RETURN_HR_IF(E_FAIL, FAILED(reader->ReadFromText(BString(path.substr(kDataConnectionPrefix.size())).get(), 0,
                                                         0, object.put())));
        const auto connection = object.query<ICIMDataConnection>();
        const auto standard = StandardOf(object.get());
        // Both faces are needed: the standard one gives the dataset's name and type, the
        // connection one is what the workspace and feature dataset are looked up from.
        RETURN_HR_IF(E_FAIL, !connection || !standard);
        BString datasetName;
        // The type is read without checking the status. If the call leaves -1 in place, no class
        // matches below and the method fails there.
        LONG code = -1;
        RETURN_HR_IF(E_FAIL, FAILED(standard->get_DatasetName(datasetName.put())));
        (void)standard->get_DatasetType(&code);

        ComPtr<IUnknown> workspace;
        RETURN_HR_IF(E_FAIL, FAILED(Tavrin::GetWorkspaceFromDataConn(connection.get(), workspace.put())) || !workspace);
        const auto workspaceDataset = workspace.query<IDataset>();
        ComPtr<IName> full;
        // The connection leads to a workspace object, not a name, so the name is taken from its
        // dataset face and must itself be a workspace name.
        RETURN_HR_IF(E_FAIL, !workspaceDataset || FAILED(workspaceDataset->get_FullName(full.put())));
        const auto workspaceName = full.query<IWorkspaceName>();
        RETURN_HR_IF_NULL(E_FAIL, workspaceName);
        // Belonging to a feature dataset is optional. A failure here just leaves the pointer null,
        // and the class is named directly in the workspace.
        ComPtr<IDatasetName> featureDataset;
        (void)Tavrin::GetFeatureDatasetFromDataConnection(connection.get(), featureDataset.put());

        const CLSID* clsid = code == kFeatureClassCode ? &CLSID_FeatureClassName
                             : code == kTableCode      ? &CLSID_TableName
                             : code == kRasterCode     ? &CLSID_RasterDatasetName
                                                       : nullptr;
        RETURN_HR_IF_NULL(E_FAIL, clsid);
        ComPtr<IDatasetName> made;
        RETURN_IF_FAILED(Create(*clsid, made));
        // The feature dataset matters for feature classes alone; table and raster names ignore it
        // even when one was found.
        if (code == kFeatureClassCode && featureDataset) {
            const auto featureClass = made.query<IFeatureClassName>();
            RETURN_HR_IF_NULL(E_FAIL, featureClass);
            RETURN_IF_FAILED(featureClass->putref_FeatureDatasetName(featureDataset.get()));
        }
        RETURN_IF_FAILED(made->putref_WorkspaceName(workspaceName.get()));
        RETURN_IF_FAILED(made->put_Name(datasetName.get()));
        return HandOut(made, name);
    });
}

// The text is tried as a data connection first, then its container is searched for. A folder leads
// to a shapefile or parquet name, while a workspace or feature dataset leads to a name inside that
// container.
HRESULT DEUtilities::CreateFeatureClassName(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        // Both a success status and an object are required. Any other outcome, including
        // connection text that cannot be read, falls through to the path search.
        if (ComPtr<IName> connected; SUCCEEDED(GetNameFromDataConnectionPath(text, connected.put())) && connected) {
            *name = connected.detach();
            return S_OK;
        }
        // The container is a workspace or a feature dataset.
        ComPtr<IGPCompositeDataType> composite;
        RETURN_IF_FAILED(Create(CLSID_GPCompositeDataType, composite));
        // The composite type lets one search accept either kind of container, instead of searching
        // once for each.
        for (const CLSID* member : {&CLSID_DEWorkspaceType, &CLSID_DEFeatureDatasetType}) {
            ComPtr<IGPDataType> type;
            RETURN_IF_FAILED(Create(*member, type));
            RETURN_IF_FAILED(composite->AddDataType(type.get()));
        }
        const auto compositeType = composite.query<IGPDataType>();
        RETURN_HR_IF_NULL(E_FAIL, compositeType);
        // The search runs on the normalized text, whereas the dataset's own name is later cut from
        // the text as it was given.
        const BString folderPart(NormalizeCatalogPath(text));
        ComPtr<IName> container;
        // A failing status ends the method here. The untyped search below is reached when the
        // typed one succeeds but leaves the container null.
        RETURN_IF_FAILED(GetNameFromPath(folderPart.get(), compositeType.get(), container.put()));
        // The platform's elements of folders, workspaces and feature
        // datasets do not all meet the container types' test: the path's
        // own name stands in when the typed search finds none.
        if (!container)
            RETURN_IF_FAILED(GetNameFromPath(folderPart.get(), nullptr, container.put()));

        const GPCatalogPath parts(text);
        if (const auto folder = container.query<IFileName>()) {
            // Parquet must be tested before the shapefile case, which takes whatever extension is
            // left and would name the file by its base name in the folder.
            if (IsParquet(text))
                return ParquetDatasetName(CLSID_FeatureClassName, text, name);
            return FolderDatasetName(CLSID_FeatureClassName, kShapefileFactory, folder.get(), parts.GetBaseName(),
                                     kShapefileCategory, text, name);
        }
        const auto workspace = container.query<IWorkspaceName>();
        // The feature dataset is looked for when the container is not a workspace, so at most one
        // of the two is set. A container that yields neither a workspace name nor a feature
        // dataset is refused.
        const auto featureDataset = workspace ? ComPtr<IDatasetName>() : container.query<IDatasetName>();
        const ComPtr<IWorkspaceName> inside = workspace ? workspace : WorkspaceNameOf(featureDataset.get());
        RETURN_HR_IF(E_FAIL, !inside && !featureDataset);
        ComPtr<IDatasetName> made;
        // A class in a feature dataset also keeps the feature dataset's
        // workspace name, so that the name opens.
        RETURN_IF_FAILED(MakeDatasetName(CLSID_FeatureClassName, inside.get(), parts.GetFile(), {}, {}, made));
        if (featureDataset) {
            const auto featureClass = made.query<IFeatureClassName>();
            RETURN_HR_IF_NULL(E_FAIL, featureClass);
            RETURN_IF_FAILED(featureClass->putref_FeatureDatasetName(featureDataset.get()));
        }
        return HandOut(made, name);
    });
}

// The nesting count starts at 0 here; RasterNameOfFunctionText calls RasterNameOfPath again with a
// higher one.
HRESULT DEUtilities::CreateRasterDatasetName(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&] { return RasterNameOfPath(BstrView(path), 0, name); });
}

// The order of tests decides the reading: data connection, service address, function text, and
// last a path in a store. Each kind is recognized by its text, and the store path takes what is
// left.
HRESULT DEUtilities::RasterNameOfPath(std::wstring_view text, int depth, IName** name)
{
    // Depths 0 to 8 are accepted and depth 9 is refused. The status must stay E_INVALIDARG,
    // because RasterNameOfFunctionText passes exactly that one upwards and ignores other failures.
    RETURN_HR_IF(E_INVALIDARG, text.empty() || depth > kMaxRasterTextNesting);
    if (ComPtr<IName> connected; SUCCEEDED(GetNameFromDataConnectionPath(text, connected.put())) && connected) {
        *name = connected.detach();
        return S_OK;
    }
    // Leading spaces would hide the brace tested below. The text may become empty here, which is
    // why front() is guarded again.
    while (!text.empty() && text.front() == L' ')
        text.remove_prefix(1);
    bool handled = false;
    // An address is not tried as anything else: whatever the service method returns is final, even
    // S_FALSE with no name.
    if (gridfound::IsDatasetURL(text))
        return RasterNameOfServiceAddress(text, name);
    if (!text.empty() && text.front() == L'{') {
        // An opening brace does not prove a function text. While handled stays false the status is
        // dropped and the text goes on as a store path.
        const HRESULT status = RasterNameOfFunctionText(text, depth, handled, name);
        if (handled)
            return status;
    }
    return RasterNameOfStorePath(RasterUtil::GetRasterStoreDataPath(text), name);
}

// Builds a raster path name for an image service, a function raster name for one item of it, or
// the name of a function dataset element for a GPServer address. S_FALSE with no name means none
// of these fitted.
HRESULT DEUtilities::RasterNameOfServiceAddress(std::wstring_view address, IName** name)
{
    const BString text(address);
    std::wstring service, serviceName, rest;
    if (RasterUtil::ParseImageServiceURL(address, service, serviceName, rest)) {
        if (rest.empty()) {
            // When the raster path object refuses the address, control drops to the GPServer test
            // instead of failing.
            if (const auto raster = RasterPathNameOf(text.get()))
                return QueryTo<IName>(raster, name);
        } else {
            // What follows the service must start with a number of at least 1. With base 10, "12"
            // passes, while "0" and "abc" both read as 0 and are refused.
            RETURN_HR_IF(E_INVALIDARG, std::wcstol(rest.c_str(), nullptr, 10) < 1);
            ComPtr<IRasterServiceArguments> arguments;
            RETURN_IF_FAILED(Create(CLSID_RasterServiceArguments, arguments));
            RETURN_IF_FAILED(arguments->put_ServiceURL(text.get()));
            ComPtr<IUnknown> function;
            RETURN_IF_FAILED(Create(CLSID_RasterFunction, function));
            return FunctionRasterNameOf(function.get(), arguments.get(), name);
        }
    }
    // Zero means a successful parse here, unlike ParseImageServiceURL above, which answers with a
    // boolean.
    if (!RasterUtil::IsFeatureServiceURL(address) &&
        RasterUtil::ParseRudServiceURL(address, L"GPServer", service, serviceName) == 0) {
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(Create(CLSID_DERasterFunctionDataset, value));
        RETURN_IF_FAILED(value->SetAsText(text.get(), nullptr));
        // The element is filled from the address as text and then supplies the name itself, so no
        // name object is put together here.
        const auto element = value.query<IDataElementImpl>();
        RETURN_HR_IF_NULL(E_FAIL, element);
        return element->get_FullName(name);
    }
    return S_FALSE;
}

// The handled flag and the status work together: while the flag is false the caller ignores the
// status and reads the text as a store path; once it is true the status is the final answer.
HRESULT DEUtilities::RasterNameOfFunctionText(std::wstring_view text, int depth, bool& handled, IName** name)
{
    const BString held(text);
    // The raster path object gets the first chance at the text, so JSON that it takes is not
    // parsed here at all.
    if (const auto raster = RasterPathNameOf(held.get())) {
        handled = true;
        return QueryTo<IName>(raster, name);
    }
    ComPtr<IJSONObject> json;
    if (FAILED(Create(CLSID_JSONObject, json)) || FAILED(json->ParseString(held.get())))
        return S_FALSE;
    ComPtr<IUnknown> function;
    for (const wchar_t* member : {L"function", L"renderingRule"}) {
        ComPtr<IJSONObject> inner;
        VARIANT_BOOL found = VARIANT_FALSE;
        if (SUCCEEDED(json->TryGetValueAsObject(BString(member).get(), inner.put(), &found)) && inner &&
            found != VARIANT_FALSE) {
            // The first member that holds an object decides. If "function" is present but does not
            // deserialize, the loop still ends and "renderingRule" is not tried.
            if (DeserializeRasterFunctionTemplate(inner.get(), function.put()) != 0)
                function = nullptr;
            break;
        }
    }
    if (!function)
        return S_FALSE;
    // From here on the text counts as a function text, so a later failure is reported to the
    // caller instead of leading to another reading.
    handled = true;
    ComPtr<IRasterFunctionArguments> arguments;
    RETURN_IF_FAILED(Create(CLSID_RasterFunctionArguments, arguments));
    BString uri;
    VARIANT_BOOL found = VARIANT_FALSE;
    // The uri is optional. Without it the function raster name is built with an argument list that
    // has no "Raster" entry.
    if (SUCCEEDED(json->TryGetValueAsString(BString(L"uri").get(), uri.put(), &found)) && found != VARIANT_FALSE) {
        // The raster the function reads is named by its own text, which may
        // be a function text again, to a bounded depth.
        ComPtr<IName> input;
        // An input that cannot be named is left out, except on E_INVALIDARG, which is passed on.
        // Nine texts nested inside the first one reach depth 9, and that refusal then travels back
        // through all levels to the first caller.
        const HRESULT status = uri.empty() ? E_FAIL : RasterNameOfPath(uri.view(), depth + 1, input.put());
        RETURN_HR_IF(status, status == E_INVALIDARG);
        if (input) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_UNKNOWN;
            // The variant borrows the pointer without adding a reference, and input keeps the
            // object alive during the call. Calling VariantClear on it would release a reference
            // it does not own.
            value.punkVal = input.get();
            RETURN_IF_FAILED(arguments->PutValue(BString(L"Raster").get(), value));
        }
    }
    return FunctionRasterNameOf(function.get(), arguments.get(), name);
}

// An existing raster is preferred, whatever name the search gives for it. A name is put together
// from container and file part when nothing is found.
HRESULT DEUtilities::RasterNameOfStorePath(const std::wstring& path, IName** name)
{
    // For a subdataset the path runs on past its file, so the workspace is searched from the
    // file's own path. The dataset name below still comes from the full path.
    const std::wstring container = gridfound::IsSubDataset(path) ? RasterUtil::ExtractFileName(path) : path;
    // The comparison is with S_OK itself, so S_FALSE counts as not found and leads on to building
    // a name.
    if (ComPtr<IName> found; GetNameFromPathForType(BString(path).get(), nullptr, nullptr, found.put()) == S_OK && found) {
        *name = found.detach();
        return S_OK;
    }
    ComPtr<IName> workspace;
    RETURN_IF_FAILED(GetWorkspaceName(BString(container).get(), workspace.put()));
    const std::wstring file = GPCatalogPath(path).GetFile();
    // In a folder the raster keeps its whole file part as name, extension included, unlike
    // shapefiles, which are named by their base name.
    if (const auto folder = workspace.query<IFileName>())
        return FolderDatasetName(CLSID_RasterDatasetName, kRasterFactory, folder.get(), file, {}, path, name);
    const auto inside = WorkspaceNameOf(workspace.get());
    RETURN_HR_IF_NULL(E_FAIL, inside);
    ComPtr<IDatasetName> made;
    RETURN_IF_FAILED(MakeDatasetName(CLSID_RasterDatasetName, inside.get(), file, {}, {}, made));
    return HandOut(made, name);
}

// The container must itself be a workspace name. One that is a plain folder name or a dataset name
// ends in E_FAIL, and data connection texts are not looked for here.
HRESULT DEUtilities::CreateDatasetName(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        ComPtr<IName> container;
        RETURN_IF_FAILED(GetWorkspaceName(path, container.put()));
        const auto workspace = container.query<IWorkspaceName>();
        RETURN_HR_IF_NULL(E_FAIL, workspace);
        ComPtr<IDatasetName> made;
        RETURN_IF_FAILED(MakeDatasetName(CLSID_GenericDatasetName, workspace.get(),
                                         GPCatalogPath(BstrView(path)).GetFile(), {}, {}, made));
        return HandOut(made, name);
    });
}

// After the data connection attempt the container decides: a workspace takes the table by its file
// part, while in a folder the extension picks the factory.
HRESULT DEUtilities::CreateTableName(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        if (ComPtr<IName> connected; SUCCEEDED(GetNameFromDataConnectionPath(text, connected.put())) && connected) {
            *name = connected.detach();
            return S_OK;
        }
        ComPtr<IName> container;
        RETURN_IF_FAILED(GetWorkspaceName(path, container.put()));
        // A table does not lie in a feature dataset.
        RETURN_HR_IF(E_FAIL, Answers(container.get(), IFeatureDatasetName::iid));

        const GPCatalogPath parts(text);
        const auto folder = container.query<IFileName>();
        // The marker may stand anywhere in the path and in any case. With it, even a container
        // that is a file name skips the folder rules and has to yield a workspace name below.
        if (folder && FindNoCase(text, L".zor") == std::wstring_view::npos) {
            // In a folder, "C:/data/list" has no extension and becomes an INFO table,
            // "list.parquet" is its own workspace, a supported text extension goes to the text
            // factory, and the rest is named by base name under the shapefile factory.
            const std::wstring extension = parts.GetExtension(true);
            if (extension.empty())
                return InfoTableName(folder.get(), text, name);
            if (!GeoprocessingUtil::IsSupportedTextExtension(text)) {
                if (IsParquet(text))
                    return ParquetDatasetName(CLSID_TableName, text, name);
                return FolderDatasetName(CLSID_TableName, kShapefileFactory, folder.get(), parts.GetBaseName(), {},
                                         text, name);
            }
            // Unsupported extensions have already returned, so the second argument is false here
            // and a text table keeps its extension in its name.
            const std::wstring table = GetFileOrBaseName(text, !GeoprocessingUtil::IsSupportedTextExtension(text));
            return FolderDatasetName(CLSID_TableName, kTextFileFactory, folder.get(), table, {}, text, name);
        }
        const auto workspace = WorkspaceNameOf(container.get());
        RETURN_HR_IF_NULL(E_FAIL, workspace);
        ComPtr<IDatasetName> made;
        RETURN_IF_FAILED(MakeDatasetName(CLSID_TableName, workspace.get(), parts.GetFile(), {}, {}, made));
        return HandOut(made, name);
    });
}

// Unlike the other folder cases, this one opens the workspace name it has built, and it may create
// a workspace on disk before the table's name is returned.
HRESULT DEUtilities::InfoTableName(IFileName* folder, std::wstring_view path, IName** name)
{
    const std::wstring folderPath = PathOfFileName(folder);
    ComPtr<IWorkspaceName> workspace;
    RETURN_IF_FAILED(MakeWorkspaceName(kDramiqFactory, folderPath, workspace));
    ComPtr<IUnknown> opened;
    // Opening is the test for an existing workspace. A missing name face, a failed open and an
    // opened object that is not a workspace all lead to creation.
    if (const auto named = workspace.query<IName>();
        !named || FAILED(named->Open(opened.put())) || !QueryAs<IWorkspace>(opened.get())) {
        // The folder holds no INFO workspace yet: its factory is asked for
        // one; the name it gives is not needed beyond that.
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(Create(kDramiqWorkspaceFactory, factory));
        ComPtr<IPropertySet> properties;
        RETURN_IF_FAILED(Create(CLSID_PropertySet, properties));
        // The factory takes the location and the workspace's own name apart. For the folder
        // "C:/data/inv" the base name is "inv"; a folder path without one cannot be created and
        // fails.
        const GPCatalogPath folderParts(folderPath);
        const std::wstring base = folderParts.GetBaseName();
        RETURN_HR_IF(E_FAIL, base.empty());
        ComPtr<IWorkspaceName> made;
        RETURN_IF_FAILED(factory->Create(BString(folderParts.GetPath(false)).get(), BString(base).get(),
                                         properties.get(), 0, made.put()));
    }
    ComPtr<IDatasetName> table;
    // The table goes into the workspace name built at the start, which already holds the folder
    // path, whether the workspace was there before or has just been created.
    RETURN_IF_FAILED(MakeDatasetName(CLSID_TableName, workspace.get(), GPCatalogPath(path).GetFile(), {}, path, table));
    return HandOut(table, name);
}

} // namespace kavo
