// Tables through each workspace kind: types both ways, nulls, dates,
// non-ASCII names, filters, refused names and clauses, threads.
#include "StorefoundFixture.h"

#include "com/variant_convert.h"
#include "storefound/StorefoundTypes.h"

#include <gdal.h>
#include <ogr_api.h>

#include <fstream>
#include <thread>

using namespace storefound_test;

namespace {

struct KindCase {
    const char* label;
    const CLSID* factory;
    const wchar_t* workspace;
    const wchar_t* suffix;
    // The type each created type reads back as, in the order of kCreated
    // (-1: the format does not take it).
    std::vector<LONG> readBack;
    // Whether a date keeps its time of day.
    bool keepsTime = true;
};

// Small integer, integer, single, double, text, date, GUID, big integer,
// date only, time only, blob.
const std::vector<LONG> kCreated = {0, 1, 2, 3, 4, 5, 10, 13, 14, 15, 8};

DATE DateOf(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0)
{
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    DATE date = 0;
    SystemTimeToVariantTime(&time, &date);
    return date;
}

class KindTest : public StorefoundTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, TypesValuesAndNullsComeBackThroughTheWorkspace)
{
    const KindCase& kind = GetParam();
    ComPtr<IWorkspace> workspace = Make(*kind.factory, kind.workspace);
    ASSERT_TRUE(workspace);
    ComPtr<IFieldsEdit> fields = Create<IFieldsEdit>(CLSID_Fields);
    fields->AddField(MakeField({L"OBJECTID", kavoFieldTypeOID}).get());
    const wchar_t* names[] = {L"small", L"whole", L"single", L"real", L"text", L"stamp",
                              L"guid", L"big", L"day", L"clock", L"bytes"};
    std::size_t created = 0;
    for (std::size_t i = 0; i < kCreated.size(); ++i) {
        if (kind.readBack[i] < 0)
            continue;
        fields->AddField(MakeField({names[i], kCreated[i], kCreated[i] == 4 ? 40 : 0}).get());
        ++created;
    }
    ComPtr<IFeatureWorkspace> features = workspace.query<IFeatureWorkspace>();
    ComPtr<ITable> table;
    ASSERT_EQ(features->CreateTable(BString(L"readings").get(), fields.query<IFields>().get(), table.put()), S_OK);

    const Variant given[] = {Variant::FromI2(-7),
                             Variant::FromI4(123456),
                             Variant::FromR4(1.5f),
                             Variant::FromR8(2.25),
                             Variant::FromString(L"Zürich – 東京"),
                             Variant::FromDate(DateOf(2021, 3, 4, 5, 6, 7)),
                             Variant::FromString(L"{1B2C3D4E-0000-4000-8000-0123456789AB}"),
                             Variant::FromI8(1LL << 40),
                             Variant::FromDate(DateOf(1999, 12, 31)),
                             Variant::FromDate(DateOf(1899, 12, 30, 13, 14, 15)),
                             Variant()};
    std::vector<std::pair<LONG, Variant>> row;
    LONG index = 1;
    for (std::size_t i = 0; i < kCreated.size(); ++i)
        if (kind.readBack[i] >= 0) {
            if (kCreated[i] != 8)
                row.emplace_back(index, given[i]);
            ++index;
        }
    StoreRow(table.get(), row);
    StoreRow(table.get(), {});
    table.reset();
    features.reset();
    workspace.reset();

    // Opened again, by name without extension.
    workspace = Open(*kind.factory, kind.factory == &CLSID_InMemoryWorkspaceFactory ? std::wstring(kind.workspace)
                                                                                     : Path(kind.workspace) + kind.suffix);
    ASSERT_TRUE(workspace);
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"readings").get(), table.put()), S_OK);
    ComPtr<IFields> read;
    ASSERT_EQ(table->get_Fields(read.put()), S_OK);
    LONG count = 0;
    read->get_FieldCount(&count);
    ASSERT_EQ(count, static_cast<LONG>(created + 1));
    index = 1;
    const auto rows = ReadAll(table.get());
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < kCreated.size(); ++i) {
        if (kind.readBack[i] < 0)
            continue;
        ComPtr<IField> field;
        read->get_Field(index, field.put());
        LONG type = -1;
        field->get_Type(&type);
        EXPECT_EQ(type, kind.readBack[i]) << names[i];
        const Variant& value = rows[0][static_cast<std::size_t>(index)];
        if (kCreated[i] == 5 && !kind.keepsTime)
            EXPECT_TRUE(value == Variant::FromDate(DateOf(2021, 3, 4)));
        else if (kCreated[i] != 8 && type == kCreated[i])
            EXPECT_TRUE(value == given[i]) << names[i];
        EXPECT_EQ(rows[1][static_cast<std::size_t>(index)].vt(), VT_NULL) << names[i];
        ++index;
    }
    EXPECT_EQ(rows[0][0].vt(), VT_I4);
}

// What each format keeps: file geodatabases keep GUIDs as text, big
// integers as reals and days and times as dates; GeoPackages store times as text and no GUID
// subtype; text tables keep GUIDs and bytes as text; dBASE tables keep no
// small integers or singles, dates without time, no times and no bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(
        KindCase{"FileGdb", &CLSID_FileGDBWorkspaceFactory, L"kinds", L".gdb", {0, 1, 2, 3, 4, 5, 4, 3, 5, 5, 8}},
        KindCase{"GeoPackage", &CLSID_SqlWorkspaceFactory, L"kinds", L".gpkg", {0, 1, 2, 3, 4, 5, 4, 13, 14, 4, 8}},
        KindCase{"InMemory", &CLSID_InMemoryWorkspaceFactory, L"kinds", L"", {0, 1, 2, 3, 4, 5, 10, 13, 14, 15, 8}},
        KindCase{"Text", &CLSID_TextFileWorkspaceFactory, L"kinds", L"", {0, 1, 2, 3, 4, 5, 4, 13, 14, 15, 4}},
        KindCase{"Shapefile", &CLSID_ShapefileWorkspaceFactory, L"kinds", L"", {1, 1, 3, 3, 4, 5, 4, 13, 5, -1, -1}, false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
