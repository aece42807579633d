/*
 * Supplies what tests of schema updates need: small datasets on disk, value objects for them, and
 * a tool's parameter list. SchemaData writes the files once; ChildElement and NewElement give
 * elements for paths, and ListOf joins values into one. ToolWith wraps them in parameters, which
 * UpdateOutput passes to the schema under test, and FieldNamesOf and ObjectIdOf read a resulting
 * table element. SchemaHooks supplies callbacks that turn output paths into name objects through
 * NameOfPath and NewDatasetName.
 */
#include "support/SchemaData.h"
#include "support/TemporaryFolders.h"

#include "com/activation.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "framework/GPParameter.h"
#include "elemfound/IDETable.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "toolrunner/IGPSchema.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/DataFixtures.h"
#include "support/GdalLayers.h"
#include "tables/GPMultiValue.h"
#include "veltraxis/IGPMultiValue.h"

#include <gtest/gtest.h>


#include <utility>
#include <vector>

namespace kavo::testing {
namespace {

struct WrittenSchemaSamples {
    SchemaSamples data;
    WrittenSchemaSamples()
    {
        data.folder = NewTemporaryFolder("schemas-");
        // The shapefile paths below lie inside this folder, so it is made before them.
        std::filesystem::create_directories(data.folder / "shapes");
        // The parcel covers 0 to 10 both ways, so the first well lies inside it and the second, at
        // (20 5), outside; vacant has a field but no rows. The name owner_name_long has 15
        // characters, more than the 10 a shapefile's field name can hold.
        WriteLayers("GPKG", (data.folder / "data.gpkg").string(),
                     {{"parcels",
                       wkbPolygon,
                       {{"label", OFTString}, {"owner_name_long", OFTString}, {"zone_code", OFTInteger}},
                       {"POLYGON ((0 0,10 0,10 10,0 10,0 0))"}},
                      {"wells", wkbPoint, {{"label", OFTString}}, {"POINT (2 2)", "POINT (20 5)"}},
                      {"vacant", wkbPolygon, {{"label", OFTString}}, {}}});
        // The road's extent, 5 to 15 by -5 to 5, overlaps the parcel's: together they span 0 to 15
        // by -5 to 10, and they share 5 to 10 by 0 to 5.
        WriteLayers("OpenFileGDB", (data.folder / "data.gdb").string(),
                     {{"roads", wkbLineString, {{"label", OFTString}, {"road_class", OFTInteger}},
                       {"LINESTRING (5 -5,15 5)"}}});
        const std::string shapes = (data.folder / "shapes").string();
        WriteLayers("ESRI Shapefile", shapes + "/sites.shp",
                     {{"sites", wkbPoint, {{"label", OFTString}}, {"POINT (1 1)", "POINT (3 3)"}}});
        // Without a geometry type the layer is a plain .dbf table, here with no rows.
        WriteLayers("ESRI Shapefile", shapes + "/owners.dbf",
                     {{"owners", wkbNone, {{"label", OFTString}, {"owner", OFTString}}, {}}});
        data.geoPackage = (data.folder / "data.gpkg").wstring();
        data.fileGdb = (data.folder / "data.gdb").wstring();
        data.shapeFolder = (data.folder / "shapes").wstring();
    }
    ~WrittenSchemaSamples()
    {
        std::error_code error;
        std::filesystem::remove_all(data.folder, error);
    }
};

ComPtr<IWorkspace> OpenWorkspace(const std::wstring& path)
{
    const std::filesystem::path file(path);
    // The extension, compared in exact case, picks the factory; a path with neither ending, such
    // as the shapes folder, is taken as a folder of shapefiles.
    const CLSID& factoryClass = file.extension() == ".gpkg"  ? CLSID_SqlWorkspaceFactory
                                : file.extension() == ".gdb" ? CLSID_FileGDBWorkspaceFactory
                                                             : CLSID_ShapefileWorkspaceFactory;
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(S_OK, CoCreateInstance(factoryClass, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                     factory.put_void()));
    if (factory) {
        EXPECT_EQ(S_OK, factory->OpenFromFile(BString(path).get(), 0, workspace.put())) << file;
    }
    return workspace;
}

} // namespace

const SchemaSamples& SchemaData()
{
    static const WrittenSchemaSamples written;
    return written.data;
}

ComPtr<IGPValue> ChildElement(const std::wstring& workspace, const std::wstring& name)
{
    const auto element = QueryAs<IDataElement>(ElementOfPath(workspace).get());
    ComPtr<IArray> children;
    LONG count = 0;
    // A failure up to here becomes a count of 0, so the loop is skipped and the missing child is
    // reported below.
    if (!element || FAILED(element->get_Children(children.put())) || !children ||
        FAILED(children->get_Count(&count)))
        count = 0;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        BString path;
        // The whole catalog path has to match: workspace /t/shapes and name sites.shp find
        // /t/shapes/sites.shp.
        if (SUCCEEDED(children->get_Element(i, child.put())) &&
            SUCCEEDED(QueryAs<IDataElement>(child.get())->get_CatalogPath(path.put())) &&
            path.view() == workspace + L"/" + name)
            return QueryAs<IGPValue>(child.get());
    }
    ADD_FAILURE() << "no child " << std::string(name.begin(), name.end());
    return {};
}

ComPtr<IUnknown> NewDatasetName(const std::wstring& workspace, const std::wstring& name, bool featureClass)
{
    // Only the workspace is opened. Its full name becomes the workspace part of the new name, and
    // the dataset's own name is set without looking the dataset up, so it can stand for an output
    // still to be made.
    const auto dataset = QueryAs<IDataset>(OpenWorkspace(workspace).get());
    ComPtr<IName> fullName;
    if (!dataset || FAILED(dataset->get_FullName(fullName.put())))
        return {};
    ComPtr<IDatasetName> made;
    EXPECT_EQ(S_OK, CoCreateInstance(featureClass ? CLSID_FeatureClassName : CLSID_TableName, nullptr,
                                     CLSCTX_INPROC_SERVER, IDatasetName::iid, made.put_void()));
    if (!made)
        return {};
    EXPECT_EQ(S_OK, made->put_Name(BString(name).get()));
    EXPECT_EQ(S_OK, made->putref_WorkspaceName(QueryAs<IWorkspaceName>(fullName.get()).get()));
    return QueryAs<IUnknown>(made.get());
}

namespace {

ComPtr<IGPParameter> Parameter(const wchar_t* name, kavoGPParameterDirection direction, kavoGPParameterType type,
                               IGPValue* value)
{
    // The parameter is filled through its edit interface and handed back through IGPParameter.
    ComPtr<IGPParameterEdit> edit;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_GPParameter, nullptr, CLSCTX_INPROC_SERVER, IGPParameterEdit::iid,
                                     edit.put_void()));
    if (!edit)
        return {};
    EXPECT_EQ(S_OK, edit->put_Name(BString(name).get()));
    EXPECT_EQ(S_OK, edit->put_Direction(direction));
    EXPECT_EQ(S_OK, edit->put_ParameterType(type));
    EXPECT_EQ(S_OK, edit->putref_Value(value));
    return QueryAs<IGPParameter>(edit.get());
}

// The workspace part of an output path and the dataset's own name.
std::pair<std::wstring, std::wstring> SplitPath(BSTR path)
{
    // The path /t/shapes/out.shp gives /t/shapes and out, and /t/data.gpkg/copy gives /t/data.gpkg
    // and copy, as only a dot after the last slash is cut. Without a slash both parts are empty.
    const std::wstring text(BstrView(path));
    const std::size_t separator = text.find_last_of(L'/');
    if (separator == std::wstring::npos)
        return {};
    std::wstring name = text.substr(separator + 1);
    if (const std::size_t point = name.find_last_of(L'.'); point != std::wstring::npos)
        name.resize(point);
    return {text.substr(0, separator), name};
}

HRESULT NameOfPath(BSTR path, bool featureClass, IUnknown** name)
{
    const auto [workspace, dataset] = SplitPath(path);
    // A path with no slash, or with just a leading one, has no workspace part; it is refused and
    // *name is left untouched.
    if (workspace.empty())
        return E_INVALIDARG;
    *name = NewDatasetName(workspace, dataset, featureClass).detach();
    // The reference detached into *name belongs to the caller, who has to release it.
    return *name ? S_OK : E_FAIL;
}

} // namespace

SchemaTool ToolWith(IGPValue* first, IGPValue* second, IGPValue* output, kavoGPParameterType outputType)
{
    // The array holds in, then second when given, then out. The dependencies refer to the inputs
    // by name, so renaming a parameter means changing its AddDependency text too.
    SchemaTool tool;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid,
                                     tool.parameters.put_void()));
    tool.parameters->Add(
        Parameter(L"in", kavoGPParameterDirectionInput, kavoGPParameterTypeRequired, first).get());
    if (second)
        tool.parameters->Add(
            Parameter(L"second", kavoGPParameterDirectionInput, kavoGPParameterTypeRequired, second).get());
    tool.output = Parameter(L"out", kavoGPParameterDirectionOutput, outputType, output);
    const auto edit = QueryAs<IGPParameterEdit>(tool.output.get());
    EXPECT_EQ(S_OK, edit->AddDependency(BString(L"in").get()));
    if (second) {
        EXPECT_EQ(S_OK, edit->AddDependency(BString(L"second").get()));
    }
    tool.parameters->Add(tool.output.get());
    return tool;
}

DataPathHooks SchemaHooks()
{
    DataPathHooks hooks;
    // Only table elements give a source. For other values the result is still S_OK and *source
    // keeps what it held, so the caller has to set it to null beforehand.
    hooks.getReportDataSource = [](IUnknown* value, IUnknown** source) {
        if (QueryAs<IDETable>(value))
            *source = QueryAs<IUnknown>(value).detach();
        return S_OK;
    };
    // These two hooks differ only in the kind of name they make, feature class or table; neither
    // opens the dataset itself.
    hooks.createFeatureClassName = [](BSTR path, IUnknown** name) { return NameOfPath(path, true, name); };
    hooks.openDatasetFromDataElement = [](BSTR path, IUnknown** name) { return NameOfPath(path, false, name); };
    return hooks;
}

ComPtr<IGPValue> ListOf(std::initializer_list<IGPValue*> values)
{
    ComPtr<IGPMultiValue> list;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_GPMultiValue, nullptr, CLSCTX_INPROC_SERVER, IGPMultiValue::iid,
                                     list.put_void()));
    if (!list)
        return {};
    // A value that cannot be added is reported, and the rest are still tried.
    for (IGPValue* value : values)
        EXPECT_EQ(S_OK, list->AddValue(value));
    return QueryAs<IGPValue>(list.get());
}

HRESULT UpdateOutput(IUnknown* schema, IGPValue* first, IGPValue* second, IGPValue* output,
                     kavoGPParameterType outputType)
{
    // The tool lives for this one call, and the status is returned unasserted, so that tests can
    // expect failures.
    const SchemaTool tool = ToolWith(first, second, output, outputType);
    BString toolName(L"Copy");
    return QueryAs<IGPSchema>(schema)->UpdateDerivedOutput(toolName.get(), tool.output.get(), tool.parameters.get(),
                                                           nullptr);
}

ComPtr<IGPValue> NewElement(REFCLSID elementClass, const std::wstring& path)
{
    auto element = Made<IDataElement>(elementClass);
    EXPECT_EQ(S_OK, element->put_CatalogPath(BString(path).get()));
    return QueryAs<IGPValue>(element.get());
}

std::vector<std::wstring> FieldNamesOf(IUnknown* table)
{
    ComPtr<IFields> fields;
    EXPECT_EQ(S_OK, QueryAs<IDETable>(table)->get_Fields(fields.put()));
    std::vector<std::wstring> names;
    LONG count = 0;
    // If the fields cannot be read, the list comes back empty.
    if (!fields || FAILED(fields->get_FieldCount(&count)))
        return names;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString name;
        EXPECT_EQ(S_OK, fields->get_Field(i, field.put()));
        EXPECT_EQ(S_OK, field->get_Name(name.put()));
        names.push_back(name.str());
    }
    return names;
}

std::wstring ObjectIdOf(IUnknown* table)
{
    // Like FieldNamesOf, this needs an object that offers IDETable.
    BString name;
    EXPECT_EQ(S_OK, QueryAs<IDETable>(table)->get_OIDFieldName(name.put()));
    return name.str();
}

} // namespace kavo::testing
