// The faces of the two utilities objects against their slot lists: every
// slot stands at the position its list gives, every default answers as its
// list says, and the slots that two faces share are one method.
#include "server/Unknown.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Positions

// The vtable index of a virtual method. Under the Itanium C++ ABI, which
// every Linux compiler follows, a pointer to a virtual member function holds
// 1 plus the byte offset of its vtable entry; -1 when it is not virtual.
template <class Method>
std::ptrdiff_t SlotIndex(Method method)
{
    // The first word holds the function address or the slot offset, the second the adjustment of
    // this. A method pointer of any other size would make the copy below read the wrong number of
    // bytes, so it stops the build.
    static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &method, sizeof(words));
    // Only the first word decides. The low bit is the 1 that the ABI adds for a virtual method;
    // without it the word is a plain code address and no index can be derived.
    if ((words[0] & 1) == 0)
        return -1;
    // On a 64-bit build a first word of 25 gives (25 - 1) / 8 = 3, the first slot after those of
    // IUnknown.
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Holds the number written in a slot list beside the index the compiler really gave the method, so
// that a mistake in the list and a mistake in the declaration can be told apart.
struct Position {
    const char* name;
    int listed;
    std::ptrdiff_t actual;
};

// Needs an alias Face in the scope where it expands. The trailing comma lets a list place its
// slots one after another inside a braced initializer. An overloaded name would not compile, since
// &Face::name has to mean one method.
#define POSITION_SLOT(n, name, parameters) Position{#name, n, SlotIndex(&Face::name)},
// Status and out say how a default answers and have no bearing on its position, so both of these
// forms fall back to the plain slot.
#define POSITION_ANSWER(n, name, parameters, status) POSITION_SLOT(n, name, parameters)
#define POSITION_NULL_OUT(n, name, parameters, out) POSITION_SLOT(n, name, parameters)
// A slot list is a macro that takes three macros, one for each form of slot. The lambda is called
// on the spot: it gives each expansion its own Face alias and turns the whole into one expression
// that fits inside the table in Faces.
#define POSITIONS(FaceType, LIST)                                                                  \
    [] {                                                                                           \
        using Face = FaceType;                                                                     \
        return std::vector<Position>{LIST(POSITION_SLOT, POSITION_ANSWER, POSITION_NULL_OUT)};     \
    }()

// The method count is written by hand and not taken from the list. If the last slot were dropped
// from a list, the remaining numbers would still run without a gap, and only this count would show
// the loss.
struct FaceCase {
    const char* face;
    IID iid;
    std::vector<Position> positions;
    int methods; // after IUnknown's three
};

// Builds the table afresh on each call. Both the position test and the identifier test run over
// it, so a face added here is covered by both.
std::vector<FaceCase> Faces()
{
    return {
        {"IGPUtilities4", IGPUtilities4::iid, POSITIONS(IGPUtilities4, VELTRAXIS_IGPUTILITIES4_SLOTS), 150},
        {"IGPUtilitiesUI", IGPUtilitiesUI::iid, POSITIONS(IGPUtilitiesUI, VELTRAXIS_IGPUTILITIESUI_SLOTS), 49},
        {"IGPUtilitiesImpl", IGPUtilitiesImpl::iid,
         POSITIONS(IGPUtilitiesImpl, VELTRAXIS_IGPUTILITIESIMPL_SLOTS), 282},
        {"IGPMessageManager", IGPMessageManager::iid,
         POSITIONS(IGPMessageManager, VELTRAXIS_IGPMESSAGEMANAGER_SLOTS), 23},
        {"IGPMessageManagerImpl", IGPMessageManagerImpl::iid,
         POSITIONS(IGPMessageManagerImpl, VELTRAXIS_IGPMESSAGEMANAGERIMPL_SLOTS), 7},
        {"IGPGraphUtilities", IGPGraphUtilities::iid,
         POSITIONS(IGPGraphUtilities, VELTRAXIS_IGPGRAPHUTILITIES_SLOTS), 13},
        {"IGPMosaicDatasetUtilities", IGPMosaicDatasetUtilities::iid,
         POSITIONS(IGPMosaicDatasetUtilities, VELTRAXIS_IGPMOSAICDATASETUTILITIES_SLOTS), 9},
        {"IGPRasterUtilities", IGPRasterUtilities::iid,
         POSITIONS(IGPRasterUtilities, VELTRAXIS_IGPRASTERUTILITIES_SLOTS), 1},
        {"IGPUtilitiesExtra", IGPUtilitiesExtra::iid,
         POSITIONS(IGPUtilitiesExtra, VELTRAXIS_IGPUTILITIESEXTRA_SLOTS), 16},
        {"IDEUtilities", IDEUtilities::iid, POSITIONS(IDEUtilities, VELTRAXIS_IDEUTILITIES_SLOTS), 30},
        {"IDEUtilitiesImpl", IDEUtilitiesImpl::iid,
         POSITIONS(IDEUtilitiesImpl, VELTRAXIS_IDEUTILITIESIMPL_SLOTS), 64},
        {"IDEUtilitiesImpl2", IDEUtilitiesImpl2::iid,
         POSITIONS(IDEUtilitiesImpl2, VELTRAXIS_IDEUTILITIESIMPL2_SLOTS), 30},
        {"IWorkspaceDataElementsExtension", IWorkspaceDataElementsExtension::iid,
         POSITIONS(IWorkspaceDataElementsExtension, VELTRAXIS_IWORKSPACEDATAELEMENTSEXTENSION_SLOTS), 6},
    };
}

// Walks each list with a running number and makes two separate comparisons for each slot: list
// against running number, then compiled index against list.
TEST(UtilitiesFacesTest, EverySlotStandsWhereItsListSays)
{
    for (const FaceCase& face : Faces()) {
        SCOPED_TRACE(face.face);
        // A wrong count ends the test here, so the faces after this one are not looked at until it
        // is put right.
        ASSERT_EQ(face.methods, static_cast<int>(face.positions.size()));
        // QueryInterface, AddRef and Release take indices 0 to 2. The 150 methods of IGPUtilities4
        // must therefore run from 3 to 152.
        int expected = 3;
        for (const Position& slot : face.positions) {
            SCOPED_TRACE(slot.name);
            EXPECT_EQ(expected, slot.listed) << "the list skips or repeats a slot number";
            EXPECT_EQ(slot.listed, slot.actual) << "declared at another position";
            // Moves on by one whatever the list said. With a list numbered 3, 4, 6 the third slot
            // fails against 5, and the slots after it fail as well, so the first failure is the
            // one to read.
            ++expected;
        }
    }
}

// The numbers are spelled out here instead of being taken from the lists. If a slot were inserted
// in a list and in its face alike, the test above would still pass, while this one would fail.
TEST(UtilitiesFacesTest, TheSlotsThatCallersAlreadyUseKeepTheirPositions)
{
    EXPECT_EQ(202, SlotIndex(&IGPUtilitiesImpl::get_DataElementOptionA));
    EXPECT_EQ(218, SlotIndex(&IGPUtilitiesImpl::get_DataElementOptionB));
    EXPECT_EQ(32, SlotIndex(&IDEUtilitiesImpl::put_FallbackWorkspaceB));
    EXPECT_EQ(33, SlotIndex(&IDEUtilitiesImpl::get_FallbackWorkspaceB));
    EXPECT_EQ(38, SlotIndex(&IDEUtilitiesImpl::ClearDatasetCache));
}

TEST(UtilitiesFacesTest, EveryFaceHasAnIdentifierOfItsOwn)
{
    // These five identifiers belong to no entry of Faces, so they are put in by hand. The 13 faces
    // bring the total to 18.
    std::vector<IID> seen{IGPUtilities2Identifier::iid, IGPUtilities3Identifier::iid,
                          IGPUtilities4Identifier::iid, CLSID_GPUtilities, CLSID_DEUtilities};
    for (const FaceCase& face : Faces())
        seen.push_back(face.iid);
    // The inner loop starts after i, so no identifier meets itself and each of the 18 * 17 / 2 =
    // 153 pairs is compared once. The numbers in the message index this vector: 0 to 4 are the
    // five from above, 5 is the first face.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(0, std::memcmp(&seen[i], &seen[j], sizeof(IID))) << i << " and " << j;
}

// ---------------------------------------------------------------------------
// Defaults

// One argument of a call: value-initialized; an out-pointer to a pointer
// points at a pointer preset to a marker, so that a write shows, or is null.
template <class A>
struct Argument {
    // References and const are stripped so that the argument can own a plain value. A parameter of
    // type T* also lands in this template and is passed as null.
    std::remove_cvref_t<A> value{};
    A get() { return value; }
    void MakeNull() {}
    // Arguments of this general form never count as written or cleared; only the T** form below
    // reports anything to Call.
    bool Untouched() const { return true; }
    bool Cleared() const { return false; }
};

// get hands out the address of the member value, so the object has to stay in place until the
// results have been read. Call ensures this by keeping its arguments in a local tuple.
template <class T>
struct Argument<T**> {
    T* value = Marker();
    // With this set the method receives no address at all, value keeps the marker, and the
    // argument counts as untouched.
    bool null = false;
    T** get() { return null ? nullptr : &value; }
    void MakeNull() { null = true; }
    bool Untouched() const { return value == Marker(); }
    bool Cleared() const { return value == nullptr; }
    // The address serves for comparison only and is never dereferenced here. It has to differ from
    // null, or a default that writes null could not be told from one that writes nothing.
    static T* Marker() { return reinterpret_cast<T*>(static_cast<std::uintptr_t>(0x5107)); }
};

// A cleared out is also a touched one, because null differs from the marker. One out set to null
// gives 1 and 1; one out set to some object gives 0 and 1.
struct Outcome {
    HRESULT status;
    int cleared;   // outs set to null
    int touched;   // outs changed in any way
};

// Calls a method of any parameter list with made-up arguments and reports what became of the outs.
// Face is deduced from both the object and the method pointer and the two must agree, so a method
// that Face merely inherits does not compile here.
template <class Face, class... A>
Outcome Call(Face* face, HRESULT (Face::*method)(A...), bool nullOuts)
{
    std::tuple<Argument<A>...> args;
    if (nullOuts)
        std::apply([](auto&... a) { (a.MakeNull(), ...); }, args);
    Outcome outcome{};
    // The arguments are taken by reference. A copy would receive the writes, and the counts below
    // would then see only untouched markers.
    outcome.status = std::apply([&](auto&... a) { return (face->*method)(a.get()...); }, args);
    // Runs after the call has returned and adds up the arguments one by one.
    std::apply(
        [&](auto&... a) {
            ((outcome.cleared += a.Cleared() ? 1 : 0, outcome.touched += a.Untouched() ? 0 : 1), ...);
        },
        args);
    return outcome;
}

enum class Kind { Slot, Answer, NullOut };

// Slots with quite different signatures have to share one vector, so the typed call is hidden
// behind a function that takes just the object and the choice of null outs.
struct DefaultCase {
    const char* name;
    Kind kind;
    HRESULT answer;
    std::function<Outcome(IUnknown*, bool)> call;
};

// Fetches the face through QueryInterface on every call, so the method runs through the vtable of
// that very face. The check is an EXPECT because the lambda returns a value, and the ASSERT macros
// only work in functions returning void.
#define DEFAULT_CASE(n, name, kind, answer)                                                        \
    DefaultCase{#name, kind, answer,                                                               \
                [](IUnknown* object, bool nullOuts) {                                              \
                    ComPtr<Face> face;                                                             \
                    EXPECT_EQ(S_OK, object->QueryInterface(Face::iid, face.put_void()));           \
                    return Call(face.get(), &Face::name, nullOuts);                                \
                }},
#define DEFAULT_SLOT(n, name, parameters) DEFAULT_CASE(n, name, Kind::Slot, E_NOTIMPL)
#define DEFAULT_ANSWER(n, name, parameters, status) DEFAULT_CASE(n, name, Kind::Answer, status)
// The name of the out is dropped. ExpectDefaults counts the changed outs and does not look for a
// particular one.
#define DEFAULT_NULL_OUT(n, name, parameters, out) DEFAULT_CASE(n, name, Kind::NullOut, S_OK)
#define DEFAULTS(FaceType, LIST)                                                                   \
    [] {                                                                                           \
        using Face = FaceType;                                                                     \
        return std::vector<DefaultCase>{LIST(DEFAULT_SLOT, DEFAULT_ANSWER, DEFAULT_NULL_OUT)};     \
    }()

// Objects made of nothing but the defaults.
class GPUtilitiesProbe final : public kavo::Unknown,
                               public IGPUtilities4Defaults,
                               public IGPUtilitiesUIDefaults,
                               public IGPUtilitiesImplDefaults,
                               public IGPMessageManagerDefaults,
                               public IGPMessageManagerImplDefaults,
                               public IGPGraphUtilitiesDefaults,
                               public IGPMosaicDatasetUtilitiesDefaults,
                               public IGPRasterUtilitiesDefaults,
                               public IGPUtilitiesExtraDefaults {
    // Each face named in the DEFAULTS tables for this object has to be obtainable from it, since
    // every case begins with a QueryInterface for its face.
    KAVO_INTERFACES(GPUtilitiesProbe, IGPUtilities4, IGPUtilitiesUI, IGPUtilitiesImpl, IGPMessageManager,
                    IGPMessageManagerImpl, IGPGraphUtilities, IGPMosaicDatasetUtilities,
                    IGPRasterUtilities, IGPUtilitiesExtra)

public:
    GPUtilitiesProbe() : Unknown(nullptr) {}
};

// Several slot names reach this class from two default bases, MakeDataElement from IDEUtilities
// and IDEUtilitiesImpl2 for example. As nothing is overridden here, each face keeps the answer of
// its own base.
class DEUtilitiesProbe final : public kavo::Unknown,
                               public IDEUtilitiesDefaults,
                               public IDEUtilitiesImplDefaults,
                               public IDEUtilitiesImpl2Defaults,
                               public IWorkspaceDataElementsExtensionDefaults {
    KAVO_INTERFACES(DEUtilitiesProbe, IDEUtilities, IDEUtilitiesImpl, IDEUtilitiesImpl2,
                    IWorkspaceDataElementsExtension)

public:
    DEUtilitiesProbe() : Unknown(nullptr) {}
};

// Calls every slot once with usable outs. Slots that hand out a null object are called a second
// time with their outs missing.
void ExpectDefaults(IUnknown* object, const std::vector<DefaultCase>& cases)
{
    for (const DefaultCase& slot : cases) {
        SCOPED_TRACE(slot.name);
        Outcome given = slot.call(object, false);
        EXPECT_EQ(slot.answer, given.status);
        if (slot.kind == Kind::NullOut) {
            EXPECT_EQ(1, given.cleared) << "the null object goes out";
            // The two counts belong together. A default that cleared one out and wrote another
            // would give cleared 1 but touched 2, and the second check would catch it.
            EXPECT_EQ(1, given.touched) << "no other out is written";
            // Every T** argument is null in this call, so the default has to notice the missing
            // out before it writes.
            EXPECT_EQ(E_POINTER, slot.call(object, true).status);
        } else {
            EXPECT_EQ(0, given.touched) << "a default writes no out";
        }
    }
}

TEST(UtilitiesFacesTest, EveryDefaultOfTheUtilitiesObjectAnswersAsItsListSays)
{
    // The object holds one IUnknown for each face, so a direct conversion to IUnknown would be
    // ambiguous; going through IGPUtilities4 picks one. That this compiles also shows that the
    // defaults leave no method of the nine faces pure.
    auto probe = ComPtr<IUnknown>::attach(static_cast<IGPUtilities4*>(new GPUtilitiesProbe()));
    for (const auto& cases : {DEFAULTS(IGPUtilities4, VELTRAXIS_IGPUTILITIES4_SLOTS),
                              DEFAULTS(IGPUtilitiesUI, VELTRAXIS_IGPUTILITIESUI_SLOTS),
                              DEFAULTS(IGPUtilitiesImpl, VELTRAXIS_IGPUTILITIESIMPL_SLOTS),
                              DEFAULTS(IGPMessageManager, VELTRAXIS_IGPMESSAGEMANAGER_SLOTS),
                              DEFAULTS(IGPMessageManagerImpl, VELTRAXIS_IGPMESSAGEMANAGERIMPL_SLOTS),
                              DEFAULTS(IGPGraphUtilities, VELTRAXIS_IGPGRAPHUTILITIES_SLOTS),
                              DEFAULTS(IGPMosaicDatasetUtilities, VELTRAXIS_IGPMOSAICDATASETUTILITIES_SLOTS),
                              DEFAULTS(IGPRasterUtilities, VELTRAXIS_IGPRASTERUTILITIES_SLOTS),
                              DEFAULTS(IGPUtilitiesExtra, VELTRAXIS_IGPUTILITIESEXTRA_SLOTS)})
        ExpectDefaults(probe.get(), cases);
}

TEST(UtilitiesFacesTest, EveryDefaultOfTheDataElementUtilitiesObjectAnswersAsItsListSays)
{
    // The cast picks the IUnknown of one face, as in the test before; the other three faces are
    // reached from it through QueryInterface.
    auto probe = ComPtr<IUnknown>::attach(static_cast<IDEUtilities*>(new DEUtilitiesProbe()));
    for (const auto& cases :
         {DEFAULTS(IDEUtilities, VELTRAXIS_IDEUTILITIES_SLOTS),
          DEFAULTS(IDEUtilitiesImpl, VELTRAXIS_IDEUTILITIESIMPL_SLOTS),
          DEFAULTS(IDEUtilitiesImpl2, VELTRAXIS_IDEUTILITIESIMPL2_SLOTS),
          DEFAULTS(IWorkspaceDataElementsExtension, VELTRAXIS_IWORKSPACEDATAELEMENTSEXTENSION_SLOTS)})
        ExpectDefaults(probe.get(), cases);
}

// ---------------------------------------------------------------------------
// Shared slots

// Two methods of two faces are one method of the object exactly when their
// names and parameter lists agree: then one override answers both.
template <class Method>
struct ParametersOf;
// Drops the class and keeps the parameters, so methods of unrelated faces become comparable. A
// method that is const or returns something other than HRESULT matches nothing and fails to
// compile.
template <class Face, class... A>
struct ParametersOf<HRESULT (Face::*)(A...)> {
    using type = std::tuple<A...>;
};
// Compares parameter types only. That the names agree as well is up to the lines that use it,
// which write the same name twice.
template <auto First, auto Second>
constexpr bool kSameParameters = std::is_same_v<typename ParametersOf<decltype(First)>::type,
                                                typename ParametersOf<decltype(Second)>::type>;

// The host face's slots that are methods of the public face.
static_assert(kSameParameters<&IGPUtilitiesUI::StartServiceEditing, &IGPUtilities4::StartServiceEditing>);
static_assert(kSameParameters<&IGPUtilitiesUI::FinishServiceEditingA, &IGPUtilities4::FinishServiceEditingA>);
static_assert(kSameParameters<&IGPUtilitiesUI::FinishServiceEditingB, &IGPUtilities4::FinishServiceEditingB>);
static_assert(kSameParameters<&IGPUtilitiesUI::get_IsRunningInHostApplication,
                              &IGPUtilities4::get_IsRunningInHostApplication>);
static_assert(
    kSameParameters<&IGPUtilitiesUI::UIRequestViaDEUtilities, &IGPUtilities4::UIRequestViaDEUtilities>);
static_assert(kSameParameters<&IGPUtilitiesUI::ForwardToHostUI20, &IGPUtilities4::ForwardToHostUI20>);
static_assert(kSameParameters<&IGPUtilitiesUI::ExportFeatureClass, &IGPUtilities4::ExportFeatureClass>);

// Methods of the public and the internal face that share a name but not a
// body: their parameter lists must differ, or one override would answer both.
static_assert(!kSameParameters<&IGPUtilities4::GetFields, &IGPUtilitiesImpl::GetFields>);
static_assert(!kSameParameters<&IGPUtilities4::FindField, &IGPUtilitiesImpl::FindField>);
static_assert(!kSameParameters<&IGPUtilities4::UnregisterMapMember, &IGPUtilitiesImpl::UnregisterMapMember>);

// Every slot of IDEUtilitiesImpl2 is the operation of the same name.
#define SAME_AS(face, name) static_assert(kSameParameters<&IDEUtilitiesImpl2::name, &face::name>);
// The 30 lines that follow match the 30 methods Faces counts for IDEUtilitiesImpl2, 12 held
// against IDEUtilitiesImpl and 18 against IDEUtilities. Nothing ties them to the slot list, so a
// slot added there needs a line here too. The macro brings its own semicolon.
SAME_AS(IDEUtilitiesImpl, GetCatalogPathFromDataset)
SAME_AS(IDEUtilitiesImpl, GetCatalogPathFromName)
SAME_AS(IDEUtilitiesImpl, GetWorkspaceName)
SAME_AS(IDEUtilitiesImpl, CatalogPathExists)
SAME_AS(IDEUtilitiesImpl, ResolveTablePath)
SAME_AS(IDEUtilitiesImpl, ResetCaches)
SAME_AS(IDEUtilitiesImpl, CreateFeatureClassName)
SAME_AS(IDEUtilitiesImpl, CreateRasterDatasetName)
SAME_AS(IDEUtilitiesImpl, CreateDatasetName)
SAME_AS(IDEUtilitiesImpl, CreateTableName)
SAME_AS(IDEUtilities, CompareDataElementArrays)
SAME_AS(IDEUtilities, put_CurrentWorkspace)
SAME_AS(IDEUtilities, get_CurrentWorkspace)
SAME_AS(IDEUtilities, MakeDataElement)
SAME_AS(IDEUtilities, GetDataElementFromName)
SAME_AS(IDEUtilities, SyncDataElement)
SAME_AS(IDEUtilities, OpenDatasetOfDataElement)
SAME_AS(IDEUtilities, OpenDatasetFromPathCached)
SAME_AS(IDEUtilities, DeleteDataElement)
SAME_AS(IDEUtilities, RenameDataElement)
SAME_AS(IDEUtilities, CheckDataElementPair)
SAME_AS(IDEUtilities, ValueDataExists)
SAME_AS(IDEUtilities, MatchesWildcardPattern)
SAME_AS(IDEUtilities, GetServerConnectionName)
SAME_AS(IDEUtilities, GetNameFromPath)
SAME_AS(IDEUtilities, GetFileOfPath)
SAME_AS(IDEUtilities, GetParentOfPath)
SAME_AS(IDEUtilities, GetDataElementFromPathEx)
SAME_AS(IDEUtilitiesImpl, putref_SpatialReference)
SAME_AS(IDEUtilitiesImpl, get_SpatialReference)
static_assert(kSameParameters<&IWorkspaceDataElementsExtension::GetServerConnectionName,
                              &IDEUtilities::GetServerConnectionName>);

// An object that overrides a shared operation once answers it on every face.
class SharedSlotsDouble final : public kavo::Unknown,
                                public IGPUtilities4Defaults,
                                public IGPUtilitiesUIDefaults,
                                public IDEUtilitiesDefaults,
                                public IDEUtilitiesImpl2Defaults {
    KAVO_INTERFACES(SharedSlotsDouble, IGPUtilities4, IGPUtilitiesUI, IDEUtilities, IDEUtilitiesImpl2)

public:
    SharedSlotsDouble() : Unknown(nullptr) {}

    // Overrides the slot of IGPUtilities4 and of IGPUtilitiesUI together, because both declare it
    // with this parameter list.
    HRESULT StartServiceEditing(IUnknown*, SHORT mode, VARIANT_BOOL, const wchar_t*) override
    {
        // S_FALSE differs from the E_NOTIMPL of an untouched default, and the test on mode shows
        // that the arguments arrive in their places on either face.
        return mode == 7 ? S_FALSE : E_FAIL;
    }
    HRESULT MatchesWildcardPattern(BSTR, BSTR, VARIANT_BOOL* matches) override
    {
        if (matches)
            *matches = VARIANT_TRUE;
        return S_OK;
    }
};

TEST(UtilitiesFacesTest, OneOverrideOfASharedSlotAnswersOnEveryFace)
{
    auto object = ComPtr<IUnknown>::attach(static_cast<IGPUtilities4*>(new SharedSlotsDouble()));
    ComPtr<IGPUtilities4> publicFace;
    ComPtr<IGPUtilitiesUI> hostFace;
    ComPtr<IDEUtilities> elements;
    ComPtr<IDEUtilitiesImpl2> forwarders;
    // These are ASSERTs because the pointers are dereferenced below; a failed query has to end the
    // test first.
    ASSERT_EQ(S_OK, object->QueryInterface(IGPUtilities4::iid, publicFace.put_void()));
    ASSERT_EQ(S_OK, object->QueryInterface(IGPUtilitiesUI::iid, hostFace.put_void()));
    ASSERT_EQ(S_OK, object->QueryInterface(IDEUtilities::iid, elements.put_void()));
    ASSERT_EQ(S_OK, object->QueryInterface(IDEUtilitiesImpl2::iid, forwarders.put_void()));

    EXPECT_EQ(S_FALSE, publicFace->StartServiceEditing(nullptr, 7, VARIANT_FALSE, L""));
    EXPECT_EQ(S_FALSE, hostFace->StartServiceEditing(nullptr, 7, VARIANT_FALSE, L""));
    // Both start as VARIANT_FALSE, so a VARIANT_TRUE afterwards can only come from the override.
    VARIANT_BOOL viaMain = VARIANT_FALSE;
    VARIANT_BOOL viaForwarder = VARIANT_FALSE;
    EXPECT_EQ(S_OK, elements->MatchesWildcardPattern(nullptr, nullptr, &viaMain));
    EXPECT_EQ(S_OK, forwarders->MatchesWildcardPattern(nullptr, nullptr, &viaForwarder));
    EXPECT_EQ(VARIANT_TRUE, viaMain);
    EXPECT_EQ(VARIANT_TRUE, viaForwarder);
    // A slot nobody overrode still answers its default on both faces.
    EXPECT_EQ(E_NOTIMPL, publicFace->FinishServiceEditingA(nullptr));
    EXPECT_EQ(E_NOTIMPL, hostFace->FinishServiceEditingA(nullptr));
}

} // namespace
