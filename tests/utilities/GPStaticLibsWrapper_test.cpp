#include "utilities/core/GPStaticLibsWrapper.h"
#include "utilities/core/StaticLibsForms.h"

#include "cloudlink/StaticFunctions.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/utf8.h"
#include "com/variant.h"
#include "docmodel/DataConnection.h"
#include "echowork/StaticFunctions.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "gridfound/StaticFunctions.h"
#include "oxbase/BString.h"
#include "oxbase/KAVOSxS.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StaticFunctions.h"
#include "recordwork/StaticFunctions.h"
#include "server/ClassFactory.h"
#include "storefound/StaticFunctions.h"
#include "storefound/WorkspaceVersioning.h"
#include "support/ScopedClass.h"
#include "tierwork/StaticFunctions.h"
#include "toolrunner/StaticFunctions.h"
#include "veltraxis/StaticLibsOuts.h"
#include "viewfound/StaticFunctions.h"

#include <gtest/gtest.h>

#include <gdal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unistd.h>
#include <vector>

using PrintServiceUtil::ConvertWebMapResult;

namespace kavo {
namespace {

using testing::ScopedClass;

// A status no library gives: the stand-ins' scripted answer to a call.
constexpr HRESULT kAnswer = static_cast<HRESULT>(0x00040123);

// An object that answers every interface a facade method asks of its
// arguments.
class Everything final
    : public platform::PlatformObject<ISVCManifest, ICIMDefinition, ICIMDataConnection, ICIMStandardDataConnection,
                                      ICIMNetCDFStandardDataConnection, ICIMInternetServerConnection,
                                      ICIMProjectServerConnection, IYatServerObjectAdmin, ICIMSymbol, ICIMColor,
                                      ICIMNumberFormat, ICIMLayerDefinition, IArrayOfCIMSubLayerBase, IMELayer, IMEMap,
                                      ICIMStandaloneTableContainer, IMEStandaloneTableContainer, ICIMMap,
                                      ICIMRepository, IGeoProcessorImpl, IGenerateRasterHelper, IRESTParameters,
                                      IArrayOfCompositeHVDatumTransformation, IArrayOfCIMDatumTransform, ICIMChart,
                                      ICIMGraphic, IRasterCloudStorage, ICIMReportDataSource> {
public:
    // Keeps a reference of its own to the cache, which the cache settings test then reads from the
    // public member.
    HRESULT putref_InitialCache(IUnknown* cache) override
    {
        initialCache = ComPtr<IUnknown>(cache);
        return S_OK;
    }
    HRESULT get_Name(BSTR* name) override { return BString(L"everything").copy_to(name); }
    HRESULT put_Name(BSTR) override { return S_OK; }
    HRESULT get_WorkspacePath(BSTR* path) override { return BString(L"/data").copy_to(path); }
    HRESULT get_Dataset(BSTR* name) override { return BString(L"roads").copy_to(name); }
    HRESULT get_WorkspaceConnectionString(BSTR* text) override { return BString(L"DATABASE=/data").copy_to(text); }
    HRESULT get_WorkspaceFactory(LONG* code) override
    {
        *code = -1;
        return S_OK;
    }
    // The getters without a value to give write null and answer S_FALSE, so a caller never reads
    // an unset out.
    HRESULT get_MemberURIs(IStringArray** paths) override
    {
        *paths = nullptr;
        return S_FALSE;
    }
    HRESULT get_DataConnection(ICIMDataConnection** connection) override
    {
        *connection = nullptr;
        return S_FALSE;
    }
    HRESULT putref_DataConnection(ICIMDataConnection*) override { return S_OK; }
    HRESULT get_URL(BSTR* address) override { return BString(L"https://gis.test/server").copy_to(address); }
    HRESULT put_URL(BSTR) override { return S_OK; }
    HRESULT get_ConnectionType(LONG* type) override
    {
        *type = 0;
        return S_OK;
    }
    HRESULT put_ConnectionType(LONG) override { return S_OK; }
    HRESULT get_Definition(ICIMDefinition** definition) override
    {
        *definition = nullptr;
        return S_FALSE;
    }
    HRESULT get_LayerPath(BSTR* path) override { return BString(L"layer").copy_to(path); }
    HRESULT get_LayerID(LONG* id) override
    {
        *id = 1;
        return S_OK;
    }
    HRESULT get_Extent(IEnvelope** extent) override
    {
        *extent = nullptr;
        return S_FALSE;
    }

    ComPtr<IUnknown> initialCache;
};

// An object that answers nothing a facade method asks for.
VELTRAXIS_MARKER_INTERFACE(INothingAsked, "{3F0D54E4-2C1B-4A8E-9D3F-7B6A5C4D3E21}")
class Nothing final : public platform::PlatformObject<INothingAsked> {};

// Whether two pointers are one object.
bool Same(IUnknown* a, IUnknown* b) { return QueryAs<IUnknown>(a).get() == QueryAs<IUnknown>(b).get(); }

std::wstring Rendered(const void* pointer) { return platform::standin::RenderPointer(pointer); }

// What a row's method is called with in the table: a text for a text, a
// true flag, an object that answers everything for a plain interface
// pointer, an empty slot for an out, 7 for a number.
template <class T>
struct Sample {
    // The general case is a zeroed value. The specialisations below replace it for types where a
    // zero would be stopped by the facade's null tests before the library is reached.
    T value{};
    T get() { return value; }
};
template <>
struct Sample<BSTR> {
    // The sample owns the text, so the BSTR stays valid for as long as the sample does, which is
    // until the facade call has returned.
    BString text{L"text"};
    BSTR get() { return text.get(); }
};
template <>
struct Sample<VARIANT_BOOL> {
    VARIANT_BOOL get() { return VARIANT_TRUE; }
};
template <>
struct Sample<IUnknown*> {
    // Each sample makes its own object and frees it with the sample. The cast names one base
    // because IUnknown is reached through many.
    ComPtr<IUnknown> object = ComPtr<IUnknown>::attach(static_cast<ICIMDefinition*>(new Everything()));
    IUnknown* get() { return object.get(); }
};
template <>
struct Sample<REFGUID> {
    // The parameter is a reference, so the GUID must live in the sample. A temporary made inside
    // get() would be gone before the call.
    GUID guid = MakeGuid("{0AF9E2E1-6B5F-4CB2-9E7A-3D2C5B1A0F11}");
    REFGUID get() { return guid; }
};
template <>
struct Sample<StaticLibsTableCallback> {
    static void Visit(IUnknown*, void*) {}
    StaticLibsTableCallback get() { return &Visit; }
};
// VARIANT_BOOL is an arithmetic type too, but its full specialisation above is preferred, so a
// flag gets VARIANT_TRUE and not 7.
template <class T>
    requires(std::is_arithmetic_v<T>)
struct Sample<T> {
    T get() { return T(7); }
};
// Covers the remaining pointers. kSlot tells whether the type is an out: if it is, the call gets
// the address of an empty slot, and if not, the address of the zeroed bytes in other. Texts, plain
// objects and the callback are left to their own specialisations.
template <class T>
    requires(std::is_pointer_v<T> && !std::is_same_v<T, BSTR> && !std::is_same_v<T, IUnknown*> &&
             !std::is_same_v<T, StaticLibsTableCallback>)
struct Sample<T> {
    StaticLibsOut<T> out;
    std::aligned_storage_t<64> other{};
    // An out's slot; any other pointer points at storage that the library
    // never reads, since it is handed on unchanged.
    T get() { return StaticLibsOut<T>::kSlot ? out.address() : reinterpret_cast<T>(&other); }
};

// The parameter types are deduced from the method pointer, so a row needs no hand-written
// arguments. For a method taking BSTR, LONG and VARIANT_BOOL the call gets the text "text", 7 and
// VARIANT_TRUE. The tuple owns what the arguments point to and lives until the call has returned.
template <class... A>
HRESULT CallWithSamples(IGPStaticLibsWrapper* wrapper, HRESULT (IGPStaticLibsWrapper::*method)(A...))
{
    std::tuple<Sample<A>...> samples;
    return std::apply([&](auto&... sample) { return (wrapper->*method)(sample.get()...); }, samples);
}

template <class F>
struct Arity;
// Counts the parameters of a function type, so HRESULT(BSTR, LONG) gives 2. The row macro forms
// such a type by writing the result before the bracketed parameter list.
template <class R, class... P>
struct Arity<R(P...)> : std::integral_constant<std::size_t, sizeof...(P)> {};

// One facade method as the table test sees it. The function name is both the key under which an
// answer is scripted and the name expected in the record, and arity is the library function's
// parameter count, which can differ from the facade method's.
struct FacadeRow {
    const wchar_t* method;
    const wchar_t* function;
    std::string_view stand;
    std::string_view form;
    std::size_t arity;
    std::function<HRESULT(IGPStaticLibsWrapper*)> call;
};

// Turns one row of the facade's macro into a FacadeRow. The name is built by joining literals, so
// Tavrin and IsLayerValid become L"Tavrin::IsLayerValid". The declared and arguments parameters
// must be taken although they are not used, because the row list passes them to whatever macro it
// is given.
#define FACADE_TEST_ROW(method, folder, stand, ns, function, result, parameters, form, declared, arguments)   \
    {L## #method,                                                                                         \
     L"" #ns "::" #function,                                                                              \
     #stand,                                                                                              \
     #form,                                                                                               \
     Arity<result parameters>::value,                                                                     \
     [](IGPStaticLibsWrapper* wrapper) { return CallWithSamples(wrapper, &IGPStaticLibsWrapper::method); }},
// Expanded from the same list that describes the facade's rows, so a row added there is tested
// here without another entry.
const FacadeRow kRows[] = {VELTRAXIS_STATIC_LIBS_ROWS(FACADE_TEST_ROW)};
#undef FACADE_TEST_ROW

// What a recording stand-in answers for a form, and the status the
// facade then gives.
struct FormAnswer {
    std::string_view form;
    long long scripted;
    HRESULT expected;
};
// kAnswer has a clear severity bit and so counts as a success. A form that passes the status on
// gives back kAnswer itself, while a form that folds successes gives S_OK. No object, text or flag
// is scripted for the table test, so Handover ends in E_FAIL for want of an object and ValidFlag
// in S_FALSE for want of a VARIANT_TRUE. A boolean form is scripted with its true answer.
constexpr FormAnswer kFormAnswers[] = {
    {"Pass", kAnswer, kAnswer},
    {"Void", 0, S_OK},
    {"YesNo", 1, S_OK},
    {"AnswerStatus", 1, S_FALSE},
    {"ExactlyOne", 1, S_OK},
    {"NonzeroOk", 5, S_OK},
    {"TrueOrFail", 1, S_OK},
    {"AnySuccessOk", kAnswer, S_OK},
    {"ValidFlag", kAnswer, S_FALSE},
    {"FlagOut", 1, S_OK},
    {"ValueOut", 3, S_OK},
    {"TextOut", 0, S_OK},
    {"TextOutIfAny", 0, S_OK},
    {"TextOutOnTrue", 1, S_OK},
    {"PassFlagOut", kAnswer, kAnswer},
    {"ObjectOut", kAnswer, kAnswer},
    {"ObjectOutKept", kAnswer, kAnswer},
    {"ObjectOutDataConnection", kAnswer, kAnswer},
    {"ObjectResult", 0, S_OK},
    {"ObjectResultReleasing", 0, S_OK},
    {"Handover", kAnswer, E_FAIL},
    {"HandoverOrFail", kAnswer, S_OK},
    {"HandoverAlways", E_FAIL, S_OK},
};

const FormAnswer* AnswerOf(std::string_view form)
{
    for (const FormAnswer& answer : kFormAnswers)
        if (answer.form == form)
            return &answer;
    // Null means that the form has no entry. The table test asserts against it, so a new form used
    // by a recorded row must be added to kFormAnswers.
    return nullptr;
}

class StaticLibsWrapperTest : public ::testing::Test {
protected:
    // Registered before SetUp asks for the facade, and undone only after TearDown has released the
    // singleton.
    ScopedClass class_{CLSID_GPStaticLibsWrapper, new SingletonClassFactory<GPStaticLibsWrapper>()};

    void SetUp() override
    {
        // Answers and calls outlive a test, so leftovers are dropped before the facade is made.
        // Otherwise an old call would upset the first check that counts them.
        platform::ClearStandInAnswers();
        (void)platform::TakeStandInCalls();
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPStaticLibsWrapper, nullptr, CLSCTX_ALL, IGPStaticLibsWrapper::iid,
                                         facade_.put_void()));
        ASSERT_TRUE(facade_);
    }
    void TearDown() override
    {
        // The test's reference goes first, then the factory is told to drop its instance, so the
        // next test gets a new facade without state from this one.
        facade_ = nullptr;
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(CLSID_GPStaticLibsWrapper, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                       singleton.put_void())))
            singleton->ReleaseInstance();
        platform::ClearStandInAnswers();
        (void)platform::TakeStandInCalls();
    }

    // Taking the calls empties the record, so two looks in a row give the calls once and then
    // nothing.
    static std::vector<platform::StandInCall> Calls() { return platform::TakeStandInCalls(); }
    // The arguments of the only call recorded since the last look.
    static std::vector<std::wstring> OnlyCall(std::wstring_view function)
    {
        // When the count is not one, the failure is noted and an empty list returned, so a
        // comparison with the expected arguments fails as well.
        const auto calls = Calls();
        EXPECT_EQ(1u, calls.size());
        if (calls.size() != 1)
            return {};
        EXPECT_EQ(function, calls[0].function);
        return calls[0].arguments;
    }

    ComPtr<IGPStaticLibsWrapper> facade_;
    // Held through the ICIMDefinition base. Getting from this pointer back to the Everything
    // object must go through the same base, since IUnknown alone is ambiguous there.
    ComPtr<IUnknown> everything_ = ComPtr<IUnknown>::attach(static_cast<ICIMDefinition*>(new Everything()));
    ComPtr<IUnknown> nothing_ = ComPtr<IUnknown>::attach(static_cast<INothingAsked*>(new Nothing()));
};

TEST_F(StaticLibsWrapperTest, IsOnePerThreadAndAnswersItsInterface)
{
    ComPtr<IGPStaticLibsWrapper> again;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPStaticLibsWrapper, nullptr, CLSCTX_ALL, IGPStaticLibsWrapper::iid,
                                     again.put_void()));
    // A second creation on the same thread gives the same pointer, which is what lets the facade
    // keep state such as its on-demand helper between calls.
    EXPECT_EQ(facade_.get(), again.get());
    ComPtr<IClassID> identity;
    EXPECT_EQ(S_OK, facade_->QueryInterface(IClassID::iid, identity.put_void()));
    ComPtr<ISupportErrorInfo> errors;
    EXPECT_EQ(E_NOINTERFACE, facade_->QueryInterface(ISupportErrorInfo::iid, errors.put_void()));
    // Pins the size of the row list, so adding or removing a row means changing this number too.
    EXPECT_EQ(208u, std::size(kRows));
}

// Every row made from a recording stand-in reaches its library function
// once, with as many arguments as the function takes, and its status is
// mapped by the row's form; the reserved rows answer E_NOTIMPL.
TEST_F(StaticLibsWrapperTest, EachRowReachesItsFunctionAndMapsTheStatusByItsForm)
{
    std::size_t checked = 0;
    for (const FacadeRow& row : kRows) {
        SCOPED_TRACE(::testing::Message() << "row " << std::wstring(row.method).c_str());
        // A reserved row must answer without touching the library, so the record is checked for
        // being empty as well as the status.
        if (row.form == "Reserved") {
            EXPECT_EQ(E_NOTIMPL, row.call(facade_.get()));
            EXPECT_TRUE(Calls().empty());
            continue;
        }
        if (row.stand != "Rec" || row.form == "Algo")
            continue;
        const FormAnswer* answer = AnswerOf(row.form);
        ASSERT_NE(nullptr, answer);
        // The answer is set anew for each row, because it is stored under the function's name and
        // two rows may call the same function.
        platform::SetStandInAnswer(row.function, answer->scripted);
        EXPECT_EQ(answer->expected, row.call(facade_.get()));
        const auto calls = Calls();
        // An assertion ends the whole test and not just this row, so the trace message above names
        // the row that stopped it.
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(row.function, calls[0].function);
        EXPECT_EQ(row.arity, calls[0].arguments.size());
        ++checked;
    }
    // The rows whose functions the platform writes itself are tested with them.
    EXPECT_GE(checked, 140u);
}

// Arguments arrive converted: a flag as the library's bool (nonzero, or
// only VARIANT_TRUE), a text as itself, an asked interface as the asked
// part of the object, fixed arguments in their places.
TEST_F(StaticLibsWrapperTest, ArgumentsArriveConvertedAndInOrder)
{
    BString text(L"roads");
    // The flag is given as 1, which is nonzero but not VARIANT_TRUE. This row counts only
    // VARIANT_TRUE, so the library sees false at index 3, and the second call with VARIANT_TRUE
    // turns it into true.
    EXPECT_EQ(S_FALSE, facade_->ServiceUtilities_CapTileCount(everything_.get(), nullptr, 42, 1));
    auto arguments = OnlyCall(L"ServiceUtilities::CapTileCount");
    ASSERT_EQ(7u, arguments.size());
    // The object is taken back to its own type and then to its manifest base, because the library
    // must get the manifest face and not the pointer that was passed in. The two can have
    // different addresses.
    EXPECT_EQ(Rendered(static_cast<ISVCManifest*>(static_cast<Everything*>(
                  static_cast<ICIMDefinition*>(everything_.get())))),
              arguments[0]);
    // The facade method takes four arguments and the library function seven. The last three nulls
    // are filled in by the row.
    EXPECT_EQ((std::vector<std::wstring>{L"null", L"42", L"false", L"null", L"null", L"null"}),
              std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));
    EXPECT_EQ(S_FALSE, facade_->ServiceUtilities_CapTileCount(everything_.get(), nullptr, 42, VARIANT_TRUE));
    EXPECT_EQ(L"true", OnlyCall(L"ServiceUtilities::CapTileCount")[3]);

    // The second argument does not answer the interface asked of it and arrives as null instead of
    // ending the call. Here any nonzero flag counts, so 1 arrives as true, unlike in the row
    // above.
    EXPECT_EQ(S_OK, facade_->Tavrin_ApplySymbolColor(nullptr, nothing_.get(), 1, 0, VARIANT_TRUE));
    EXPECT_EQ((std::vector<std::wstring>{L"null", L"null", L"true", L"false", L"true"}),
              OnlyCall(L"Tavrin::ApplySymbolColor"));

    BSTR first = nullptr, second = nullptr;
    (void)facade_->Tavrin_GetMetadataString(nullptr, 1, &first, &second);
    EXPECT_EQ(L"false", OnlyCall(L"Tavrin::GetMetadataString")[1]) << "only VARIANT_TRUE counts";
    (void)facade_->Tavrin_GetMetadataString(nullptr, VARIANT_TRUE, &first, &second);
    // The false at index 2 has no counterpart in the facade call and is fixed by the row. The two
    // outs go through as the caller's own addresses.
    EXPECT_EQ((std::vector<std::wstring>{L"null", L"true", L"false", Rendered(&first), Rendered(&second)}),
              OnlyCall(L"Tavrin::GetMetadataString"));

    BSTR loaded = nullptr;
    EXPECT_EQ(S_OK, facade_->RasterUtil_LoadErrorString(12, &loaded));
    // The out is not among the recorded arguments: the facade fills it from what the function
    // returns.
    EXPECT_EQ((std::vector<std::wstring>{L"12", L"false"}), OnlyCall(L"RasterUtil::LoadErrorString"));
    SysFreeString(loaded);

    // The library function takes three arguments: the text, shown in quotes by the recorder, the
    // object, and a true that the row adds. The map pointer is again filled from the result.
    ComPtr<ICIMMapDefinition> map;
    EXPECT_EQ(S_OK, facade_->LayerUtil_FindOwningMap(text.get(), everything_.get(), map.put()));
    const auto owning = OnlyCall(L"LayerUtil::FindOwningMap");
    ASSERT_EQ(3u, owning.size());
    EXPECT_EQ(L"\"roads\"", owning[0]);
    EXPECT_EQ(L"true", owning[2]);

    // The path becomes a String, the flag a bool, the standard form an out.
    BSTR standard = nullptr;
    // The single dot is dropped and "roads/.." cancels itself out, which leaves /data/rivers. This
    // row really computes its result, so the text is checked and not a recorded call.
    BString path(L"/data/./roads/../rivers");
    EXPECT_EQ(S_OK, facade_->GeoprocessingUtil_StandardizeCatalogPath(path.get(), VARIANT_FALSE, &standard));
    EXPECT_STREQ(L"/data/rivers", standard);
    SysFreeString(standard);
}

// Each form's answer when an argument is null or does not answer the
// interface asked of it, and when an out is null.
TEST_F(StaticLibsWrapperTest, NullAndNonAnsweringArgumentsEndBeforeTheLibrary)
{
    BString text(L"x");
    IUnknown* object = nullptr;
    BSTR outText = nullptr;
    VARIANT_BOOL flag = VARIANT_FALSE;
    LONG number = 0;
    const struct {
        const char* what;
        // Kept as a callable so that it runs inside the loop, where the record read right after it
        // belongs to this case alone.
        std::function<HRESULT()> call;
        // Where two arguments are wrong at once, the status shows which is tested first.
        // StringToTimeUnits with a null text and a null out gives E_INVALIDARG, so the text comes
        // first, while LoadRasterFunction with a null text and a valid out gives E_POINTER.
        HRESULT expected;
    } cases[] = {
        {"asked, null", [&] { return facade_->Tavrin_IsLayerValid(nullptr); }, E_POINTER},
        {"asked, not answering", [&] { return facade_->Tavrin_IsLayerValid(nothing_.get()); }, E_POINTER},
        {"asked, E_INVALIDARG",
         [&] { return facade_->Tavrin_CIMConnectionToServerConnection(nothing_.get(), everything_.get(), text.get(), &object); },
         E_INVALIDARG},
        {"null out, E_INVALIDARG",
         [&] { return facade_->Tavrin_CIMConnectionToServerConnection(everything_.get(), everything_.get(), text.get(), nullptr); },
         E_INVALIDARG},
        {"flag out", [&] { return facade_->Tavrin_Is12OrNewerJSONDocument(text.get(), nullptr); }, E_POINTER},
        {"value out", [&] { return facade_->GPFunctionBase_GetAOIType(nullptr, nullptr); }, E_POINTER},
        {"text out", [&] { return facade_->RasterUtil_GetRasterFunctionsHome(nullptr); }, E_POINTER},
        {"object out", [&] { return facade_->Tavrin_GetDataConnectionFromDataset(nullptr, nullptr, nullptr); }, E_POINTER},
        {"object result", [&] { return facade_->ServiceUtilities_ReadJSONFile(text.get(), nullptr); }, E_POINTER},
        {"text before out", [&] { return facade_->RasterUtil_StringToTimeUnits(nullptr, nullptr); }, E_INVALIDARG},
        {"out before text", [&] { return facade_->RasterUtil_LoadRasterFunction(nullptr, &object, nullptr); }, E_POINTER},
        {"texts before function", [&] { return facade_->RasterUtil_SaveRasterFunction(nullptr, nullptr, text.get()); },
         E_INVALIDARG},
        {"function", [&] { return facade_->RasterUtil_SaveRasterFunction(nullptr, text.get(), text.get()); }, E_POINTER},
        {"display table, null layer", [&] { return facade_->Tavrin_GetDisplayTableFromLayer(nullptr, &object); }, E_POINTER},
        {"graphic", [&] { return facade_->GraphicUtil_SetGeometry(nothing_.get(), everything_.get()); }, E_INVALIDARG},
        {"geometry", [&] { return facade_->GraphicUtil_SetGeometry(everything_.get(), nullptr); }, E_INVALIDARG},
        {"translators", [&] { return facade_->RepositoryUtil_RunTranslators(nullptr, nullptr); }, E_INVALIDARG},
        {"pixel blocks", [&] { return facade_->Convert(everything_.get(), nullptr, 1); }, E_INVALIDARG},
        {"a reference taken", [&] { return facade_->StringToDimensionValue(text.get(), text.get(), nullptr); }, E_POINTER},
        {"a VARIANT taken", [&] { return facade_->Tavrin_RetrieveMetadataStringData(nullptr, &outText); }, E_POINTER},
        {"cloud connection", [&] { return facade_->RasterUtil_ValidateCloudConnection(nothing_.get(), text.get(), 0, 0, 0, 0, 0, nullptr); },
         E_POINTER},
        {"table walk, no callback",
         [&] { return facade_->LayerUtil_ForEachCIMStandaloneTable(everything_.get(), nullptr, nullptr); }, E_POINTER},
        {"first repository call back",
         [&] { return facade_->RepositorySync_ExecuteAll(nullptr, nullptr); }, E_POINTER},
        {"main repository call back",
         [&] { return facade_->RepositorySync_ExecuteMain(nullptr, nullptr); }, E_POINTER},
        {"flatten, no array", [&] { return facade_->LayerUtil_FlattenMELayers(everything_.get(), nullptr); }, E_POINTER},
        {"3D layer flag", [&] { return facade_->AnalyzerHelper_Is3DObjectLayer(everything_.get(), &number, nullptr); },
         E_POINTER},
        {"GPS coordinates",
         [&] { return facade_->CameraUtil_QueryGPSLocation(nullptr, nullptr, nullptr, nullptr, &flag, &flag, &flag); },
         E_POINTER},
        {"report source", [&] { return facade_->Tavrin_GetReportDataSourceInfo(everything_.get(), nothing_.get(), &object, &object); },
         E_POINTER},
        {"web map record",
         [&] { return facade_->PrintServiceUtil_ConvertWebMapToTerrixProject(text.get(), text.get(), text.get(), text.get(), text.get(), nullptr); },
         E_POINTER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, c.call()) << c.what;
        // The status alone would not do, since the library could give the same one. The empty
        // record proves that the facade stopped by itself.
        EXPECT_TRUE(Calls().empty()) << c.what << ": the library is not called";
    }
    // An interface asked else null reaches the library as null.
    EXPECT_EQ(S_OK, facade_->Tavrin_ApplySymbolRotation(nothing_.get(), 2.5));
    // The contrast to the cases above: this row lets a missing interface through, and the number
    // is recorded with six decimals.
    EXPECT_EQ((std::vector<std::wstring>{L"null", L"2.500000"}), OnlyCall(L"Tavrin::ApplySymbolRotation"));
}

// The outs that the library's own callers must always pass are tested
// here, before the library is called.
TEST_F(StaticLibsWrapperTest, RowsWhoseOutTheLibraryNeverTestsRefuseANullOut)
{
    BString text(L"x");
    // No expected status is kept per case, since they share E_POINTER. Many cases pass null for
    // the other arguments too, which shows that the missing out decides the answer even then.
    const struct {
        const char* what;
        std::function<HRESULT()> call;
    } cases[] = {
        {"IsFunctionRaster", [&] { return facade_->Tavrin_IsFunctionRaster(text.get(), nullptr); }},
        {"GetFields", [&] { return facade_->Tavrin_GetFields(nullptr, nullptr); }},
        {"StandardizeCatalogPath", [&] { return facade_->GeoprocessingUtil_StandardizeCatalogPath(text.get(), 0, nullptr); }},
        {"UnpackGPValue", [&] { return facade_->GPFunctionBase_UnpackGPValue(nullptr, nullptr, nullptr); }},
        {"CreateRGBColor", [&] { return facade_->Tavrin_CreateRGBColor(1, 2, 3, 4, nullptr); }},
        {"GetSymbolColor", [&] { return facade_->Tavrin_GetSymbolColor(nullptr, 0, 0, 0, nullptr); }},
        {"GetSymbolSize", [&] { return facade_->Tavrin_GetSymbolSize(nullptr, nullptr); }},
        {"GetSymbolRotation", [&] { return facade_->Tavrin_GetSymbolRotation(nullptr, nullptr); }},
        {"GetStrokeSize", [&] { return facade_->Tavrin_GetStrokeSize(nullptr, nullptr); }},
        {"GetInternalNumberFormat", [&] { return facade_->Tavrin_GetInternalNumberFormat(everything_.get(), nullptr); }},
        {"GetByReferenceSublayers", [&] { return facade_->LayerUtil_GetByReferenceSublayers(nullptr, nullptr); }},
        {"CreateFeatureRenderer",
         [&] { return facade_->FeatureLayerUtil_CreateFeatureRenderer(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, 0, nullptr); }},
        {"CreateCIMObjectFromJSON", [&] { return facade_->JSONDeserializerPlotwerk_CreateCIMObjectFromJSON(nullptr, nullptr); }},
        {"GetInvalidCharsInName", [&] { return facade_->ServiceUtilities_GetInvalidCharsInName(text.get(), 0, nullptr); }},
        {"IsValidItemID", [&] { return facade_->ServiceUtilities_IsValidItemID(text.get(), nullptr); }},
        {"IsWebItemIDExisted", [&] { return facade_->ServiceUtilities_IsWebItemIDExisted(text.get(), text.get(), text.get(), nullptr); }},
        {"LargerThanVersion", [&] { return facade_->ServiceUtilities_LargerThanVersion(text.get(), text.get(), nullptr); }},
        {"FlattenCIMSubLayers", [&] { return facade_->LayerUtil_FlattenCIMSubLayers(nullptr, nullptr); }},
        {"FindGeoTransform", [&] { return facade_->GeodesyUtil_FindGeoTransform(nullptr, nullptr, nullptr, nullptr, nullptr); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(E_POINTER, c.call()) << c.what;
        EXPECT_TRUE(Calls().empty()) << c.what;
    }
}

// The status maps of the forms, on answers the platform's functions never
// give: exactly 1 against nonzero, every success, a flag not VARIANT_TRUE.
TEST(StaticLibsFormsTest, MapTheLibrarysAnswerAsTheFormSays)
{
    const auto answering = [](auto answer) { return [answer](auto&&...) { return answer; }; };
    // The forms run while this array is being built. The loop below only compares the stored
    // results.
    const struct {
        const char* form;
        HRESULT got;
        HRESULT expected;
    } cases[] = {
        {"exactly one, 1", facade::ExactlyOne(answering(1), std::make_tuple()), S_OK},
        {"exactly one, 2", facade::ExactlyOne(answering(2), std::make_tuple()), S_FALSE},
        {"exactly one, -1", facade::ExactlyOne(answering(-1), std::make_tuple()), S_FALSE},
        {"nonzero, -7", facade::NonzeroOk(answering(-7), std::make_tuple()), S_OK},
        {"nonzero, 0", facade::NonzeroOk(answering(0), std::make_tuple()), S_FALSE},
        {"answer status, 7", facade::AnswerStatus(answering(7), std::make_tuple()), 7},
        {"any success, S_FALSE", facade::AnySuccessOk(answering(S_FALSE), std::make_tuple()), S_OK},
        {"any success, E_FAIL", facade::AnySuccessOk(answering(E_FAIL), std::make_tuple()), E_FAIL},
        {"true or fail, false", facade::TrueOrFail(answering(false), std::make_tuple()), E_FAIL},
        {"yes/no, false", facade::YesNo(answering(false), std::make_tuple()), S_FALSE},
        {"valid flag, 1", facade::ValidFlag([](SHORT* flag) { *flag = 1; return S_OK; }, std::make_tuple()), S_FALSE},
        {"valid flag, true", facade::ValidFlag([](SHORT* flag) { *flag = VARIANT_TRUE; return S_OK; }, std::make_tuple()),
         S_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.got) << c.form;

    // A flag argument counts nonzero, or only VARIANT_TRUE.
    EXPECT_TRUE(facade::Nonzero(1).Value());
    // VARIANT_TRUE is -1, so 1 is nonzero yet not equal to it. The two flag kinds therefore differ
    // on the same input.
    EXPECT_FALSE(facade::OnlyTrue(1).Value());
    EXPECT_TRUE(facade::OnlyTrue(VARIANT_TRUE).Value());
}

TEST_F(StaticLibsWrapperTest, StatusMapsKeepTheirRowsOwnRules)
{
    BString text(L"x");
    BSTR url = nullptr;
    const auto script = [](const wchar_t* function, long long value) { platform::SetStandInAnswer(function, value); };
    // This row is turned round: the library's 1 becomes S_FALSE and its 0 becomes S_OK, as if the
    // function reported an error code. The datum transformation row below maps its 1 to S_FALSE
    // too.
    script(L"Tavrin::GetPortalItemUrl", 1);
    EXPECT_EQ(S_FALSE, facade_->Tavrin_GetPortalItemUrl(VARIANT_TRUE, text.get(), &url));
    script(L"Tavrin::GetPortalItemUrl", 0);
    EXPECT_EQ(S_OK, facade_->Tavrin_GetPortalItemUrl(VARIANT_TRUE, text.get(), &url));
    script(L"DatumTransformUtil::Needs3DTransformAndNoneCompatible", 1);
    EXPECT_EQ(S_FALSE, facade_->DatumTransformUtil_Needs3DTransformAndNoneCompatible(nullptr, nullptr, nullptr));
    // Here a false answer is a failure and not S_FALSE, so a caller who tests with SUCCEEDED sees
    // the difference.
    script(L"GPServerUtil::ContainsGPKeyValueType", 0);
    EXPECT_EQ(E_FAIL, facade_->GPServerUtil_ContainsGPKeyValueType(nullptr));
    // The row folds successes, so S_FALSE comes back as S_OK, but a failing status still comes
    // through unchanged in the next step.
    script(L"RepositoryUtil::CollectBinaryReferenceCIMPaths", S_FALSE);
    IStringArray* paths = nullptr;
    EXPECT_EQ(S_OK, facade_->RepositoryUtil_CollectBinaryReferenceCIMPaths(everything_.get(), nullptr, &paths));
    script(L"RepositoryUtil::CollectBinaryReferenceCIMPaths", E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, facade_->RepositoryUtil_CollectBinaryReferenceCIMPaths(everything_.get(), nullptr, &paths));
    script(L"Tavrin::IsLayerValid", E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, facade_->Tavrin_IsLayerValid(everything_.get()));
    (void)Calls();

    // The hosted admin: S_OK with a null out whatever the library says.
    IUnknown* admin = reinterpret_cast<IUnknown*>(0x10);
    // The scripted failure is swallowed, so callers must look at the out and not at the status.
    // The marker address shows that null was really written.
    script(L"ServiceUtilities::GetHostedServerObjectAdmin", E_FAIL);
    EXPECT_EQ(S_OK, facade_->ServiceUtilities_GetHostedServerObjectAdmin(&admin));
    EXPECT_EQ(nullptr, admin);

    // Texts handed out only when there is one, or only on a true answer.
    BSTR untouched = reinterpret_cast<BSTR>(0x20);
    // No text is scripted, so the out must keep its marker. The marker is compared and never freed
    // or read as a text.
    EXPECT_EQ(S_OK, facade_->ServiceUtilities_GetInvalidCharsInName(text.get(), 3, &untouched));
    EXPECT_EQ(reinterpret_cast<BSTR>(0x20), untouched);
    // The text is there but the answer is 0, so nothing may be handed out. With the answer 1 in
    // the next step the text does reach the caller, who then owns and frees it.
    platform::SetStandInAnswer(L"ServiceUtilities::GetSharingInfoFileNameFromDraftFileName", 0, nullptr, L"a.sddraft");
    EXPECT_EQ(S_OK, facade_->ServiceUtilities_GetSharingInfoFileNameFromDraftFileName(text.get(), &untouched));
    EXPECT_EQ(reinterpret_cast<BSTR>(0x20), untouched);
    platform::SetStandInAnswer(L"ServiceUtilities::GetSharingInfoFileNameFromDraftFileName", 1, nullptr, L"a.info");
    BSTR named = nullptr;
    EXPECT_EQ(S_OK, facade_->ServiceUtilities_GetSharingInfoFileNameFromDraftFileName(text.get(), &named));
    EXPECT_STREQ(L"a.info", named);
    SysFreeString(named);

    // An empty notebook text never reaches the library.
    (void)Calls();
    BString empty(L"");
    // Null and empty are treated alike and end in E_FAIL before the call. With a real text the
    // scripted 1 becomes S_OK.
    EXPECT_EQ(E_FAIL, facade_->NotebookServerUtils_InitNotebook(empty.get()));
    EXPECT_EQ(E_FAIL, facade_->NotebookServerUtils_InitNotebook(nullptr));
    EXPECT_TRUE(Calls().empty());
    script(L"NotebookServerUtils::InitNotebook", 1);
    EXPECT_EQ(S_OK, facade_->NotebookServerUtils_InitNotebook(text.get()));

    // The pointer pair has no library function.
    int a = 0, b = 0;
    // With both pointers given the method says it is not implemented, but a null second pointer is
    // noticed before that.
    EXPECT_EQ(E_NOTIMPL, facade_->ForwardPointerPair(&a, &b));
    EXPECT_EQ(E_POINTER, facade_->ForwardPointerPair(&a, nullptr));
}

TEST_F(StaticLibsWrapperTest, ObjectsComeBackWithOneReference)
{
    // The data connection of a data element: only a data connection.
    ComPtr<IUnknown> connection;
    // The scripted object answers the data connection interface, so it is accepted. What comes
    // back is compared with the object's identity pointer.
    platform::SetStandInAnswer(L"GeoprocessingUtil::GetDataConnectionFromDataElement", S_OK, everything_.get());
    EXPECT_EQ(S_OK, facade_->GeoprocessingUtil_GetDataConnectionFromDataElement(everything_.get(), connection.put()));
    EXPECT_EQ(QueryAs<IUnknown>(everything_.get()).get(), connection.get());
    // The library reports success, but its object is not a data connection. The facade answers
    // E_NOINTERFACE and leaves the caller without an object.
    platform::SetStandInAnswer(L"GeoprocessingUtil::GetDataConnectionFromDataElement", S_OK, nothing_.get());
    EXPECT_EQ(E_NOINTERFACE, facade_->GeoprocessingUtil_GetDataConnectionFromDataElement(everything_.get(), connection.put()));
    EXPECT_FALSE(connection);

    // A data connection from a URL: E_FAIL without an object.
    ComPtr<ICIMDataConnection> made;
    BString url(L"https://example.invalid/data");
    // A success without an object is turned into E_FAIL, so S_OK from this row means that there is
    // something in the out.
    platform::SetStandInAnswer(L"Tavrin::CreateDataConnectionFromURL", S_OK);
    EXPECT_EQ(E_FAIL, facade_->Tavrin_CreateDataConnectionFromURL(url.get(), made.put()));
    platform::SetStandInAnswer(L"Tavrin::CreateDataConnectionFromURL", S_OK, everything_.get());
    EXPECT_EQ(S_OK, facade_->Tavrin_CreateDataConnectionFromURL(url.get(), made.put()));
    EXPECT_TRUE(made);

    // The report source's dataset and table replace what the outs held.
    IUnknown* dataset = nullptr;
    IUnknown* table = nullptr;
    // The facade releases whatever the out already holds. The added reference is the one it gives
    // up, and without it the fixture's own reference to everything_ would be lost.
    everything_->AddRef();
    dataset = everything_.get();
    // One object is scripted and ends up in both outs, each with its own reference. The two
    // temporaries at the end adopt these references and release them at once.
    platform::SetStandInAnswer(L"Tavrin::GetReportDataSourceInfo", 1, nothing_.get());
    EXPECT_EQ(S_OK, facade_->Tavrin_GetReportDataSourceInfo(everything_.get(), everything_.get(), &dataset, &table));
    EXPECT_EQ(nothing_.get(), dataset);
    EXPECT_EQ(nothing_.get(), table);
    ComPtr<IUnknown>::attach(dataset);
    ComPtr<IUnknown>::attach(table);

    // The creators hand out their one reference.
    ComPtr<IGpDescribeData> described;
    EXPECT_EQ(S_OK, facade_->CreateGpDescribeData(everything_.get(), described.put()));
    ComPtr<IUnknown> inside;
    // Reading the object back shows that the description wraps what was passed in, compared by
    // identity because the two pointers may be different faces.
    EXPECT_EQ(S_OK, described->get_Object(inside.put()));
    EXPECT_EQ(QueryAs<IUnknown>(everything_.get()).get(), QueryAs<IUnknown>(inside.get()).get());
    ComPtr<IGpEnumObject> objects;
    EXPECT_EQ(S_OK, facade_->CreateGpEnumObject(objects.put()));
    EXPECT_EQ(S_OK, objects->Add(nothing_.get()));
    EXPECT_EQ(S_OK, objects->Next(inside.put()));
    EXPECT_EQ(nothing_.get(), inside.get());
    // The enumerator held one object, so the second Next reports the end with S_FALSE.
    EXPECT_EQ(S_FALSE, objects->Next(inside.put()));
    ComPtr<IGpEnumList> texts;
    // A null source is accepted and gives an empty list, whose first Next already answers S_FALSE.
    // Only a missing out is refused, as the last check shows for the object enumerator.
    EXPECT_EQ(S_OK, facade_->CreateGpEnumList(nullptr, texts.put()));
    BString text;
    EXPECT_EQ(S_FALSE, texts->Next(text.put()));
    EXPECT_EQ(E_POINTER, facade_->CreateGpEnumObject(nullptr));
}

// The map service creator: the manifest asked first, the connection name
// handed over, Analyze after Convert into the same variable.
TEST_F(StaticLibsWrapperTest, TheCreatorAnalysesAfterItConverts)
{
    IUnknown* results = reinterpret_cast<IUnknown*>(0x10);
    // The object offered is no manifest, so the call ends with E_POINTER. The out is cleared even
    // so, which the marker address proves.
    EXPECT_EQ(E_POINTER, facade_->CMSDCreator_Analyze(nullptr, nothing_.get(), nullptr, &results));
    EXPECT_EQ(nullptr, results);
    EXPECT_TRUE(Calls().empty()) << "no creator is built";

    platform::SetStandInAnswer(L"CMSDCreator::Convert", S_OK, nothing_.get());
    // Analyze is scripted with a status but no object, so whatever is in the result afterwards
    // must have been put there by Convert.
    platform::SetStandInAnswer(L"CMSDCreator::Analyze", S_OK);
    ComPtr<IUnknown> array;
    EXPECT_EQ(S_OK, facade_->CMSDCreator_Convert(nullptr, everything_.get(), everything_.get(), array.put()));
    EXPECT_TRUE(Same(nothing_.get(), array.get())) << "Analyze kept what Convert left";
    // Names are enough here, since the test is about the order. The destructor has to be the last
    // entry, which shows that the creator is gone by the time the facade method returns.
    std::vector<std::wstring> steps;
    for (const auto& call : Calls())
        steps.push_back(call.function);
    EXPECT_EQ((std::vector<std::wstring>{L"CMSDCreator::CMSDCreator", L"CMSDCreator::SetRudServerConnectionName",
                                         L"CMSDCreator::Convert", L"CMSDCreator::Analyze", L"CMSDCreator::~CMSDCreator"}),
              steps);

    // A failing Convert passes its status on and leaves no array behind, even though the previous
    // call had filled this variable.
    platform::SetStandInAnswer(L"CMSDCreator::Convert", E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, facade_->CMSDCreator_Convert(nullptr, everything_.get(), nullptr, array.put()));
    EXPECT_FALSE(array);
}

TEST_F(StaticLibsWrapperTest, CacheSettingsStoreTheInitialCacheInTheManifest)
{
    // Borrowed from everything_, so it stays valid while the fixture holds that pointer. It lets
    // the test look at the cache the facade stored.
    const auto manifest = static_cast<Everything*>(static_cast<ICIMDefinition*>(everything_.get()));
    EXPECT_EQ(E_POINTER, facade_->PublishingUtils_ApplyDefaultCacheSettings(nothing_.get(), nullptr, nullptr, nullptr));
    // A success without a cache object counts as a failure, so the manifest is not given an empty
    // cache.
    platform::SetStandInAnswer(L"PublishingUtils::GetDefaultInitialCache", S_OK);
    EXPECT_EQ(E_FAIL, facade_->PublishingUtils_ApplyDefaultCacheSettings(everything_.get(), nullptr, nullptr, nullptr));
    platform::SetStandInAnswer(L"PublishingUtils::GetDefaultInitialCache", S_OK, nothing_.get());
    (void)Calls();
    EXPECT_EQ(S_OK, facade_->PublishingUtils_ApplyDefaultCacheSettings(everything_.get(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(Same(nothing_.get(), manifest->initialCache.get()));
    const auto calls = Calls();
    ASSERT_EQ(4u, calls.size());
    // The fifth argument is an address inside the facade that the test cannot know, so it is
    // compared with itself. What is checked is that there are five arguments and that the first
    // four are null, null, -1 and false.
    EXPECT_EQ((std::vector<std::wstring>{L"null", L"null", L"-1", L"false", calls[1].arguments[4]}), calls[1].arguments);
    EXPECT_EQ(L"PublishingUtils::UpdateCacheEstimates", calls[3].function);
    // Drops the manifest's reference to the cache object, so it is not held beyond the test by way
    // of everything_.
    manifest->initialCache = nullptr;
}

// An item object hands its values over through the item-information face.
class ItemInfo final : public platform::PlatformObject<IItemInfo, IItemInfoValueAccess> {
public:
    // The record is copied before the status is chosen, so a refusing item has taken the values
    // too. What matters to the test is that the facade then does not hand the item out.
    HRESULT SetFromRecord(const CItemInfoValue* record) override
    {
        kept = *record;
        return refuse ? E_ACCESSDENIED : S_OK;
    }
    HRESULT CopyToRecord(CItemInfoValue* record) override
    {
        *record = kept;
        return S_OK;
    }
    CItemInfoValue kept;
    // Static because the facade makes the items through the factory, and the test has no item to
    // configure beforehand. It stays set between tests, so whoever sets it must set it back.
    static inline bool refuse = false;
};

class ItemInfoFactory final : public platform::PlatformObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override
    {
        // The local pointer owns the first reference and drops it on return. The caller keeps just
        // the one that QueryInterface added, and if the interface is refused the item is freed.
        const auto made = ComPtr<IUnknown>::attach(static_cast<IItemInfo*>(new ItemInfo()));
        return made->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST_F(StaticLibsWrapperTest, ItemInformationPassesThroughItsRecord)
{
    BString name(L"title");
    BSTR value = nullptr;
    // An object without the item-information interface is refused with E_INVALIDARG before the
    // library is asked. The same goes for the metadata row with its second object.
    EXPECT_EQ(E_INVALIDARG, facade_->Tavrin_GetPropertyValue(nothing_.get(), name.get(), &value));
    BSTR first = nullptr, second = nullptr;
    EXPECT_EQ(E_INVALIDARG, facade_->Tavrin_GetPortalItemMetadata(everything_.get(), nothing_.get(), 0, &first, &second));
    EXPECT_TRUE(Calls().empty());

    ComPtr<IJSONObject> json;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_JSONObject, json));
    IUnknown* item = reinterpret_cast<IUnknown*>(0x10);
    platform::SetStandInAnswer(L"Tavrin::JSON2ItemInfoValue", S_OK);
    {
        // While the class refuses creation the row must fail and clear the out. The inner block
        // ends this registration before the working factory is registered under the same class.
        ScopedClass refusing(CLSID_ItemInfo, ScopedClass::Refusing());
        EXPECT_EQ(E_FAIL, facade_->Tavrin_JSON2ItemInfoValue(json.get(), name.get(), &item));
        EXPECT_EQ(nullptr, item);
    }
    ScopedClass items(CLSID_ItemInfo, new ItemInfoFactory());
    // Creation works now but filling the item does not. The item's own status comes back, and the
    // unfilled item is not handed out.
    ItemInfo::refuse = true;
    EXPECT_EQ(E_ACCESSDENIED, facade_->Tavrin_JSON2ItemInfoValue(json.get(), name.get(), &item));
    EXPECT_EQ(nullptr, item);
    ItemInfo::refuse = false;
    EXPECT_EQ(S_OK, facade_->Tavrin_JSON2ItemInfoValue(json.get(), name.get(), &item));
    ASSERT_NE(nullptr, item);
    platform::SetStandInAnswer(L"Tavrin::GetPropertyValue", S_OK, nullptr, L"Roads");
    // The item made by one row is the input of the next, so the values go from the library's
    // record into the item and from the item back into a record for the library.
    EXPECT_EQ(S_OK, facade_->Tavrin_GetPropertyValue(item, name.get(), &value));
    EXPECT_STREQ(L"Roads", value);
    SysFreeString(value);
    // Adopts the reference the row handed out and releases it at once.
    ComPtr<IUnknown>::attach(item);
}

class Helper final : public platform::PlatformObject<IGPOnDemandHelper> {
public:
    HRESULT Run(IUnknown* argument, IUnknown** result) override
    {
        ++runs;
        // Gives the argument back as the result, so a test can see that both went through the
        // facade. With no argument the answer is S_FALSE and the result is not written.
        return argument ? argument->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(result)) : S_FALSE;
    }
    static inline int runs = 0;
};

class HelperFactory final : public platform::PlatformObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override
    {
        // Counts creations separately from Helper::runs. Comparing the two tells whether the
        // facade reuses its helper or makes a new one per call.
        ++made;
        const auto helper = ComPtr<IUnknown>::attach(static_cast<IGPOnDemandHelper*>(new Helper()));
        return helper->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    static inline int made = 0;
};

TEST_F(StaticLibsWrapperTest, TheOnDemandHelperIsMadeOnTheFirstCallThatCanMakeIt)
{
    IUnknown* result = nullptr;
    {
        // The first attempt fails because the class cannot be created. The calls after this block
        // must still work, so the facade may not remember the failure.
        ScopedClass refusing(CLSID_GPOnDemandHelper, ScopedClass::Refusing());
        EXPECT_EQ(E_FAIL, facade_->ForwardToOnDemandHelper(nullptr, &result));
    }
    ScopedClass helpers(CLSID_GPOnDemandHelper, new HelperFactory());
    Helper::runs = 0;
    EXPECT_EQ(S_FALSE, facade_->ForwardToOnDemandHelper(nullptr, &result));
    EXPECT_EQ(S_OK, facade_->ForwardToOnDemandHelper(nothing_.get(), &result));
    // Owns the reference the helper gave out, so it is released when the test ends.
    const auto handedBack = ComPtr<IUnknown>::attach(result);
    EXPECT_TRUE(Same(nothing_.get(), handedBack.get()));
    EXPECT_EQ(1, HelperFactory::made) << "the helper is kept";
    // Two calls got through, one without and one with an argument. The refused attempt reached no
    // helper and is not counted.
    EXPECT_EQ(2, Helper::runs);
}

TEST_F(StaticLibsWrapperTest, HandFilledResultsFollowTheirRules)
{
    // The AOI: null and E_FAIL without an envelope.
    IEnvelope* extent = reinterpret_cast<IEnvelope*>(0x10);
    // Without an envelope the row fails, but it still overwrites the marker with null, so the
    // caller has nothing invalid to release.
    EXPECT_EQ(E_FAIL, facade_->GPFunctionBase_GetAOI(nullptr, nullptr, &extent));
    EXPECT_EQ(nullptr, extent);

    // Cloud storage: S_FALSE passes as it is, with a null out.
    BString path(L"/data/store.acs");
    IUnknown* storage = reinterpret_cast<IUnknown*>(0x10);
    BSTR container = nullptr, folder = nullptr;
    // An object is scripted along with S_FALSE, and still the out becomes null: this row hands the
    // storage over for S_OK and not for every success. S_OK without an object then ends in E_FAIL.
    platform::SetStandInAnswer(L"RasterUtil::GetCloudStorage", S_FALSE, everything_.get());
    EXPECT_EQ(S_FALSE, facade_->RasterUtil_GetCloudStorage(path.get(), &storage, &container, &folder));
    EXPECT_EQ(nullptr, storage);
    platform::SetStandInAnswer(L"RasterUtil::GetCloudStorage", S_OK);
    EXPECT_EQ(E_FAIL, facade_->RasterUtil_GetCloudStorage(path.get(), &storage, &container, &folder));

    // The print service's record: only the message after E_INVALIDARG.
    BString text(L"webmap");
    // The values are status 5, resolution 1.0, width 6, height 7 and no message. They are unlike
    // the defaults of 300.0, 800 and 600, so a field that was written can be told from one that
    // was left alone.
    StaticLibsWebMapResult record{5, 1.0, 6, 7, nullptr};
    platform::SetStandInAnswer(L"PrintServiceUtil::ConvertWebMapToTerrixProject", E_INVALIDARG, nullptr, L"bad map");
    EXPECT_EQ(E_INVALIDARG, facade_->PrintServiceUtil_ConvertWebMapToTerrixProject(text.get(), text.get(), text.get(),
                                                                                   text.get(), text.get(), &record));
    EXPECT_EQ(5, record.status);
    EXPECT_EQ(1.0, record.dpi);
    EXPECT_EQ(6, record.width);
    EXPECT_STREQ(L"bad map", record.message);
    // Another failure writes nothing at all. The message of the previous call is still in the
    // record, so it must not be read as belonging to this error.
    platform::SetStandInAnswer(L"PrintServiceUtil::ConvertWebMapToTerrixProject", E_ACCESSDENIED, nullptr, L"x");
    EXPECT_EQ(E_ACCESSDENIED, facade_->PrintServiceUtil_ConvertWebMapToTerrixProject(
                                  text.get(), text.get(), text.get(), text.get(), text.get(), &record));
    EXPECT_STREQ(L"bad map", record.message);
    platform::SetStandInAnswer(L"PrintServiceUtil::DownloadPortalItemIfNecessary", S_OK);
    BSTR downloaded = nullptr;
    EXPECT_EQ(S_OK, facade_->PrintServiceUtil_DownloadPortalItemIfNecessary(text.get(), &downloaded, &record));
    // Success without a result of its own fills the record with defaults: the resolution goes from
    // 1.0 to 300, the height from 7 to 600, and the old message is replaced by null.
    EXPECT_EQ((StaticLibsWebMapResult{0, 300.0, 800, 600, nullptr}.dpi), record.dpi);
    EXPECT_EQ(600, record.height);
    EXPECT_EQ(nullptr, record.message);

    // A record set handed in goes back with its one reference.
    EXPECT_EQ(E_POINTER, facade_->GPServerUtil2_GetRecordSetFromURLJSON(nullptr, nullptr));
    IUnknown* none = nullptr;
    // With a valid out but no record set to give, the row fails and does not report an empty
    // success.
    EXPECT_EQ(E_FAIL, facade_->GPServerUtil2_GetRecordSetFromURLJSON(nullptr, &none));

    // The transformation's direction goes in and comes back.
    LONG direction = 1;
    IUnknown* transformation = reinterpret_cast<IUnknown*>(0x10);
    // No transformation is found for three null inputs. The out is cleared, while the direction
    // keeps the value 1 that the caller passed in.
    EXPECT_EQ(E_FAIL, facade_->GeodesyUtil_FindGeoTransform(nullptr, nullptr, nullptr, &direction, &transformation));
    EXPECT_EQ(nullptr, transformation);
    EXPECT_EQ(1, direction);

    // The 3D layer: the library's number only on a true answer.
    LONG kind = -1;
    VARIANT_BOOL is3D = VARIANT_TRUE;
    // A null layer is no error: the flag is written as false and the number stays at -1. Callers
    // must therefore look at the flag before they use the number.
    EXPECT_EQ(S_OK, facade_->AnalyzerHelper_Is3DObjectLayer(nullptr, &kind, &is3D));
    EXPECT_EQ(VARIANT_FALSE, is3D);
    EXPECT_EQ(-1, kind);
    platform::SetStandInAnswer(L"AnalyzerHelper::Is3DObjectLayer", 1);
    EXPECT_EQ(S_OK, facade_->AnalyzerHelper_Is3DObjectLayer(everything_.get(), &kind, &is3D));
    EXPECT_EQ(VARIANT_TRUE, is3D);

    // Five texts and a flag, whatever the library's status.
    BSTR texts[5] = {};
    VARIANT_BOOL flag = VARIANT_TRUE;
    // The fourth text is passed as null to show that a caller may leave out a text it does not
    // want. The others come back as empty texts, not null, although no connection was given.
    EXPECT_EQ(S_OK, facade_->GeoprocessingUtil_GetWorkspaceConnectionInfo(nullptr, &texts[0], &texts[1], &texts[2],
                                                                          nullptr, &texts[4], &flag));
    EXPECT_EQ(VARIANT_FALSE, flag);
    EXPECT_STREQ(L"", texts[0]);
    EXPECT_EQ(nullptr, texts[3]);
    // The text that was never asked for is still null, and SysFreeString accepts that.
    for (BSTR t : texts)
        SysFreeString(t);
}

// A callback a host hands over runs through the repository
// synchronisation with its argument, and its status comes back.
HRESULT CountCall(BYTE* context)
{
    // The context is really the test's int, passed as bytes because that is the callback's
    // signature. Returning kAnswer lets the caller see that the status was not replaced on the
    // way.
    ++*reinterpret_cast<int*>(context);
    return kAnswer;
}

// A standard data connection of a workspace factory code.
class StandardConnection final : public platform::PlatformObject<ICIMDataConnection, IStandardDataConnection> {
public:
    // The code is the one thing that differs between instances. Path, dataset and connection text
    // are fixed, so a difference in the result must come from the code.
    explicit StandardConnection(LONG code) : code_(code) {}
    HRESULT get_WorkspacePath(BSTR* path) override { return BString(L"/data/city.geodatabase").copy_to(path); }
    HRESULT get_Dataset(BSTR* name) override { return BString(L"roads").copy_to(name); }
    HRESULT get_WorkspaceConnectionString(BSTR* text) override
    {
        return BString(L"DATABASE=/data/city.geodatabase").copy_to(text);
    }
    HRESULT get_WorkspaceFactory(LONG* code) override
    {
        *code = code_;
        return S_OK;
    }

private:
    LONG code_;
};

// A data connection that is no standard one.
class PlainConnection final : public platform::PlatformObject<ICIMDataConnection> {
public:
    HRESULT get_WorkspacePath(BSTR* path) override { return BString(L"/data/city.geodatabase").copy_to(path); }
    HRESULT get_Dataset(BSTR* name) override { return BString(L"roads").copy_to(name); }
};

// The two connection rows read the standard connection itself.
TEST_F(StaticLibsWrapperTest, StandardConnectionsTellTheirFactoryTypeAndConnectionText)
{
    struct Row {
        LONG code;
        const wchar_t* type;
        HRESULT status;
    };
    // Three codes with a type name and one without. For 99 the type is an empty text and the
    // status S_FALSE, so an unknown code is reported as a success without an answer and not as a
    // failure.
    for (const Row& row : {Row{0, L"ZOR", S_OK}, Row{13, L"Geodatabase", S_OK}, Row{14, L"FeatureService", S_OK},
                           Row{99, L"", S_FALSE}}) {
        auto connection = ComPtr<IUnknown>::attach(static_cast<ICIMDataConnection*>(new StandardConnection(row.code)));
        BString type, second, text;
        EXPECT_EQ(row.status, facade_->Tavrin_GetWorkspaceFactoryTypeFromDataConnection(connection.get(), type.put(),
                                                                                         second.put()))
            << row.code;
        EXPECT_EQ(row.type, type.view());
        EXPECT_EQ(L"", second.view());
        // The view of a null BSTR cannot be relied on to differ from that of an empty one, so the
        // pointer is checked too: the second text must be allocated, even though it is empty.
        EXPECT_FALSE(second.get() == nullptr);
        // The connection text does not depend on the factory code, so it is given for 99 as well.
        EXPECT_EQ(S_OK, facade_->Tavrin_GetWorkspaceConnectionFromDataConnection(connection.get(), text.put()));
        EXPECT_EQ(L"DATABASE=/data/city.geodatabase", text.view());
    }
    // A data connection that is no standard one has neither.
    const auto plain = ComPtr<IUnknown>::attach(static_cast<ICIMDataConnection*>(new PlainConnection()));
    BString type, second, text;
    // The object has a path and a dataset but not the standard interface, so both rows fail and
    // leave their texts null.
    EXPECT_EQ(E_FAIL, facade_->Tavrin_GetWorkspaceFactoryTypeFromDataConnection(plain.get(), type.put(),
                                                                                 second.put()));
    EXPECT_EQ(nullptr, type.get());
    EXPECT_EQ(E_FAIL, facade_->Tavrin_GetWorkspaceConnectionFromDataConnection(plain.get(), text.put()));
    EXPECT_EQ(nullptr, text.get());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StaticLibsWrapperTest, CallbacksRunOnTheDocumentModelThreads)
{
    int runs = 0;
    // The facade takes the function as a byte pointer, so the function pointer is cast here. It
    // must have exactly CountCall's signature, because the compiler can no longer check it.
    auto* callback = reinterpret_cast<BYTE*>(&CountCall);
    EXPECT_EQ(kAnswer, facade_->RepositorySync_ExecuteMain(callback, reinterpret_cast<BYTE*>(&runs)));
    EXPECT_EQ(1, runs);
    EXPECT_EQ(kAnswer, facade_->RepositorySync_ExecuteAll(callback, reinterpret_cast<BYTE*>(&runs)));
    EXPECT_EQ(2, runs);

    // The layer walks hand the callback each table with its argument.
    int visited = 0;
    // A lambda without captures converts to the plain function pointer that is needed. Its state
    // travels through the argument instead.
    const StaticLibsTableCallback count = [](IUnknown*, void* argument) { ++*static_cast<int*>(argument); };
    // The parameter type is part of the key because the library function is overloaded. The
    // scripted object serves as the one table of the walk, so the callback runs once.
    platform::SetStandInAnswer(L"LayerUtil::ForEachStandaloneTable(IMEStandaloneTableContainer*)", 0, nothing_.get());
    EXPECT_EQ(S_OK, facade_->LayerUtil_ForEachMEStandaloneTable(everything_.get(), count, &visited));
    EXPECT_EQ(1, visited);
    // Flattened layers go into the caller's array in order.
    ComPtr<IArray> array;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, array));
    platform::SetStandInAnswer(L"LayerUtil::Flatten(IMELayer*)", 0, nothing_.get());
    // The caller provides the array and the row adds to it. One layer is scripted, so the count
    // goes from 0 to 1.
    EXPECT_EQ(S_OK, facade_->LayerUtil_FlattenMELayers(everything_.get(), array.get()));
    LONG count2 = 0;
    EXPECT_EQ(S_OK, array->get_Count(&count2));
    EXPECT_EQ(1, count2);
}

// The rows the platform does itself, on real files and real coordinate
// systems.
class StaticLibsWorkTest : public StaticLibsWrapperTest {
protected:
    void SetUp() override
    {
        StaticLibsWrapperTest::SetUp();
        // The process number keeps parallel runs apart. The blank and the two UTF-8 bytes of an
        // accented letter make each path below pass through the wide and narrow conversions with
        // more than plain ASCII.
        folder_ = std::filesystem::temp_directory_path() /
                  std::string("facade work " + std::to_string(::getpid()) + " \xC3\xA9");
        // Removes what a run that ended early may have left under the same process number, so
        // checks for missing files start from an empty folder.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        StaticLibsWrapperTest::TearDown();
    }
    BString PathOf(const std::string& name) const
    {
        // The file system gives the path as UTF-8 bytes while the facade takes wide texts, so the
        // test converts here and can go on using narrow names.
        return BString(WideFromUtf8((folder_ / std::string(name)).string()));
    }
    std::filesystem::path folder_;
};

TEST_F(StaticLibsWorkTest, FilesFoldersAndJsonAreLocal)
{
    const BString file = PathOf("hostname ü.txt");
    EXPECT_EQ(S_FALSE, facade_->FileExists(file.get()));
    // The stream is a temporary and closes at the end of the statement, so the content is on disk
    // before the next line looks for it.
    std::ofstream(folder_ / std::string("hostname ü.txt")) << "{\"name\": \"Rivers\", \"count\": 3}";
    EXPECT_EQ(S_OK, facade_->FileExists(file.get()));
    const BString folder(WideFromUtf8(folder_.string()));
    EXPECT_EQ(S_FALSE, facade_->FileExists(folder.get())) << "a folder is no file";

    // One folder, never made twice, never through a URL.
    const BString made = PathOf("made");
    EXPECT_EQ(S_OK, facade_->GeoprocessingUtil_CreateDirectory(made.get()));
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "made"));
    // Win32 error 183 means that the name already exists. An existing folder and an existing file
    // give the same answer.
    EXPECT_EQ(HRESULT_FROM_WIN32(183), facade_->GeoprocessingUtil_CreateDirectory(made.get()));
    EXPECT_EQ(HRESULT_FROM_WIN32(183), facade_->GeoprocessingUtil_CreateDirectory(file.get()));
    const BString url(L"https://example.invalid/folder");
    EXPECT_EQ(E_INVALIDARG, facade_->GeoprocessingUtil_CreateDirectory(url.get()));
    const BString deep = PathOf("no/such/parent");
    // Win32 error 3 means that the path was not found. The row makes one level only and does not
    // create missing parents.
    EXPECT_EQ(HRESULT_FROM_WIN32(3), facade_->GeoprocessingUtil_CreateDirectory(deep.get()));

    // The JSON file: an object from a local file, none from a folder.
    IJSONObject* json = nullptr;
    EXPECT_EQ(S_OK, facade_->ServiceUtilities_ReadJSONFile(file.get(), &json));
    ASSERT_NE(nullptr, json);
    BString name(L"name"), text;
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(S_OK, json->TryGetValueAsString(name.get(), text.put(), &found));
    EXPECT_EQ(L"Rivers", text.view());
    // A second read releases the object the out held.
    EXPECT_EQ(S_OK, facade_->ServiceUtilities_ReadJSONFile(folder.get(), &json));
    EXPECT_EQ(nullptr, json);
    std::ofstream(folder_ / "not.json") << "[1, 2";
    const BString broken = PathOf("not.json");
    EXPECT_EQ(S_OK, facade_->ServiceUtilities_ReadJSONFile(broken.get(), &json));
    EXPECT_EQ(nullptr, json);
}

TEST_F(StaticLibsWorkTest, RasterPathsAreToldByNameAndByGdal)
{
    BString url(L"https://example.invalid/arcgis/rest/services/Elevation/ImageServer");
    // This row answers 1 for yes and 0 for no, unlike its neighbours, where yes is S_OK and thus
    // 0. Its result must not be tested with a comparison to S_OK.
    EXPECT_EQ(1, facade_->RasterUtil_IsImageServiceURL(url.get()));
    BString mapServer(L"https://example.invalid/arcgis/rest/services/Roads/MapServer");
    EXPECT_EQ(0, facade_->RasterUtil_IsImageServiceURL(mapServer.get()));
    EXPECT_EQ(S_OK, facade_->IsDatasetURL(url.get()));
    EXPECT_EQ(E_INVALIDARG, facade_->IsDatasetURL(nullptr));
    // The extension is in capitals and followed by a separator, and neither hinders the match.
    BString crf(L"C:\\rasters\\Elevation.CRF\\");
    EXPECT_EQ(S_OK, facade_->RasterUtil_IsCRF(crf.get()));
    EXPECT_EQ(S_FALSE, facade_->RasterUtil_IsCRF(url.get()));
    // The connection file stands in the middle of the path, with a folder and a raster after it,
    // so looking at the final extension alone would miss it.
    BString cloud(L"C:\\connections\\store.acs\\folder\\dem.tif");
    EXPECT_EQ(S_OK, facade_->RasterUtil_IsCloudStorage(cloud.get()));
    EXPECT_EQ(S_FALSE, facade_->RasterUtil_IsCloudStorage(crf.get()));
    EXPECT_EQ(E_INVALIDARG, facade_->RasterUtil_IsCloudStorage(nullptr));
    // The test does not create this file, so the extension decides, again without regard to case.
    BString netcdf(L"/data/Ocean Temperature.NC");
    EXPECT_EQ(S_OK, facade_->RasterUtil_IsNetCDF(netcdf.get()));
    EXPECT_EQ(E_INVALIDARG, facade_->RasterUtil_IsNetCDF(nullptr));

    // A NetCDF file that GDAL writes under a name without its extension,
    // and a GeoTIFF, told apart by GDAL's identification.
    GDALAllRegister();
    const std::string written = (folder_ / "ocean temperature data").string();
    GDALDriverH driver = GDALGetDriverByName("netCDF");
    // Not every GDAL build can write NetCDF. Without a driver that can create files this part is
    // skipped and the rest of the test still runs.
    if (driver && GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr)) {
        GDALDatasetH dataset = GDALCreate(driver, written.c_str(), 4, 3, 1, GDT_Float32, nullptr);
        ASSERT_NE(nullptr, dataset);
        // Closing writes the dataset out, so the file is complete when the facade has it
        // identified.
        GDALClose(dataset);
        const BString path = PathOf("ocean temperature data");
        EXPECT_EQ(S_OK, facade_->RasterUtil_IsNetCDF(path.get()));
    }
    GDALDatasetH tiff = GDALCreate(GDALGetDriverByName("GTiff"), (folder_ / "dem").string().c_str(), 4, 3, 1,
                                   GDT_Byte, nullptr);
    ASSERT_NE(nullptr, tiff);
    GDALClose(tiff);
    const BString tiffPath = PathOf("dem");
    // The GeoTIFF has no extension either, so its content must be what rules it out. A folder is
    // answered with S_FALSE in the same way and is not an error.
    EXPECT_EQ(S_FALSE, facade_->RasterUtil_IsNetCDF(tiffPath.get()));
    const BString folderPath(WideFromUtf8(folder_.string()));
    EXPECT_EQ(S_FALSE, facade_->RasterUtil_IsNetCDF(folderPath.get()));
}

TEST_F(StaticLibsWorkTest, UnitsServicesAndTheInstallationAnswerFromThePlatform)
{
    double converted = 0;
    EXPECT_EQ(S_OK, facade_->ConvertUnits(1.0, kavoKilometers, kavoMeters, &converted));
    EXPECT_DOUBLE_EQ(1000.0, converted);
    EXPECT_EQ(S_OK, facade_->ConvertArea(1.0, kavoSquareKilometers, kavoSquareMeters, &converted));
    // Areas scale with the square of the length factor: one kilometre is 1000 metres, so one
    // square kilometre is 1000 times 1000 square metres.
    EXPECT_DOUBLE_EQ(1e6, converted);
    EXPECT_EQ(E_POINTER, facade_->ConvertUnits(1.0, kavoKilometers, kavoMeters, nullptr));

    ComPtr<ISpatialReferenceFactory> factory;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    // Two projected systems measured in metres and a geographic one in degrees, so a row that
    // always gave the same unit would fail.
    const struct {
        LONG code;
        LONG units;
    } systems[] = {{3857, kavoMeters}, {4326, kavoDecimalDegrees}, {2193, kavoMeters}};
    for (const auto& system : systems) {
        ComPtr<ISpatialReference> spatialReference;
        ASSERT_EQ(S_OK, factory->CreateFromCode(system.code, spatialReference.put()));
        LONG units = -1;
        EXPECT_EQ(S_OK, facade_->LookupUnitCode(spatialReference.get(), &units));
        EXPECT_EQ(system.units, units) << system.code;
    }
    LONG units = -1;
    // No spatial reference is a valid question. It gives S_OK with the unknown unit, and the out
    // is written over the -1.
    EXPECT_EQ(S_OK, facade_->LookupUnitCode(nullptr, &units));
    EXPECT_EQ(kavoUnknownUnits, units);

    const GUID service = MakeGuid("{5D4B33C1-0F0B-4E47-9A51-6E0A3F8F3A10}");
    void* found = reinterpret_cast<void*>(0x10);
    // Nothing is registered under this GUID yet, so the look-up fails and replaces the marker with
    // null.
    EXPECT_EQ(E_FAIL, facade_->FenwaCore_FindService(service, &found));
    EXPECT_EQ(nullptr, found);
    ASSERT_TRUE(FenwaCore::RegisterService(service, nothing_.get()));
    EXPECT_EQ(S_OK, facade_->FenwaCore_FindService(service, &found));
    EXPECT_EQ(QueryAs<IUnknown>(nothing_.get()).get(), QueryAs<IUnknown>(static_cast<IUnknown*>(found)).get());
    // The look-up hands out a reference with the pointer. The temporary adopts and releases it,
    // and the next line takes the registration away.
    ComPtr<IUnknown>::attach(static_cast<IUnknown*>(found));
    EXPECT_TRUE(FenwaCore::RegisterService(service, nullptr));

    KAVOSxS::SetCurrentInstallDir(L"/opt/vorlane");
    BSTR folder = nullptr;
    EXPECT_EQ(S_OK, facade_->KAVOSxS_GetCurrentInstallDir(&folder));
    EXPECT_STREQ(L"/opt/vorlane", folder);
    SysFreeString(folder);
    BSTR name = nullptr;
    // The second out is passed as null, so a caller may leave out a value it does not need. The
    // name is freed without a check of its content.
    EXPECT_EQ(S_OK, facade_->KAVOSxS_GetCurrentInstallation(&name, nullptr, &folder));
    EXPECT_STREQ(L"/opt/vorlane", folder);
    SysFreeString(name);
    SysFreeString(folder);
    // The folder is kept for the whole process, so it is set again to keep this test's value from
    // showing up in later ones.
    KAVOSxS::SetCurrentInstallDir(L"");
    EXPECT_EQ(S_OK, facade_->RepositorySync_IsMainThread());
}

} // namespace
} // namespace kavo
