/*
 * Checks the XML with which an expression data type describes the values an expression depends on.
 * Tests build source doubles and hand them to Describe, which puts them in an array, asks the SQL
 * type for the XML, parses it once to prove it well formed and returns the text for comparison.
 * The hooks set up by the fixture answer lookups from sources_, openable_ and repository_. A test
 * therefore has to fill these members before it calls Describe, and may change them between calls.
 */
#include "values/ExpressionValue.h"

#include "com/com.h"
#include "elemfound/GPLayer.h"
#include "elemfound/TableElements.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ExpressionDoubles.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "tables/GPMultiValue.h"
#include "toolrunner/IGPTableView.h"
#include "values/GPDouble.h"
#include "values/GPString.h"
#include "veltraxis/IGPMultiValue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>
#include <set>
#include <string>

namespace kavo {
namespace {

using namespace kavo::testing;

class ExpressionSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataPathHooks paths;
        // The owner is compared by object identity, because the caller may hold another interface
        // pointer to the same layer. A value that is not registered gives S_FALSE, meaning no data
        // source, and not an error.
        paths.getReportDataSource = [this](IUnknown* value, IUnknown** source) {
            for (const auto& [owner, held] : sources_)
                if (IsSameObject(owner.get(), value))
                    return held.copy_to(source);
            return S_FALSE;
        };
        // The lookup is by exact spelling, case included, so a path opens only if a test inserted
        // that very text. The element handed out is a bare array object: it shows that the path
        // opens, not what lies there.
        paths.getDataElementFromPath = [this](BSTR path, IUnknown** element) {
            if (!openable_.contains(BstrView(path).data()))
                return S_FALSE;
            return OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                    reinterpret_cast<void**>(element));
        };
        ScopedUtilitiesDoubles::SetDataPathHooks(std::move(paths));
        ProjectHooks project;
        // An empty repository_ gives S_FALSE, which is how a test runs without a map. The member
        // is read at call time, so assigning it later in a test still takes effect.
        project.getRepository = [this](IUnknown** repository) {
            return repository_ ? repository_.copy_to(repository) : S_FALSE;
        };
        ScopedUtilitiesDoubles::SetProjectHooks(std::move(project));
    }

    // The description of the values, as the SQL type gives it; it must be
    // well-formed XML.
    std::wstring Describe(std::initializer_list<ComPtr<IUnknown>> values)
    {
        ComPtr<IArray> dependencies;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, dependencies));
        // The order of the array is the order in which the items are expected in the XML. Null
        // members are added as they are, since a null dependency is one of the cases to describe.
        for (const auto& value : values)
            EXPECT_EQ(S_OK, dependencies->Add(value.get()));
        auto support = QueryAs<IGPValueUISupport>(New<GPSQLExpressionType, IGPDataType>().get());
        BString xml;
        EXPECT_EQ(S_OK, support->GetValueSupportXML(nullptr, dependencies.get(), xml.put()));
        // The parsed reader is thrown away. Parsing catches broken nesting or escaping that a test
        // which merely searches the text for a fragment would miss.
        ComPtr<IXMLSerializeData> parsed;
        EXPECT_EQ(S_OK, CreateXmlReader(xml.c_str(), parsed.put())) << xml.str();
        return xml.str();
    }

    // A table element at the path, with fields A and B.
    ComPtr<IGPValue> Table(const wchar_t* path, unsigned moreFaces = 0)
    {
        SourceSpec spec;
        // Extra faces change which form is chosen. With kElementImplSource a table whose path
        // opens can be given by its path, while the tests that leave it out look for the fields.
        spec.faces = kTableElementSource | kDataElementSource | moreFaces;
        spec.type = TypeNamed(L"DETable", IDEGdbTable7::iid);
        spec.text = path;
        spec.catalogPath = path;
        spec.fields = FieldsNamed({L"A", L"B"});
        return MakeSource(std::move(spec));
    }

    // A feature layer with the map layer identifier whose data is the table.
    ComPtr<IGPValue> Layer(LONG id, const ComPtr<IGPValue>& data)
    {
        SourceSpec spec;
        spec.faces = kLayerSource;
        spec.type = TypeNamed(L"GPFeatureLayer", IGPLayer::iid);
        spec.text = L"parcels";
        spec.layerId = id;
        auto layer = MakeSource(std::move(spec));
        // This entry is what ties the layer to its table, as getReportDataSource searches this
        // list. Both are stored as IUnknown, the pointer COM identity is defined on, and the list
        // keeps them alive for the rest of the test.
        sources_.emplace_back(QueryAs<IUnknown>(layer.get()), QueryAs<IUnknown>(data.get()));
        return layer;
    }

    static ComPtr<IUnknown> U(const ComPtr<IGPValue>& value) { return QueryAs<IUnknown>(value.get()); }

    ScopedValueClasses classes_;
    ScopedUtilitiesDoubles utilities_;
    // The data source of each layer (by its identity).
    std::vector<std::pair<ComPtr<IUnknown>, ComPtr<IUnknown>>> sources_;
    // Paths that getDataElementFromPath opens. A path missing here counts as naming nothing, which
    // makes a description fall back to the fields.
    std::set<std::wstring> openable_;
    // Null stands for having no repository at all, which differs from a repository that does not
    // know the layer.
    ComPtr<IUnknown> repository_;
};

// The item written for a dependency that has nothing to tell, so that its place in the list is
// kept.
constexpr wchar_t kEmptyItem[] = L"<item empty='true'/>";

TEST_F(ExpressionSourceTest, NothingToDescribeGivesOneEmptyItem)
{
    // Even without dependencies the source element is not left bare but holds one empty item.
    EXPECT_EQ(std::wstring(L"<source>") + kEmptyItem + L"</source>", Describe({}));
    // A null element, an object that is no value, an empty value.
    EXPECT_EQ(std::wstring(L"<source>") + kEmptyItem + kEmptyItem + kEmptyItem + L"</source>",
              Describe({nullptr, FieldsNamed({L"A"}).query<IUnknown>(), U(New<GPString, IGPValue>())}));

    auto support = QueryAs<IGPValueUISupport>(New<GPCalculatorExpressionType, IGPDataType>().get());
    BString xml;
    // A missing dependency array is a failure, unlike an empty one, and a missing output pointer
    // is reported as E_POINTER. The calculator type is used here because Describe asks only the
    // SQL type.
    EXPECT_EQ(E_FAIL, support->GetValueSupportXML(nullptr, nullptr, xml.put()));
    EXPECT_EQ(E_POINTER, support->GetValueSupportXML(nullptr, FieldsNamed({}).query<IUnknown>().get(), nullptr));
}

TEST_F(ExpressionSourceTest, ATextValueIsItsEscapedText)
{
    auto text = New<GPString, IGPString>();
    ASSERT_EQ(S_OK, text->put_Value(BString(L"A < 5 & B = 'x'").get()));
    EXPECT_EQ(L"<source><item datatype='GPString'>A &lt; 5 &amp; B = &apos;x&apos;</item></source>",
              Describe({text.query<IUnknown>()}));

    // The data type name is text too.
    SourceSpec odd;
    // The attribute is written in single quotes, so an unescaped apostrophe in the name would end
    // it early and break the XML.
    odd.type = TypeNamed(L"Odd'<Type>", IGPValue::iid);
    odd.text = L"v";
    odd.faces = kDataElementSource;
    EXPECT_EQ(L"<source><item datatype='Odd&apos;&lt;Type&gt;'>v</item></source>",
              Describe({U(MakeSource(std::move(odd)))}));
}

TEST_F(ExpressionSourceTest, ALayerTheRepositoryKnowsIsNamedByItsLayerId)
{
    auto data = Table(L"/data/city.gdb/parcels");
    const std::wstring layerItem = L"<source><item datatype='GPFeatureLayer' layer_id='3'/></source>";
    // The table has fields, yet the exact comparison shows that none are written: for a known
    // layer the identifier is enough.
    repository_ = RepositoryKnowing({3});
    EXPECT_EQ(layerItem, Describe({U(Layer(3, data))}));

    // Unknown to the repository, or without one: its table's fields, inline.
    for (auto repository : {RepositoryKnowing({4}), ComPtr<IUnknown>()}) {
        repository_ = repository;
        const std::wstring xml = Describe({U(Layer(3, data))});
        // A find result of 0 means the text starts with this fragment. So there is no layer_id
        // attribute, and the fields follow directly inside the item.
        EXPECT_EQ(0u, xml.find(L"<source><item datatype='GPFeatureLayer'><Fields ")) << xml;
        EXPECT_NE(std::wstring::npos, xml.find(L"<Name>B</Name>")) << xml;
    }
}

TEST_F(ExpressionSourceTest, ALayerOutsideAMapIsDescribedByItsData)
{
    // The data source stands in for the layer (the item keeps the layer's
    // data type): a table that its path names is given by its path.
    auto data = Table(L"/data/city.gdb/parcels", kElementImplSource);
    // Making the path openable is what selects the short form. After the clear below, the same
    // table is described by its fields.
    openable_.insert(L"/data/city.gdb/parcels");
    EXPECT_EQ(L"<source><item datatype='GPFeatureLayer'>/data/city.gdb/parcels</item></source>",
              Describe({U(Layer(0, data))}));
    // One whose path names nothing comes with its fields.
    openable_.clear();
    // An identifier of -1 is treated like 0 here: neither leads to a layer_id item, and the data
    // source decides.
    EXPECT_NE(std::wstring::npos, Describe({U(Layer(-1, data))}).find(L"<Name>A</Name>"));
}

TEST_F(ExpressionSourceTest, ConnectionKindAndElementFlagChooseTheForm)
{
    // Outside a map, a layer on a connection of the source kind keeps its
    // layer face and so comes with its data's fields.
    auto data = Table(L"/data/city.gdb/parcels", kElementImplSource);
    // The path opens, so a plain layer over this table would be given by its path. The connection
    // is thus the one thing that makes the fields appear.
    openable_.insert(L"/data/city.gdb/parcels");
    SourceSpec spec;
    spec.faces = kLayerSource;
    spec.type = TypeNamed(L"GPFeatureLayer", IGPLayer::iid);
    spec.layerId = 0;
    spec.connection = SourceKindConnection();
    auto layer = MakeSource(std::move(spec));
    // The pair is registered by hand because Layer() has no way to pass a connection.
    sources_.emplace_back(U(layer), U(data));
    EXPECT_NE(std::wstring::npos, Describe({U(layer)}).find(L"<Name>A</Name>"));

    // A flagged dataset element that its path names is given by its
    // standard path.
    SourceSpec flagged;
    flagged.faces = kDatasetSource | kFlaggedSource;
    flagged.type = TypeNamed(L"DEFeatureClass", IGPValue::iid);
    // The standard form drops the "." step and lets ".." cancel the folder before it, so
    // /data/./city.gdb/../city.gdb/roads becomes /data/city.gdb/roads.
    flagged.text = L"/data/./city.gdb/../city.gdb/roads";
    // The raw spelling is what opens; the shortened path is not in the set.
    openable_.insert(flagged.text);
    EXPECT_EQ(L"<source><item datatype='DEFeatureClass'>/data/city.gdb/roads</item></source>",
              Describe({U(MakeSource(flagged))}));
    // A flag that is set keeps it to its text.
    flagged.flag = 1;
    // The path is still openable, so the flag alone accounts for the unshortened text. The spec is
    // copied into MakeSource and not moved, which lets it be used twice.
    EXPECT_EQ(L"<source><item datatype='DEFeatureClass'>/data/./city.gdb/../city.gdb/roads</item></source>",
              Describe({U(MakeSource(flagged))}));
}

TEST_F(ExpressionSourceTest, InMemoryTablesAndLayerFileTablesComeWithTheirFields)
{
    // The in-memory prefix counts in either letter case and with either slash, and the layer file
    // extension counts in capitals and in the middle of a path.
    for (const wchar_t* path : {L"IN_MEMORY\\owners", L"in_memory/x", L"/data/roads.LYRX/roads"}) {
        // Each path is made openable on purpose: the fields must come although the short form
        // would be possible.
        openable_.insert(path);
        const std::wstring xml = Describe({U(Table(path, kElementImplSource))});
        EXPECT_NE(std::wstring::npos, xml.find(L"<Name>A</Name>")) << path;
        // The fields are embedded in an item, and an XML declaration may stand only at the very
        // start of a document.
        EXPECT_EQ(std::wstring::npos, xml.find(L"<?xml")) << xml;
    }
    // A table with a full name that its path names: only the path.
    openable_.insert(L"/data/t.dbf");
    SourceSpec named;
    named.faces = kTableElementSource | kElementImplSource;
    named.type = TypeNamed(L"DETable", IDEGdbTable7::iid);
    named.text = L"/data/t.dbf";
    named.hasFullName = true;
    named.fields = FieldsNamed({L"A"});
    EXPECT_EQ(L"<source><item datatype='DETable'>/data/t.dbf</item></source>",
              Describe({U(MakeSource(std::move(named)))}));
}

TEST_F(ExpressionSourceTest, ARasterWithoutFieldsGetsTheOneValueField)
{
    SourceSpec raster;
    raster.faces = kTableElementSource | kRasterSource;
    raster.type = TypeNamed(L"DERasterBand", IGPValue::iid);
    raster.text = L"in_memory\\dem";
    // An empty field collection, not a missing one, is what brings in the substitute VALUE field.
    raster.fields = FieldsNamed({});
    const std::wstring xml = Describe({U(MakeSource(std::move(raster)))});
    EXPECT_NE(std::wstring::npos, xml.find(L"<Name>VALUE</Name><Type>kavoFieldTypeDouble</Type>")) << xml;
    // The prefix has to be declared in the fragment itself, or type names written with it could
    // not be resolved.
    EXPECT_NE(std::wstring::npos, xml.find(std::wstring(L"xmlns:typens='") + c_xml_ns_kavo + L"'")) << xml;
}

TEST_F(ExpressionSourceTest, ListsAndTablesAreDescribedMemberByMember)
{
    auto list = New<GPMultiValue, IGPMultiValue>();
    ASSERT_EQ(S_OK, list->AddValue(Table(L"in_memory\\first").get()));
    ASSERT_EQ(S_OK, list->AddValue(Table(L"in_memory\\second").get()));
    const std::wstring xml = Describe({list.query<IUnknown>()});
    EXPECT_EQ(2u, [&] {
        std::size_t items = 0;
        // The trailing space in the search text matches opening tags that carry an attribute and
        // skips closing tags. Two members must give exactly two items, with no extra one for the
        // list.
        for (auto at = xml.find(L"<item "); at != std::wstring::npos; at = xml.find(L"<item ", at + 1))
            ++items;
        return items;
    }());
    EXPECT_EQ(L"<source>" + std::wstring(kEmptyItem) + L"</source>",
              Describe({New<GPMultiValue, IGPMultiValue>().query<IUnknown>()}));

    // A value table's record of a number and a table view gives one item.
    SourceSpec view;
    view.faces = kTableViewSource;
    view.type = TypeNamed(L"GPTableView", IGPTableView::iid);
    view.text = L"owners view";
    repository_ = RepositoryKnowing({7});
    view.layerId = 7;
    // The record has two cells, but the exact comparison below allows one item: the number adds
    // nothing, not even an empty item.
    auto table = ValueTableOf({{U(New<GPDouble, IGPValue>()), U(MakeSource(std::move(view)))}});
    EXPECT_EQ(L"<source><item datatype='GPTableView' layer_id='7'/></source>", Describe({U(table)}));
}

} // namespace
} // namespace kavo
