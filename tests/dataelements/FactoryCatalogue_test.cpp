// The workspace factory catalogue over factory doubles registered in the
// workspace factories' category: kinds, ranks, the ordered list, the four
// extension maps, revert parsing, the toggle and the repository sync.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/RepositorySync.h"
#include "support/ScopedClass.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/registry.h"
#include "elemfound/IParseNameString.h"
#include "oxbase/UID.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GeoprocessingEnvironment.h"
#include "viewfound/RepositorySync.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Registers doubles of workspace factories in the category, lets DEUtilities load its catalogue
// from them and checks the lists, ranks, kinds and extension maps that result. Register writes the
// category key and registers a DoubleClass; creating an object through that class gives a
// FactoryDouble, which answers as its DoubleSpec says. The doubles of one test share one Toggles,
// so its counters are sums over the factories. Registrations have to come before the load, because
// a loaded catalogue is kept until ResetCaches. The fixture's destructor takes the registrations
// back and switches revert parsing off.
constexpr GUID kTextFile = MakeGuid("{72CE59EC-0BE8-11D4-AE03-00C04FA33A15}");
constexpr GUID kShapefile = MakeGuid("{A06ADB96-D95C-11D1-AA81-00C04FA33A15}");
constexpr GUID kFileGdb = MakeGuid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}");
constexpr GUID kAccess = MakeGuid("{DD48C96A-D92A-11D1-AA81-00C04FA33A15}");
constexpr GUID kZor = MakeGuid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}");
constexpr GUID kCad = MakeGuid("{9E2C27CE-62C6-11D2-9AED-00C04FA33299}");
constexpr GUID kRaster = MakeGuid("{4C91D963-3390-11D2-8D25-0000F8780535}");
constexpr GUID kGeodatabase = MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}");
constexpr GUID kKnowledgeGraph = MakeGuid("{10BE8ACD-4B84-4958-9231-A9A8B92C2709}");
constexpr GUID kDramiq = MakeGuid("{1D887452-D9F2-11D1-AA81-00C04FA33A15}");
constexpr GUID kPCCoverage = MakeGuid("{6DE812D2-9AB6-11D2-B0D7-0000F8780820}");
constexpr GUID kToolbox = MakeGuid("{E9231B31-2A34-4729-8DE2-12CF39674B1B}");
constexpr GUID kBim = MakeGuid("{77B1DE88-6251-48AE-83A1-8B157558DD19}");
constexpr GUID kLas = MakeGuid("{7AB01D9A-FDFE-4DFB-9209-86603EE9AEC6}");
constexpr GUID kRank200 = MakeGuid("{CAE2F838-1FCA-4994-AF1A-4EBDF5471346}");
constexpr GUID kRank201 = MakeGuid("{B27FAF75-7524-4ED1-89EE-4F4F4C6147F1}");
// No kind belongs to this identifier, so its rank follows the workspace type: type 2 ranks 75 and
// type 9 ranks 125.
constexpr GUID kNoKind = MakeGuid("{0D5B8C31-7E46-4C1A-9B43-6F3D1E2A8C70}");

// Held through a shared pointer by the fixture, the class objects and the factories, so a test can
// still read the counts after the factories are gone.
struct Toggles {
    int enabled = 0;
    int disabled = 0;
    int synced = 0;
};

// Tests fill this by position, so the order of the members matters: {kCad, 0, false, true,
// E_ACCESSDENIED} is a factory of type 0 that is no parser, has a toggle and fails when toggled.
struct DoubleSpec {
    GUID classId;
    LONG type = 0;
    bool parser = false;
    bool toggles = false;
    // Has an effect only with toggles set, since the toggle interface is refused otherwise.
    HRESULT toggleAnswer = S_OK;
};

// A factory that reports a class identifier and a workspace type, and
// counts what the catalogue asks of its toggle and sync faces.
class FactoryDouble final
    : public platform::PlatformObject<IWorkspaceFactory, IWorkspaceFactoryToggle, IWorkspaceFactory2> {
    using Base = platform::PlatformObject<IWorkspaceFactory, IWorkspaceFactoryToggle, IWorkspaceFactory2>;

public:
    FactoryDouble(DoubleSpec spec, std::shared_ptr<Toggles> toggles) : spec_(spec), toggles_(std::move(toggles)) {}

    // Two interfaces depend on the spec and are settled here; the rest goes to the base class,
    // which knows the three listed interfaces.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // A parser double merely answers the query. The pointer is its IWorkspaceFactory face, fit
        // for AddRef and Release but not for parse calls.
        if (riid == IParseNameString::iid && spec_.parser) {
            RETURN_IF_NULL_OUT(ppv);
            AddRef();
            *ppv = static_cast<IWorkspaceFactory*>(this);
            return S_OK;
        }
        // The base class lists the toggle interface and would hand it out, so the refusal has to
        // come before the call to the base. The out pointer is cleared, as COM asks of a failed
        // query.
        if (riid == IWorkspaceFactoryToggle::iid && !spec_.toggles) {
            CLEAR_OUT_OR_RETURN(ppv);
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }

    HRESULT OpenFromFile(BSTR, LONG, IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    // Wraps the spec's identifier in a new UID object, set through IGPClassInfo and returned as
    // IUID. This is the class the factory claims to be, not the identifier it is registered under,
    // so several registrations can report one class.
    HRESULT GetClassUID(IUID** clsid) override
    {
        CLEAR_OUT_OR_RETURN(clsid);
        ComPtr<IGPClassInfo> info;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_UID, nullptr, CLSCTX_INPROC_SERVER, IGPClassInfo::iid, info.put_void()));
        RETURN_IF_FAILED(info->SetGUID(&spec_.classId, 0));
        return QueryTo<IUID>(info, clsid);
    }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        *type = spec_.type;
        return S_OK;
    }
    HRESULT Enable() override
    {
        // Counted before the answer is given, so a call that fails is in the count too. Disable
        // does the same.
        ++toggles_->enabled;
        return spec_.toggleAnswer;
    }
    HRESULT Disable() override
    {
        ++toggles_->disabled;
        return spec_.toggleAnswer;
    }
    HRESULT SyncWithApplication() override
    {
        ++toggles_->synced;
        return S_OK;
    }

private:
    // Private, so the object can't live on the stack or be deleted from outside; it ends with its
    // last Release.
    ~FactoryDouble() override = default;
    DoubleSpec spec_;
    std::shared_ptr<Toggles> toggles_;
};

// The class object behind one registration: each CreateInstance makes a new FactoryDouble with the
// same spec and the shared counters.
class DoubleClass final : public platform::PlatformObject<IClassFactory> {
public:
    DoubleClass(DoubleSpec spec, std::shared_ptr<Toggles> toggles) : spec_(spec), toggles_(std::move(toggles)) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override
    {
        // attach takes over the reference that new gives, and QueryInterface adds the caller's
        // own. If the query fails, the local pointer's release destroys the factory.
        ComPtr<IWorkspaceFactory> made = ComPtr<IWorkspaceFactory>::attach(new FactoryDouble(spec_, toggles_));
        return made->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~DoubleClass() override = default;
    DoubleSpec spec_;
    std::shared_ptr<Toggles> toggles_;
};

std::wstring GuidText(const GUID& guid)
{
    // A GUID in braces takes 38 characters and the terminator one more, so 40 is enough.
    OLECHAR text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

class FactoryCatalogueTest : public DEUtilitiesTest {
protected:
    ~FactoryCatalogueTest() override
    {
        // Goes from the back, since Unregister erases the entry: the last index is then valid on
        // each round.
        while (!registered_.empty())
            Unregister(registered_.size() - 1);
        // The setting belongs to the process, not to the fixture, so it's cleared here lest it
        // reach the next test. This also runs when an assertion ends a test early.
        GeoprocessingUtil::SetRevertParsing(false);
    }

    // Registers a double in the category; the registry lists the category's
    // classes in the order of their registration identifiers, which follow
    // the order of the calls.
    std::size_t Register(DoubleSpec spec)
    {
        // Only the first field varies: the first call gives {00000001-5F1E-...}, the second
        // {00000002-5F1E-...}. The text forms therefore sort in the order of the calls.
        GUID registration = MakeGuid("{00000000-5F1E-4C7A-9D0B-3C6E2A1F8B40}");
        registration.Data1 = static_cast<std::uint32_t>(++serial_);
        // Under COM's component categories the mere presence of this key makes the class a member;
        // it needs no value.
        const std::wstring key = L"CLSID\\" + GuidText(registration) + L"\\Implemented Categories\\" +
                                 GuidText(CATID_WorkspaceFactories);
        HKEY made = nullptr;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr));
        RegCloseKey(made);
        auto* factory = new DoubleClass(spec, toggles_);
        EXPECT_EQ(S_OK, CoRegisterPlatformClass(registration, factory));
        // Gives up the reference from new; from here the registration keeps the class object,
        // until Unregister revokes it.
        factory->Release();
        registered_.push_back(registration);
        // The index holds only while no earlier entry is unregistered, because erasing one moves
        // the later ones down.
        return registered_.size() - 1;
    }
    // Removes the whole key of the registration, category entry included, and revokes the class
    // object. A catalogue that is already loaded isn't touched; it notices after a reset and a new
    // load.
    void Unregister(std::size_t index)
    {
        const GUID registration = registered_[index];
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(registration)).c_str());
        CoRevokePlatformClass(registration);
        registered_.erase(registered_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // The class identifiers of a list's factories, in order.
    static std::vector<std::wstring> Classes(IArray* list)
    {
        std::vector<std::wstring> classes;
        LONG count = 0;
        // A missing list and a failing count both come back as an empty vector, so a test that
        // expects an empty list has to check the pointer separately.
        if (!list || FAILED(list->get_Count(&count)))
            return classes;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            list->get_Element(i, element.put());
            // An element that isn't a factory, or can't tell its class, becomes "none" and keeps
            // its place, so size and positions still match the list.
            classes.push_back(ClassOf(element.query<IWorkspaceFactory>().get()));
        }
        return classes;
    }
    static std::wstring ClassOf(IWorkspaceFactory* factory)
    {
        ComPtr<IUID> uid;
        if (!factory || FAILED(factory->GetClassUID(uid.put())))
            return L"none";
        GUID guid{};
        uid.query<IGPClassInfo>()->GetGUID(&guid, nullptr);
        return GuidText(guid);
    }

    std::shared_ptr<Toggles> toggles_ = std::make_shared<Toggles>();
    std::vector<GUID> registered_;
    // Only counts up, so an identifier isn't used twice in a test even after Unregister.
    int serial_ = 0;
};

TEST_F(FactoryCatalogueTest, AnEmptyCategoryGivesEmptyListsAndMaps)
{
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    EXPECT_EQ(S_OK, object->LoadFactoryCatalogue());
    // With nothing registered the lists exist and are empty. The pointers are asserted first
    // because Classes also returns nothing for a null list.
    ASSERT_TRUE(object->factoryList());
    ASSERT_TRUE(object->orderedFactoryList());
    EXPECT_TRUE(Classes(object->factoryList()).empty());
    EXPECT_TRUE(Classes(object->orderedFactoryList()).empty());
    EXPECT_EQ(0u, object->KindCount());
    for (auto map : {DEUtilities::kDatasetExtensions, DEUtilities::kAlternateExtensions,
                     DEUtilities::kWorkspaceExtensions, DEUtilities::kMemberExtensions})
        EXPECT_EQ(0u, object->ExtensionCount(map));
    // The container types come with every load.
    ILongArray* types = object->containerTypes();
    ASSERT_TRUE(types);
    const LONG expected[] = {4, 12, 16};
    LONG count = 0, value = 0;
    types->get_Count(&count);
    ASSERT_EQ(3, count);
    for (LONG i = 0; i < 3; ++i) {
        types->get_Element(i, &value);
        EXPECT_EQ(expected[i], value);
    }
}

// The array class, refusing its creations from the nth on.
class ArraysUntil final : public platform::PlatformObject<IClassFactory> {
public:
    explicit ArraysUntil(int allowed) : allowed_(allowed)
    {
        // Fetches the real class while it is still the registered one: the double is constructed
        // before ScopedClass receives it. Later the identifier would lead back to this object.
        CoGetClassObject(CLSID_ArrayObject, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, real_.put_void());
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        // With allowed_ at 1 the first creation passes and leaves 0; the second finds 0 and is
        // refused, as are those after it.
        if (allowed_-- <= 0) {
            *ppv = nullptr;
            return E_OUTOFMEMORY;
        }
        return real_->CreateInstance(outer, riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~ArraysUntil() override = default;
    int allowed_;
    ComPtr<IClassFactory> real_;
};

TEST_F(FactoryCatalogueTest, AFailedOrderedListLeavesTheCatalogueEmptyUntilAFullReset)
{
    Register({kShapefile, 0});
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    {
        // One array is allowed, which the factory list takes; the ordered list is refused and the
        // load answers E_FAIL. The block ends the replacement, so the loads below get real arrays
        // again.
        ScopedClass arrays(CLSID_ArrayObject, new ArraysUntil(1));
        EXPECT_EQ(E_FAIL, object->LoadFactoryCatalogue());
    }
    // The empty factory list stays: later loads find it and build nothing.
    ASSERT_TRUE(object->factoryList());
    EXPECT_EQ(S_OK, object->LoadFactoryCatalogue());
    EXPECT_TRUE(Classes(object->factoryList()).empty());
    EXPECT_FALSE(object->orderedFactoryList());
    EXPECT_FALSE(object->containerTypes());
    EXPECT_EQ(nullptr, object->FactoryOfKind(L"Shapefile"));

    // The reset drops the factory list, whose presence had kept the loads from building. The next
    // load then finds the registered factory.
    ASSERT_EQ(S_OK, impl->ResetCaches(0));
    ASSERT_EQ(S_OK, object->LoadFactoryCatalogue());
    EXPECT_EQ(1u, Classes(object->orderedFactoryList()).size());
    ILongArray* types = object->containerTypes();
    ASSERT_TRUE(types);
    // The container types outlive a reset; the next load makes them anew.
    ASSERT_EQ(S_OK, impl->ResetCaches(0));
    EXPECT_EQ(types, object->containerTypes());
    ASSERT_EQ(S_OK, object->LoadFactoryCatalogue());
    EXPECT_NE(nullptr, object->containerTypes());
}

TEST_F(FactoryCatalogueTest, FactoriesAreRankedKindedAndMappedByTheirExtensions)
{
    // The number beside an entry is its expected rank. Registration order differs from rank order,
    // so the expected sequence can't come from the registry's listing.
    Register({kNoKind, 9});         // 125
    Register({kPCCoverage, 1});     // 101
    Register({kToolbox, 0});        // 25: after TextFile, before Dramiq
    Register({kDramiq, 1});         // 100
    Register({kRank201, 0});        // 201, its identifier given in lower case
    Register({kTextFile, 0});       // 7
    Register({kNoKind, 2});         // 75
    Register({kFileGdb, 1});        // excluded
    Register({kRaster, 0, true});   // a parser: listed and kinded, never ordered
    Register({kRank200, 0});        // 200
    Register({kShapefile, 0});      // 0
    Register({kCad, 0});            // 4
    Register({kBim, 0});            // excluded, alternate ".dwg"
    Register({kLas, 0});            // excluded, ".lasd" in two maps

    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ASSERT_EQ(S_OK, object->LoadFactoryCatalogue());
    // The full list holds all fourteen registrations. The ordered one holds ten: FileGdb, Bim and
    // Las are excluded, and Raster is left out as a parser.
    EXPECT_EQ(14u, Classes(object->factoryList()).size());
    // By rank this reads 0, 4, 7, 25, 75, 100, 101, 125, 200, 201.
    const std::vector<std::wstring> ordered = {
        GuidText(kShapefile), GuidText(kCad),    GuidText(kTextFile),    GuidText(kToolbox), GuidText(kNoKind),
        GuidText(kDramiq),    GuidText(kPCCoverage), GuidText(kNoKind), GuidText(kRank200), GuidText(kRank201),
    };
    EXPECT_EQ(ordered, Classes(object->orderedFactoryList()));
    // Two kind-less factories: ranks 75 and 125 around Dramiq and PCCoverage.
    auto list = object->orderedFactoryList();
    // Positions 4 and 7 show the same class text, so the list comparison can't tell them apart;
    // their ranks can.
    ComPtr<IUnknown> fifth, eighth;
    list->get_Element(4, fifth.put());
    list->get_Element(7, eighth.put());
    EXPECT_EQ(75, DEUtilities::RankOfFactory(fifth.query<IWorkspaceFactory>().get()));
    EXPECT_EQ(125, DEUtilities::RankOfFactory(eighth.query<IWorkspaceFactory>().get()));

    // Kinds: every factory of a known class, the parser among them.
    EXPECT_EQ(10u, object->KindCount());
    EXPECT_EQ(GuidText(kRaster), ClassOf(object->FactoryOfKind(L"Raster")));
    EXPECT_EQ(nullptr, object->FactoryOfKind(L"Access"));

    struct Entry {
        DEUtilities::ExtensionMap map;
        const wchar_t* extension;
        GUID factory;
    };
    // One extension may sit in several maps with different factories: .dwg leads to kCad among the
    // datasets and to kBim among the alternates. Being excluded from the ordered list doesn't keep
    // a factory out of the maps, as FileGdb, Bim and Las show.
    const Entry entries[] = {
        {DEUtilities::kDatasetExtensions, L".shp", kShapefile}, {DEUtilities::kDatasetExtensions, L".dbf", kShapefile},
        {DEUtilities::kDatasetExtensions, L".nd", kShapefile},  {DEUtilities::kDatasetExtensions, L".csv", kTextFile},
        {DEUtilities::kDatasetExtensions, L".tsv", kTextFile},  {DEUtilities::kDatasetExtensions, L".psv", kTextFile},
        {DEUtilities::kDatasetExtensions, L".tab", kTextFile},  {DEUtilities::kDatasetExtensions, L".rvt", kBim},
        {DEUtilities::kDatasetExtensions, L".ifc", kBim},       {DEUtilities::kDatasetExtensions, L".ifczip", kBim},
        {DEUtilities::kDatasetExtensions, L".dxf", kCad},       {DEUtilities::kDatasetExtensions, L".dwt", kCad},
        {DEUtilities::kDatasetExtensions, L".dwg", kCad},       {DEUtilities::kDatasetExtensions, L".dgn", kCad},
        {DEUtilities::kDatasetExtensions, L".lasd", kLas},      {DEUtilities::kDatasetExtensions, L".las", kLas},
        {DEUtilities::kDatasetExtensions, L".zlas", kLas},      {DEUtilities::kDatasetExtensions, L".tbx", kToolbox},
        {DEUtilities::kDatasetExtensions, L".pyt", kToolbox},   {DEUtilities::kDatasetExtensions, L".quvt", kToolbox},
        {DEUtilities::kAlternateExtensions, L".dwg", kBim},     {DEUtilities::kAlternateExtensions, L".dgn", kBim},
        {DEUtilities::kWorkspaceExtensions, L".gdb", kFileGdb}, {DEUtilities::kWorkspaceExtensions, L".lasd", kLas},
        {DEUtilities::kMemberExtensions, L".txt", kTextFile},   {DEUtilities::kMemberExtensions, L".csv", kTextFile},
        {DEUtilities::kMemberExtensions, L".tsv", kTextFile},   {DEUtilities::kMemberExtensions, L".psv", kTextFile},
        {DEUtilities::kMemberExtensions, L".tab", kTextFile},   {DEUtilities::kMemberExtensions, L".asc", kTextFile},
    };
    // Indexed by the map's enum value, so the four values have to lie between 0 and 3.
    std::size_t counts[4] = {};
    for (const Entry& entry : entries) {
        EXPECT_EQ(GuidText(entry.factory), ClassOf(object->FactoryForExtension(entry.map, entry.extension)))
            << entry.map << " " << entry.extension;
        ++counts[entry.map];
    }
    // The lookups above prove that each entry is there; equal sizes prove that nothing else is.
    // The table gives 20 dataset, 2 alternate, 2 workspace and 6 member extensions.
    for (auto map : {DEUtilities::kDatasetExtensions, DEUtilities::kAlternateExtensions,
                     DEUtilities::kWorkspaceExtensions, DEUtilities::kMemberExtensions})
        EXPECT_EQ(counts[map], object->ExtensionCount(map)) << map;
    EXPECT_EQ(nullptr, object->FactoryForExtension(DEUtilities::kAlternateExtensions, L".nc"));
}

TEST_F(FactoryCatalogueTest, RevertParsingOrdersTheExcludedFactoriesAndMapsNothing)
{
    // Registered in the reverse of their expected order, so only ranking can put FileGdb first and
    // KnowledgeGraph last among the five.
    for (const GUID& excluded : {kKnowledgeGraph, kGeodatabase, kZor, kAccess, kFileGdb})
        Register({excluded, 1});
    Register({kShapefile, 0});
    Register({kRaster, 0, true});
    // Set before the load, which is when the ordering and the maps are made.
    GeoprocessingUtil::SetRevertParsing(true);
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ASSERT_EQ(S_OK, object->LoadFactoryCatalogue());
    const std::vector<std::wstring> ordered = {GuidText(kShapefile), GuidText(kFileGdb), GuidText(kAccess),
                                               GuidText(kZor),       GuidText(kGeodatabase), GuidText(kKnowledgeGraph)};
    EXPECT_EQ(ordered, Classes(object->orderedFactoryList()));
    // All seven classes have a kind, Raster among them, though as a parser it stays out of the
    // ordered list here too.
    EXPECT_EQ(7u, object->KindCount());
    for (auto map : {DEUtilities::kDatasetExtensions, DEUtilities::kAlternateExtensions,
                     DEUtilities::kWorkspaceExtensions, DEUtilities::kMemberExtensions})
        EXPECT_EQ(0u, object->ExtensionCount(map));
}

TEST_F(FactoryCatalogueTest, TheLaterOfTwoFactoriesOfOneClassWinsAndALeftKindIsForgotten)
{
    Register({kTextFile, 0});
    const std::size_t cad = Register({kCad, 0});
    // Both doubles report kTextFile, so the workspace type, 0 or 1, is what tells them apart
    // below.
    Register({kTextFile, 1}); // the same class, a second registration
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ASSERT_EQ(S_OK, object->LoadFactoryCatalogue());
    // Neither double has type -1, so a getter that wrote nothing would be noticed.
    LONG type = -1;
    object->FactoryOfKind(L"TextFile")->get_WorkspaceType(&type);
    EXPECT_EQ(1, type);
    object->FactoryForExtension(DEUtilities::kDatasetExtensions, L".csv")->get_WorkspaceType(&type);
    EXPECT_EQ(1, type);
    EXPECT_TRUE(object->FactoryOfKind(L"CAD"));

    // The CAD factory leaves the category: after the reset its kind names
    // no factory of the new list.
    Unregister(cad);
    ASSERT_EQ(S_OK, impl->ResetCaches(0));
    EXPECT_FALSE(object->factoryList());
    ASSERT_EQ(S_OK, object->LoadFactoryCatalogue());
    EXPECT_EQ(nullptr, object->FactoryOfKind(L"CAD"));
    EXPECT_EQ(nullptr, object->FactoryForExtension(DEUtilities::kDatasetExtensions, L".dxf"));
    // Two factories remain, but they share one class and so make one kind.
    EXPECT_EQ(1u, object->KindCount());
}

TEST_F(FactoryCatalogueTest, ToggleCallsEveryToggleUntilOneFails)
{
    {
        auto impl = Fresh();
        // Switching off succeeds without a catalogue and doesn't load one; switching on, further
        // down, does load it.
        EXPECT_EQ(S_OK, impl->ToggleWorkspaceFactories(VARIANT_FALSE));
        EXPECT_FALSE(Object(impl.get())->factoryList()) << "nothing is built to switch factories off";
    }
    // The loop follows the registration order: TextFile counts 1, Shapefile has no toggle and is
    // passed over, CAD counts 2 and fails, and Raster isn't reached. The failure becomes the
    // result of the whole call.
    Register({kTextFile, 0, false, true});
    Register({kShapefile, 0}); // answers no toggle
    Register({kCad, 0, false, true, E_ACCESSDENIED});
    Register({kRaster, 0, false, true});
    auto impl = Fresh();
    EXPECT_EQ(E_ACCESSDENIED, impl->ToggleWorkspaceFactories(VARIANT_TRUE));
    EXPECT_TRUE(Object(impl.get())->factoryList());
    EXPECT_EQ(2, toggles_->enabled) << "the failing factory stops the loop";
    // VARIANT_TRUE is -1, so a plain 1 doesn't equal it and Disable is called. That loop stops at
    // CAD as well, again after two calls.
    EXPECT_EQ(E_ACCESSDENIED, impl->ToggleWorkspaceFactories(1)); // not VARIANT_TRUE: switches off
    EXPECT_EQ(2, toggles_->disabled);
}

// Stands in for the application and counts its refreshes in an int that the test owns. The pointer
// is raw, so that int has to outlive the double.
class AppHostDouble final : public platform::PlatformObject<IGPAppHost> {
public:
    explicit AppHostDouble(int* refreshed) : refreshed_(refreshed) {}
    HRESULT GetDataTypeNames(IEnumGPName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return E_NOTIMPL;
    }
    HRESULT RefreshDataSources() override
    {
        ++*refreshed_;
        return S_OK;
    }
    HRESULT GetHostItem(IUnknown** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        return S_FALSE;
    }

private:
    ~AppHostDouble() override = default;
    int* refreshed_;
};

// The middle link of a chain: AppHostClass creates this factory, and the factory creates the
// AppHostDouble. The counter's address is passed down unchanged.
class AppHostFactoryDouble final : public platform::PlatformObject<IAppHostFactory> {
public:
    explicit AppHostFactoryDouble(int* refreshed) : refreshed_(refreshed) {}
    HRESULT GetAppHost(IUnknown** host) override
    {
        // The reference from new goes straight to the caller, so no AddRef is needed.
        RETURN_IF_NULL_OUT(host);
        *host = static_cast<IGPAppHost*>(new AppHostDouble(refreshed_));
        return S_OK;
    }

private:
    ~AppHostFactoryDouble() override = default;
    int* refreshed_;
};

class AppHostClass final : public platform::PlatformObject<IClassFactory> {
public:
    explicit AppHostClass(int* refreshed) : refreshed_(refreshed) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override
    {
        auto made = ComPtr<IAppHostFactory>::attach(new AppHostFactoryDouble(refreshed_));
        return made->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~AppHostClass() override = default;
    int* refreshed_;
};

TEST_F(FactoryCatalogueTest, RepositorySyncRefreshesTheApplicationAndEachFactoryOnAWorkerOfTheNewerLine)
{
    Register({kTextFile, 0});
    Register({kShapefile, 0});
    // Declared before the scoped class, so it is destroyed after it; the doubles write through its
    // address.
    int refreshed = 0;
    ScopedClass host(CLSID_AppHostFactory, new AppHostClass(&refreshed));

    // Without a catalogue, or outside the newer line, only the held list
    // is emptied.
    SetRunningInVyn(true);
    auto served = std::make_unique<ServedMainThread>(factory_);
    auto impl = Fresh();
    // No catalogue has been loaded into this object yet, so the call succeeds without reaching the
    // application.
    EXPECT_EQ(S_OK, impl->SyncCacheWithRepository());
    EXPECT_EQ(0, refreshed);
    ASSERT_EQ(S_OK, Object(impl.get())->LoadFactoryCatalogue());
    EXPECT_EQ(S_OK, impl->SyncCacheWithRepository());
    EXPECT_EQ(1, refreshed);
    // One sync for each of the two registered factories, against a single refresh of the
    // application.
    EXPECT_EQ(2, toggles_->synced);

    // On a document-model thread nothing more happens.
    RepositorySync::ExecuteMain([&] {
        auto onMain = Impl();
        // Loaded first, so a missing catalogue can't be the reason why the refresh count stays at
        // 1.
        Object(onMain.get())->LoadFactoryCatalogue();
        return onMain->SyncCacheWithRepository();
    });
    EXPECT_EQ(1, refreshed);
    // Ends the served thread while impl still exists. Left to the end of the scope, it would go
    // after impl, in reverse order of declaration.
    served.reset();
}

} // namespace
