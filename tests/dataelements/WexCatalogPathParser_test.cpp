// The geodata service path parser over a ".wex" file naming a GeoPackage
// GDAL wrote: the path split, the names of the qualified workspace and of
// its datasets, and the dataset cache the second path is served from.
#include "dataelements/parsers/WexCatalogPathParser.h"

#include "DEUtilitiesFixture.h"

#include "cloudlink/GeodataServer.h"
#include "com/dates.h"
#include "com/utf8.h"
#include "elemfound/IWorkspaceDataElements.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "support/DataFixtures.h"
#include "support/GeoTiff.h"
#include "support/ValueProbes.h"
#include "veltraxis/IDEUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Binary mode keeps the bytes as given, so UTF-8 text reaches the file unchanged. The temporary
// stream closes at the end of the statement, so the file is complete when the function returns.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Utf8(const std::wstring& text) { return Utf8FromWide(text); }

TEST(WexPathSplitTest, SplitsTheFileQualifierPropertyAndDataset)
{
    // Spaces around the qualifier, the value and the dataset are dropped, but just one separator
    // is taken off before the dataset: ")  /a/b  " gives "a/b" and ")//a" gives "/a". A bare
    // ".wex" path is recognised too, with the whole path as its qualifier and no connection file.
    const struct {
        const wchar_t* path;
        bool recognised;
        const wchar_t* file;
        const wchar_t* qualifier;
        const wchar_t* property;
        const wchar_t* value; // a text value; null for a date
        const wchar_t* dataset;
    } cases[] = {
        {L"C:\\c\\d.wex\\Default (VERSION: sde.DEFAULT )\\Roads", true, L"C:\\c\\d.wex", L"Default", L"VERSION",
         L"sde.DEFAULT", L"Roads"},
        {L"C:\\c\\d.wex\\Q   (VERSION:v)  /a/b  ", true, L"C:\\c\\d.wex", L"Q", L"VERSION", L"v", L"a/b"},
        {L"C:\\c\\d.wex\\Q (VERSION:v)//a", true, L"C:\\c\\d.wex", L"Q", L"VERSION", L"v", L"/a"},
        {L"C:\\c\\d.WEX/Q (version:v)", true, L"C:\\c\\d.WEX", L"Q", L"version", L"v", L""},
        {L"C:\\c\\d.wex", true, L"", L"C:\\c\\d.wex", L"", L"", L""},
        {L"C:\\c\\d.WEX", true, L"", L"C:\\c\\d.WEX", L"", L"", L""},
        {L"C:\\c\\d.wex\\Q VERSION:v)", false, L"", L"", L"", L"", L""},
        {L"C:\\c\\d.wex\\Q (VERSION:v", false, L"", L"", L"", L"", L""},
        {L"C:\\c\\d.wex\\Q (VERSION v)", false, L"", L"", L"", L"", L""},
        {L"C:\\c\\d.wex\\Q (VERSION) x:y", false, L"", L"", L"", L"", L""},
        {L"C:\\c\\d.gdb\\Roads", false, L"", L"", L"", L"", L""},
        {L"", false, L"", L"", L"", L"", L""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(Utf8(row.path));
        // A fresh structure for each row, so the empty strings expected of a refused path cannot
        // be left over from the row before.
        GeodataServicePath parts;
        ASSERT_EQ(row.recognised, SplitGeodataServicePath(row.path, parts));
        EXPECT_EQ(row.file, parts.connectionFile);
        EXPECT_EQ(row.qualifier, parts.qualifier);
        EXPECT_EQ(row.property, parts.propertyName);
        EXPECT_EQ(row.dataset, parts.datasetPath);
        // An empty expected value stands for a variant that holds nothing, not for an empty
        // string. The row ends here because there is no string to read.
        if (!*row.value) {
            EXPECT_TRUE(parts.propertyValue.IsEmpty());
            continue;
        }
        // The type has to be settled before the next line, since bstrVal is the valid union member
        // only for VT_BSTR.
        ASSERT_EQ(VT_BSTR, parts.propertyValue.vt());
        EXPECT_EQ(row.value, std::wstring(BstrView(parts.propertyValue.get().bstrVal)));
    }
}

TEST(WexPathSplitTest, MakesHistoricalTimestampsDatesInAnyCase)
{
    DATE expected = 0;
    // The expected date is converted at run time under the user's locale instead of being written
    // as a number. If the conversion fails, the test stops before comparing anything.
    ASSERT_EQ(S_OK, VarDateFromStr(L"2024/01/31", LOCALE_USER_DEFAULT, 0, &expected));
    // Backslashes inside the parentheses belong to the value and do not split the path:
    // "2024\01\31" must give the same date as "2024/01/31". The second path adds a lower-case
    // property name and a space before the closing parenthesis.
    for (const wchar_t* path : {L"d.wex\\Q (HISTORICAL_TIMESTAMP: 2024\\01\\31)",
                                L"d.wex\\Q (historical_timestamp:2024/01/31 )"}) {
        GeodataServicePath parts;
        ASSERT_TRUE(SplitGeodataServicePath(path, parts));
        ASSERT_EQ(VT_DATE, parts.propertyValue.vt()) << Utf8(path);
        EXPECT_EQ(expected, parts.propertyValue.get().date);
    }
    // The property name decides the type, not the look of the value: the same date text under
    // another name stays a string.
    GeodataServicePath parts;
    ASSERT_TRUE(SplitGeodataServicePath(L"d.wex\\Q (HISTORICAL_MOMENT: 2024/01/31)", parts));
    EXPECT_EQ(VT_BSTR, parts.propertyValue.vt());
}

class WexCatalogPathParserTest : public DEUtilitiesTest {
protected:
    // Copying the GeoPackage first gives the relative name in "service.wex" a real target. This
    // form of copy_file throws on failure, so no test body runs without the data.
    WexCatalogPathParserTest()
    {
        // The workspace named relative to the connection file's folder.
        std::filesystem::copy_file(platform::SystemPathFromWide(CityGeoPackage()),
                                   folder_.path() / "St\xc3\xa4" "dte view.gpkg");
        // The literal is broken after \xa4 because a hexadecimal escape takes in every hex digit
        // that follows, and the "d" of "dte" is one.
        WriteText(folder_.path() / "service.wex",
                  "<GeodataService><Workspace>St\xc3\xa4" "dte view.gpkg</Workspace></GeodataService>");
        // The same file name, but one folder too high: the path climbs out of the folder that
        // holds the connection file.
        WriteText(folder_.path() / "escape.wex",
                  "<GeodataService><Workspace>../St\xc3\xa4" "dte view.gpkg</Workspace></GeodataService>");
        WriteText(folder_.path() / "remote.wex",
                  "<GeodataService><Workspace>https://host.test/a.gpkg</Workspace></GeodataService>");
    }

    // Appends the text as it stands, so callers supply the leading separator and may add a
    // qualifier and a dataset after the file name.
    std::wstring Path(const std::wstring& below) const { return folder_.path().wstring() + below; }
    // Each call works on a new parser, so whatever a second call finds again was not kept in the
    // parser object.
    static HRESULT Parse(const std::wstring& path, ComPtr<IName>& name)
    {
        return New<WexCatalogPathParser, IParseNameString>()->Parse(BString(path).get(), name.put());
    }

    ScopedFolder folder_;
};

TEST_F(WexCatalogPathParserTest, AnswersOnlyThePathFace)
{
    auto parser = New<WexCatalogPathParser, IParseNameString>();
    ComPtr<IUnknown> elements;
    EXPECT_EQ(E_NOINTERFACE, parser->QueryInterface(IWorkspaceDataElements::iid, elements.put_void()));
    auto internal = QueryAs<IKAVOInternalUnknown>(parser.get());
    ASSERT_TRUE(internal);
    EXPECT_STREQ(L"WexCatalogPathParser", internal->GetClassNameW());

    VARIANT_BOOL accepted = VARIANT_FALSE;
    // No "d.WEX" is ever written to the folder, so the answer rests on the text of the path, with
    // the extension in any case.
    EXPECT_EQ(S_OK, parser->CanParse(BString(Path(L"/d.WEX")).get(), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    // The variable still holds VARIANT_TRUE from the call before, so this also shows that a
    // refusal writes its answer.
    EXPECT_EQ(S_OK, parser->CanParse(BString(L"").get(), &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_EQ(E_POINTER, parser->CanParse(BString(L"d.wex").get(), nullptr));
    ComPtr<IName> name;
    // CanParse accepted this very path. Parse asks for more: a connection file, a qualifier and a
    // property with a value.
    EXPECT_EQ(E_INVALIDARG, Parse(Path(L"/d.WEX"), name)) << "no qualifier or property";
    EXPECT_EQ(E_INVALIDARG, Parse(Path(L"/service.wex\\Q (VERSION: )"), name)) << "an empty value";
    EXPECT_EQ(E_INVALIDARG, Parse(Path(L"/service.wex\\ (VERSION:v)"), name)) << "an empty qualifier";
    // Without parentheses the path cannot be split, which gives E_FAIL; the paths above do split
    // but lack a part, which gives E_INVALIDARG.
    EXPECT_EQ(E_FAIL, Parse(Path(L"/service.wex\\Q VERSION"), name));
    EXPECT_EQ(E_POINTER, parser->Parse(BString(L"d.wex").get(), nullptr));
}

TEST_F(WexCatalogPathParserTest, NamesTheQualifiedWorkspaceAndItsDatasets)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(Path(L"/service.wex\\Default (HISTORICAL_TIMESTAMP: 2024/01/31)"), name));
    auto workspace = QueryAs<IWorkspaceName>(name.get());
    ASSERT_TRUE(workspace);
    BString text;
    EXPECT_EQ(S_OK, workspace->get_PathName(text.put()));
    EXPECT_EQ(Path(L"/St\u00e4dte view.gpkg"), text.str());
    ComPtr<IPropertySet> properties;
    ASSERT_EQ(S_OK, workspace->get_ConnectionProperties(properties.put()));
    Variant value;
    // The connection properties carry the qualifier under a fixed key, and the property from the
    // parentheses under its own name, with the date type the split gave it.
    EXPECT_EQ(S_OK, properties->GetProperty(BString(L"QUALIFIER").get(), value.put()));
    EXPECT_EQ(L"Default", std::wstring(BstrView(value.get().bstrVal)));
    EXPECT_EQ(S_OK, properties->GetProperty(BString(L"HISTORICAL_TIMESTAMP").get(), value.put()));
    EXPECT_EQ(VT_DATE, value.vt());

    // This text without a dataset is both the start of the dataset paths below and the key of the
    // cache entry.
    const std::wstring view = Path(L"/service.wex\\Default (VERSION: v1)");
    ASSERT_EQ(S_OK, Parse(view + L"\\parcels", name));
    auto dataset = QueryAs<IDatasetName>(name.get());
    ASSERT_TRUE(dataset);
    EXPECT_EQ(S_OK, dataset->get_Name(text.put()));
    EXPECT_EQ(L"parcels", text.str());
    LONG type = 0;
    EXPECT_EQ(S_OK, dataset->get_Type(&type));
    EXPECT_EQ(5, type) << "a feature class";

    // The view's workspace waits in the dataset cache under the view's path.
    ComPtr<IUnknown> cached;
    ASSERT_EQ(S_OK, Impl()->FindCachedDataset(BString(view).get(), cached.put()));
    ASSERT_TRUE(cached);
    // The other separator and another dataset still lead to the same entry, because the part
    // before the separator is unchanged.
    ASSERT_EQ(S_OK, Parse(view + L"/owners", name));
    ASSERT_TRUE(name);
    ComPtr<IUnknown> again;
    ASSERT_EQ(S_OK, Impl()->FindCachedDataset(BString(view).get(), again.put()));
    EXPECT_TRUE(IsSameObject(cached.get(), again.get())) << "the second path is served from the cache";

    // A dataset the view lacks: S_OK without a name.
    EXPECT_EQ(S_OK, Parse(view + L"\\missing", name));
    EXPECT_FALSE(name);
}

TEST_F(WexCatalogPathParserTest, RefusesWorkspacesOutsideTheFileOrNotLocal)
{
    // Each file fails for its own reason: a path that climbs out, a web address, and a file that
    // was never written. Just failure is checked, not the code.
    for (const wchar_t* file : {L"/escape.wex", L"/remote.wex", L"/absent.wex"}) {
        ComPtr<IName> name;
        EXPECT_TRUE(FAILED(Parse(Path(file) + L"\\Q (VERSION: v)", name))) << Utf8(file);
        EXPECT_FALSE(name);
    }
    // These calls need no files: the function gets the XML text and the path of the connection
    // file, and answers an empty string for a refusal. Here the document type declaration is the
    // only oddity.
    EXPECT_EQ(L"", cloudlink::GeodataWorkspacePath("<!DOCTYPE a><GeodataService><Workspace>a.gpkg</Workspace>"
                                                   "</GeodataService>",
                                                   L"/x/s.wex"));
    EXPECT_EQ(L"", cloudlink::GeodataWorkspacePath("<GeodataService><Workspace>a.shp</Workspace></GeodataService>",
                                                   L"/x/s.wex"));
    // A relative name is joined to the folder of "/x/s.wex", giving "/x/sub/a.gdb", while the
    // absolute path below comes back unchanged.
    EXPECT_EQ(L"/x/sub/a.gdb", cloudlink::GeodataWorkspacePath(
                                   "<GeodataService><Workspace>sub/a.gdb</Workspace></GeodataService>", L"/x/s.wex"));
    EXPECT_EQ(L"/abs/a.gpkg", cloudlink::GeodataWorkspacePath(
                                  "<GeodataService><Workspace>/abs/a.gpkg</Workspace></GeodataService>", L"/x/s.wex"));
}

} // namespace
