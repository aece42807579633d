// The utilities object's operations built so far: values unpacked from the
// elements that carry them, values made from text for data types that do
// not denote data, and table elements of table paths.
#include "tables/ListTestClasses.h"

#include "dataelements/DEUtilities.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/VariableDouble.h"
#include "support/ValueProbes.h"
#include "tables/GPTableView.h"
#include "tables/GPValueTable.h"
#include "toolrunner/IGPValueTable.h"
#include "elemfound/IGPVariable.h"
#include "storefound/IField.h"
#include "values/GPLong.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPUtilities.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kavo;
using namespace kavo::testing;

// An object that answers the identifier of one kind, for the questions
// that only ask whether it answers; its other calls are never made.
template <class Kind>
class KindProbe final : public Unknown, public IClone {
    KAVO_INTERFACES(KindProbe, AnswerAs<Kind, IClone>)

public:
    KindProbe() : Unknown(nullptr) {}
    HRESULT Clone(IClone**) override { return E_NOTIMPL; }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    HRESULT IsEqual(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    ~KindProbe() override = default;
};

template <class Kind>
ComPtr<IUnknown> NewProbe()
{
    auto* probe = new KindProbe<Kind>();
    ComPtr<IUnknown> result(probe->NonDelegatingUnknown());
    probe->Release();
    return result;
}

class UtilitiesTest : public ::testing::Test {
protected:
    ScopedListClasses classes_;
};

// A sink that answers the utilities object's outgoing interface, or does
// not; the test reads how many references others hold on it.
class EventsSink final : public IUnknown {
public:
    explicit EventsSink(bool answers) : answers_(answers) {}
    EventsSink(const EventsSink&) = delete;
    EventsSink& operator=(const EventsSink&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IUnknown::iid && (!answers_ || riid != IID_GPUtilitiesEvents))
            return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    ULONG refs() const { return refs_; }

private:
    bool answers_;
    ULONG refs_ = 0;
};

TEST_F(UtilitiesTest, OffersOneConnectionPointForItsOutgoingInterface)
{
    auto container = Create<IConnectionPointContainer>(CLSID_GPUtilities);
    ASSERT_TRUE(container);
    EXPECT_TRUE(IsSameObject(container.get(), Create<IGPUtilities4>(CLSID_GPUtilities).get()));

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(S_OK, container->EnumConnectionPoints(points.put()));
    IConnectionPoint* listed[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, points->Next(2, listed, &fetched));
    ASSERT_EQ(1u, fetched);
    const auto only = ComPtr<IConnectionPoint>::attach(listed[0]);
    IID outgoing = GUID_NULL;
    ASSERT_EQ(S_OK, only->GetConnectionInterface(&outgoing));
    EXPECT_EQ(IID_GPUtilitiesEvents, outgoing);

    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(S_OK, container->FindConnectionPoint(IID_GPUtilitiesEvents, point.put()));
    EXPECT_EQ(only.get(), point.get());
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(E_NOINTERFACE, container->FindConnectionPoint(IGPUtilities4::iid, none.put()));
    EXPECT_FALSE(none);
    ComPtr<IConnectionPointContainer> owner;
    ASSERT_EQ(S_OK, point->GetConnectionPointContainer(owner.put()));
    EXPECT_TRUE(IsSameObject(owner.get(), container.get()));

    // A sink of the outgoing interface is held until it is unadvised; one
    // of another interface is refused.
    EventsSink sink(true);
    EventsSink stranger(false);
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
    EXPECT_GE(cookie, kFirstConnectionCookie);
    EXPECT_EQ(1u, sink.refs());
    DWORD refused = 1;
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point->Advise(&stranger, &refused));
    EXPECT_EQ(0u, refused);
    ASSERT_EQ(S_OK, point->Unadvise(cookie));
    EXPECT_EQ(0u, sink.refs());
    EXPECT_EQ(0u, stranger.refs());
}

TEST_F(UtilitiesTest, UnpacksVariablesParametersAndEnvironments)
{
    auto utilities = Create<IGPUtilities4>(CLSID_GPUtilities);
    auto value = Create<IGPValue>(CLSID_GPLong);
    ComPtr<IGPValue> out;
    EXPECT_EQ(S_OK, utilities->UnpackGPValue(nullptr, out.put()));
    EXPECT_FALSE(out);
    EXPECT_EQ(E_POINTER, utilities->UnpackGPValue(value.get(), nullptr));
    ASSERT_EQ(S_OK, utilities->UnpackGPValue(value.get(), out.put()));
    EXPECT_EQ(value.get(), out.get());

    // A parameter whose value is a variable of a variable.
    auto inner = NewVariable(value.get());
    auto outer = NewVariable(AsValue(inner.get()));
    auto parameter = Create<IGPParameterEdit3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, parameter->putref_Value(AsValue(outer.get())));
    ASSERT_EQ(S_OK, utilities->UnpackGPValue(parameter.get(), out.put()));
    EXPECT_EQ(value.get(), out.get());

    auto environment = Create<IGPEnvironment>(CLSID_GPEnvironment);
    ASSERT_EQ(S_OK, environment->putref_Value(value.get()));
    ASSERT_EQ(S_OK, utilities->UnpackGPValue(environment.get(), out.put()));
    EXPECT_TRUE(Equal(value.get(), out.get()));

    // A chain that never ends is given up.
    auto endless = NewVariable();
    EXPECT_EQ(E_FAIL, utilities->UnpackGPValue(AsValue(endless.get()), out.put()));
    EXPECT_FALSE(out);
}

TEST_F(UtilitiesTest, MakesValuesOfTypesThatDoNotDenoteData)
{
    auto utilities = Create<IGPUtilities4>(CLSID_GPUtilities);
    ComPtr<IGPValue> value;
    BString text(L"12");
    ASSERT_EQ(S_OK, utilities->MakeDataElementFromValue(text.get(), Create<IGPDataType>(CLSID_GPLongType).get(), 0,
                                                        value.put()));
    EXPECT_EQ(L"12", TextOf(value.get()));
    BString bad(L"x");
    EXPECT_TRUE(FAILED(utilities->MakeDataElementFromValue(bad.get(), Create<IGPDataType>(CLSID_GPLongType).get(), 0,
                                                          value.put())));
    EXPECT_FALSE(value);
    // Without a type and with no data element utilities nothing makes it.
    EXPECT_EQ(E_FAIL, utilities->MakeDataElementFromValue(text.get(), nullptr, 0, value.put()));
    // The same object on every request of the thread.
    EXPECT_EQ(utilities.get(), Create<IGPUtilities4>(CLSID_GPUtilities).get());
}

// The answer for a data type is kept on it, but not for a value table type,
// which is asked about its first column: that can change between asks.
// A value table's text is made by the table type, whatever its columns
// hold, unless it is the one data path of a join.
TEST_F(UtilitiesTest, ValueTablesAreMadeByTheirTypes)
{
    auto utilities = Create<IGPUtilities4>(CLSID_GPUtilities);
    auto longType = Create<IGPDataType>(CLSID_GPLongType);
    auto dataType = ComPtr<IGPDataType>::attach(new kavo::GPTableViewType(nullptr));
    BString text(L"12");
    for (const auto& column : {longType, dataType}) {
        auto table = ComPtr<IGPValueTableType>::attach(new kavo::GPValueTableType(nullptr));
        ASSERT_EQ(S_OK, table->AddDataType(column.get(), nullptr, 0, nullptr));
        auto tableType = table.query<IGPDataType>();
        ComPtr<IGPValue> direct;
        const HRESULT made = tableType->CreateValue(text.get(), direct.put());
        ComPtr<IGPValue> value;
        EXPECT_EQ(made, utilities->MakeDataElementFromValue(text.get(), tableType.get(), 0, value.put()));
        EXPECT_EQ(static_cast<bool>(direct), static_cast<bool>(value));
    }
}

TEST_F(UtilitiesTest, TellsDataKindsAndFindsNoLayerFilesOrConnectionsYet)
{
    auto utilities = Create<IGPUtilities4>(CLSID_GPUtilities);
    const std::pair<const char*, ComPtr<IUnknown>> cases[] = {
        {"a data element", NewProbe<IDataElement>()},
    };
    VARIANT_BOOL isData = VARIANT_FALSE;
    for (const auto& [what, object] : cases) {
        ASSERT_EQ(S_OK, utilities->IsDataValue(object.get(), &isData)) << what;
        EXPECT_EQ(VARIANT_TRUE, isData) << what;
    }
    for (const auto& plain : {Create<IUnknown>(CLSID_GPLongType), Create<IUnknown>(CLSID_GPLong), ComPtr<IUnknown>()}) {
        ASSERT_EQ(S_OK, utilities->IsDataValue(plain.get(), &isData));
        EXPECT_EQ(VARIANT_FALSE, isData);
    }
    EXPECT_EQ(E_POINTER, utilities->IsDataValue(nullptr, nullptr));

    ComPtr<IUnknown> layerFile;
    ComPtr<IName> connection;
    EXPECT_EQ(S_OK, utilities->GetLayerFileOfValue(Create<IUnknown>(CLSID_GPLong).get(), layerFile.put()));
    EXPECT_FALSE(layerFile);
    // No name stands behind an element without a path: no connection.
    EXPECT_TRUE(FAILED(utilities->GetServerConnectionName(NewProbe<IDataElement>().get(), connection.put())));
    EXPECT_FALSE(connection);
}

// The data element utilities match: "*" any run, "^*" a star.
TEST_F(UtilitiesTest, MatchesPathsAgainstPatterns)
{
    ScopedClass elements(CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>());
    auto utilities = Create<IGPUtilities4>(CLSID_GPUtilities);
    VARIANT_BOOL matches = VARIANT_FALSE;
    EXPECT_EQ(S_OK, utilities->IsSamePathPrefix(BString(L"tif*").get(), BString(L"TIFF").get(), &matches));
    EXPECT_TRUE(matches);
    EXPECT_EQ(S_FALSE, utilities->IsSamePathPrefix(BString(L"^*").get(), BString(L"x").get(), &matches));
    EXPECT_FALSE(matches);
    EXPECT_EQ(S_OK, utilities->IsSamePathPrefix(BString(L"^*").get(), BString(L"*").get(), nullptr));
    utilities.reset();
    ReleaseThreadUtilities();
}

} // namespace

namespace {

TEST_F(UtilitiesTest, MakesTableElementsOfTablePaths)
{
    const auto folder = std::filesystem::temp_directory_path() / ("veltraxis-utilities-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "roads.csv") << "name,lanes\nMain,2\n";
    auto utilities = Create<IGPUtilities4>(CLSID_GPUtilities);
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, utilities->MakeDataElement(BString((folder / "roads.csv").wstring()).get(), nullptr, nullptr,
                                               element.put()));
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, element.query<IDETable>()->get_Fields(fields.put()));
    LONG count = 0;
    EXPECT_EQ(S_OK, fields->get_FieldCount(&count));
    EXPECT_EQ(3, count);
    EXPECT_EQ((folder / "roads.csv").wstring(), TextOf(element.get(), &IDataElement::get_CatalogPath));
    // Paths that name no table: no element.
    for (const std::wstring& path : {(folder / "missing.csv").wstring(), (folder / "notes").wstring(), std::wstring()}) {
        EXPECT_TRUE(FAILED(utilities->MakeDataElement(BString(path).get(), nullptr, nullptr, element.put())));
        EXPECT_FALSE(element);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
