/*
 * Tests opening map layers and standalone tables by path: a layer file or project file followed by
 * the names of a map, group or member. The fixture writes one layer document and one project into
 * a scoped folder and registers the utilities and repository classes. Tests then open paths
 * through the DEUtilities object and look at what came back, at the definitions stored in the
 * application repository of the GPUtilities singleton, and at the cache entries. Both utilities
 * objects carry state from call to call, so many tests depend on the order of their opens, file
 * removals and option changes. Some tests register substitute utilities classes to show what
 * happens with a reduced repository or none.
 */
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"
#include "support/LayerDocuments.h"
#include "support/ProjectFiles.h"
#include "support/ScopedClass.h"

#include "com/PlatformObject.h"
#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMFaces.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/GPUtilitiesDefaults.h"
#include "viewfound/MapEngine.h"

#include <algorithm>
#include <filesystem>

namespace kavo::testing {
namespace {

// The HRESULT form of the Win32 "file not found" code: facility 7, code 2. The cast is needed
// because the literal does not fit a signed 32-bit value.
constexpr HRESULT kNoFile = static_cast<HRESULT>(0x80070002);

// Asks for the dataset interface first and falls back to the definition interface, so live members
// and stored definitions can be compared by the same call. The status is dropped: an object with
// neither interface leaves the string empty and shows up as a failed name comparison.
std::wstring NameOf(IUnknown* object)
{
    BString name;
    if (auto dataset = QueryAs<IDataset>(object))
        (void)dataset->get_Name(name.put());
    else if (auto definition = QueryAs<ICIMDefinition>(object))
        (void)definition->get_Name(name.put());
    return std::wstring(name.view());
}

// Used on live members as well as on stored definitions, so it depends on an opened member
// answering ICIMDefinition too. Without that interface the result is empty, and a repository
// lookup made with it has no path to go by.
std::wstring UriOf(IUnknown* object)
{
    BString uri;
    if (auto definition = QueryAs<ICIMDefinition>(object))
        (void)definition->get_URI(uri.put());
    return std::wstring(uri.view());
}

// A null array, or one whose count cannot be read, gives an empty vector, because count keeps its
// starting zero and the loop does not run.
std::vector<std::wstring> Texts(IStringArray* array)
{
    std::vector<std::wstring> texts;
    LONG count = 0;
    if (array)
        (void)array->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        BString text;
        (void)array->get_Element(i, text.put());
        texts.emplace_back(text.view());
    }
    return texts;
}

// A utilities object without an application repository.
class NoRepositoryUtilities final : public Unknown, public IGPUtilitiesImplDefaults {
    KAVO_INTERFACES(NoRepositoryUtilities, IGPUtilitiesImpl)
    KAVO_IDENTITY(&CLSID_GPUtilities, L"GPUtilities")
public:
    explicit NoRepositoryUtilities(IUnknown* outer) : Unknown(outer) {}

private:
    // Private, so the object cannot live on the stack or be deleted directly; it ends through its
    // reference count.
    ~NoRepositoryUtilities() override = default;
};

// A repository that answers only the first repository face, passing the
// calls the openers make on to a virtual repository.
class FirstFaceRepository final : public platform::PlatformObject<ICIMRepository> {
public:
    FirstFaceRepository() { (void)OxCreateInstance(CLSID_CIMVirtualRepository, inner_); }
    HRESULT GetDefinition(BSTR path, IUnknown** definition) override { return inner_->GetDefinition(path, definition); }
    HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) override
    {
        return inner_->GetDefinitionSet(path, definition);
    }
    HRESULT GetMapMember(IUnknown* definition, IUnknown** member) override
    {
        return inner_->GetMapMember(definition, member);
    }
    HRESULT MakeDefinitionURI(IUnknown* definition, BSTR map, BSTR* path) override
    {
        return inner_->MakeDefinitionURI(definition, map, path);
    }
    HRESULT AddDefinition(IUnknown* definition, BSTR path, IUnknown** stored) override
    {
        return inner_->AddDefinition(definition, path, stored);
    }
    HRESULT UpdateDefinition(IUnknown* definition) override { return inner_->UpdateDefinition(definition); }

private:
    ~FirstFaceRepository() override = default;
    // Filled in the constructor and used by every forwarding method, so CLSID_CIMVirtualRepository
    // has to be creatable at the time the object is made.
    ComPtr<ICIMRepository> inner_;
};

// Hands out a new FirstFaceRepository on each request, so two calls to get_AppRepository do not
// give the same object. Code under test that asks for the second repository interface finds it
// absent here.
class FirstFaceUtilities final : public Unknown, public IGPUtilitiesImplDefaults {
    KAVO_INTERFACES(FirstFaceUtilities, IGPUtilitiesImpl)
    KAVO_IDENTITY(&CLSID_GPUtilities, L"GPUtilities")
public:
    explicit FirstFaceUtilities(IUnknown* outer) : Unknown(outer) {}
    HRESULT get_AppRepository(IUnknown** repository) override
    {
        *repository = static_cast<ICIMRepository*>(new FirstFaceRepository());
        return S_OK;
    }

private:
    ~FirstFaceUtilities() override = default;
};

// The fixture's members are built before its constructor body runs, so the folder exists and both
// classes are registered by the time the documents are written. The folder is declared first and
// therefore goes last.
class LayerFileMembersTest : public DEUtilitiesTest {
protected:
    LayerFileMembersTest()
    {
        geoPackage_ = CityGeoPackage();
        // The file names hold non-ASCII letters, a space and an ampersand, so the paths built on
        // them also exercise the conversion between wide text and UTF-8.
        transport_ = folder_.Write(L"Straßen & Wege.lyrx", TransportDocumentText(geoPackage_));
        project_ = folder_.Write(L"Città.vmnd", CityMembersProjectText(geoPackage_));
    }
    // Releases both singleton instances while the class registrations still stand, since a
    // destructor's body runs before the members are destroyed. The GPUtilities factory has no
    // variable of its own here, so it is fetched from the class registry and asked for its
    // ISingleton interface.
    ~LayerFileMembersTest() override
    {
        factory_->ReleaseInstance();
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(CLSID_GPUtilities, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                       singleton.put_void())))
            singleton->ReleaseInstance();
    }

    static ComPtr<IDEUtilities> Face()
    {
        ComPtr<IDEUtilities> face;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DEUtilities, face));
        return face;
    }
    // Returns a plain pointer although the local smart pointer drops its reference on return. That
    // relies on the singleton factory registered in utilitiesClass_ keeping the instance; with a
    // class registered as Plain this helper must not be used. The cast likewise needs the
    // registered class to be GPUtilities itself.
    static GPUtilities* Utilities()
    {
        ComPtr<IGPUtilitiesImpl> impl;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, impl));
        return static_cast<GPUtilities*>(impl.get());
    }
    static ComPtr<ICIMRepository> App()
    {
        ComPtr<IUnknown> repository;
        EXPECT_EQ(S_OK, Utilities()->get_AppRepository(repository.put()));
        return QueryAs<ICIMRepository>(repository.get());
    }
    // The out is reset before the call, so the null checks after a failing open cannot be answered
    // by a member left from an earlier one. The BString is a named local so that the text outlives
    // the call.
    static HRESULT Open(const std::wstring& path, ComPtr<IDataset>& dataset)
    {
        dataset.reset();
        BString text(path);
        return Face()->OpenDatasetFromPath(text.get(), dataset.put());
    }
    // The stored definition behind an opened member.
    static ComPtr<IUnknown> StoredDefinition(IDataset* member)
    {
        // The lookup's status is dropped and a miss gives null. Tests use that to show that a
        // definition is gone as well as that it is there.
        ComPtr<IUnknown> stored;
        BString uri(UriOf(member));
        (void)App()->GetDefinitionSet(uri.get(), stored.put());
        return stored;
    }

    ScopedProjectFolder folder_;
    ScopedClass repositoryClass_{CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>()};
    // Registered as a singleton, unlike the repository class above. Utilities() and App()
    // therefore reach the same object as the code under test, and can see the definitions, pending
    // list and records it leaves behind.
    ScopedClass utilitiesClass_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    std::wstring geoPackage_, transport_, project_;
};

// Runs a table of paths through OpenDatasetFromPath. Blank texts give S_FALSE without a member,
// which is neither success with a result nor a failure, so the status and the presence of a member
// are checked separately.
TEST_F(LayerFileMembersTest, PathsIntoDocumentsGiveTheirMembers)
{
    std::wstring upper = transport_;
    // The ending ".lyrx" is five characters long, so replacing the last five changes only the
    // ending's case. No file is written under this name, which is why its row expects the
    // file-not-found status.
    upper.replace(upper.size() - 5, 5, L".LYRX");
    std::wstring slashed = transport_ + L"/Transport/Roads";
    struct Row {
        std::wstring path;
        HRESULT status;
        const wchar_t* name;   // the member's name, or null for none
        // Tells apart members that share a name. Two layers are called "Roads": the path without a
        // subgroup reaches the one on "parcels", the path through "Lanes" the one on "solids".
        // Null for members where no data is opened, such as the group "Transport".
        const wchar_t* dataset; // the dataset its connection names
    };
    const Row rows[] = {
        {L"   ", S_FALSE, nullptr, nullptr},
        {L"", S_FALSE, nullptr, nullptr},
        {transport_ + L"\\Transport\\Roads", S_OK, L"Roads", L"parcels"},
        {slashed, S_OK, L"Roads", L"parcels"},
        {upper + L"\\Transport\\Roads", kNoFile, nullptr, nullptr}, // the file's name keeps its case
        // By the group's prefix; the group's plain layers before its subgroup.
        {transport_ + L"\\Roads", S_OK, L"Roads", L"parcels"},
        {transport_ + L"\\Lanes\\Roads", S_OK, L"Roads", L"solids"},
        {transport_ + L"\\Minor", S_OK, L"Minor", L"parcels"},
        {transport_ + L"\\Rivers", S_OK, L"Rivers", L"solids"},
        {transport_ + L"\\Owners", S_OK, L"Owners", L"owners"},
        {transport_ + L"\\Nothing", E_FAIL, nullptr, nullptr},
        // The document itself gives its first top-level member.
        {transport_, S_OK, L"Transport", nullptr},
        {project_ + L"\\Main Map\\Parcels", S_OK, L"Parcels", L"parcels"},
        {project_ + L"/Main Map/Group/Solids", S_OK, L"Solids", L"solids"},
        // Only layers of a project are opened; what names none goes on to
        // the older layer file reader.
        {project_ + L"\\Main Map\\Owners", kNoFile, nullptr, nullptr},
        {project_ + L"\\Main Map\\Missing", kNoFile, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        ComPtr<IDataset> member;
        EXPECT_EQ(row.status, Open(row.path, member)) << row.path;
        EXPECT_EQ(row.name != nullptr, member != nullptr) << row.path;
        // Also leaves the row when a member was expected but did not come, since the checks below
        // would use a null pointer. The failure has been recorded above by then.
        if (!row.name || !member)
            continue;
        EXPECT_EQ(row.name, NameOf(member.get())) << row.path;
        if (!row.dataset)
            continue;
        // The member's full name opens the data its connection names.
        ComPtr<IName> name;
        ASSERT_EQ(S_OK, member->get_FullName(name.put())) << row.path;
        ComPtr<IUnknown> opened;
        ASSERT_EQ(S_OK, name->Open(opened.put())) << row.path;
        EXPECT_EQ(row.dataset, NameOf(opened.get())) << row.path;
    }
    ComPtr<IDataset> none;
    EXPECT_EQ(E_POINTER, Face()->OpenDatasetFromPath(BString(transport_).get(), nullptr));
}

// Calls the layer file opener and the document opener directly, then compares them with the normal
// entry point. The first accepts the project ending in capitals, the second does not.
TEST_F(LayerFileMembersTest, TheTwoOpenersReadProjectPathsTheirOwnWay)
{
    std::wstring upper = project_;
    upper.replace(upper.size() - 5, 5, L".VMND");
    // Makes the path with the capital ending name a real file, so the document opener's failure
    // below comes from how it reads the ending and not from an absent file.
    std::filesystem::copy_file(std::filesystem::path(Utf8FromWide(project_)),
                               std::filesystem::path(Utf8FromWide(upper)));
    auto* object = Object(Impl().get());
    ComPtr<IDataset> member;
    EXPECT_EQ(S_OK, object->OpenDatasetInLayerFile((upper + L"\\Main Map\\Parcels").c_str(), member.put()));
    EXPECT_EQ(L"Parcels", NameOf(member.get()));
    // The document opener looks for ".vmnd" as written and hands the path to
    // the older layer file reader, which reads no layer from a project.
    EXPECT_TRUE(FAILED(object->OpenDatasetOfDocument((upper + L"\\Main Map\\Parcels").c_str(), member.put())));
    // The variable held "Parcels" from the successful open above, so this shows that a failing
    // open does not leave the earlier member in place.
    EXPECT_FALSE(member);
    // The layer file opener does not reach a layer inside a group of a project, though
    // OpenDatasetFromPath opens the same member in the table of paths above.
    EXPECT_EQ(E_FAIL, object->OpenDatasetInLayerFile((project_ + L"\\Main Map\\Group\\Solids").c_str(), member.put()));

    // Option D sends every path to the layer file opener: a geodatabase path
    // goes to the older layer file reader.
    ASSERT_EQ(S_OK, Impl()->put_OptionD(VARIANT_TRUE));
    const std::wstring missing = WideFromUtf8(folder_.Folder().string()) + L"/city.gdb/parcels";
    EXPECT_TRUE(FAILED(Open(missing, member)));
    EXPECT_EQ(S_OK, Open(project_ + L"\\Main Map\\Parcels", member));
}

// The steps build on each other: the first open fills the cache, the file is then removed so that
// only the cache can answer, and later the file is written again so that a fresh read can succeed.
TEST_F(LayerFileMembersTest, RepeatedTextsAreAnsweredFromTheCaches)
{
    const std::wstring path = transport_ + L"\\Transport\\Roads";
    ComPtr<IDataset> first, again;
    ASSERT_EQ(S_OK, Open(path, first));
    std::filesystem::remove(std::filesystem::path(Utf8FromWide(transport_)));
    ASSERT_EQ(S_OK, Open(path, again)) << "the file is gone; the repository answers";
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(S_OK, Open(transport_ + L"/Transport/Roads", again)) << "the same key";
    // Slashes are evened out in the key but letter case is not. The lower-case text therefore
    // misses the cache, goes to the file, and reports that it is gone.
    EXPECT_EQ(kNoFile, Open(transport_ + L"\\transport\\roads", again)) << "another key reads the file again";

    // A stored member that is no dataset any more is a miss: the text opens
    // again, and both of its entries are replaced.
    folder_.Write(L"Straßen & Wege.lyrx", TransportDocumentText(geoPackage_));
    const std::wstring stale = UriOf(first.get());
    ComPtr<IUnknown> map;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMMapDefinition, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                     map.put_void()));
    // Puts a map definition at the very path the cache remembers for this text. The next lookup
    // then finds something that is not a dataset, and the open has to start over and store the
    // member under a new path.
    ASSERT_EQ(S_OK, App()->AddDefinition(map.get(), BString(stale).get(), nullptr));
    ASSERT_EQ(S_OK, Open(path, again));
    EXPECT_NE(stale, UriOf(again.get()));
    EXPECT_EQ(L"Roads", NameOf(again.get()));
    // A layer file's member is remembered with no selection.
    std::wstring key = path;
    // Cache keys use backslashes throughout, while the folder part of the path may hold forward
    // slashes. Looking up the raw text could miss the entry.
    std::replace(key.begin(), key.end(), L'/', L'\\');
    ComPtr<IUnknown> object;
    EXPECT_EQ(S_OK, Impl()->FindPathCacheEntry(BString(key).get(), object.put()));
    // The lookup succeeded, so the entry exists; the null object means that no selection was
    // remembered with it.
    EXPECT_FALSE(object);
    EXPECT_EQ(1u, Object(Impl().get())->State().layerFileMembers) << "the stale text's entry was replaced";
}

TEST_F(LayerFileMembersTest, DefinitionsGoUnderTheInternalMapAsTemporary)
{
    ComPtr<IDataset> member;
    ASSERT_EQ(S_OK, Open(transport_ + L"\\Transport\\Roads", member));
    const std::wstring path = UriOf(member.get());
    // With a start position of 0, rfind can match only at the beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(0u, path.rfind(L"CIMPATH=internal_map/", 0)) << path;
    // The group's children were rewritten to their new paths.
    auto group = QueryAs<ICIMGroupLayerDefinition>(StoredDefinition(member.get()).get());
    EXPECT_FALSE(group);
    ComPtr<IStringArray> pending;
    const auto& list = Utilities()->State().pendingDefinitions;
    ASSERT_TRUE(list);
    LONG count = 0;
    ASSERT_EQ(S_OK, list->get_Count(&count));
    // Four inner definitions twice (as read and as stored), three top-level
    // ones once.
    EXPECT_EQ(4 * 2 + 3, count);
    // Shows that the definition is present just before the reset, without which the null result
    // after it would prove nothing.
    ASSERT_TRUE(StoredDefinition(member.get()));
    EXPECT_EQ(S_OK, Utilities()->ClearMemoryWorkspaces(10));
    EXPECT_FALSE(StoredDefinition(member.get())) << "the reset removed the temporary definitions";
}

// An unrelated definition is stored first at the path that the document uses for its top-level
// group. Opening the document must then replace what is stored there, and the group that comes
// back must carry a generated name.
TEST_F(LayerFileMembersTest, OptionANamesTopLevelDefinitionsByGuidsAndWritesExistingPathsBack)
{
    ASSERT_EQ(S_OK, Impl()->put_OptionA(VARIANT_TRUE));
    // A definition already at the document's path of "Transport".
    const BString documentPath(L"CIMPATH=doc/transport.json");
    ComPtr<IUnknown> earlier;
    ASSERT_EQ(S_OK, docmodel::NewMemberDefinition(CIMMemberKind::Layer, L"Earlier", documentPath.view(), nullptr,
                                                  earlier.put()));
    ASSERT_EQ(S_OK, App()->AddDefinition(earlier.get(), documentPath.get(), nullptr));

    ComPtr<IDataset> group, roads;
    ASSERT_EQ(S_OK, Open(transport_, group));
    const std::wstring name = NameOf(group.get());
    // A GUID in braces has 38 characters: 32 hexadecimal digits, four hyphens and two braces.
    EXPECT_EQ(38u, name.size()) << name;
    EXPECT_EQ(L'{', name.front());
    ComPtr<IUnknown> written;
    ASSERT_EQ(S_OK, App()->GetDefinitionSet(documentPath.get(), written.put()));
    EXPECT_NE(earlier.get(), written.get()) << "the document's definition was written back first";
    // Inner definitions keep their names, and are found by them below the
    // renamed group.
    EXPECT_EQ(E_FAIL, Open(transport_ + L"\\Transport\\Roads", roads));
    ASSERT_EQ(S_OK, Open(transport_ + L"\\Roads", roads));
    EXPECT_EQ(L"Roads", NameOf(roads.get()));
}

TEST_F(LayerFileMembersTest, BinaryReferencesAreCopiedFromTheDocument)
{
    // One round has the document hold the binary data it refers to, the other lacks it. Both opens
    // must succeed; they differ only in whether the definition's reference changes.
    for (const bool held : {true, false}) {
        const std::wstring file =
            folder_.Write(held ? L"held.lyrx" : L"missing.lyrx", BinaryReferenceDocumentText(geoPackage_, held));
        ComPtr<IDataset> member;
        ASSERT_EQ(S_OK, Open(file, member)) << held;
        auto sourced = QueryAs<ICIMSourcedDefinition>(StoredDefinition(member.get()).get());
        ASSERT_TRUE(sourced);
        ComPtr<ICIMDataSource> source;
        ASSERT_EQ(S_OK, sourced->get_DataSource(source.put()));
        BString reference;
        ASSERT_EQ(S_OK, source->get_BinaryReferenceName(reference.put()));
        if (!held) {
            EXPECT_EQ(L"CIMPATH=renderer/minor.dat", reference.view()) << "nothing to copy is no failure";
            continue;
        }
        // The stored definition must point to the copy, not to the path used inside the document.
        // The new reference is then resolved in the application repository to show that the data
        // came along and not just the name.
        EXPECT_NE(L"CIMPATH=renderer/minor.dat", reference.view());
        ComPtr<IUnknown> data;
        ASSERT_EQ(S_OK, QueryAs<ICIMRepository2>(App().get())->GetBinaryReference(reference.get(), data.put()));
        BString text;
        ASSERT_EQ(S_OK, QueryAs<ICIMBinaryData>(data.get())->get_Text(text.put()));
        EXPECT_EQ(L"minor renderer", text.view());
    }
}

TEST_F(LayerFileMembersTest, OlderLayerFilesBecomeMembers)
{
    const std::wstring group = folder_.Write(L"old group.lyr", OlderLayerFileText(geoPackage_, false));
    ComPtr<IDataset> member;
    // The text after the older layer file's name does not select a sublayer: the result is the
    // file's own top-level group, "Old Group".
    ASSERT_EQ(S_OK, Open(group + L"\\ignored", member));
    EXPECT_EQ(L"Old Group", NameOf(member.get()));
    // The group names its sublayers by their new paths, in order.
    ComPtr<IStringArray> children;
    ASSERT_EQ(S_OK, QueryAs<ICIMGroupLayerDefinition>(StoredDefinition(member.get()).get())->get_Layers(children.put()));
    const auto paths = Texts(children.get());
    ASSERT_EQ(2u, paths.size());
    const wchar_t* names[] = {L"First", L"Second"};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ComPtr<IUnknown> child;
        ASSERT_EQ(S_OK, App()->GetDefinitionSet(BString(paths[i]).get(), child.put())) << paths[i];
        EXPECT_EQ(names[i], NameOf(child.get()));
    }
    // The live group must agree with the stored definition checked above, and lists two sublayers
    // as well.
    auto container = QueryAs<IMELayerContainer>(member.get());
    LONG count = 0;
    ASSERT_TRUE(container);
    EXPECT_EQ(S_OK, container->get_LayerCount(&count));
    EXPECT_EQ(2, count);

    // The table case bypasses the path opener: the older reader yields the layer object, which is
    // handed to ConvertLayerToMapMember. The same object is used again further down with the
    // reduced repository.
    const std::wstring table = folder_.Write(L"owners.lyr", OlderLayerFileText(geoPackage_, true));
    ComPtr<IUnknown> legacy;
    ComPtr<ILayerFileReader> reader;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_LayerFileReader, nullptr, CLSCTX_INPROC_SERVER, ILayerFileReader::iid,
                                     reader.put_void()));
    ASSERT_EQ(S_OK, reader->Open(BString(table).get()));
    ASSERT_EQ(S_OK, reader->get_Layer(legacy.put()));
    ASSERT_EQ(S_OK, Impl()->ConvertLayerToMapMember(legacy.get(), member.put()));
    EXPECT_TRUE(QueryAs<IMEStandaloneTable>(member.get()));
    EXPECT_EQ(L"Old Owners", NameOf(member.get()));

    // The variable still holds "Old Owners" here, so the null check on the next line shows that
    // the output is cleared even when the input is refused.
    EXPECT_EQ(E_POINTER, Impl()->ConvertLayerToMapMember(nullptr, member.put()));
    EXPECT_FALSE(member) << "the out is cleared";
    ComPtr<IUnknown> notALayer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMMapDefinition, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                     notALayer.put_void()));
    EXPECT_EQ(E_FAIL, Impl()->ConvertLayerToMapMember(notALayer.get(), member.put()));

    // A repository without the second face: nothing is touched.
    factory_->ReleaseInstance();
    // The utilities instance is released before this registration and again at the end of the
    // test, so that the object used in between belongs to this setup and does not outlive the
    // substitute class.
    ScopedClass firstFace(CLSID_GPUtilities, ScopedClass::Plain<FirstFaceUtilities>());
    ASSERT_EQ(S_OK, Fresh()->ConvertLayerToMapMember(legacy.get(), member.put()));
    EXPECT_EQ(L"Old Owners", NameOf(member.get()));
    factory_->ReleaseInstance();
}

TEST_F(LayerFileMembersTest, WithoutAnApplicationRepositoryNothingOpens)
{
    const std::wstring group = folder_.Write(L"old group.lyr", OlderLayerFileText(geoPackage_, false));
    // Replaces the fixture's GPUtilities class for this test. It stands before Fresh(), so the
    // utilities object used below works with the substitute from its first call.
    ScopedClass none(CLSID_GPUtilities, ScopedClass::Plain<NoRepositoryUtilities>());
    auto impl = Fresh();
    auto face = QueryAs<IDEUtilities>(impl.get());
    ComPtr<IDataset> member;
    for (const std::wstring& path : {transport_ + L"\\Transport\\Roads", transport_, group,
                                     project_ + L"\\Main Map\\Parcels"})
        EXPECT_EQ(E_FAIL, face->OpenDatasetFromPath(BString(path).get(), member.put())) << path;
    EXPECT_EQ(E_FAIL, face->OpenStandaloneTableFromLocation(BString(project_ + L"\\Main Map\\Owners").get(),
                                                             member.put()));
    ComPtr<IUnknown> legacy;
    // A converter input that needs no file, so its failure below comes from the absent repository
    // and not from reading.
    ASSERT_EQ(S_OK, docmodel::ReadOlderLayerText(L"{\"layer\": {\"name\": \"x\"}}", legacy.put()));
    EXPECT_EQ(E_FAIL, impl->ConvertLayerToMapMember(legacy.get(), member.put()));
    // Both references are dropped before the factory releases its own, so nothing in this test
    // holds the object while the substitute class goes out of scope.
    impl.reset();
    face.reset();
    factory_->ReleaseInstance();
}

// The twin project has two maps that answer to "Main Map". The search returns a member path from
// each, in order, while mapPath reports only the first: "map/main.json" for the map, then item 1
// of both "main.json" and "second.json".
TEST_F(LayerFileMembersTest, ProjectMemberPathsComeFromEveryMatchingMap)
{
    const std::wstring twin = folder_.Write(L"twin.vmnd", CityMembersProjectText(geoPackage_, true));
    ComPtr<ICIMProjectRepository> project;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_INPROC_SERVER, ICIMProjectRepository::iid,
                                     project.put_void()));
    ASSERT_EQ(S_OK, project->OpenProject(BString(twin).get(), 0));
    std::wstring mapPath;
    ComPtr<IStringArray> paths;
    ASSERT_EQ(S_OK, Object(Impl().get())
                        ->FindProjectMemberPaths(QueryAs<ICIMRepository>(project.get()).get(), L"Main Map/Parcels",
                                                 mapPath, paths.put()));
    EXPECT_EQ(L"CIMPATH=map/main.json", mapPath);
    EXPECT_EQ((std::vector<std::wstring>{L"CIMPATH=map/main.json/1", L"CIMPATH=map/second.json/1"}),
              Texts(paths.get()));
}

} // namespace
} // namespace kavo::testing

namespace kavo::testing {
namespace {

// The selection registered with the last map member of the thread's
// utilities object: its count, or -1 for none.
LONGLONG LastRegisteredSelection(GPUtilities* utilities)
{
    const auto& records = utilities->Records();
    // The value -2 sets an empty record list apart from -1, which stands for a record without a
    // selection. A test expecting -1 therefore also proves that the member was registered.
    if (records.GetCount() == 0)
        return -2;
    auto selection = QueryAs<IFIDSet>(records[records.GetCount() - 1]->selection.get());
    LONGLONG count = -1;
    if (selection)
        (void)selection->get_Count(&count);
    return count;
}

TEST_F(LayerFileMembersTest, StandaloneTablesAreClonedWithTheirSelections)
{
    ServedMainThread served(factory_);
    struct Row {
        const wchar_t* member;
        LONGLONG selected; // -1: registered without a selection
    };
    // Covers three cases that must stay distinct: a selection of three rows, a selection that
    // exists but is empty, and no selection at all.
    const Row rows[] = {{L"Owners", 3}, {L"Empty", 0}, {L"Unread", -1}};
    for (const Row& row : rows) {
        const std::wstring location = project_ + L"\\Main Map\\" + row.member;
        ComPtr<IDataset> clone;
        ASSERT_EQ(S_OK, Face()->OpenStandaloneTableFromLocation(BString(location).get(), clone.put())) << row.member;
        EXPECT_EQ(row.member, NameOf(clone.get()));
        EXPECT_TRUE(QueryAs<IMEStandaloneTable>(clone.get()));
        EXPECT_EQ(row.selected, LastRegisteredSelection(Utilities())) << row.member;
        ComPtr<IUnknown> cached;
        std::wstring key = location;
        std::replace(key.begin(), key.end(), L'/', L'\\');
        EXPECT_EQ(S_OK, Impl()->FindPathCacheEntry(BString(key).get(), cached.put())) << row.member;
        // The entry is found for each table, but it holds an object only where there is a
        // selection. "Empty" with count 0 still has one; "Unread" with -1 has null.
        EXPECT_EQ(row.selected >= 0, cached != nullptr) << row.member;
    }

    // The same text, also with "/", is answered from the cache.
    std::wstring slashed = project_ + L"/Main Map/Owners";
    ComPtr<IDataset> first, again;
    ASSERT_EQ(S_OK, Face()->OpenStandaloneTableFromLocation(BString(slashed).get(), first.put()));
    // With the project file removed, the second open can only be answered from the cache, and must
    // return the same object as the first.
    std::filesystem::remove(std::filesystem::path(Utf8FromWide(project_)));
    ASSERT_EQ(S_OK, Face()->OpenStandaloneTableFromLocation(BString(slashed).get(), again.put()));
    EXPECT_EQ(first.get(), again.get());
    // No table of this name was opened before, so the cache has no answer and the project is no
    // longer there to read.
    EXPECT_EQ(E_FAIL, Face()->OpenStandaloneTableFromLocation(BString(project_ + L"\\Main Map\\Empty2").get(),
                                                               again.put()));
    EXPECT_FALSE(again);
}

// A table's own tables are cloned with it, the clone listing the clones;
// the source keeps its list.
TEST_F(LayerFileMembersTest, CloningATableClonesTheTablesItHolds)
{
    ComPtr<ICIMRepository> source;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMVirtualRepository, source));
    // Builds a table definition that lists the given paths, stores it in the source repository and
    // returns its own path. Because a holder needs the paths of what it holds, tables are added
    // from the inside out: Details, then Notes, then Owners.
    const auto add = [&](CIMMemberKind kind, const wchar_t* name, std::vector<std::wstring> held) {
        ComPtr<IUnknown> definition;
        EXPECT_EQ(S_OK, docmodel::NewMemberDefinition(kind, name, L"", nullptr, definition.put()));
        ComPtr<IStringArray> paths;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, paths));
        for (const std::wstring& path : held)
            EXPECT_EQ(S_OK, paths->Add(BString(path).get()));
        EXPECT_EQ(S_OK, QueryAs<ICIMStandaloneTableContainer>(definition.get())->put_StandaloneTables(paths.get()));
        const std::wstring path = std::wstring(L"CIMPATH=source/") + name + L".json";
        EXPECT_EQ(S_OK, source->AddDefinition(definition.get(), BString(path).get(), nullptr));
        return path;
    };
    const std::wstring details = add(CIMMemberKind::Table, L"Details", {});
    const std::wstring notes = add(CIMMemberKind::Table, L"Notes", {details});
    const std::wstring owners = add(CIMMemberKind::Table, L"Owners", {notes});
    const auto member = [&](const std::wstring& path) {
        ComPtr<IUnknown> definition, live;
        EXPECT_EQ(S_OK, source->GetDefinitionSet(BString(path).get(), definition.put()));
        EXPECT_EQ(S_OK, source->GetMapMember(definition.get(), live.put()));
        return live;
    };
    // Collects the live tables inside a table. An object that is no table container gives an empty
    // vector, so the size checks below catch it.
    const auto held = [](IUnknown* table) {
        std::vector<ComPtr<IUnknown>> tables;
        auto list = QueryAs<IMEStandaloneTableContainer>(table);
        LONG count = 0;
        if (list)
            (void)list->get_StandaloneTableCount(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            EXPECT_EQ(S_OK, list->get_StandaloneTable(i, child.put()));
            tables.push_back(child);
        }
        return tables;
    };

    ComPtr<IDataset> clone;
    ASSERT_EQ(S_OK, Utilities()->CloneStandaloneTablesToRepository(member(owners).get(), App().get(), BString(L"").get(),
                                                                    clone.put()));
    EXPECT_EQ(L"Owners", NameOf(clone.get()));
    const auto first = held(clone.get());
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(L"Notes", NameOf(first[0].get()));
    // The clone must carry a path of its own; the source's path here would mean that the clone
    // still pointed at the original table.
    EXPECT_NE(notes, UriOf(first[0].get()));
    const auto second = held(first[0].get());
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(L"Details", NameOf(second[0].get()));
    EXPECT_NE(details, UriOf(second[0].get()));
    // Resolves each clone's path in the application repository, at all three levels of the chain,
    // to show that the held tables were stored there too.
    for (IUnknown* cloned : {static_cast<IUnknown*>(clone.get()), first[0].get(), second[0].get()}) {
        ComPtr<IUnknown> stored;
        EXPECT_EQ(S_OK, App()->GetDefinitionSet(BString(UriOf(cloned)).get(), stored.put())) << UriOf(cloned);
    }
    // Reads the source definition again after cloning: Owners must still list the original path of
    // Notes and not the path of its clone.
    ComPtr<IUnknown> original;
    ASSERT_EQ(S_OK, source->GetDefinitionSet(BString(owners).get(), original.put()));
    ComPtr<IStringArray> kept;
    ASSERT_EQ(S_OK, QueryAs<ICIMStandaloneTableContainer>(original.get())->get_StandaloneTables(kept.put()));
    EXPECT_EQ(std::vector<std::wstring>{notes}, Texts(kept.get()));
}

// Each location misses in a different place: the file ending, the kind of member, the map's name,
// and the file itself. All give E_FAIL with no table.
TEST_F(LayerFileMembersTest, StandaloneTableLocationsMustNameATableOfAProject)
{
    ServedMainThread served(factory_);
    std::wstring upper = project_;
    upper.replace(upper.size() - 5, 5, L".VMND");
    // The capital-ending project really exists, so its failure below is about the ending as
    // written and not about a file that cannot be found.
    std::filesystem::copy_file(std::filesystem::path(Utf8FromWide(project_)),
                               std::filesystem::path(Utf8FromWide(upper)));
    const std::wstring locations[] = {
        upper + L"\\Main Map\\Owners",     // ".vmnd" is looked for as written
        project_ + L"\\Main Map\\Parcels", // a layer
        project_ + L"\\Other Map\\Owners",
        WideFromUtf8(folder_.Folder().string()) + L"/gone.vmnd/Main Map/Owners",
    };
    for (const std::wstring& location : locations) {
        ComPtr<IDataset> clone;
        EXPECT_EQ(E_FAIL, Face()->OpenStandaloneTableFromLocation(BString(location).get(), clone.put())) << location;
        EXPECT_FALSE(clone);
    }
    // A null output is reported as E_POINTER even though this location would fail with E_FAIL, so
    // the pointer check takes precedence over reading the location.
    EXPECT_EQ(E_POINTER, Face()->OpenStandaloneTableFromLocation(BString(locations[0]).get(), nullptr));
}

} // namespace
} // namespace kavo::testing
