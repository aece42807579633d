// The report value resolved through the utilities double: setting it from
// a project report's name, creating values by the type, resolving a text
// with variables, the XML form of resolved and unresolved reports, and its
// stream bytes by document version.
#include "tables/GPReport.h"

#include "elemfound/DataElement.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/SchemaData.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPValueResolver.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo::testing {
namespace {

std::wstring PathOf(IUnknown* report)
{
    BString path;
    EXPECT_EQ(S_OK, QueryAs<IGPReport>(report)->get_Path(path.put()));
    return path.str();
}

LONG ThreadOf(IUnknown* report)
{
    LONG thread = 0;
    EXPECT_EQ(S_OK, QueryAs<IGPReport>(report)->get_CIMThreadID(&thread));
    return thread;
}

// A resolver that stands "Sales" for the variable "%report%".
class ReplacingResolver final : public Unknown, public IGPValueExpressionHelper {
    KAVO_INTERFACES(ReplacingResolver, IGPValueExpressionHelper)

public:
    explicit ReplacingResolver(IUnknown* outer) : Unknown(outer) {}

    HRESULT ResolveValue(IGPValue*, IUnknown*, IGPValue**) override { return E_NOTIMPL; }
    HRESULT GetVariableNames(BSTR, IStringArray**) override { return E_NOTIMPL; }
    HRESULT ResolveText(BSTR text, IUnknown*, BSTR* resolved) override
    {
        std::wstring replaced(BstrView(text));
        if (const std::size_t at = replaced.find(L"%report%"); at != std::wstring::npos)
            replaced.replace(at, 8, L"Sales");
        return BString(replaced).copy_to(resolved);
    }

private:
    ~ReplacingResolver() override = default;
};

// The project holds one report, "Sales", on document-model thread 3.
class ReportResolution : public ::testing::Test {
protected:
    ReportResolution()
    {
        EXPECT_EQ(S_OK, RegisterXmlType(L"GPReport", CLSID_GPReport));
        ProjectHooks hooks;
        hooks.getReportCIMDef = [](BSTR name, IUnknown** report) -> HRESULT {
            if (SysStringLen(name) == 0)
                return S_FALSE;
            if (BstrView(name) != L"Sales")
                return S_OK;
            auto made = Made<IGPReport>(CLSID_GPReport);
            EXPECT_EQ(S_OK, made->put_NameString(BString(L"Sales").get()));
            EXPECT_EQ(S_OK, made->put_Path(BString(L"CIMPATH=report/sales.json").get()));
            EXPECT_EQ(S_OK, made->put_CIMThreadID(3));
            *report = QueryAs<IUnknown>(made.get()).detach();
            return S_OK;
        };
        ScopedUtilitiesDoubles::SetProjectHooks(hooks);
    }
    ~ReportResolution() override { RevokeXmlType(L"GPReport"); }

    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass report_{CLSID_GPReport, ScopedClass::Plain<GPReport>()};
    ScopedClass reportType_{CLSID_GPReportType, ScopedClass::Plain<GPReportType>()};
};

TEST_F(ReportResolution, AProjectReportsNameTakesItsPathAndThread)
{
    auto report = Made<IGPValue>(CLSID_GPReport);
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, report->SetAsText(BString(L"Sales").get(), message.put()));
    EXPECT_FALSE(message);
    EXPECT_EQ(L"Sales", TextOf(report.get()));
    EXPECT_EQ(L"CIMPATH=report/sales.json", PathOf(report.get()));
    EXPECT_EQ(3, ThreadOf(report.get()));
    EXPECT_FALSE(IsEmptyValue(report.get()));

    // Another name drops what the last one resolved to.
    ASSERT_EQ(S_FALSE, report->SetAsText(BString(L"Inventory").get(), message.put()));
    EXPECT_FALSE(message);
    EXPECT_EQ(L"Inventory", TextOf(report.get()));
    EXPECT_EQ(L"", PathOf(report.get()));
    EXPECT_EQ(-1, ThreadOf(report.get()));
    EXPECT_TRUE(IsEmptyValue(report.get()));
    EXPECT_EQ(2, ScopedUtilitiesDoubles::Calls("GetReportCIMDef"));
    EXPECT_EQ(E_POINTER, report->SetAsText(BString(L"Sales").get(), nullptr));
}

// The type makes the project's report, else a data element of the path,
// else a report that keeps the text as its name.
TEST_F(ReportResolution, TheTypeMakesReportsElementsOrKeptNames)
{
    DataPathHooks hooks;
    hooks.makeDataElement = [](BSTR path, IDEBrowseOptions*, IUnknown** element) -> HRESULT {
        if (!BstrView(path).ends_with(L".rptx"))
            return E_FAIL;
        auto file = Made<IDataElement>(CLSID_DEFile);
        EXPECT_EQ(S_OK, file->put_CatalogPath(path));
        // The double hands the slot on as the element.
        *element = reinterpret_cast<IUnknown*>(file.detach());
        return S_OK;
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    auto type = Made<IGPDataType>(CLSID_GPReportType);

    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"Sales").get(), value.put()));
    EXPECT_EQ(3, ThreadOf(value.get()));

    ASSERT_EQ(S_OK, type->CreateValue(BString(L"/data/summary.rptx").get(), value.put()));
    ASSERT_TRUE(QueryAs<IDataElement>(value.get()));
    EXPECT_FALSE(QueryAs<IGPReport>(value.get()));
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, type->ValidateValue(value.get(), nullptr, message.put()));
    VARIANT_BOOL error = VARIANT_TRUE;
    ASSERT_EQ(S_OK, message->IsError(&error));
    EXPECT_EQ(VARIANT_FALSE, error);

    ASSERT_EQ(S_OK, type->CreateValue(BString(L"Inventory").get(), value.put()));
    EXPECT_EQ(L"Inventory", TextOf(value.get()));
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

// A text whose variables stand for another text becomes a value of the
// report's type made from that text; one that stays as it is gives none.
TEST_F(ReportResolution, ResolvingVariablesMakesAValueOfTheReplacedText)
{
    ScopedClass resolver(CLSID_GPValueResolver, ScopedClass::Plain<ReplacingResolver>());
    std::wstring asked;
    ScopedUtilitiesDoubles::OnMakeDataElementFromValue([&](BSTR text, IGPDataType* type, IGPValue** value) {
        asked = BstrView(text);
        EXPECT_TRUE(QueryAs<IGPReportType>(type));
        *value = Made<IGPValue>(CLSID_GPReport).detach();
        return S_OK;
    });
    struct Case {
        const wchar_t* text;
        const wchar_t* asked; // null: no value made
    };
    for (const Case c : {Case{L"%report%", L"Sales"}, Case{L"Sales", nullptr}, Case{L"", nullptr}}) {
        auto report = Made<IGPReport>(CLSID_GPReport);
        ASSERT_EQ(S_OK, report->put_NameString(BString(c.text).get()));
        asked.clear();
        ComPtr<IGPValue> resolved;
        ASSERT_EQ(S_OK, QueryAs<IGPValueExpression>(report.get())->ResolveValue(nullptr, resolved.put())) << c.text;
        EXPECT_EQ(c.asked != nullptr, static_cast<bool>(resolved)) << c.text;
        EXPECT_EQ(c.asked ? c.asked : L"", asked) << c.text;
    }
}

// A resolved report keeps its path through the XML form; an unresolved one
// its name; the form's type is the report's.
TEST_F(ReportResolution, XmlFormReadsBackResolvedAndUnresolvedReports)
{
    for (const wchar_t* text : {L"Sales", L"Inventory"}) {
        auto report = Made<IGPValue>(CLSID_GPReport);
        ComPtr<IGPMessage> message;
        ASSERT_TRUE(SUCCEEDED(report->SetAsText(BString(text).get(), message.put())));
        const std::wstring xml = XmlOf(report.get(), L"Report");
        EXPECT_NE(std::wstring::npos, xml.find(L"GPReport")) << xml;
        ComPtr<IUnknown> read;
        ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPReport", IUnknown::iid, read.put_void())) << xml;
        EXPECT_TRUE(Equal(read.get(), report.get())) << xml;
        EXPECT_EQ(PathOf(report.get()), PathOf(read.get()));
        EXPECT_EQ(std::wstring(text), TextOf(QueryAs<IGPValue>(read.get()).get()));
    }
    // An emptied report writes the base part alone.
    auto report = Made<IGPValue>(CLSID_GPReport);
    ASSERT_EQ(S_OK, report->Empty());
    EXPECT_EQ(std::wstring::npos, XmlOf(report.get(), L"Report").find(L"Namestring"));
}

// Documents older than the newer line get nothing; the newer line the
// version, the base part, name string, path and thread id.
TEST_F(ReportResolution, StreamBytesByDocumentVersion)
{
    auto report = Made<IGPValue>(CLSID_GPReport);
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, report->SetAsText(BString(L"Sales").get(), message.put()));
    teststreams::Bytes bytes;
    for (kavoTerrixVersion older : {0, 5, 20}) {
        ASSERT_EQ(S_OK, SaveFor(older, report.get(), bytes));
        EXPECT_TRUE(bytes.empty()) << older;
    }
    teststreams::Bytes first;
    for (kavoTerrixVersion newer : {100, 101, 370}) {
        ASSERT_EQ(S_OK, SaveFor(newer, report.get(), bytes));
        ASSERT_GE(bytes.size(), 6u);
        EXPECT_EQ((teststreams::Bytes{1, 0}), teststreams::Bytes(bytes.begin(), bytes.begin() + 2)) << newer;
        EXPECT_EQ((teststreams::Bytes{3, 0, 0, 0}), teststreams::Bytes(bytes.end() - 4, bytes.end())) << newer;
        if (first.empty())
            first = bytes;
        EXPECT_EQ(first, bytes) << newer;
    }
    auto loaded = Made<IGPValue>(CLSID_GPReport);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), first));
    EXPECT_EQ(3, ThreadOf(loaded.get()));
    EXPECT_EQ(L"CIMPATH=report/sales.json", PathOf(loaded.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    first[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(Made<IGPValue>(CLSID_GPReport).get(), first));
}

} // namespace
} // namespace kavo::testing
