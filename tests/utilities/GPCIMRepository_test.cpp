/*
 * Checks a wrapper repository that passes its operations on to an inner repository, which it
 * creates through the class registered for CLSID_CIMVirtualRepository. Tests swap that class for a
 * double with ScopedClass, and must do so before they make the wrapper. The recording double
 * writes each call into g_calls, and the row tables drive the wrapper's interfaces while
 * ExpectReached reads the last entry back. Other tests use the class that is registered anyway and
 * look at source, flags, project path and definitions. The last part logs releases to pin down the
 * order in which a wrapper lets go of its pointers.
 */
#include "utilities/core/GPCIMRepository.h"

#include "com/PlatformObject.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/RasterLayerConnection.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ScopedClass.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace kavo {
namespace {

using testing::ScopedClass;

// A status no real repository gives: the double's answer to every call.
constexpr HRESULT kAnswer = static_cast<HRESULT>(0x00040123);
// The path callers hand over as a plain wide string, without a length
// prefix.
constexpr const wchar_t* kPlainPath = L"CIMPATH=map/roads.json";
// The cast only satisfies the parameter type: a callee must neither write to this literal nor free
// it. Its length cannot be asked with SysStringLen, which reads the prefix in front of a real
// BSTR, so the wrapper has to build one from the text before it passes the path on.
BSTR Plain() { return const_cast<BSTR>(kPlainPath); }

// One call as the double saw it. For calls recorded without a path the last three members stay at
// zero, empty and null. pathPointer is kept as an address to compare, since the string it pointed
// to may be freed once the call returns.
struct Call {
    std::wstring name;
    bool withPath = false;
    UINT pathLength = 0;
    std::wstring pathText;
    const wchar_t* pathPointer = nullptr;
};
// In order of arrival and shared by all recording doubles, so calls to a replaced inner repository
// and to its successor land in the same list.
std::vector<Call> g_calls;
// Holds a reference to each object until the list is cleared.
std::vector<ComPtr<IUnknown>> g_live;
// The number of recording doubles alive now: the constructor adds one, the destructor takes it
// off.
int g_repositories = 0;
// The flags of the latest EnumLiveObjects call; the call log has no place for them.
LONG g_liveFlags = 0;

// The inner repository: records each call (and the path it was given) and
// answers kAnswer; its live objects are g_live.
class RecordingRepository final : public Unknown, public ICIMRepository, public ICIMRepository2 {
    KAVO_INTERFACES(RecordingRepository, ICIMRepository, AnswerAs<IVirtualCIMRepositoryIdentity, ICIMRepository>,
                    ICIMRepository2)

public:
    explicit RecordingRepository(IUnknown* outer) : Unknown(outer) { ++g_repositories; }

    // The overrides from here on leave their out parameters alone, so the rows can pass null for
    // them. The name given to Record must match the row's name letter by letter, because
    // ExpectReached compares the two.
    HRESULT GetLayerText(LONG, BSTR*) override { return Record(L"GetLayerText"); }
    HRESULT GetDefinition(BSTR path, IUnknown**) override { return Record(L"GetDefinition", path); }
    HRESULT GetDefinitionSet(BSTR path, IUnknown**) override { return Record(L"GetDefinitionSet", path); }
    HRESULT GetMapEngineObject(BSTR path, IUnknown**) override { return Record(L"GetMapEngineObject", path); }
    HRESULT QueryDefinition(BSTR path, REFIID, void**) override { return Record(L"QueryDefinition", path); }
    HRESULT RemoveDefinition(BSTR path) override { return Record(L"RemoveDefinition", path); }
    HRESULT HasDefinition(BSTR path, VARIANT_BOOL*) override { return Record(L"HasDefinition", path); }
    HRESULT GetDefinitionName(BSTR path, BSTR*) override { return Record(L"GetDefinitionName", path); }
    HRESULT GetProject(IUnknown**) override { return Record(L"GetProject"); }
    HRESULT GetDefinitionsOfKind(LONG, IEnumCIMObject**) override { return Record(L"GetDefinitionsOfKind"); }
    HRESULT GetObjectsOfKind(LONG, IEnumCIMObject**) override { return Record(L"GetObjectsOfKind"); }
    HRESULT EnumDefinitionPaths(LONG, IEnumBSTR**) override { return Record(L"EnumDefinitionPaths"); }
    HRESULT GetMapMember(IUnknown*, IUnknown**) override { return Record(L"GetMapMember"); }
    HRESULT MakeDefinitionURI(IUnknown*, BSTR, BSTR*) override { return Record(L"MakeDefinitionURI"); }
    HRESULT AddDefinition(IUnknown*, BSTR, IUnknown**) override { return Record(L"AddDefinition"); }
    HRESULT UpdateDefinition(IUnknown*) override { return Record(L"UpdateDefinition"); }
    HRESULT GetDefinitionCount(LONG, LONG*) override { return Record(L"GetDefinitionCount"); }
    HRESULT GetDefinitionAt(LONG, LONG, IUnknown**) override { return Record(L"GetDefinitionAt"); }
    HRESULT GetMainMapPath(BSTR*) override { return Record(L"GetMainMapPath"); }
    HRESULT put_ReadOnly(VARIANT_BOOL) override { return Record(L"put_ReadOnly"); }
    HRESULT get_ReadOnly(VARIANT_BOOL*) override { return Record(L"get_ReadOnly"); }
    HRESULT GetItems(LONG, IEnumCIMProjectItem**) override { return Record(L"GetItems"); }
    // Recorded without its path, as its row says with takesPath false. The same goes for
    // GetMemberOfPath and for the calls that take text beside another object: for these the tests
    // check the arrival alone.
    HRESULT GetDefinitionOfPath(BSTR, IUnknown**) override { return Record(L"GetDefinitionOfPath"); }
    HRESULT GetMemberOfPath(BSTR, IUnknown**) override { return Record(L"GetMemberOfPath"); }
    HRESULT AddDefinitionToMap(IUnknown*, BSTR, BSTR*) override { return Record(L"AddDefinitionToMap"); }
    HRESULT StoreDefinition(IUnknown*, BSTR, IUnknown**) override { return Record(L"StoreDefinition"); }
    HRESULT GetMembersOfKind(LONG, IEnumCIMObject**) override { return Record(L"GetMembersOfKind"); }
    HRESULT EnumMembersOfKind(LONG, IEnumCIMObject**) override { return Record(L"EnumMembersOfKind"); }
    HRESULT GetPathsOfKind(LONG, IEnumBSTR**) override { return Record(L"GetPathsOfKind"); }
    HRESULT ClearAll() override { return Record(L"ClearAll"); }
    HRESULT DiscardVirtualContent() override { return Record(L"DiscardVirtualContent"); }
    HRESULT AddVirtualDefinition(IUnknown*, BSTR) override { return Record(L"AddVirtualDefinition"); }
    HRESULT GetVirtualCount(LONG*) override { return Record(L"GetVirtualCount"); }
    HRESULT TouchDefinitionPath(BSTR path) override { return Record(L"TouchDefinitionPath", path); }
    HRESULT GetObjectOfPath(BSTR path, IUnknown**) override { return Record(L"GetObjectOfPath", path); }
    HRESULT GetReferenceOfObject(IUnknown*, BSTR, BSTR*) override { return Record(L"GetReferenceOfObject"); }
    HRESULT AddBinaryReference(IUnknown*, BSTR, BSTR*) override { return Record(L"AddBinaryReference"); }
    HRESULT GetBinaryReference(BSTR path, IUnknown**) override { return Record(L"GetBinaryReference", path); }
    HRESULT RemoveBinaryReference(BSTR path) override { return Record(L"RemoveBinaryReference", path); }
    HRESULT GetDefinitionVersion(BSTR path, LONG*) override { return Record(L"GetDefinitionVersion", path); }
    HRESULT IsDefinitionChanged(BSTR path, VARIANT_BOOL*) override { return Record(L"IsDefinitionChanged", path); }
    HRESULT CollectBinaryReferences(IBStringArray**) override { return Record(L"CollectBinaryReferences"); }
    HRESULT BeginUpdate() override { return Record(L"BeginUpdate"); }
    HRESULT EndUpdate() override { return Record(L"EndUpdate"); }
    HRESULT get_UpdateDepth(LONG*) override { return Record(L"get_UpdateDepth"); }
    HRESULT GetChangeCount(LONG*) override { return Record(L"GetChangeCount"); }
    HRESULT ResetChanges() override { return Record(L"ResetChanges"); }
    HRESULT get_Name(BSTR*) override { return Record(L"get_Name"); }
    HRESULT put_Name(BSTR) override { return Record(L"put_Name"); }
    HRESULT get_ThreadIndex(LONG*) override { return Record(L"get_ThreadIndex"); }
    HRESULT put_ThreadIndex(LONG) override { return Record(L"put_ThreadIndex"); }
    HRESULT Lock() override { return Record(L"Lock"); }
    HRESULT Unlock() override { return Record(L"Unlock"); }
    // Defined further down, because it creates a LiveObjects, which is declared after this class.
    HRESULT EnumLiveObjects(LONG, IEnumCIMObject** objects) override;

private:
    // Private, so a double can go only through its last release, not by a delete from a test.
    ~RecordingRepository() override { --g_repositories; }

    static HRESULT Record(const wchar_t* name)
    {
        g_calls.push_back({name, false, 0, {}, nullptr});
        return kAnswer;
    }
    // Takes the length from the BSTR prefix and copies that many characters. A literal passed
    // straight through would give a wrong length here, while a proper BSTR of the plain path gives
    // 22. The text is copied because the caller may free its string after the call.
    static HRESULT Record(const wchar_t* name, BSTR path)
    {
        g_calls.push_back({name, true, SysStringLen(path), std::wstring(path, SysStringLen(path)), path});
        return kAnswer;
    }
};

// Walks g_live itself and not a copy, so objects added during a walk are still reached. Each
// enumerator keeps its own position.
class LiveObjects final : public platform::PlatformObject<IEnumCIMObject> {
public:
    HRESULT Next(IUnknown** object) override
    {
        *object = nullptr;
        // Past the end the object stays null and the answer is S_FALSE, the usual end mark of a
        // COM enumerator. An empty g_live ends at the first call.
        if (next_ >= g_live.size())
            return S_FALSE;
        // copy_to gives the caller a reference of its own, and the list keeps the one it has.
        return g_live[next_++].copy_to(object);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    std::size_t next_ = 0;
};

// Answers kAnswer like the other calls. Its top bit is clear, so it counts as success and a caller
// testing with SUCCEEDED goes on to read the enumerator. The null check is needed because the
// table rows pass null for it.
HRESULT RecordingRepository::EnumLiveObjects(LONG flags, IEnumCIMObject** objects)
{
    g_calls.push_back({L"EnumLiveObjects", false, 0, {}, nullptr});
    g_liveFlags = flags;
    if (objects)
        *objects = new LiveObjects();
    return kAnswer;
}

// One operation to drive through the wrapper. The call receives both interfaces and uses the one
// that declares the operation, so a single loop can run the whole table.
struct RepositoryRow {
    const wchar_t* name;
    bool takesPath;
    std::function<HRESULT(ICIMRepository*, ICIMRepository2*)> call;
};
// The rows up to GetVirtualCount go through ICIMRepository (34), those from TouchDefinitionPath on
// through ICIMRepository2 (20). The 7s and nulls are fillers the double does not look at.
// takesPath must be true exactly where the double records the path. An operation added to either
// interface needs a row here, an override in the double and a new count in the test.
const RepositoryRow kRepositoryRows[] = {
    {L"GetLayerText", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetLayerText(7, nullptr); }},
    {L"GetDefinition", true, [](ICIMRepository* r, ICIMRepository2*) { return r->GetDefinition(Plain(), nullptr); }},
    {L"GetDefinitionSet", true, [](ICIMRepository* r, ICIMRepository2*) { return r->GetDefinitionSet(Plain(), nullptr); }},
    {L"GetMapEngineObject", true, [](ICIMRepository* r, ICIMRepository2*) { return r->GetMapEngineObject(Plain(), nullptr); }},
    {L"QueryDefinition", true, [](ICIMRepository* r, ICIMRepository2*) { return r->QueryDefinition(Plain(), IUnknown::iid, nullptr); }},
    {L"RemoveDefinition", true, [](ICIMRepository* r, ICIMRepository2*) { return r->RemoveDefinition(Plain()); }},
    {L"HasDefinition", true, [](ICIMRepository* r, ICIMRepository2*) { return r->HasDefinition(Plain(), nullptr); }},
    {L"GetDefinitionName", true, [](ICIMRepository* r, ICIMRepository2*) { return r->GetDefinitionName(Plain(), nullptr); }},
    {L"GetProject", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetProject(nullptr); }},
    {L"GetDefinitionsOfKind", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetDefinitionsOfKind(7, nullptr); }},
    {L"GetObjectsOfKind", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetObjectsOfKind(7, nullptr); }},
    {L"EnumLiveObjects", false, [](ICIMRepository* r, ICIMRepository2*) { return r->EnumLiveObjects(7, nullptr); }},
    {L"EnumDefinitionPaths", false, [](ICIMRepository* r, ICIMRepository2*) { return r->EnumDefinitionPaths(7, nullptr); }},
    {L"GetMapMember", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetMapMember(nullptr, nullptr); }},
    {L"MakeDefinitionURI", false, [](ICIMRepository* r, ICIMRepository2*) { return r->MakeDefinitionURI(nullptr, Plain(), nullptr); }},
    {L"AddDefinition", false, [](ICIMRepository* r, ICIMRepository2*) { return r->AddDefinition(nullptr, Plain(), nullptr); }},
    {L"UpdateDefinition", false, [](ICIMRepository* r, ICIMRepository2*) { return r->UpdateDefinition(nullptr); }},
    {L"GetDefinitionCount", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetDefinitionCount(7, nullptr); }},
    {L"GetDefinitionAt", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetDefinitionAt(7, 7, nullptr); }},
    {L"GetMainMapPath", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetMainMapPath(nullptr); }},
    {L"put_ReadOnly", false, [](ICIMRepository* r, ICIMRepository2*) { return r->put_ReadOnly(VARIANT_TRUE); }},
    {L"get_ReadOnly", false, [](ICIMRepository* r, ICIMRepository2*) { return r->get_ReadOnly(nullptr); }},
    {L"GetItems", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetItems(7, nullptr); }},
    {L"GetDefinitionOfPath", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetDefinitionOfPath(Plain(), nullptr); }},
    {L"GetMemberOfPath", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetMemberOfPath(Plain(), nullptr); }},
    {L"AddDefinitionToMap", false, [](ICIMRepository* r, ICIMRepository2*) { return r->AddDefinitionToMap(nullptr, Plain(), nullptr); }},
    {L"StoreDefinition", false, [](ICIMRepository* r, ICIMRepository2*) { return r->StoreDefinition(nullptr, Plain(), nullptr); }},
    {L"GetMembersOfKind", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetMembersOfKind(7, nullptr); }},
    {L"EnumMembersOfKind", false, [](ICIMRepository* r, ICIMRepository2*) { return r->EnumMembersOfKind(7, nullptr); }},
    {L"GetPathsOfKind", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetPathsOfKind(7, nullptr); }},
    {L"ClearAll", false, [](ICIMRepository* r, ICIMRepository2*) { return r->ClearAll(); }},
    {L"DiscardVirtualContent", false, [](ICIMRepository* r, ICIMRepository2*) { return r->DiscardVirtualContent(); }},
    {L"AddVirtualDefinition", false, [](ICIMRepository* r, ICIMRepository2*) { return r->AddVirtualDefinition(nullptr, Plain()); }},
    {L"GetVirtualCount", false, [](ICIMRepository* r, ICIMRepository2*) { return r->GetVirtualCount(nullptr); }},
    {L"TouchDefinitionPath", true, [](ICIMRepository*, ICIMRepository2* r) { return r->TouchDefinitionPath(Plain()); }},
    {L"GetObjectOfPath", true, [](ICIMRepository*, ICIMRepository2* r) { return r->GetObjectOfPath(Plain(), nullptr); }},
    {L"GetReferenceOfObject", false, [](ICIMRepository*, ICIMRepository2* r) { return r->GetReferenceOfObject(nullptr, Plain(), nullptr); }},
    {L"AddBinaryReference", false, [](ICIMRepository*, ICIMRepository2* r) { return r->AddBinaryReference(nullptr, Plain(), nullptr); }},
    {L"GetBinaryReference", true, [](ICIMRepository*, ICIMRepository2* r) { return r->GetBinaryReference(Plain(), nullptr); }},
    {L"RemoveBinaryReference", true, [](ICIMRepository*, ICIMRepository2* r) { return r->RemoveBinaryReference(Plain()); }},
    {L"GetDefinitionVersion", true, [](ICIMRepository*, ICIMRepository2* r) { return r->GetDefinitionVersion(Plain(), nullptr); }},
    {L"IsDefinitionChanged", true, [](ICIMRepository*, ICIMRepository2* r) { return r->IsDefinitionChanged(Plain(), nullptr); }},
    {L"CollectBinaryReferences", false, [](ICIMRepository*, ICIMRepository2* r) { return r->CollectBinaryReferences(nullptr); }},
    {L"BeginUpdate", false, [](ICIMRepository*, ICIMRepository2* r) { return r->BeginUpdate(); }},
    {L"EndUpdate", false, [](ICIMRepository*, ICIMRepository2* r) { return r->EndUpdate(); }},
    {L"get_UpdateDepth", false, [](ICIMRepository*, ICIMRepository2* r) { return r->get_UpdateDepth(nullptr); }},
    {L"GetChangeCount", false, [](ICIMRepository*, ICIMRepository2* r) { return r->GetChangeCount(nullptr); }},
    {L"ResetChanges", false, [](ICIMRepository*, ICIMRepository2* r) { return r->ResetChanges(); }},
    {L"get_Name", false, [](ICIMRepository*, ICIMRepository2* r) { return r->get_Name(nullptr); }},
    {L"put_Name", false, [](ICIMRepository*, ICIMRepository2* r) { return r->put_Name(Plain()); }},
    {L"get_ThreadIndex", false, [](ICIMRepository*, ICIMRepository2* r) { return r->get_ThreadIndex(nullptr); }},
    {L"put_ThreadIndex", false, [](ICIMRepository*, ICIMRepository2* r) { return r->put_ThreadIndex(7); }},
    {L"Lock", false, [](ICIMRepository*, ICIMRepository2* r) { return r->Lock(); }},
    {L"Unlock", false, [](ICIMRepository*, ICIMRepository2* r) { return r->Unlock(); }},
};

// The same idea for the operations the wrapper offers on IGPCIMRepository directly, without a
// query for another interface.
struct OwnFaceRow {
    const wchar_t* name;
    bool takesPath;
    std::function<HRESULT(IGPCIMRepository*)> call;
};
// These are the operations of the first table up to GetItems, less QueryDefinition, which makes
// 22. They reach the same double under the same names, so both tables share ExpectReached.
const OwnFaceRow kOwnFaceRows[] = {
    {L"GetLayerText", false, [](IGPCIMRepository* r) { return r->GetLayerText(7, nullptr); }},
    {L"GetDefinition", true, [](IGPCIMRepository* r) { return r->GetDefinition(Plain(), nullptr); }},
    {L"GetDefinitionSet", true, [](IGPCIMRepository* r) { return r->GetDefinitionSet(Plain(), nullptr); }},
    {L"GetMapEngineObject", true, [](IGPCIMRepository* r) { return r->GetMapEngineObject(Plain(), nullptr); }},
    {L"RemoveDefinition", true, [](IGPCIMRepository* r) { return r->RemoveDefinition(Plain()); }},
    {L"HasDefinition", true, [](IGPCIMRepository* r) { return r->HasDefinition(Plain(), nullptr); }},
    {L"GetDefinitionName", true, [](IGPCIMRepository* r) { return r->GetDefinitionName(Plain(), nullptr); }},
    {L"GetProject", false, [](IGPCIMRepository* r) { return r->GetProject(nullptr); }},
    {L"GetDefinitionsOfKind", false, [](IGPCIMRepository* r) { return r->GetDefinitionsOfKind(7, nullptr); }},
    {L"GetObjectsOfKind", false, [](IGPCIMRepository* r) { return r->GetObjectsOfKind(7, nullptr); }},
    {L"EnumLiveObjects", false, [](IGPCIMRepository* r) { return r->EnumLiveObjects(7, nullptr); }},
    {L"EnumDefinitionPaths", false, [](IGPCIMRepository* r) { return r->EnumDefinitionPaths(7, nullptr); }},
    {L"GetMapMember", false, [](IGPCIMRepository* r) { return r->GetMapMember(nullptr, nullptr); }},
    {L"MakeDefinitionURI", false, [](IGPCIMRepository* r) { return r->MakeDefinitionURI(nullptr, Plain(), nullptr); }},
    {L"AddDefinition", false, [](IGPCIMRepository* r) { return r->AddDefinition(nullptr, Plain(), nullptr); }},
    {L"UpdateDefinition", false, [](IGPCIMRepository* r) { return r->UpdateDefinition(nullptr); }},
    {L"GetDefinitionCount", false, [](IGPCIMRepository* r) { return r->GetDefinitionCount(7, nullptr); }},
    {L"GetDefinitionAt", false, [](IGPCIMRepository* r) { return r->GetDefinitionAt(7, 7, nullptr); }},
    {L"GetMainMapPath", false, [](IGPCIMRepository* r) { return r->GetMainMapPath(nullptr); }},
    {L"put_ReadOnly", false, [](IGPCIMRepository* r) { return r->put_ReadOnly(VARIANT_TRUE); }},
    {L"get_ReadOnly", false, [](IGPCIMRepository* r) { return r->get_ReadOnly(nullptr); }},
    {L"GetItems", false, [](IGPCIMRepository* r) { return r->GetItems(7, nullptr); }},
};

class GPCIMRepositoryTest : public ::testing::Test {
protected:
    // Registers the wrapper class for the length of one test, so that Wrapper can create it by its
    // class id.
    ScopedClass wrapperClass_{CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>()};

    void SetUp() override
    {
        // The recorders are globals and outlive a test, so each test starts by emptying them.
        g_calls.clear();
        g_live.clear();
    }
    void TearDown() override
    {
        // The test body has ended and its local pointers are gone, so any double still counted was
        // kept alive by a reference nobody gave back. Clearing g_live first drops the references
        // the fixture's own list holds.
        g_live.clear();
        EXPECT_EQ(0, g_repositories);
    }

    // Returns null if the creation fails, after noting the failure: an ASSERT cannot be used in a
    // function that returns a value.
    static ComPtr<IGPCIMRepository> Wrapper()
    {
        ComPtr<IGPCIMRepository> wrapper;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPCIMRepository, nullptr, CLSCTX_ALL, IGPCIMRepository::iid,
                                         wrapper.put_void()));
        return wrapper;
    }
    // The operation runs while the arguments are evaluated, so on entry its call is already the
    // last one in the log. If an operation did not arrive, the last entry would be the one of the
    // row before, and the name check would fail.
    static void ExpectReached(const wchar_t* name, bool takesPath, HRESULT hr)
    {
        SCOPED_TRACE(::testing::Message() << "operation " << std::wstring(name).c_str());
        EXPECT_EQ(kAnswer, hr);
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(g_calls.empty());
        // Only the newest entry is looked at, so calls made earlier, such as those of the
        // wrapper's set-up, do no harm.
        const Call& call = g_calls.back();
        EXPECT_EQ(name, call.name);
        EXPECT_EQ(takesPath, call.withPath);
        if (takesPath) {
            EXPECT_EQ(std::wcslen(kPlainPath), call.pathLength);
            EXPECT_EQ(kPlainPath, call.pathText);
            // Both sides are plain pointers here, so addresses are compared, not text. The line
            // above has shown the text to be equal; this one shows the wrapper did not hand the
            // caller's literal through.
            EXPECT_NE(kPlainPath, call.pathPointer) << "a fresh BSTR";
        }
    }
};

TEST_F(GPCIMRepositoryTest, EveryRepositoryOperationReachesItsInnerTwin)
{
    // Declared before the wrapper, so the double's class is in place when the wrapper asks for an
    // inner repository and is taken down after the pointers below are released.
    ScopedClass inner(CLSID_CIMVirtualRepository, ScopedClass::Plain<RecordingRepository>());
    auto wrapper = Wrapper();
    auto repository = QueryAs<ICIMRepository>(wrapper.get());
    auto second = QueryAs<ICIMRepository2>(wrapper.get());
    ASSERT_TRUE(repository && second);
    // The counts catch a row dropped by mistake, which the loops alone would not notice.
    ASSERT_EQ(54u, std::size(kRepositoryRows));
    for (const RepositoryRow& row : kRepositoryRows)
        ExpectReached(row.name, row.takesPath, row.call(repository.get(), second.get()));
    ASSERT_EQ(22u, std::size(kOwnFaceRows));
    for (const OwnFaceRow& row : kOwnFaceRows)
        ExpectReached(row.name, row.takesPath, row.call(wrapper.get()));
}

TEST_F(GPCIMRepositoryTest, AnswersOneFaceForTheRepositoryAndItsVirtualPart)
{
    auto wrapper = Wrapper();
    // put_void stores the address exactly as the query returned it, without converting it to
    // IUnknown, so the comparisons below see which interface pointer was handed out. The
    // repository and its virtual identity share one pointer, and ICIMRepository2 has another.
    ComPtr<IUnknown> repository, virtualPart, second;
    ASSERT_EQ(S_OK, wrapper->QueryInterface(ICIMRepository::iid, repository.put_void()));
    ASSERT_EQ(S_OK, wrapper->QueryInterface(IVirtualCIMRepositoryIdentity::iid, virtualPart.put_void()));
    ASSERT_EQ(S_OK, wrapper->QueryInterface(ICIMRepository2::iid, second.put_void()));
    EXPECT_EQ(repository.get(), virtualPart.get());
    EXPECT_NE(repository.get(), second.get());
}

TEST_F(GPCIMRepositoryTest, WithoutAnInnerRepositoryEveryOperationIsUnexpected)
{
    // The class refuses to create anything, so the wrapper itself comes into being but has no
    // inner repository to pass calls to.
    ScopedClass refusing(CLSID_CIMVirtualRepository, ScopedClass::Refusing());
    auto wrapper = Wrapper();
    auto repository = QueryAs<ICIMRepository>(wrapper.get());
    auto second = QueryAs<ICIMRepository2>(wrapper.get());
    for (const RepositoryRow& row : kRepositoryRows)
        EXPECT_EQ(E_UNEXPECTED, row.call(repository.get(), second.get())) << std::wstring(row.name).c_str();
    // The two Init calls still succeed without an inner repository: they are not among the
    // forwarded operations.
    EXPECT_EQ(S_OK, wrapper->InitFromPath(Plain()));
    EXPECT_EQ(S_OK, wrapper->InitFromRepository(nullptr, 3));
}

// A source repository whose project has a path.
ComPtr<ICIMRepository> SourceWithProject(const wchar_t* path)
{
    ComPtr<ICIMRepository> source;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMVirtualRepository, nullptr, CLSCTX_ALL, ICIMRepository::iid,
                                     source.put_void()));
    // The path is set on the project the repository hands out, and the tests read it back through
    // the repository later. This works only because the repository keeps that project and does not
    // make a new one for each request.
    ComPtr<IUnknown> held;
    EXPECT_EQ(S_OK, source->GetProject(held.put()));
    BString text(path);
    EXPECT_EQ(S_OK, QueryAs<ICIMProject>(held.get())->put_Path(text.get()));
    return source;
}

TEST_F(GPCIMRepositoryTest, RemembersItsSourceAndFlagsAcrossAProjectPath)
{
    auto wrapper = Wrapper();
    // A made-up address that is compared and not followed. It shows that GetSource succeeds
    // without a source and leaves the pointer alone, where writing null would be noticed.
    IUnknown* untouched = reinterpret_cast<IUnknown*>(0x10);
    ULONG flags = 0;
    EXPECT_EQ(S_OK, wrapper->GetSource(&untouched, &flags));
    // Before any InitFromRepository the flags have all bits set, which tells "not given" from a
    // given 0.
    EXPECT_EQ(0xFFFFFFFFu, flags);
    EXPECT_EQ(reinterpret_cast<IUnknown*>(0x10), untouched);
    EXPECT_EQ(E_POINTER, wrapper->GetSource(nullptr, &flags));
    EXPECT_EQ(E_POINTER, wrapper->GetSource(&untouched, nullptr));
    EXPECT_EQ(E_POINTER, wrapper->GetSourceProjectPath(nullptr));

    auto source = SourceWithProject(L"/data/site.aprx");
    EXPECT_EQ(S_OK, wrapper->InitFromRepository(source.get(), 42));
    // Comes after InitFromRepository on purpose: setting a path must drop neither the source nor
    // the flags 42 checked below.
    EXPECT_EQ(S_OK, wrapper->InitFromPath(Plain()));
    ComPtr<IUnknown> given;
    EXPECT_EQ(S_OK, wrapper->GetSource(given.put(), &flags));
    EXPECT_EQ(42u, flags);
    // Compared by IUnknown, because by the rules of COM only that pointer is the same for every
    // query on one object.
    EXPECT_EQ(QueryAs<IUnknown>(source.get()).get(), given.get());
    BString path;
    EXPECT_EQ(S_OK, wrapper->GetSourceProjectPath(path.put()));
    // Read from the source's project, not from the path given to InitFromPath, which was the plain
    // one.
    EXPECT_EQ(L"/data/site.aprx", path.view());

    // A null source clears the one given before; the path out stays.
    EXPECT_EQ(S_OK, wrapper->InitFromRepository(nullptr, 5));
    // A raw BSTR instead of a BString, whose destructor would try to free this made-up address.
    BSTR left = reinterpret_cast<BSTR>(0x20);
    EXPECT_EQ(S_OK, wrapper->GetSourceProjectPath(&left));
    EXPECT_EQ(reinterpret_cast<BSTR>(0x20), left);
    untouched = reinterpret_cast<IUnknown*>(0x10);
    EXPECT_EQ(S_OK, wrapper->GetSource(&untouched, &flags));
    EXPECT_EQ(reinterpret_cast<IUnknown*>(0x10), untouched);
    // The new flags are kept although the source that came with them is null.
    EXPECT_EQ(5u, flags);

    // Given itself (a repository handed back to its own utilities object),
    // the wrapper keeps no source, so it still goes when released.
    EXPECT_EQ(S_OK, wrapper->InitFromRepository(source.get(), 1));
    // The line above sets a real source first, so this also shows that passing the wrapper to
    // itself drops the source held before. The flags 6 are taken all the same.
    EXPECT_EQ(S_OK, wrapper->InitFromRepository(QueryAs<ICIMRepository>(wrapper.get()).get(), 6));
    EXPECT_EQ(S_OK, wrapper->GetSource(&untouched, &flags));
    EXPECT_EQ(reinterpret_cast<IUnknown*>(0x10), untouched);
    EXPECT_EQ(6u, flags);
}

TEST_F(GPCIMRepositoryTest, AProjectPathGoesToTheNewInnerProject)
{
    auto wrapper = Wrapper();
    // Asks the wrapper for its project at each call instead of keeping one, because every Init may
    // have put a new inner repository behind it.
    const auto projectPath = [&] {
        ComPtr<IUnknown> held;
        EXPECT_EQ(S_OK, wrapper->GetProject(held.put()));
        BString path;
        EXPECT_EQ(S_OK, QueryAs<ICIMProject>(held.get())->get_Path(path.put()));
        return path.str();
    };
    BString first(L"/data/first.aprx");
    EXPECT_EQ(S_OK, wrapper->InitFromPath(first.get()));
    EXPECT_EQ(L"/data/first.aprx", projectPath());

    // A definition added now is gone with the next inner repository, whose
    // project keeps no path for an empty one.
    ComPtr<IUnknown> made, stored;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMMapDefinition, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void()));
    ASSERT_EQ(S_OK, wrapper->AddDefinition(made.get(), Plain(), stored.put()));
    // Proves the definition can be found before the next Init, so that the S_FALSE at the end
    // means it was lost there and not that it was never stored.
    EXPECT_EQ(S_OK, wrapper->GetDefinition(Plain(), stored.put()));
    BString empty(L"");
    EXPECT_EQ(S_OK, wrapper->InitFromPath(empty.get()));
    EXPECT_EQ(L"", projectPath());
    // S_FALSE means the path was not found. The same lookup gave S_OK before InitFromPath, so the
    // definition went with the old inner repository.
    EXPECT_EQ(S_FALSE, wrapper->GetDefinition(Plain(), stored.put()));
}

// A live layer whose definition has a path, and a live group member.
class DefinitionWithPath final : public platform::PlatformObject<ICIMDefinition> {
public:
    // This is the path the detaching test expects to see in TouchDefinitionPath.
    HRESULT get_URI(BSTR* path) override { return BString(L"CIMPATH=map/live.json").copy_to(path); }
};
// Of these answers the test depends on the definition alone; the layer path, id and extent are
// simple values that complete the interface. The layer path "live" differs from the definition's
// path, so taking the wrong one would show.
class LiveLayer final : public platform::PlatformObject<IMELayer> {
public:
    // Makes a new definition at each call and passes its reference to the caller, who has to
    // release it.
    HRESULT get_Definition(ICIMDefinition** definition) override
    {
        *definition = new DefinitionWithPath();
        return S_OK;
    }
    HRESULT get_LayerPath(BSTR* path) override { return BString(L"live").copy_to(path); }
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
};
// Counts the resets over all group members. The test sets it to zero itself, as SetUp does not.
int g_ungrouped = 0;
class LiveGroupMember final : public platform::PlatformObject<IRasterLayerConnection> {
public:
    HRESULT ResetConnection() override
    {
        ++g_ungrouped;
        return S_OK;
    }
};

// Both ways of initialising must first go through the old inner repository's live objects: a layer
// has its definition's path touched, and a group member has its connection reset.
TEST_F(GPCIMRepositoryTest, InitialisingDetachesTheLiveLayersAndGroupMembers)
{
    ScopedClass inner(CLSID_CIMVirtualRepository, ScopedClass::Plain<RecordingRepository>());
    auto wrapper = Wrapper();
    // attach takes over the reference the new object starts with, without adding one, so clearing
    // g_live is enough to free it. The cast names the interface through which the object becomes
    // an IUnknown.
    g_live.push_back(ComPtr<IUnknown>::attach(static_cast<IMELayer*>(new LiveLayer())));
    g_live.push_back(ComPtr<IUnknown>::attach(static_cast<IRasterLayerConnection*>(new LiveGroupMember())));
    g_ungrouped = 0;
    for (int round = 0; round < 2; ++round) {
        // Removes the calls of the wrapper's creation and of the round before, so that the
        // positions 0 and 1 below belong to this Init alone.
        g_calls.clear();
        if (round == 0)
            EXPECT_EQ(S_OK, wrapper->InitFromRepository(nullptr, 0));
        else
            EXPECT_EQ(S_OK, wrapper->InitFromPath(nullptr));
        // Two calls for two live objects: the enumeration itself and the touch for the layer. The
        // group member is handled on the object and leaves no call. Since old and new doubles
        // share the log, the count also shows that a null path leads to no call on the new
        // project.
        ASSERT_EQ(2u, g_calls.size());
        EXPECT_EQ(L"EnumLiveObjects", g_calls[0].name);
        EXPECT_EQ(1, g_liveFlags);
        EXPECT_EQ(L"TouchDefinitionPath", g_calls[1].name);
        EXPECT_EQ(L"CIMPATH=map/live.json", g_calls[1].pathText);
        // One reset for each round, so 1 and then 2: the group member stays in g_live and is met
        // again by the second Init.
        EXPECT_EQ(round + 1, g_ungrouped);
    }
    // Each Init has brought in another double, yet only the one in use is alive while the wrapper
    // still exists.
    EXPECT_EQ(1, g_repositories) << "the replaced inner repositories are gone";
}

// Faces that log each release while a wrapper goes: the inner repository
// hands out a separate object for its second and its virtual face, so the
// log shows which pointer the wrapper lets go of when.
std::vector<std::wstring> g_releases;
// Switched on just around the wrapper's end, so releases during creation and Init do not enter the
// log.
bool g_watching = false;

// Counts references but does not delete itself, so it can live on the stack or as a member and be
// examined after the wrapper is gone. The count starts at 0, not 1, because no creator holds a
// reference: 0 at the end means that every AddRef was matched.
template <class Face>
class LoggedFace : public Face {
public:
    explicit LoggedFace(const wchar_t* name) : name_(name) {}
    virtual ~LoggedFace() = default;
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Knows just IUnknown and its own interface. A refused query sets the out pointer to null,
        // as COM asks.
        if (riid != IUnknown::iid && riid != Face::iid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<Face*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        if (g_watching)
            g_releases.push_back(name_);
        // The count is unsigned, so one release too many wraps from 0 to the largest value. The
        // checks for 0 thus catch a surplus release as well as a reference that was kept.
        return --refs_;
    }
    ULONG refs() const { return refs_; }

private:
    const wchar_t* name_;
    ULONG refs_ = 0;
};

// Answers queries for the second and the virtual interface with separate member objects, each with
// its own name and count. With one shared object the log could not tell the wrapper's pointers
// apart.
class OrderedRepository final : public LoggedFace<ICIMRepository> {
public:
    OrderedRepository() : LoggedFace<ICIMRepository>(L"inner") {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == ICIMRepository2::iid)
            return second.QueryInterface(riid, ppv);
        // Asked for under the id of ICIMRepository, because the member is a LoggedFace of that
        // interface and would refuse the identity's own id.
        if (riid == IVirtualCIMRepositoryIdentity::iid)
            return virtualPart.QueryInterface(ICIMRepository::iid, ppv);
        // Named with its base class: a plain call would come back to this override and recurse
        // without end.
        return LoggedFace<ICIMRepository>::QueryInterface(riid, ppv);
    }

    LoggedFace<ICIMRepository2> second{L"second"};
    LoggedFace<ICIMRepository> virtualPart{L"virtual"};
};

// Hands out the one repository it was given, to every creation.
class GivingFactory final : public platform::PlatformObject<IClassFactory> {
public:
    // Keeps the pointer without a reference, so the factory does not disturb the counts being
    // checked. The repository must therefore outlive the factory.
    explicit GivingFactory(IUnknown* given) : given_(given) {}
    // Ignores the outer object. The new inner repository an Init asks for is the same object
    // again, so its releases all appear under the same name.
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override { return given_->QueryInterface(riid, ppv); }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    IUnknown* given_;
};

TEST_F(GPCIMRepositoryTest, GoesByReleasingItsFacesThenTheSourceThenTheInnerRepository)
{
    // Declared outside the block, so that both still exist after the wrapper, the factory and the
    // registration are gone and their counts can be read.
    OrderedRepository repository;
    LoggedFace<ICIMRepository> source(L"source");
    {
        ScopedClass inner(CLSID_CIMVirtualRepository, new GivingFactory(static_cast<ICIMRepository*>(&repository)));
        auto wrapper = Wrapper();
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(S_OK, wrapper->InitFromRepository(&source, 9));
        g_releases.clear();
        g_watching = true;
        // Gives up the only reference, so the wrapper is destroyed right here, between the two
        // switches.
        wrapper = nullptr;
        g_watching = false;
    }
    // "inner" stands twice because the wrapper holds two references to that object: the one for
    // its ICIMRepository pointer goes with the other faces, the one for the inner object itself
    // goes last, after the source.
    const std::vector<std::wstring> expected{L"virtual", L"second", L"inner", L"source", L"inner"};
    EXPECT_EQ(expected, g_releases);
    // Checked after the block, when the class registration has ended too, so any reference still
    // counted here was not given back.
    EXPECT_EQ(0u, repository.refs());
    EXPECT_EQ(0u, repository.second.refs());
    EXPECT_EQ(0u, repository.virtualPart.refs());
    EXPECT_EQ(0u, source.refs());
}

} // namespace
} // namespace kavo
