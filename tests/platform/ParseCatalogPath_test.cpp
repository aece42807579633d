// The rules of the catalog path split, pinned row by row: every branch of
// the names search turns on them.
#include "toolrunner/ParseCatalogPath.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "veltraxis/IGPCompositeDataType.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using GeoprocessingUtil::CatalogPathParts;
using GeoprocessingUtil::ParseCatalogPath;

// One path with the answer and parts it must give. An answer of 0 goes with a split and 1 with a
// path that is refused, whose parts are all empty.
struct Row {
    std::wstring path;
    LONG answer;
    CatalogPathParts parts;
};

// Web addresses split only at a part after the service name, so /FeatureServer/0 gives 0 as the
// name, while a bare service or an ordinary page is taken whole. The names memory, IN_MEMORY and
// arrow_table act as containers without a folder. Case and separators come back as they were
// given.
TEST(ParseCatalogPathTest, SplitsEachKindOfPathByItsRule)
{
    // Refused rows are the empty path, separators alone and an embedded null; the explicit length
    // of 6 keeps that null in the string. Where a container is found, the path splits after it:
    // C:\d\x.gdb\a\b\fc gives the container C:\d\x.gdb, the name fc and the part between, a\b. A
    // path that ends at the container, a closing separator aside, or names a plain folder sets the
    // flag. A file in a folder, such as C:\d\roads.shp, keeps its whole path in one field while
    // the folder C:\d and the name go to others.
    const Row rows[] = {
        {L"", 1, {}},
        {L"\\", 1, {}},
        {L"/\\/", 1, {}},
        {std::wstring(L"C:\\d\0x", 6), 1, {}},
        {L"https://h/a/rest/services/s/FeatureServer/0", 0,
         {L"https://h/a/rest/services/s/FeatureServer", false, L"https://h/a/rest/services/s/FeatureServer", L"0",
          L"", L""}},
        {L"https://h/a/rest/services/s/MapServer", 0,
         {L"https://h/a/rest/services/s/MapServer", true, L"https://h/a/rest/services/s/MapServer", L"", L"", L""}},
        {L"HTTP://h/kg/KnowledgeGraphServer", 0,
         {L"HTTP://h/kg/KnowledgeGraphServer", true, L"HTTP://h/kg/KnowledgeGraphServer", L"", L"", L""}},
        {L"https://h/page", 0, {L"https://h/page", true, L"https://h/page", L"", L"", L""}},
        {L"https:\\\\h\\s\\FeatureServer\\3", 0,
         {L"https:\\\\h\\s\\FeatureServer", false, L"https:\\\\h\\s\\FeatureServer", L"3", L"", L""}},
        {L"memory\\t", 0, {L"memory", false, L"memory", L"t", L"", L""}},
        {L"IN_MEMORY", 0, {L"IN_MEMORY", true, L"IN_MEMORY", L"", L"", L""}},
        {L"arrow_table/a", 0, {L"arrow_table", false, L"arrow_table", L"a", L"", L""}},
        {L"C:\\d\\x.gdb\\fds\\fc", 0, {L"C:\\d\\x.gdb", false, L"C:\\d\\x.gdb", L"fc", L"", L"fds"}},
        {L"C:\\d\\x.gdb\\a\\b\\fc", 0, {L"C:\\d\\x.gdb", false, L"C:\\d\\x.gdb", L"fc", L"", L"a\\b"}},
        {L"/d/x.GPKG/t", 0, {L"/d/x.GPKG", false, L"/d/x.GPKG", L"t", L"", L""}},
        {L"C:\\d\\x.gdb\\", 0, {L"C:\\d\\x.gdb", true, L"C:\\d\\x.gdb", L"", L"", L""}},
        {L"C:\\d\\b.xlsx\\Sheet1$", 0, {L"C:\\d\\b.xlsx", false, L"C:\\d\\b.xlsx", L"Sheet1$", L"b.xlsx", L""}},
        {L"C:\\d\\city.geodatabase\\main.parcels", 0,
         {L"C:\\d\\city.geodatabase", false, L"C:\\d\\city.geodatabase", L"main.parcels", L"", L""}},
        {L"C:\\d\\grid.nc\\tmp", 0, {L"C:\\d\\grid.nc", false, L"C:\\d\\grid.nc", L"tmp", L"", L""}},
        {L"C:\\d\\roads.shp", 0, {L"C:\\d\\roads.shp", false, L"C:\\d", L"roads.shp", L"", L""}},
        {L"C:\\d\\t.csv", 0, {L"C:\\d\\t.csv", false, L"C:\\d", L"t.csv", L"", L""}},
        {L"dem.tif", 0, {L"dem.tif", false, L"", L"dem.tif", L"", L""}},
        {L"C:\\d\\folder", 0, {L"C:\\d\\folder", true, L"C:\\d\\folder", L"", L"", L""}},
    };
    for (const Row& row : rows) {
        CatalogPathParts parts;
        // Stands for parts used before: a row that expects an empty name, refused rows included,
        // fails unless the parser clears them itself.
        parts.datasetName = L"left over";
        EXPECT_EQ(row.answer, ParseCatalogPath(row.path, parts)) << row.path.c_str();
        EXPECT_EQ(row.parts.workspacePath, parts.workspacePath) << row.path.c_str();
        EXPECT_EQ(row.parts.workspaceItself, parts.workspaceItself) << row.path.c_str();
        EXPECT_EQ(row.parts.workspaceText, parts.workspaceText) << row.path.c_str();
        EXPECT_EQ(row.parts.datasetName, parts.datasetName) << row.path.c_str();
        EXPECT_EQ(row.parts.third, parts.third) << row.path.c_str();
        EXPECT_EQ(row.parts.fourth, parts.fourth) << row.path.c_str();
    }
}

// A data type of a name; a composite of its members when it has any.
class TypeDouble final : public platform::PlatformObject<IGPDataType, IGPCompositeDataType> {
    using Base = platform::PlatformObject<IGPDataType, IGPCompositeDataType>;

public:
    TypeDouble(const wchar_t* name, std::vector<ComPtr<IGPDataType>> members)
        : name_(name), members_(std::move(members))
    {
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The C++ class implements both interfaces, so without this a plain type would pass for a
        // composite with no members.
        if (riid == IGPCompositeDataType::iid && members_.empty()) {
            CLEAR_OUT_OR_RETURN(ppv);
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    // Of the two interfaces, only the name, the member count and the member types have real
    // answers; the rest return E_NOTIMPL, so the code under test has to work from those three.
    HRESULT get_DisplayName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_ControlCLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_HelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HelpContext(LONG*) override { return E_NOTIMPL; }
    HRESULT get_MetadataFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateValue(BSTR, IGPValue**) override { return E_NOTIMPL; }
    HRESULT ValidateDataType(IGPDataType*, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT ValidateValue(IGPValue*, IGPDomain*, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT get_Count(LONG* count) override
    {
        *count = static_cast<LONG>(members_.size());
        return S_OK;
    }
    HRESULT get_DataType(LONG index, IGPDataType** type) override
    {
        return members_[static_cast<std::size_t>(index)].copy_to(type);
    }
    HRESULT AddDataType(IGPDataType*) override { return E_NOTIMPL; }
    HRESULT RemoveDataType(LONG) override { return E_NOTIMPL; }

private:
    ~TypeDouble() override = default;
    std::wstring name_;
    std::vector<ComPtr<IGPDataType>> members_;
};

ComPtr<IGPDataType> Type(const wchar_t* name, std::vector<ComPtr<IGPDataType>> members = {})
{
    return ComPtr<IGPDataType>::attach(new TypeDouble(name, std::move(members)));
}

TEST(ParseCatalogPathTest, FileTypeRestrictionsOfADataType)
{
    struct Row {
        ComPtr<IGPDataType> type;
        bool fileOnly, folder;
    };
    // A null type sets neither flag, and names match whatever their case, as detextfile shows. A
    // composite counts as file only when all its members do: DEFile with DETextFile passes, DEFile
    // with DEFolder loses both flags.
    const Row rows[] = {
        {nullptr, false, false},
        {Type(L"DEFile"), true, false},
        {Type(L"detextfile"), true, false},
        {Type(L"DEFolder"), false, true},
        {Type(L"DEFeatureClass"), false, false},
        {Type(L"GPComposite", {Type(L"DEFile"), Type(L"DETextFile")}), true, false},
        {Type(L"GPComposite", {Type(L"DEFile"), Type(L"DEFolder")}), false, false},
    };
    for (const Row& row : rows) {
        // Both start true, so an expected false must have been written by the call.
        bool fileOnly = true, folder = true;
        GeoprocessingUtil::IsDEFileTypeOnly(row.type.get(), fileOnly, folder);
        EXPECT_EQ(row.fileOnly, fileOnly);
        EXPECT_EQ(row.folder, folder);
    }
}

} // namespace

namespace {

TEST(ParseCatalogPathTest, TextTableExtensionsOfAPathsLastPart)
{
    struct Row {
        const wchar_t* path;
        bool text;
    };
    // The extension is what follows the last dot of the last part, in any case. t.csv.gz therefore
    // counts as gz, d.csv\plain has none because its dot is in the folder, and .csv alone is a
    // name without an extension. The tsv row shows that not every delimited format is on the list.
    const Row rows[] = {
        {L"C:\\d\\t.CSV", true}, {L"t.psv", true},     {L"d/n.Txt", true},      {L"a.tab", true},
        {L"g.asc", true},        {L"x.tsv", false},    {L"d.csv\\plain", false}, {L".csv", false},
        {L"", false},            {L"t.csv.gz", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.text, GeoprocessingUtil::IsSupportedTextExtension(row.path)) << row.path;
}

} // namespace
