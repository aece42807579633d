// The host UI bridge: the forwarded requests without a host UI object and
// with a recording one, the host service a provider hands in, the locator
// service's requests and the repository workspace.
#include "com/PlatformObject.h"
#include "docmodel/ProjectRepository.h"
#include "docmodel/Repository.h"
#include "elemfound/DataElement.h"
#include "geometry/GeoTransformations.h"
#include "geometry/SpatialReferenceFactory.h"
#include "host/AppHost.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/LocatorServices.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/LocatorNames.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/SpatialReferences.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/GPUtilitiesDefaults.h"
#include "viewfound/RepositorySync.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// What the recording host UI object was asked: the slot and the arguments
// it saw, in order.
struct HostCall {
    int slot;
    // The pointers are kept only to compare addresses. No reference is taken, so they must not be
    // dereferenced later.
    std::vector<const void*> arguments;
    // Wide enough for the SHORT, LONG and LONGLONG arguments alike. It stays 0 for a request
    // without a number.
    LONGLONG number = 0;
};
// Global because the bridge creates the host UI object through its class, so a test holds no
// pointer to the instance that records.
std::vector<HostCall> g_hostCalls;
// A success code that is neither S_OK nor S_FALSE, so a status passed on from the host can be told
// from one the bridge chose itself.
constexpr HRESULT kHostStatus = 0x00000007;

// Overrides just the requests the tests send; the rest comes from the defaults base. Several tests
// also use an instance as an ordinary COM object that is neither a service provider nor a locator
// value.
class HostUI final : public Unknown, public IGPUtilitiesUIDefaults {
    KAVO_INTERFACES(HostUI, IGPUtilitiesUI)
public:
    explicit HostUI(IUnknown* outer = nullptr) : Unknown(outer) {}
    // Every recorded request ends here and gets the same status, so a different status seen by the
    // caller was put there by the bridge.
    HRESULT Record(int slot, std::vector<const void*> arguments, LONGLONG number = 0)
    {
        g_hostCalls.push_back({slot, std::move(arguments), number});
        return kHostStatus;
    }
    // Records the address of the caller's pointer, not its value, which lets a test check that its
    // own variable was handed through. The pointer must not be null, as it is written before
    // anything is recorded.
    HRESULT Out(int slot, IUnknown** object)
    {
        *object = nullptr;
        return Record(slot, {object});
    }
    HRESULT ForwardToHostUI20(IUnknown** o) override { return Out(20, o); }
    HRESULT HostUIRequest24(IUnknown* a, IUnknown* b, IUnknown* c, IUnknown* d, IUnknown* e, IUnknown* f,
                            SHORT g) override
    {
        return Record(24, {a, b, c, d, e, f}, g);
    }
    HRESULT ForwardToHostUI29(IUnknown** o) override { return Out(29, o); }
    HRESULT ForwardToHostUI30(IUnknown** o) override { return Out(30, o); }
    HRESULT ForwardToHostUI31(IUnknown** o) override { return Out(31, o); }
    HRESULT ForwardToHostUI32() override { return Record(32, {}); }
    HRESULT ForwardToHostUI33(IUnknown* o) override { return Record(33, {o}); }
    HRESULT ForwardToHostUI34() override { return Record(34, {}); }
    HRESULT ForwardToHostUI35(LONGLONG n) override { return Record(35, {}, n); }
    HRESULT ForwardToHostUI36(LONGLONG n) override { return Record(36, {}, n); }
    HRESULT ForwardToHostUI39(LONGLONG n) override { return Record(39, {}, n); }
    HRESULT ForwardToHostUI40(LONGLONG n) override { return Record(40, {}, n); }
    // The LONG widens with its sign, so -5 is recorded as -5.
    HRESULT ForwardToHostUI41(LONG n) override { return Record(41, {}, n); }
    HRESULT ForwardToHostUI42(LONGLONG n) override { return Record(42, {}, n); }
    HRESULT ForwardToHostUI45(IUnknown** o) override { return Out(45, o); }

private:
    // Private, so an instance cannot live on the stack or be deleted directly; it ends through its
    // reference count. That is why the tests adopt each new one with attach.
    ~HostUI() override = default;
};

// One forwarded request: the slot, the call, and what it answers without a
// host UI object.
struct Request {
    int slot;
    // The second parameter is the out pointer. Requests without one ignore it, which lets one loop
    // drive the whole table.
    std::function<HRESULT(IGPUtilitiesUI*, IUnknown**)> call;
    HRESULT withoutHost;
    // Set for requests with an out pointer. These must also write null to it and answer E_POINTER
    // when it is null itself.
    bool hasOut;
    // True when the host's own status reaches the caller. Otherwise the caller sees S_OK although
    // the host answered kHostStatus.
    bool hostStatusPassed;
};

// A made-up address with no object behind it. It works because the requests hand it on untouched;
// an AddRef or QueryInterface on it would access invalid memory. It also serves as a non-null
// start value for out pointers.
IUnknown* const kArgument = reinterpret_cast<IUnknown*>(0x2468);

std::vector<Request> Requests()
{
    // The two status columns go together: slots 20, 24 and 34 answer S_FALSE without a host and
    // pass the host's status on, while the others answer S_OK in both cases. The value 1LL << 40
    // does not fit in 32 bits, so a cut to LONG would turn it into 0.
    return {
        {20, [](IGPUtilitiesUI* u, IUnknown** o) { return u->ForwardToHostUI20(o); }, S_FALSE, true, true},
        {24, [](IGPUtilitiesUI* u, IUnknown**) { return u->HostUIRequest24(kArgument, nullptr, kArgument, nullptr, kArgument, nullptr, 9); }, S_FALSE, false, true},
        {29, [](IGPUtilitiesUI* u, IUnknown** o) { return u->ForwardToHostUI29(o); }, S_OK, true, false},
        {30, [](IGPUtilitiesUI* u, IUnknown** o) { return u->ForwardToHostUI30(o); }, S_OK, true, false},
        {31, [](IGPUtilitiesUI* u, IUnknown** o) { return u->ForwardToHostUI31(o); }, S_OK, true, false},
        {32, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI32(); }, S_OK, false, false},
        {33, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI33(kArgument); }, S_OK, false, false},
        {34, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI34(); }, S_FALSE, false, true},
        {35, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI35(1LL << 40); }, S_OK, false, false},
        {36, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI36(1LL << 40); }, S_OK, false, false},
        {39, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI39(1LL << 40); }, S_OK, false, false},
        {40, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI40(1LL << 40); }, S_OK, false, false},
        {41, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI41(-5); }, S_OK, false, false},
        {42, [](IGPUtilitiesUI* u, IUnknown**) { return u->ForwardToHostUI42(1LL << 40); }, S_OK, false, false},
        {45, [](IGPUtilitiesUI* u, IUnknown** o) { return u->ForwardToHostUI45(o); }, S_OK, true, false},
    };
}

class HostBridgeTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        // The list outlives a single test, so calls left by an earlier one must go before the next
        // starts.
        g_hostCalls.clear();
    }
};

TEST_F(HostBridgeTest, WithoutAHostUIObjectTheRequestsAnswerTheirFixedStatus)
{
    // In place before the object is made, so the refusal holds whether the class is asked for at
    // creation or at the first request.
    ScopedClass none(CLSID_HostUI, ScopedClass::Refusing());
    auto object = Object();
    for (const Request& request : Requests()) {
        SCOPED_TRACE(request.slot);
        // Starts non-null, so finding null afterwards proves that the request wrote to it.
        IUnknown* out = kArgument;
        EXPECT_EQ(request.withoutHost, request.call(object.get(), &out));
        if (request.hasOut) {
            EXPECT_EQ(nullptr, out);
            EXPECT_EQ(E_POINTER, request.call(object.get(), nullptr));
        }
    }
    // The null argument is refused even without a host, while the table's non-null argument for
    // the same slot gives S_OK.
    EXPECT_EQ(E_POINTER, object->ForwardToHostUI33(nullptr));
}

TEST_F(HostBridgeTest, WithAHostUIObjectTheSameArgumentsReachIt)
{
    // The factory makes a fresh HostUI on each creation. The cast settles which base supplies the
    // IUnknown, and attach takes over the reference that new starts with.
    ScopedClass host(CLSID_HostUI, ScopedClass::Making([] { return ComPtr<IUnknown>::attach(
                                                              static_cast<IGPUtilitiesUI*>(new HostUI())); }));
    auto object = Object();
    for (const Request& request : Requests()) {
        SCOPED_TRACE(request.slot);
        // Cleared for each request, so that a size of 1 below means this request was forwarded
        // exactly once and entry 0 belongs to it.
        g_hostCalls.clear();
        IUnknown* out = kArgument;
        EXPECT_EQ(request.hostStatusPassed ? kHostStatus : S_OK, request.call(object.get(), &out));
        ASSERT_EQ(1u, g_hostCalls.size());
        EXPECT_EQ(request.slot, g_hostCalls[0].slot);
        if (request.hasOut) {
            // The recorded address must be that of the local variable itself; a bridge that used a
            // temporary and copied the result back would fail here.
            EXPECT_EQ(std::vector<const void*>{&out}, g_hostCalls[0].arguments);
        }
    }
    g_hostCalls.clear();
    // Slot 24 has no out pointer, so the loop above did not look at its arguments. Null and
    // non-null alternate here, which makes a shift by one position or a dropped null visible.
    EXPECT_EQ(kHostStatus, object->HostUIRequest24(kArgument, nullptr, kArgument, nullptr, kArgument, nullptr, 9));
    EXPECT_EQ((std::vector<const void*>{kArgument, nullptr, kArgument, nullptr, kArgument, nullptr}),
              g_hostCalls[0].arguments);
    EXPECT_EQ(9, g_hostCalls[0].number);
    g_hostCalls.clear();
    // Two calls without clearing in between, so entry 0 is the LONG request and entry 1 the
    // LONGLONG one. They check that the sign and the upper 32 bits survive.
    EXPECT_EQ(S_OK, object->ForwardToHostUI41(-5));
    EXPECT_EQ(S_OK, object->ForwardToHostUI42(1LL << 40));
    EXPECT_EQ(-5, g_hostCalls[0].number);
    EXPECT_EQ(1LL << 40, g_hostCalls[1].number);
}

// Owns a reference to the service for its whole life and hands out a further one per request. The
// service may be null, which stands for a provider with nothing to offer.
class Provider final : public Unknown, public IHostServiceProvider {
    KAVO_INTERFACES(Provider, IHostServiceProvider)
public:
    explicit Provider(IUnknown* service) : Unknown(nullptr), service_(service) {}
    HRESULT GetService(IUnknown** service) override { return service_.copy_to(service); }

private:
    ~Provider() override = default;
    ComPtr<IUnknown> service_;
};

TEST_F(HostBridgeTest, QueryHostServiceKeepsOnlyAProvidersService)
{
    auto object = Object();
    auto service = ComPtr<IUnknown>::attach(static_cast<IGPUtilitiesUI*>(new HostUI()));
    auto provider = ComPtr<IUnknown>::attach(static_cast<IHostServiceProvider*>(new Provider(service.get())));
    // References on the service beside the object's: the test's and the
    // provider's.
    const auto count = [&] {
        // AddRef returns the count including the probe's own reference, so one is taken off, and
        // the Release below restores the count.
        const ULONG n = service->AddRef() - 1;
        service->Release();
        return n;
    };
    // Must be taken before the object first sees the provider. Here it is 2, and each later count
    // is compared with it.
    const ULONG outside = count();
    EXPECT_EQ(S_OK, object->QueryHostService(nullptr, nullptr, provider.get()));
    // The object keeps exactly one reference of its own, which makes the count 3.
    EXPECT_EQ(outside + 1, count());
    // A provider with no service, a non-provider and null all let it go.
    auto empty = ComPtr<IUnknown>::attach(static_cast<IHostServiceProvider*>(new Provider(nullptr)));
    // The service itself is the non-provider, since HostUI does not offer IHostServiceProvider.
    // The cast on nullptr gives all three list entries the same type, which the loop needs.
    for (IUnknown* other : {empty.get(), service.get(), static_cast<IUnknown*>(nullptr)}) {
        // Hands the service over again in each round, so that there is a held reference for the
        // next call to drop.
        EXPECT_EQ(S_OK, object->QueryHostService(nullptr, nullptr, provider.get()));
        // The call reports E_NOTIMPL and still releases what was held before; a failed query does
        // not leave the old service in place.
        EXPECT_EQ(E_NOTIMPL, object->QueryHostService(nullptr, nullptr, other));
        EXPECT_EQ(outside, count());
    }
}

// The locator service double: what it was asked and handed.
class LocatorService final : public Unknown, public ILocatorService {
    KAVO_INTERFACES(LocatorService, ILocatorService)
public:
    LocatorService() : Unknown(nullptr) {}
    HRESULT GetLocator(IUnknown* container, BSTR path, IUnknown** locator) override
    {
        // Only the address is kept, for comparison. The test's own pointer keeps the container
        // alive.
        container_ = container;
        asked_.emplace_back(BstrView(path));
        // The double answers with itself as the locator. QueryInterface adds the reference that
        // the caller then owns.
        return QueryInterface(IUnknown::iid, reinterpret_cast<void**>(locator));
    }
    HRESULT TakeLocatorList(IArray* list, LONG flag) override
    {
        lists_.push_back(list);
        flags_.push_back(flag);
        // An unusual success code, so the test can see that the bridge returns the service's
        // status unchanged.
        return kHostStatus;
    }
    IUnknown* container_ = nullptr;
    std::vector<std::wstring> asked_;
    std::vector<IArray*> lists_;
    std::vector<LONG> flags_;

private:
    ~LocatorService() override = default;
};

// Keeps the double registered for as long as the object lives. A test can therefore check the case
// without a service first and declare this afterwards.
class ScopedLocatorService {
public:
    ScopedLocatorService() : service_(ComPtr<LocatorService>::attach(new LocatorService()))
    {
        FenwaCore::RegisterService(kLocatorServiceId, service_->NonDelegatingUnknown());
    }
    // The body runs before service_ is released, so the registration ends while the double still
    // exists. Without it the registration would carry over into later tests.
    ~ScopedLocatorService() { FenwaCore::RegisterService(kLocatorServiceId, nullptr); }
    LocatorService* operator->() const { return service_.get(); }

private:
    ComPtr<LocatorService> service_;
};

TEST_F(HostBridgeTest, GetLocatorFromPathAsksForTheTrimmedPathWithoutItsExtension)
{
    auto object = Object();
    auto container = ComPtr<IUnknown>::attach(static_cast<IGPUtilitiesUI*>(new HostUI()));
    ComPtr<IUnknown> locator;
    // The out pointer is null along with the path, and the expected answer is E_POINTER, not a
    // complaint about the path.
    EXPECT_EQ(E_POINTER, object->GetLocatorFromPath(container.get(), nullptr, nullptr));
    // A null container is refused even though no service is registered that could have been asked.
    EXPECT_EQ(E_INVALIDARG, object->GetLocatorFromPath(nullptr, BString(L"a.loc").get(), locator.put()));
    // No service: nothing, and S_OK.
    EXPECT_EQ(S_OK, object->GetLocatorFromPath(container.get(), BString(L"a.loc").get(), locator.put()));
    EXPECT_EQ(nullptr, locator.get());

    ScopedLocatorService service;
    // The first path has blanks in front, a blank and a tab behind and an upper-case extension;
    // the second has no extension; the third has one in mixed case. All three must reach the
    // service as the same text, with the case of the rest kept.
    for (const wchar_t* path : {L"  C:\\geo\\Streets.LOC \t", L"C:\\geo\\Streets", L"C:\\geo\\Streets.Loc"}) {
        EXPECT_EQ(S_OK, object->GetLocatorFromPath(container.get(), BString(path).get(), locator.put()));
        EXPECT_NE(nullptr, locator.get());
    }
    EXPECT_EQ((std::vector<std::wstring>(3, L"C:\\geo\\Streets")), service->asked_);
    EXPECT_EQ(container.get(), service->container_);
    // An empty path asks nothing.
    EXPECT_EQ(S_OK, object->GetLocatorFromPath(container.get(), BString(L"").get(), locator.put()));
    EXPECT_EQ(nullptr, locator.get());
    // Still the three requests from the loop, so the empty path never reached the service.
    EXPECT_EQ(3u, service->asked_.size());
}

TEST_F(HostBridgeTest, ForwardLocatorListHandsOnlyAListWithElementsWithItsFlag)
{
    auto object = Object();
    ComPtr<IArray> list;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, list));
    // A null list is an error, whereas the empty list below is a success that is simply not
    // forwarded.
    EXPECT_EQ(E_INVALIDARG, object->ForwardLocatorList(nullptr, VARIANT_TRUE));
    ScopedLocatorService service;
    EXPECT_EQ(S_OK, object->ForwardLocatorList(list.get(), VARIANT_TRUE));
    EXPECT_TRUE(service->lists_.empty());
    // The list serves as its own element, since any object will do to make it non-empty. This
    // makes it hold a reference to itself, which is undone at the end of the test.
    ASSERT_EQ(S_OK, list->Add(list.get()));
    EXPECT_EQ(kHostStatus, object->ForwardLocatorList(list.get(), VARIANT_TRUE));
    EXPECT_EQ(kHostStatus, object->ForwardLocatorList(list.get(), VARIANT_FALSE));
    // Only VARIANT_TRUE counts as set.
    EXPECT_EQ(kHostStatus, object->ForwardLocatorList(list.get(), 1));
    // The service sees 1 for VARIANT_TRUE, whose value is -1, and 0 for both VARIANT_FALSE and the
    // plain 1.
    EXPECT_EQ((std::vector<LONG>{1, 0, 0}), service->flags_);
    EXPECT_EQ(list.get(), service->lists_[0]);
    // Breaks the cycle of the list holding itself; otherwise its count would never reach zero and
    // it would leak.
    list->RemoveAll();
}

TEST_F(HostBridgeTest, ResolveRepositoryWorkspaceOpensTheFileGeodatabaseOfThePath)
{
    auto object = Object();
    EXPECT_EQ(E_POINTER, object->ResolveRepositoryWorkspace(nullptr));
    // No path and no repository: nothing, and S_OK.
    ComPtr<IName> name;
    EXPECT_EQ(S_OK, object->ResolveRepositoryWorkspace(name.put()));
    EXPECT_EQ(nullptr, name.get());

    // The setter only stores the path as far as the caller can tell: it answers S_OK here and for
    // the GeoPackage below, and the difference shows when the workspace is resolved.
    EXPECT_EQ(S_OK, object->put_RepositoryWorkspacePath(BString(Samples().fileGdb).get()));
    ASSERT_EQ(S_OK, object->ResolveRepositoryWorkspace(name.put()));
    auto workspaceName = name.query<IWorkspaceName>();
    ASSERT_NE(nullptr, workspaceName.get());
    BString path;
    ASSERT_EQ(S_OK, workspaceName->get_PathName(path.put()));
    // The name must carry the path exactly as it was set.
    EXPECT_EQ(Samples().fileGdb, path.view());

    EXPECT_EQ(S_OK, object->put_RepositoryWorkspacePath(BString(Samples().geoPackage).get()));
    // A path to an existing GeoPackage is not accepted as a repository workspace, and this is a
    // failure, unlike the missing path above.
    EXPECT_EQ(E_FAIL, object->ResolveRepositoryWorkspace(name.put()));
}

// The project's locators connections: each item's key, title and the
// connection text its path holds.
ComPtr<IVirtualCIMRepository> LocatorsProject(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> items)
{
    // The JSON is put together without escaping, so keys and connection texts must not contain
    // quotes or backslashes.
    std::wstring listed;
    int number = 0;
    for (const auto& [key, connection] : items) {
        // Items at odd positions get the type in lower case. With seven items, numbers 1, 3 and 5
        // are spelled that way.
        const wchar_t* type = number % 2 ? L"locatorsconnection" : L"LocatorsConnection";
        // The title is T and the item's position from 0, so a test can tell which item a result
        // came from even when two keys differ only in case.
        listed += std::wstring(listed.empty() ? L"" : L", ") + L"{\"type\": \"" + type + L"\", \"key\": \"" + key +
                  L"\", \"title\": \"T" + std::to_wstring(number) + L"\", \"path\": \"" + connection + L"\"}";
        ++number;
    }
    // Valid and batch-capable, so its type is the only thing that can keep it out of the result.
    // It starts with a comma, so the caller must pass at least one item or the text is not valid
    // JSON.
    listed += L", {\"type\": \"GPHistory\", \"key\": \"/h/x.loc\", \"title\": \"H\", "
              L"\"path\": \"ISVALID=TRUE;ALLOW_BATCH=TRUE\"}";
    ComPtr<IVirtualCIMRepository> project;
    // A failure is only recorded here, since this helper returns a value; the caller may then get
    // a null project.
    EXPECT_EQ(S_OK, docmodel::NewProjectFromText(L"{\"projectItems\": [" + listed + L"]}", project.put()));
    return project;
}

TEST_F(HostBridgeTest, TheLocatorsConnectionHoldsValidBatchLocatorsOncePerKey)
{
    auto object = Object();
    ComPtr<IEnumGPValue> locators;
    EXPECT_EQ(E_POINTER, object->GetLocatorsConnection(nullptr));
    // No repository: S_OK and nothing.
    EXPECT_EQ(S_OK, object->GetLocatorsConnection(locators.put()));
    EXPECT_EQ(nullptr, locators.get());

    // Only items 0, 4 and 5 qualify. Item 1 is invalid, item 2 does not mention batch use, item 3
    // has "yes" where TRUE is needed and item 6 has no connection text. Item 4 shows that blanks,
    // letter case, order and a closing semicolon do not matter.
    auto project = LocatorsProject({
        {L"/geo/Streets.loc", L"ISVALID=TRUE;ALLOW_BATCH=TRUE"},
        {L"/geo/invalid.loc", L"ISVALID=FALSE;ALLOW_BATCH=TRUE"},
        {L"/geo/single.loc", L"ISVALID=TRUE"},
        {L"/geo/texts.loc", L"ISVALID=yes;ALLOW_BATCH=TRUE"},
        {L"/geo/K.loc", L" ALLOW_BATCH = true ; ISVALID=True;"},
        {L"/geo/k.loc", L"ISVALID=TRUE;ALLOW_BATCH=TRUE"},
        {L"/geo/none.loc", L""},
    });
    ASSERT_EQ(S_OK, object->SetRepository(project.get(), 0));
    ASSERT_EQ(S_OK, object->GetLocatorsConnection(locators.put()));
    ASSERT_NE(nullptr, locators.get());
    // In the order of the lower-case keys; of "K" and "k" the first item.
    std::vector<std::pair<std::wstring, std::wstring>> found;
    ComPtr<IGPValue> value;
    while (locators->Next(value.put()) == S_OK) {
        BString text;
        BString name;
        EXPECT_EQ(S_OK, value->GetAsText(text.put()));
        // The same value is also a data element: its text is the item's key, and its name is the
        // item's title.
        auto element = value.query<IDataElement>();
        ASSERT_NE(nullptr, element.get());
        EXPECT_EQ(S_OK, element->get_Name(name.put()));
        found.emplace_back(text.view(), name.view());
    }
    // "/geo/k.loc" sorts before "/geo/streets.loc", so item 4 comes ahead of item 0. Had the later
    // of the two equal keys won, the first entry would be "/geo/k.loc" with T5.
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"/geo/K.loc", L"T4"}, {L"/geo/Streets.loc", L"T0"}}),
              found);
}

// A locator workspace over a real workspace: its name opens that
// workspace, its folder is the one given.
class LocatorWorkspace final : public platform::PlatformObject<IDataset, ILocatorWorkspaceServerName> {
public:
    LocatorWorkspace(ComPtr<IDataset> workspace, std::wstring folder)
        : workspace_(std::move(workspace)), folder_(std::move(folder))
    {
    }
    // The dataset calls go straight to the wrapped workspace, so code that opens it by name gets
    // the real one.
    HRESULT get_Name(BSTR* name) override { return workspace_->get_Name(name); }
    HRESULT get_FullName(IName** name) override { return workspace_->get_FullName(name); }
    HRESULT get_BrowseName(BSTR* name) override { return workspace_->get_BrowseName(name); }
    HRESULT get_Type(LONG* type) override { return workspace_->get_Type(type); }
    HRESULT get_Workspace(IWorkspace** workspace) override { return workspace_->get_Workspace(workspace); }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Folder(BSTR* folder) override { return CopyToBstr(folder_, folder); }
    // The comma expression clears the out pointer first and then yields S_FALSE: no server
    // connection, but not an error.
    HRESULT get_ServerConnectionName(IUnknown** name) override { return *name = nullptr, S_FALSE; }

private:
    ~LocatorWorkspace() override = default;
    ComPtr<IDataset> workspace_;
    std::wstring folder_;
};

class LocatorValue final : public platform::PlatformObject<IGPLocatorValue> {
public:
    explicit LocatorValue(ComPtr<IUnknown> workspace) : workspace_(std::move(workspace)) {}
    HRESULT get_LocatorWorkspace(IUnknown** workspace) override { return workspace_.copy_to(workspace); }

private:
    ~LocatorValue() override = default;
    ComPtr<IUnknown> workspace_;
};

// The history service's locator registration and the project service's
// items, as they were told.
class LocatorFiles final : public platform::PlatformObject<ILocatorRegistration, IGPProjectService> {
public:
    HRESULT AddLocatorFile(LONG id, BSTR path) override
    {
        told.push_back(std::to_wstring(id) + L" " + std::wstring(BstrView(path)));
        return S_OK;
    }
    HRESULT NotifyAppRepository(LONG, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT GetAddDataSettings(IPropertySet** settings) override { return *settings = nullptr, E_NOTIMPL; }
    HRESULT AddProjectItem(LONG id, BSTR type, BSTR key, BSTR title, BSTR path, SHORT flag) override
    {
        // The path stands in brackets so that an empty one stays visible as "[]".
        told.push_back(std::to_wstring(id) + L" " + std::wstring(BstrView(type)) + L" " + std::wstring(BstrView(key)) +
                       L" " + std::wstring(BstrView(title)) + L" [" + std::wstring(BstrView(path)) + L"] " +
                       std::to_wstring(flag));
        return S_OK;
    }
    std::vector<std::wstring> told;

private:
    ~LocatorFiles() override = default;
};

TEST_F(HostBridgeTest, ALocatorFileOfAFolderIsRegisteredOrAddedToTheProject)
{
    auto object = Object();
    auto notALocator = ComPtr<IUnknown>::attach(static_cast<IGPUtilitiesUI*>(new HostUI()));
    // Null and an object that is no locator value are both answered with S_FALSE, a success code,
    // so callers cannot detect them with FAILED.
    for (IUnknown* value : {static_cast<IUnknown*>(nullptr), notALocator.get()}) {
        EXPECT_EQ(S_FALSE, object->AddLocatorFile(value, BString(L"Streets").get()));
        EXPECT_EQ(S_FALSE, object->AddLocatorsConnectionItem(value, BString(L"Streets").get()));
    }

    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ShapefileWorkspaceFactory, factory));
    ComPtr<IWorkspace> shapes;
    ASSERT_EQ(S_OK, factory->OpenFromFile(BString(Samples().shapeFolder).get(), 0, shapes.put()));
    // Builds the chain the bridge has to follow: a locator value, its locator workspace and that
    // workspace's folder. Each call wraps the same open shapefile workspace and differs only in
    // the folder.
    const auto valueOf = [&](const std::wstring& folder) {
        auto workspace = ComPtr<IUnknown>::attach(
            static_cast<IDataset*>(new LocatorWorkspace(shapes.query<IDataset>(), folder)));
        return ComPtr<IUnknown>::attach(static_cast<IGPLocatorValue*>(new LocatorValue(workspace)));
    };
    auto value = valueOf(L"/geo/locators");
    // No services yet.
    EXPECT_EQ(S_FALSE, object->AddLocatorFile(value.get(), BString(L"Streets").get()));
    EXPECT_EQ(S_FALSE, object->AddLocatorsConnectionItem(value.get(), BString(L"Streets").get()));

    auto files = ComPtr<LocatorFiles>::attach(new LocatorFiles());
    // Each registration gets the pointer of the matching interface. The object has two interface
    // bases, and the casts select which one's IUnknown is registered.
    FenwaCore::RegisterService(kHistoryServiceId, static_cast<ILocatorRegistration*>(files.get()));
    FenwaCore::RegisterService(IGPProjectService::iid, static_cast<IGPProjectService*>(files.get()));
    // No repository, only the number 4, which must come back as the id in both recorded entries.
    ASSERT_EQ(S_OK, object->SetRepository(nullptr, 4));
    EXPECT_EQ(S_OK, object->AddLocatorFile(value.get(), BString(L"Streets").get()));
    EXPECT_EQ(S_OK, object->AddLocatorsConnectionItem(value.get(), BString(L"Streets").get()));
    // A workspace without a folder gives no file.
    EXPECT_EQ(S_FALSE, object->AddLocatorFile(valueOf(L"").get(), BString(L"Streets").get()));
    // The registrations are global, so they are taken back before the test ends.
    FenwaCore::RegisterService(kHistoryServiceId, nullptr);
    FenwaCore::RegisterService(IGPProjectService::iid, nullptr);
    // Folder, name and ".loc" are joined to "/geo/locators/Streets.loc". The project item uses
    // this as its key, the bare name as its title and an empty path. There is no third entry, as
    // the value without a folder told nobody anything.
    EXPECT_EQ((std::vector<std::wstring>{L"4 /geo/locators/Streets.loc",
                                         L"4 LocatorsConnection /geo/locators/Streets.loc Streets [] 0"}),
              files->told);
}

// A map whose definition holds geographic transformations, in a repository
// that gives it for its path.
class TransformingMap final : public platform::PlatformObject<ICIMMapDefinition> {
public:
    explicit TransformingMap(ComPtr<IGeoTransformationOperationSet> set) : set_(std::move(set)) {}
    HRESULT get_SpatialReference(ISpatialReference** sr) override { return *sr = nullptr, S_OK; }
    // Hands out its own set, not a copy, so the test can check that the application's answer is a
    // different object and the map's set is not the one returned.
    HRESULT get_GeoTransformations(IGeoTransformationOperationSet** set) override { return set_.copy_to(set); }

private:
    ~TransformingMap() override = default;
    ComPtr<IGeoTransformationOperationSet> set_;
};

class MapRepository final : public platform::PlatformObject<ICIMRepository> {
public:
    explicit MapRepository(ComPtr<IUnknown> map) : map_(std::move(map)) {}
    HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) override
    {
        *definition = nullptr;
        asked.emplace_back(BstrView(path));
        // One exact path has a map. Any other gives S_FALSE with a null definition, so a caller
        // that tests only for FAILED would go on with nothing.
        return BstrView(path) == L"CIMPATH=map/map.json" ? map_.copy_to(definition) : S_FALSE;
    }
    std::vector<std::wstring> asked;

private:
    ~MapRepository() override = default;
    ComPtr<IUnknown> map_;
};

TEST_F(HostBridgeTest, TheApplicationsTransformationsAreTheContextMapsTurnedRound)
{
    ComPtr<IGeoTransformation> first;
    ComPtr<IGeoTransformation> second;
    ComPtr<IGeoTransformationOperationSet> mapSet;
    ASSERT_EQ(S_OK, SpatialReferenceFactory()->CreateGeoTransformation(1241, first.put()));
    ASSERT_EQ(S_OK, SpatialReferenceFactory()->CreateGeoTransformation(1188, second.put()));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoTransformationOperationSet, mapSet));
    // The two directions differ, so that a result with a constant direction could not pass for a
    // reversed one.
    ASSERT_EQ(S_OK, mapSet->Set(0, first.get()));
    ASSERT_EQ(S_OK, mapSet->Set(1, second.get()));
    auto map = ComPtr<IUnknown>::attach(static_cast<ICIMMapDefinition*>(new TransformingMap(mapSet)));
    auto repository = ComPtr<MapRepository>::attach(new MapRepository(map));
    constexpr LONG kIndex = 3;
    // The edition and the pool as they were, whatever the test's end.
    struct Restore {
        bool desktop = FenwaCore::IsRunningInVyn();
        // Runs on early exits through a failed ASSERT as well. As the variable is declared after
        // the repository, it clears the pool entry before the test's own reference is released.
        ~Restore()
        {
            FenwaCore::SetRunningInVynForTests(desktop);
            RepositorySync::RegisterRepository(kIndex, nullptr);
        }
    } restore;
    RepositorySync::RegisterRepository(kIndex, static_cast<ICIMRepository*>(repository.get()));

    // Outside the desktop edition: S_OK and no set, nothing asked.
    FenwaCore::SetRunningInVynForTests(false);
    ComPtr<IGeoTransformationOperationSet> set;
    EXPECT_EQ(E_POINTER, Object()->GetAppGTSet(nullptr));
    EXPECT_EQ(S_OK, Object()->GetAppGTSet(set.put()));
    EXPECT_EQ(nullptr, set.get());
    ReleaseThreadUtilities();

    FenwaCore::SetRunningInVynForTests(true);
    auto object = Object();
    // The same index as the pool registration above, so the object's repository and the pool's
    // agree.
    ASSERT_EQ(S_OK, object->SetRepository(static_cast<ICIMRepository*>(repository.get()), kIndex));
    ASSERT_EQ(S_OK, object->put_ContextPath(BString(L"CIMPATH=map/map.json").get()));
    ASSERT_EQ(S_OK, object->GetAppGTSet(set.put()));
    ASSERT_NE(nullptr, set.get());
    EXPECT_NE(mapSet.get(), set.get());
    // Raw pointers are enough for comparing identity, since first and second keep the
    // transformations alive.
    std::vector<std::pair<LONG, IGeoTransformation*>> pairs;
    LONG direction = -1;
    ComPtr<IGeoTransformation> transformation;
    ASSERT_EQ(S_OK, set->Reset());
    // Also stops when Next succeeds but gives no transformation, so the loop cannot record a null
    // entry.
    while (set->Next(&direction, transformation.put()) == S_OK && transformation)
        pairs.emplace_back(direction, transformation.get());
    // The order and the transformation objects stay the same and only the direction flips: (0,
    // first) becomes (1, first) and (1, second) becomes (0, second).
    EXPECT_EQ((std::vector<std::pair<LONG, IGeoTransformation*>>{{1, first.get()}, {0, second.get()}}), pairs);

    // A context path the repository has no map for fails the job.
    ASSERT_EQ(S_OK, object->put_ContextPath(BString(L"CIMPATH=map/other.json").get()));
    // The repository's S_FALSE for the unknown path becomes a real failure here, and the set from
    // the earlier call is not left in the out pointer.
    EXPECT_EQ(E_FAIL, object->GetAppGTSet(set.put()));
    EXPECT_EQ(nullptr, set.get());
    // One request for each of the two calls made in the desktop edition, and none from the call
    // made outside it.
    EXPECT_EQ((std::vector<std::wstring>{L"CIMPATH=map/map.json", L"CIMPATH=map/other.json"}), repository->asked);
}

} // namespace
