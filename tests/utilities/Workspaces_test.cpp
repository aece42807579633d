// The repository the host keeps on the utilities object, and the extents
// of the items the workspace service lists, from a double of the service.
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/safearray.h"
#include "docmodel/CIMRepository.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/EditingServices.h"
#include "recordwork/FenwaCore.h"
#include "storefound/DatasetComponent.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceConnections.h"
#include "viewfound/LayerKindFaces.h"
#include "support/UtilitiesObjectFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Failures are recorded with EXPECT because the function returns a value; if the envelope cannot
// be created, the caller gets a null pointer and the test runs on.
ComPtr<IEnvelope> Box(double xMin, double yMin, double xMax, double yMax)
{
    ComPtr<IEnvelope> box;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid, box.put_void()));
    if (box) {
        EXPECT_EQ(S_OK, box->PutCoords(xMin, yMin, xMax, yMax));
    }
    return box;
}

// Returns the corners in the order Box takes them, xMin, yMin, xMax, yMax, so both sides of a
// comparison read alike. The box is dereferenced unchecked and must not be null.
std::vector<double> Coords(IEnvelope* box)
{
    std::vector<double> coords(4);
    EXPECT_EQ(S_OK, box->QueryCoords(&coords[0], &coords[1], &coords[2], &coords[3]));
    return coords;
}

// An item with a geometry (its envelope is a box), an extent answer, both
// or neither.
class Item final : public platform::PlatformObject<IServiceItemGeometry, IServiceItemExtent> {
    using Base = platform::PlatformObject<IServiceItemGeometry, IServiceItemExtent>;

public:
    // The two flags decide which interfaces the item admits to, while extentStatus is what
    // GetExtent returns once it is reached. The box may be null for an item that shows neither
    // interface.
    Item(ComPtr<IEnvelope> box, HRESULT extentStatus, bool hasGeometry, bool hasExtent)
        : box_(std::move(box)), extentStatus_(extentStatus), hasGeometry_(hasGeometry), hasExtent_(hasExtent)
    {
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The base class knows both interfaces, so a hidden one has to be refused before the call
        // is passed on. With both flags false the item is still a valid object for the list, but
        // offers neither a geometry nor an extent.
        if ((riid == IServiceItemGeometry::iid && !hasGeometry_) || (riid == IServiceItemExtent::iid && !hasExtent_)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }
    // The status given to the constructor plays no part here; only GetExtent uses it.
    HRESULT get_Geometry(IGeometry** geometry) override { return QueryTo<IGeometry>(box_.get(), geometry); }
    HRESULT GetExtent(IEnvelope** extent) override
    {
        *extent = nullptr;
        // The box is handed out for S_OK alone. With S_FALSE or E_FAIL the extent stays null, even
        // though the item holds a box.
        if (extentStatus_ == S_OK)
            (void)QueryTo<IEnvelope>(box_.get(), extent);
        return extentStatus_;
    }

private:
    ComPtr<IEnvelope> box_;
    HRESULT extentStatus_;
    bool hasGeometry_, hasExtent_;
};

// The workspace service: makes the array its test asks for, and notes the key.
class WorkspaceServiceDouble final : public platform::PlatformObject<IWorkspaceServiceList> {
public:
    explicit WorkspaceServiceDouble(std::function<SAFEARRAY*()> make) : make_(std::move(make)) {}
    // A null key is noted as an empty string. The array is made anew on each call and not kept
    // here, so it belongs to the caller. A maker that returns null turns the call into E_FAIL,
    // which is how the tests play a service without a list.
    HRESULT ListItems(BSTR key, SAFEARRAY** items) override
    {
        keys_.push_back(key ? key : L"");
        *items = make_();
        return *items ? S_OK : E_FAIL;
    }
    std::vector<std::wstring> keys_;

private:
    std::function<SAFEARRAY*()> make_;
};

// Builds an array of objects with lower bound 0. An empty list gives an array of no elements
// rather than a null pointer, which keeps the "empty" case apart from "no list"; a null entry
// becomes a null element.
SAFEARRAY* ArrayOf(const std::vector<ComPtr<IUnknown>>& items)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(items.size()));
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
        IUnknown* element = items[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(S_OK, SafeArrayPutElement(array, &i, &element));
    }
    return array;
}

ComPtr<IUnknown> MakeItem(ComPtr<IEnvelope> box, HRESULT extentStatus, bool geometry, bool extent)
{
    // Item reaches IUnknown through both of its interfaces, so the cast has to pick one. The
    // attach takes over the reference that the new object starts with.
    return ComPtr<IUnknown>::attach(static_cast<IServiceItemGeometry*>(new Item(std::move(box), extentStatus, geometry,
                                                                                  extent)));
}

class WorkspacesTest : public UtilitiesObjectTest {
protected:
    void TearDown() override
    {
        // Registering null under the same id withdraws the double, so that a later test does not
        // meet the service of an earlier one. The first block of
        // NothingListedAndArraysOfOtherKinds depends on this.
        FenwaCore::RegisterService(kWorkspaceServiceId, nullptr);
        UtilitiesObjectTest::TearDown();
    }
    // Registers a double that answers with the given maker and returns it, so that a test can read
    // the noted keys. A further call registers under the same id again, as the table of rows does
    // for each of its cases.
    ComPtr<WorkspaceServiceDouble> Install(std::function<SAFEARRAY*()> make)
    {
        auto service = ComPtr<WorkspaceServiceDouble>::attach(new WorkspaceServiceDouble(std::move(make)));
        FenwaCore::RegisterService(kWorkspaceServiceId, static_cast<IWorkspaceServiceList*>(service.get()));
        return service;
    }
};

TEST_F(WorkspacesTest, VirtualRepositoryIsKeptAsGivenAndCleared)
{
    auto object = Object();
    ComPtr<IUnknown> repository;
    BString path;
    // Before anything is set, the call succeeds with a null repository and an empty path; having
    // no repository is not an error.
    EXPECT_EQ(S_OK, object->GetVirtualRepository(repository.put(), path.put()));
    EXPECT_FALSE(repository);
    EXPECT_EQ(L"", path.view());

    ComPtr<ICIMRepository> made;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CIMVirtualRepository, nullptr, CLSCTX_INPROC_SERVER, ICIMRepository::iid,
                                     made.put_void()));
    // The path is stored unchanged, not normalized.
    EXPECT_EQ(S_OK, object->SetVirtualRepository(made.get(), BString(L"C:/Projekte/../Straßen.aprx").get()));
    EXPECT_EQ(S_OK, object->GetVirtualRepository(repository.put(), path.put()));
    // COM identity holds only between IUnknown pointers, so the object made here is first queried
    // for IUnknown and not compared through its repository interface.
    EXPECT_EQ(QueryAs<IUnknown>(made.get()).get(), repository.get());
    EXPECT_EQ(L"C:/Projekte/../Straßen.aprx", path.view());

    // An object that is no repository clears it, as null does.
    auto box = Box(0, 0, 1, 1);
    // The envelope is a live object but not a repository. The call still returns S_OK, and the
    // next lines show that the repository and path set before are both gone.
    EXPECT_EQ(S_OK, object->SetVirtualRepository(box.get(), nullptr));
    EXPECT_EQ(S_OK, object->GetVirtualRepository(repository.put(), path.put()));
    EXPECT_FALSE(repository);
    EXPECT_EQ(L"", path.view());
    // Both out pointers are required; leaving out either one gives E_POINTER.
    EXPECT_EQ(E_POINTER, object->GetVirtualRepository(nullptr, path.put()));
    EXPECT_EQ(E_POINTER, object->GetVirtualRepository(repository.put(), nullptr));
}

TEST_F(WorkspacesTest, EnvelopeUnitesTheListedGeometries)
{
    // The middle item offers no geometry and must be passed over without ending the walk, or the
    // third box would be missing from the union.
    auto service = Install([] {
        return ArrayOf({MakeItem(Box(0, 0, 2, 2), S_OK, true, false), MakeItem(nullptr, S_OK, false, false),
                        MakeItem(Box(5, -1, 6, 1), S_OK, true, false)});
    });
    auto object = Object();
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(S_OK, object->GetServiceEnvelope(BString(L"Flüsse").get(), envelope.put()));
    ASSERT_TRUE(envelope);
    // The union takes the outermost value on each side: xMin is 0 from 0 and 5, yMin is -1 from 0
    // and -1, xMax is 6 from 2 and 6, yMax is 2 from 2 and 1.
    EXPECT_EQ((std::vector<double>{0, -1, 6, 2}), Coords(envelope.get()));
    // One request makes one call to the service, and the key arrives with its umlaut intact.
    ASSERT_EQ(1u, service->keys_.size());
    EXPECT_EQ(L"Flüsse", service->keys_[0]);
    EXPECT_EQ(E_POINTER, object->GetServiceEnvelope(nullptr, nullptr));
}

TEST_F(WorkspacesTest, ExtentIsTheFirstItemThatAnswers)
{
    // The first item answers S_FALSE and is skipped although it holds a box; the second answers
    // S_OK and wins. The third would answer too, so a result of 2, 2, 10, 10 would mean that
    // extents were united instead of the first being taken.
    auto service = Install([] {
        return ArrayOf({MakeItem(Box(0, 0, 1, 1), S_FALSE, false, true), MakeItem(Box(2, 2, 3, 3), S_OK, false, true),
                        MakeItem(Box(9, 9, 10, 10), S_OK, false, true)});
    });
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(S_OK, Object()->GetServiceExtent(BString(L"k").get(), envelope.put()));
    ASSERT_TRUE(envelope);
    EXPECT_EQ((std::vector<double>{2, 2, 3, 3}), Coords(envelope.get()));
}

// Without the service, a list, or an answering item: none; the extent is
// S_FALSE then, the envelope S_OK. Arrays of another kind are refused.
TEST_F(WorkspacesTest, NothingListedAndArraysOfOtherKinds)
{
    {
        // Runs before the first Install, so no service is registered. The block ends the life of
        // this object before the rows get theirs.
        auto object = Object();
        ComPtr<IEnvelope> envelope;
        EXPECT_EQ(S_OK, object->GetServiceEnvelope(nullptr, envelope.put()));
        EXPECT_FALSE(envelope);
        EXPECT_EQ(S_FALSE, object->GetServiceExtent(nullptr, envelope.put()));
        EXPECT_FALSE(envelope);
    }

    // One array maker with the status expected of each of the two calls, since the same list can
    // mean S_OK for the envelope and S_FALSE for the extent.
    struct Row {
        const char* name;
        std::function<SAFEARRAY*()> make;
        HRESULT envelopeStatus;
        HRESULT extentStatus;
    };
    // The "no answer" row pairs an item whose GetExtent fails with a null element, and both must
    // be passed over. The last row has no elements and the lower bound INT32_MIN, so its upper
    // bound, one less, does not fit a LONG; it must still count as empty.
    const Row rows[] = {
        {"no list", [] { return static_cast<SAFEARRAY*>(nullptr); }, S_OK, S_FALSE},
        {"empty", [] { return ArrayOf({}); }, S_OK, S_FALSE},
        {"no answer", [] { return ArrayOf({MakeItem(Box(0, 0, 1, 1), E_FAIL, false, true), nullptr}); }, S_OK,
         S_FALSE},
        {"numbers", [] { return SafeArrayCreateVector(VT_I4, 0, 2); }, E_INVALIDARG, E_INVALIDARG},
        {"texts", [] { return SafeArrayCreateVector(VT_BSTR, 0, 1); }, E_INVALIDARG, E_INVALIDARG},
        {"empty at the lowest bound", [] { return SafeArrayCreateVector(VT_UNKNOWN, INT32_MIN, 0); }, S_OK, S_FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The returned pointer is dropped, so the double lives on through its registration alone.
        Install(row.make);
        // The order matters: the double is registered first, then the thread's utilities are
        // released, and only then is the row's object fetched, so that it does not carry over from
        // the row before.
        ReleaseThreadUtilities();
        auto fresh = Object();
        ComPtr<IEnvelope> found;
        EXPECT_EQ(row.envelopeStatus, fresh->GetServiceEnvelope(nullptr, found.put()));
        // Holds for the refused arrays too: an error leaves the out pointer null.
        EXPECT_FALSE(found);
        EXPECT_EQ(row.extentStatus, fresh->GetServiceExtent(nullptr, found.put()));
        EXPECT_FALSE(found);
    }
}

// An array whose last index is the largest a LONG holds is walked to its
// end and no further.
TEST_F(WorkspacesTest, AnArrayEndingAtTheLargestIndexIsWalkedOnce)
{
    auto service = Install([] {
        constexpr LONG kLast = 0x7FFFFFFF;
        // The lower bound is 2147483646 and the length 2, so the last index is 2147483647. A walk
        // that raises a LONG index past that would overflow instead of ending.
        SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, kLast - 1, 2);
        // Only the second item can satisfy either call: the first answers S_FALSE for its extent
        // and shows no geometry. Both calls therefore have to reach the element at the largest
        // index.
        const ComPtr<IUnknown> items[] = {MakeItem(Box(0, 0, 1, 1), S_FALSE, false, true),
                                          MakeItem(Box(4, 4, 5, 5), S_OK, true, true)};
        // Counts the offset, 0 and 1, and derives the index from it, so that this loop does not
        // itself step past the largest LONG.
        for (LONG i = 0; i < 2; ++i) {
            const LONG index = kLast - 1 + i;
            IUnknown* element = items[i].get();
            EXPECT_EQ(S_OK, SafeArrayPutElement(array, &index, &element));
        }
        return array;
    });
    ComPtr<IEnvelope> found;
    ASSERT_EQ(S_OK, Object()->GetServiceExtent(nullptr, found.put()));
    EXPECT_EQ((std::vector<double>{4, 4, 5, 5}), Coords(found.get()));
    ASSERT_EQ(S_OK, Object()->GetServiceEnvelope(nullptr, found.put()));
    EXPECT_EQ((std::vector<double>{4, 4, 5, 5}), Coords(found.get()));
}

// A feature dataset that counts its refreshes, in a workspace that counts
// the datasets given back to it, and the name that opens the dataset.
struct RefreshCounts {
    // Shared by reference between the workspace and the dataset, so it must outlive both; the test
    // declares it before them for that reason.
    int refreshes = 0;
    int resets = 0;
};

class CountingWorkspace final : public platform::PlatformObject<IWorkspace, IWorkspaceDatasetReset> {
public:
    explicit CountingWorkspace(RefreshCounts& counts) : counts_(counts) {}
    // The comma expression clears the out pointer first and then returns the status; the other
    // one-line members here use the same form.
    HRESULT get_WorkspaceFactory(IUnknown** factory) override { return *factory = nullptr, E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override { return *type = 1, S_OK; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(L"/nowhere/refreshed.gdb").copy_to(path); }
    // Counts each call whatever dataset is passed, so the test learns how often a dataset was
    // given back, not which one.
    HRESULT ResetDataset(IDataset*) override { return ++counts_.resets, S_OK; }

private:
    RefreshCounts& counts_;
};

class CountingFeatureDataset final
    : public platform::PlatformObject<IDataset, IFeatureDataset, IFeatureClassStatus, IDatasetComponent> {
public:
    // Keeps a reference to the workspace and hands it out through get_Workspace, which is the way
    // a refresh gets from the dataset to the workspace that counts resets.
    CountingFeatureDataset(RefreshCounts& counts, IWorkspace* workspace) : counts_(counts), workspace_(workspace) {}
    HRESULT get_Name(BSTR* name) override { return BString(L"water").copy_to(name); }
    HRESULT get_FullName(IName** name) override { return *name = nullptr, E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Type(LONG* type) override { return *type = 4, S_OK; }
    HRESULT get_Workspace(IWorkspace** workspace) override { return workspace_.copy_to(workspace); }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Refused(VARIANT_BOOL* refused) override { return *refused = VARIANT_FALSE, S_OK; }
    HRESULT RefreshDataset() override { return ++counts_.refreshes, S_OK; }
    HRESULT get_DataElement(IUnknown** element) override { return *element = nullptr, E_NOTIMPL; }

private:
    RefreshCounts& counts_;
    ComPtr<IWorkspace> workspace_;
};

class FeatureDatasetNameDouble final : public platform::PlatformObject<IFeatureDatasetName, IName> {
public:
    explicit FeatureDatasetNameDouble(IUnknown* dataset) : dataset_(dataset) {}
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(L"").copy_to(text); }
    // Hands out the same dataset object on each call instead of making a new one, so a visited
    // list can recognize it by identity.
    HRESULT Open(IUnknown** object) override { return dataset_.copy_to(object); }

private:
    ComPtr<IUnknown> dataset_;
};

// A feature dataset that no map uses is refreshed once, here; a visited
// list that holds it refreshes nothing more.
TEST_F(WorkspacesTest, AFeatureDatasetIsRefreshedOnceForAVisitedList)
{
    RefreshCounts counts;
    auto workspace = ComPtr<CountingWorkspace>::attach(new CountingWorkspace(counts));
    auto dataset = ComPtr<CountingFeatureDataset>::attach(new CountingFeatureDataset(counts, workspace.get()));
    // The dataset has several interfaces that lead to IUnknown, so one is picked for the
    // conversion.
    auto name = ComPtr<FeatureDatasetNameDouble>::attach(
        new FeatureDatasetNameDouble(static_cast<IDataset*>(dataset.get())));
    auto object = Object();
    auto named = QueryAs<IUnknown>(static_cast<IName*>(name.get()));

    EXPECT_EQ(S_OK, object->RefreshFeatureDataset(named.get()));
    EXPECT_EQ(1, counts.refreshes);
    EXPECT_EQ(1, counts.resets);

    ComPtr<IArray> visited;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, visited));
    // The list starts out empty, so this call does refresh, taking the count from 1 to 2, and
    // enters the dataset in the list.
    EXPECT_EQ(S_OK, object->RefreshFeatureDatasetEx(named.get(), visited.get()));
    EXPECT_EQ(2, counts.refreshes);
    // The dataset is now listed: the call still succeeds, but the count stays at 2 and the list
    // keeps its single entry.
    EXPECT_EQ(S_OK, object->RefreshFeatureDatasetEx(named.get(), visited.get()));
    EXPECT_EQ(2, counts.refreshes);
    LONG count = 0;
    ASSERT_EQ(S_OK, visited->get_Count(&count));
    EXPECT_EQ(1, count);

    // Nothing that names a feature dataset, and nothing at all.
    EXPECT_EQ(E_FAIL, object->RefreshFeatureDataset(static_cast<IWorkspace*>(workspace.get())));
    // Null is told apart from an object of the wrong kind, which gives E_FAIL.
    EXPECT_EQ(E_POINTER, object->RefreshFeatureDataset(nullptr));
}

} // namespace
