// Result files and geoprocessing packages the tests write, opened into the
// project's history and the open map: ".gpkx" zips of ".rltx" results over
// a GeoPackage, ".gpk" zips and ".rlt" compound files libgsf writes; the
// composites of a result added as a whole through doubles; toolbox texts
// and package entries that would reach outside refused.
#include "com/safearray.h"
#include "com/storage.h"
#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ProjectRepository.h"
#include "host/AppHost.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/FileStream.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "server/Unknown.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/Archives.h"
#include "support/CompoundFiles.h"
#include "support/DataFixtures.h"
#include "support/ScopedService.h"
#include "support/TemporaryFolders.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/ResultFile.h"
#include "toolrunner/Toolbox.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "veltraxis/DEUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace kavo;
using namespace kavo::testing;

// The name a definition text carries.
std::wstring NameInText(std::wstring_view text)
{
    // Finds the first opening and the first closing tag. A text lacking either, or with them in
    // the wrong order, gives "?", which shows up in a comparison as an unmistakable wrong name.
    const std::size_t start = text.find(L"<Name>");
    const std::size_t end = text.find(L"</Name>");
    if (start == std::wstring_view::npos || end == std::wstring_view::npos || end < start)
        return L"?";
    // The 6 is the length of "<Name>". For "<Name>A</Name>" start is 0 and end is 7, so the name
    // begins at 6 and has 7 - 0 - 6 = 1 character.
    return std::wstring(text.substr(start + 6, end - start - 6));
}

// The document service: what was added to the map, under which group, and
// the member texts it converts (prefixed with "converted:"), answering as
// the test scripts.
class DocumentService final : public platform::PlatformObject<IGPDocumentService> {
public:
    // How ConvertMemberTexts replies: proper texts, an array of another element type, one text too
    // few, or success with no array at all.
    enum class Answer { Texts, NotTexts, Fewer, None };

    HRESULT ForwardA(LONG, IUnknown*, IUnknown*) override { return S_OK; }
    HRESULT ForwardB(LONG, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return S_OK; }
    // Records the member and answers with a reference the caller can use as the group of later
    // members. The number is the count before the insertion, so the first member gets "ref0". A
    // null group is recorded as "(map)".
    HRESULT AddToMap(const MapInsertionRecord* record, BSTR path, BSTR* result) override
    {
        const std::wstring reference = L"ref" + std::to_wstring(added.size());
        added.push_back({NameInText(BstrView(path)), record->group ? record->group : L"(map)", reference});
        // The working directory belongs to the whole process, so it is noted in the middle of the
        // operation, when a temporary change would still be visible.
        cwdDuringCall = fs::current_path();
        return CopyToBstr(reference, result);
    }
    // Takes the names out of the texts, records them as one batch and replies in the way the test
    // has chosen. One batch per call lets a test see whether members were sent together or one by
    // one.
    HRESULT ConvertMemberTexts(LONG, BSTR, SAFEARRAY* texts, SAFEARRAY** converted) override
    {
        *converted = nullptr;
        // With -1 the loop does not run if the bound cannot be read. An empty array gives the same
        // value. The bound is inclusive, hence the <= below.
        LONG upper = -1;
        EXPECT_EQ(S_OK, SafeArrayGetUBound(texts, 1, &upper));
        std::vector<std::wstring> names;
        for (LONG i = 0; i <= upper; ++i) {
            BSTR text = nullptr;
            EXPECT_EQ(S_OK, SafeArrayGetElement(texts, &i, &text));
            names.push_back(NameInText(BstrView(text)));
            // SafeArrayGetElement hands out a copy of the string, which the caller has to free.
            SysFreeString(text);
        }
        // Recorded before the reply is chosen, so the batch is visible for the bad replies as
        // well.
        sent.push_back(names);
        // Success with a null array, which the caller has to notice by itself.
        if (answer == Answer::None)
            return S_OK;
        // The shortened reply needs at least one name. With a single member, as in the tests
        // below, it is an empty array: 1 - 1 = 0.
        const ULONG count = static_cast<ULONG>(names.size()) - (answer == Answer::Fewer ? 1 : 0);
        *converted = SafeArrayCreateVector(answer == Answer::NotTexts ? VT_I4 : VT_BSTR, 0, count);
        // An array of numbers keeps its zeros, since its elements are of no interest, and the loop
        // is skipped.
        for (LONG i = 0; answer != Answer::NotTexts && i < static_cast<LONG>(count); ++i) {
            BString text(L"converted:" + names[static_cast<std::size_t>(i)]);
            const BSTR element = text.get();
            EXPECT_EQ(S_OK, SafeArrayPutElement(*converted, &i, &element));
        }
        return S_OK;
    }

    struct Added {
        std::wstring name;
        std::wstring group;
        std::wstring reference;
        bool operator==(const Added&) const = default;
        // GoogleTest finds this function by its name and argument type and uses it to print the
        // entry as readable text when a comparison fails.
        friend void PrintTo(const Added& added, std::ostream* out)
        {
            *out << Utf8FromWide(added.name + L" in " + added.group + L" as " + added.reference);
        }
    };
    // In the order of the calls, which the tests compare as well: a group has to precede its
    // members, because they refer to it.
    std::vector<Added> added;
    std::vector<std::vector<std::wstring>> sent;
    Answer answer = Answer::Texts;
    fs::path cwdDuringCall;

private:
    ~DocumentService() override = default;
};

// The project service: the titles of the history items added.
class ProjectService final : public platform::PlatformObject<IGPProjectService> {
public:
    HRESULT NotifyAppRepository(LONG, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT GetAddDataSettings(IPropertySet** settings) override
    {
        *settings = nullptr;
        return E_NOTIMPL;
    }
    // Only the title is kept. The tests read the added runs or tools from it, in order.
    HRESULT AddProjectItem(LONG, BSTR, BSTR, BSTR title, BSTR, SHORT) override
    {
        titles.emplace_back(BstrView(title));
        return S_OK;
    }
    std::vector<std::wstring> titles;

private:
    ~ProjectService() override = default;
};

// The data element utilities as far as results need them: a stored layer
// or table becomes a live map member over a new definition of its name.
class StoredMemberConverter final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(StoredMemberConverter, IDEUtilities, IDEUtilitiesImpl)

public:
    StoredMemberConverter() : Unknown(nullptr) {}
    // Reads name, kind and connection from the stored object, then builds a new definition from
    // them and a live object over that. The results are checked where a later step depends on
    // them; the three reads may leave their defaults. An object without the legacy face is refused
    // with E_FAIL and a null member.
    HRESULT ConvertLayerToMapMember(IUnknown* object, IDataset** member) override
    {
        *member = nullptr;
        auto legacy = QueryAs<ILegacyMapMember>(object);
        RETURN_HR_IF(E_FAIL, !legacy);
        BString name;
        LONG kind = 0;
        ComPtr<ICIMDataConnection> connection;
        (void)legacy->get_Name(name.put());
        (void)legacy->get_Kind(&kind);
        (void)legacy->get_Connection(connection.put());
        BString workspace;
        if (connection)
            (void)connection->get_WorkspacePath(workspace.put());
        // Recorded before anything is created, so the path can be checked even if a later step
        // fails. A member without a connection is listed with an empty path.
        workspaces.push_back({std::wstring(name.view()), std::wstring(workspace.view())});
        ComPtr<IUnknown> definition, live;
        RETURN_IF_FAILED(docmodel::NewMemberDefinition(static_cast<CIMMemberKind>(kind), name.view(), L"",
                                                       connection.get(), definition.put()));
        RETURN_IF_FAILED(docmodel::NewLiveObject(CLSID_MapEngineMember, definition.get(), nullptr, nullptr, live.put()));
        // The caller receives its own reference, while the local one ends with this function.
        return live->QueryInterface(IDataset::iid, reinterpret_cast<void**>(member));
    }

    // The workspace path of each member converted, by name.
    std::vector<std::pair<std::wstring, std::wstring>> workspaces;

private:
    ~StoredMemberConverter() override = default;
};

// Makes a live layer, or a table when the flag is set, from its JSON text. A failure prints the
// text and leaves the test running.
ComPtr<IUnknown> LiveMember(const std::wstring& text, bool table = false)
{
    ComPtr<IUnknown> member;
    EXPECT_EQ(S_OK, docmodel::NewLiveMemberFromText(text, table, member.put())) << text;
    return member;
}

std::string JsonText(const std::wstring& text) { return Utf8FromWide(text); }
// Paths are wide strings in the calls under test, while the file system uses its own form.
std::wstring Wide(const fs::path& path) { return platform::WideFromSystem(path.native()); }

// The folders of the process's private folder, where packages unpack.
std::set<fs::path> PrivateFolders()
{
    std::wstring root;
    EXPECT_EQ(S_OK, OxPrivateFolder(root));
    std::set<fs::path> folders;
    // With the error code overload a private folder that does not exist yet counts as empty and
    // does not throw.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(root), error))
        folders.insert(entry.path());
    return folders;
}

class ResultPackagesTest : public UtilitiesObjectTest {
protected:
    // Gives the object an empty project, which the history items are added to. The tests call
    // Object() again and work on the object prepared here.
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        ComPtr<IVirtualCIMRepository> project;
        ASSERT_EQ(S_OK, docmodel::NewProjectFromText(L"{\"projectItems\": []}", project.put()));
        ASSERT_EQ(S_OK, Object()->SetRepository(project.get(), 0));
    }
    // Run after each test of the fixture: whatever was opened or refused, the working directory
    // has to be the one the fixture started with.
    void TearDown() override { ASSERT_EQ(originalCwd_, fs::current_path()); }

    std::vector<std::wstring> AddedNames() const
    {
        std::vector<std::wstring> names;
        for (const auto& added : document_->added)
            names.push_back(added.name);
        return names;
    }
    // A ".rltx" text of two runs, a layer and a table over the city GeoPackage.
    static std::string CityResult()
    {
        // The path goes into the JSON text without escaping, so it must not contain quotes or
        // backslashes.
        const std::string gpkg = JsonText(CityGeoPackage());
        return R"({"format": "rltx", "runs": [{"tool": "Buffer"}, {"tool": "Clip"}],
                   "layers": [{"name": "Parcels", "dataConnection": {"workspace": ")" +
               gpkg + R"(", "dataset": "parcels"}}],
                   "tables": [{"name": "Owners", "dataConnection": {"workspace": ")" +
               gpkg + R"(", "dataset": "owners"}}]})";
    }

    // Read while the fixture is built, before SetUp or a test body can change it.
    fs::path originalCwd_ = fs::current_path();
    ScopedFolder scratch_;
    ComPtr<DocumentService> document_ = ComPtr<DocumentService>::attach(new DocumentService());
    ComPtr<ProjectService> project_ = ComPtr<ProjectService>::attach(new ProjectService());
    // Declared after the service object it registers. Members are destroyed in reverse order, so
    // the registration ends before the object's owner goes.
    ScopedService documentService_{IGPDocumentService::iid, static_cast<IGPDocumentService*>(document_.get())};
    ScopedService projectService_{IGPProjectService::iid, static_cast<IGPProjectService*>(project_.get())};
    ComPtr<StoredMemberConverter> converter_ = ComPtr<StoredMemberConverter>::attach(new StoredMemberConverter());
    // Each creation of the class gives the same converter, which is how the tests can read its
    // records afterwards. The callback uses the fixture's pointer, so the registration must not
    // outlast the fixture, and converter_ has to be declared before it.
    ScopedClass converterClass_{CLSID_DEUtilities, ScopedClass::Making([this] {
                                    return ComPtr<IUnknown>(static_cast<IDEUtilities*>(converter_.get()));
                                })};
};

TEST_F(ResultPackagesTest, APackageOfANewerResultAddsItsRunsAndItsDataUnderAGroupNamedAfterTheResult)
{
    // Taken before the call, because the private folder may already hold other entries. The checks
    // at the end compare against this set.
    const auto before = PrivateFolders();
    const fs::path package = scratch_.path() / "Städte run.gpkx";
    // The result stands behind a text file and a folder entry, so it has to be found among the
    // entries. Its name differs from the package's, which shows where the group's name comes from.
    WriteArchive(package, {{"notes.txt", "x"}, {"data/", "", ArchiveEntry::Kind::Folder}, {"city run.rltx", CityResult()}});

    // Another thread reads the working directory while the call runs.
    std::atomic<bool> stop{false};
    std::atomic<bool> moved{false};
    // The directory is shared by all threads of the process, so a change made and undone during
    // the call could be seen here. The flag can prove a change; it cannot prove that there was
    // none.
    std::thread watcher([&] {
        while (!stop)
            if (fs::current_path() != originalCwd_)
                moved = true;
    });
    LONG results = -1, layers = -1, tables = -1;
    const HRESULT hr = Object()->OpenResultPackageEx(Wide(package).c_str(), &results, &layers, &tables);
    // The watcher is stopped and joined before the first fatal check. Leaving the function with a
    // thread still joinable would end the process.
    stop = true;
    watcher.join();
    ASSERT_EQ(S_OK, hr);
    EXPECT_FALSE(moved);
    EXPECT_EQ(originalCwd_, document_->cwdDuringCall);

    // One result for each of the two runs, one layer and one table. The counts started at -1, so
    // values left unwritten could not match.
    EXPECT_EQ(2, results);
    EXPECT_EQ(1, layers);
    EXPECT_EQ(1, tables);
    EXPECT_EQ((std::vector<std::wstring>{L"Buffer", L"Clip"}), project_->titles);
    // The group first, named with the result file's base name; the layer
    // and the table go into it.
    EXPECT_EQ((std::vector<DocumentService::Added>{{L"city run", L"(map)", L"ref0"},
                                                  {L"Parcels", L"ref0", L"ref1"},
                                                  {L"Owners", L"ref0", L"ref2"}}),
              document_->added);

    // The unpacked folder stays with the object until a reset of level 0.
    const auto unpacked = PrivateFolders();
    // Exactly one new folder. The size is checked first; the comparison after the reset then shows
    // that this folder is the one removed.
    ASSERT_EQ(before.size() + 1, unpacked.size());
    ASSERT_EQ(S_OK, Object()->ClearMemoryWorkspaces(0));
    EXPECT_EQ(before, PrivateFolders());
}

TEST_F(ResultPackagesTest, WhatCannotBeReadAddsNothingAndAResultWithoutDataMakesNoGroup)
{
    // The files cover one way of failing each: no archive, an archive without a result, an entry
    // pointing out of the package, and a run that names no tool. The file with runs only is valid.
    std::ofstream(scratch_.path() / "zip.gpkx") << "no zip";
    WriteArchive(scratch_.path() / "empty.gpkx", {{"readme.txt", "no result here"}});
    WriteArchive(scratch_.path() / "slip.gpkx", {{"../outside.rltx", CityResult()}});
    std::ofstream(scratch_.path() / "runs only.rltx") << R"({"format": "rltx", "runs": [{"tool": "Buffer"}]})";
    std::ofstream(scratch_.path() / "broken.rltx") << R"({"format": "rltx", "runs": [{}]})";
    struct Case {
        const char* file;
        HRESULT expected;
        LONG results;
        std::size_t added;
    };
    const Case cases[] = {
        {"zip.gpkx", E_FAIL, 0, 0},
        // The package holds no result: the package itself is no result file.
        {"empty.gpkx", E_FAIL, 0, 0},
        {"slip.gpkx", E_FAIL, 0, 0},
        {"broken.rltx", E_FAIL, 0, 0},
        {"none.rltx", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), 0, 0},
        {"runs only.rltx", S_OK, 1, 0},
    };
    for (const Case& c : cases) {
        // The services live as long as the fixture, so the list is emptied to count this case
        // alone.
        document_->added.clear();
        LONG results = -1, layers = -1, tables = -1;
        EXPECT_EQ(c.expected, Object()->OpenResultPackageEx(Wide(scratch_.path() / c.file).c_str(), &results,
                                                            &layers, &tables))
            << c.file;
        // The counts are written on failure too: they have to be 0, although they started at -1.
        EXPECT_EQ(c.results, results) << c.file;
        EXPECT_EQ(0, layers + tables) << c.file;
        EXPECT_EQ(c.added, document_->added.size()) << c.file;
    }
    // The entry "../outside.rltx", followed from the package's own folder, would lead to this
    // place.
    EXPECT_FALSE(fs::exists(scratch_.path().parent_path() / "outside.rltx"));
    // The three counts are optional. The same file as in the last case is opened without them.
    EXPECT_EQ(S_OK, Object()->OpenResultPackageEx(Wide(scratch_.path() / "runs only.rltx").c_str(), nullptr,
                                                  nullptr, nullptr));
}

// A composite double: a layer of kind S or G (or a composite table) over a
// definition that records the member texts set on it.
class CompositeDefinition final
    : public platform::PlatformObject<ICIMDefinition, IXMLSerialize, ICIMSubtypeGroupLayer, ICIMGroupLayerDefinition,
                                      ICIMMemberList> {
public:
    explicit CompositeDefinition(std::wstring name) : name_(std::move(name)) {}
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    // Writes the name as a Name element, which is where NameInText finds it when the definition's
    // text reaches the document service.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(data->SetTypeName(BString(L"CIMCompositeLayer").get()));
        return data->AddText(BString(L"Name").get(), BString(name_).get());
    }
    HRESULT Deserialize(IXMLSerializeData*) override { return E_NOTIMPL; }
    // This getter and the two like it answer that there is no list, so the code under test cannot
    // take the member paths from the definition and has to go through the containers.
    HRESULT get_SublayerPaths(IStringArray** paths) override
    {
        *paths = nullptr;
        return S_FALSE;
    }
    HRESULT put_SublayerPaths(IStringArray* paths) override { return Keep(paths, sublayers); }
    HRESULT get_Layers(IStringArray** paths) override
    {
        *paths = nullptr;
        return S_FALSE;
    }
    HRESULT put_Layers(IStringArray* paths) override { return Keep(paths, layers); }
    HRESULT get_MemberURIs(IStringArray** paths) override
    {
        *paths = nullptr;
        return S_FALSE;
    }
    HRESULT put_TableURIs(IStringArray* paths) override { return Keep(paths, tables); }

    // What the setters received last, one list for each setter. A test can tell from the list that
    // is filled which face was used.
    std::vector<std::wstring> sublayers, layers, tables;

private:
    ~CompositeDefinition() override = default;
    // Replaces the earlier content, so a list holds the last call and not a sum of all calls. The
    // array must not be null. If an element cannot be read, the texts before it remain and the
    // error goes back to the caller.
    static HRESULT Keep(IStringArray* paths, std::vector<std::wstring>& into)
    {
        into.clear();
        LONG count = 0;
        RETURN_IF_FAILED(paths->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            BString text;
            RETURN_IF_FAILED(paths->get_Element(i, text.put()));
            into.emplace_back(text.view());
        }
        return S_OK;
    }
    std::wstring name_;
};

template <class... Kind>
class Composite final : public platform::PlatformObject<IMELayer, IMEStandaloneTable, IMELayerContainer,
                                                        IMEStandaloneTableContainer, Kind...> {
public:
    // Takes the members as they are and makes a definition of its own under the given name. Which
    // kind the composite counts as depends on the extra interfaces it is instantiated with.
    Composite(const std::wstring& name, std::vector<ComPtr<IUnknown>> sublayers,
              std::vector<ComPtr<IUnknown>> subtables)
        : definition_(ComPtr<CompositeDefinition>::attach(new CompositeDefinition(name))),
          sublayers_(std::move(sublayers)), subtables_(std::move(subtables))
    {
    }
    HRESULT get_Definition(ICIMDefinition** definition) override
    {
        return definition_->QueryInterface(ICIMDefinition::iid, reinterpret_cast<void**>(definition));
    }
    // The table face declares the same method name with a different output type, so both overloads
    // are needed. Both lead to the one definition.
    HRESULT get_Definition(IUnknown** definition) override
    {
        return definition_->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(definition));
    }
    HRESULT get_LayerPath(BSTR* path) override { return CopyToBstr(L"", path); }
    HRESULT get_LayerID(LONG* id) override
    {
        *id = 0;
        return S_OK;
    }
    HRESULT get_Extent(IEnvelope** extent) override
    {
        *extent = nullptr;
        return S_FALSE;
    }
    HRESULT get_MemberID(LONG* id) override
    {
        *id = 0;
        return S_OK;
    }
    HRESULT get_URI(BSTR* path) override { return CopyToBstr(L"", path); }
    HRESULT get_LayerCount(LONG* count) override
    {
        *count = static_cast<LONG>(sublayers_.size());
        return S_OK;
    }
    HRESULT get_Layer(LONG index, IUnknown** layer) override
    {
        // An index out of range throws, which makes a wrong loop in the code under test fail
        // loudly.
        return sublayers_.at(static_cast<std::size_t>(index)).copy_to(layer);
    }
    // Compares names without regard to case and looks at the direct sublayers, not deeper. Each
    // sublayer has to answer ICIMDefinition. S_FALSE with a null layer means that none has the
    // name.
    HRESULT FindLayer(BSTR name, LONG, IUnknown** layer) override
    {
        *layer = nullptr;
        for (const auto& sublayer : sublayers_) {
            BString own;
            (void)QueryAs<ICIMDefinition>(sublayer.get())->get_Name(own.put());
            if (EqualsNoCase(own.view(), BstrView(name)))
                return sublayer.copy_to(layer);
        }
        return S_FALSE;
    }
    HRESULT get_StandaloneTableCount(LONG* count) override
    {
        *count = static_cast<LONG>(subtables_.size());
        return S_OK;
    }
    HRESULT get_StandaloneTable(LONG index, IUnknown** table) override
    {
        return subtables_.at(static_cast<std::size_t>(index)).copy_to(table);
    }
    // Lets a test read the lists recorded on the definition.
    CompositeDefinition& definition() { return *definition_; }

private:
    ~Composite() override = default;
    ComPtr<CompositeDefinition> definition_;
    std::vector<ComPtr<IUnknown>> sublayers_, subtables_;
};

// The kind-S face of a layer double, which lists no paths of its own.
struct SubtypeFace : ICIMSubtypeGroupLayer {
    // Implemented apart from the template, so that it is part of the composites using this face as
    // their kind and of no others.
    HRESULT get_SublayerPaths(IStringArray** paths) override
    {
        *paths = nullptr;
        return S_FALSE;
    }

protected:
    // Protected, so the object cannot be deleted through this face. Its lifetime stays with the
    // reference count.
    ~SubtypeFace() = default;
};

using KindS = Composite<SubtypeFace>;
using KindG = Composite<IMEUnsupportedLayer>;
using CompositeTable = Composite<IMECompositeTable>;

template <class C>
ComPtr<C> NewComposite(const std::wstring& name, std::vector<ComPtr<IUnknown>> sublayers,
                       std::vector<ComPtr<IUnknown>> subtables = {})
{
    // The caller becomes the owner of the new object, with no extra reference to release.
    return ComPtr<C>::attach(new C(name, std::move(sublayers), std::move(subtables)));
}

// Keeps the order given, which matters to the tests: it decides the order in which composites are
// added.
ComPtr<IArray> ArrayOf(const std::vector<IUnknown*>& objects)
{
    ComPtr<IArray> array;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, array));
    for (IUnknown* object : objects)
        EXPECT_EQ(S_OK, array->Add(object));
    return array;
}

// Gives one name for each element, so the length of the result also tells the count. An element
// that has neither face appears as an empty name.
std::vector<std::wstring> NamesIn(IArray* array)
{
    std::vector<std::wstring> names;
    LONG count = 0;
    (void)array->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        (void)array->get_Element(i, element.put());
        BString name;
        // Live members carry their name themselves. The composite doubles do not answer
        // ICIMDefinition, so theirs is read through the layer face and its definition.
        if (auto named = QueryAs<ICIMDefinition>(element.get()))
            (void)named->get_Name(name.put());
        else if (auto layer = QueryAs<IMELayer>(element.get())) {
            ComPtr<ICIMDefinition> definition;
            (void)layer->get_Definition(definition.put());
            (void)definition->get_Name(name.put());
        }
        names.emplace_back(name.view());
    }
    return names;
}

// A composite inherits IUnknown along several interfaces, so a direct conversion would be
// ambiguous. Going through IMELayer picks one path.
IUnknown* AsUnknown(IMELayer* layer) { return layer; }

TEST_F(ResultPackagesTest, CompositesAddTheMembersTheyHoldAsAWholeAndLeaveTheRest)
{
    auto a = LiveMember(L"{\"name\": \"A\"}");
    auto b = LiveMember(L"{\"name\": \"B\"}");
    auto c = LiveMember(L"{\"name\": \"C\"}");
    auto owners = LiveMember(L"{\"name\": \"Owners\"}", true);
    auto parcels = LiveMember(L"{\"name\": \"Parcels\"}", true);
    // Two kind-S composites: a layer either of them holds is theirs.
    auto first = NewComposite<KindS>(L"S1", {a});
    // S2 holds B but stands behind it in the layer array, so the composites have to be known
    // before any layer is judged to be free.
    auto second = NewComposite<KindS>(L"S2", {b});
    // This is another object than the "Owners" table above, and its name is written in lower case.
    // It still takes that table out of the list, so the match goes by name and ignores case.
    auto table = NewComposite<CompositeTable>(L"T", {}, {LiveMember(L"{\"name\": \"owners\"}", true)});
    auto layers = ArrayOf({AsUnknown(first.get()), a.get(), b.get(), c.get(), AsUnknown(second.get())});
    auto tables = ArrayOf({owners.get(), AsUnknown(table.get()), parcels.get()});

    // The arrays are changed in place. Of S1, A, B, C and S2 only C is left, as A and B belong to
    // composites and the composites themselves have been added.
    ASSERT_EQ(S_OK, Object()->AddCompositeMembersOfResult(layers.get(), tables.get(), BString(L"grp").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"C"}), NamesIn(layers.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Parcels"}), NamesIn(tables.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"converted:A"}), first->definition().sublayers);
    EXPECT_EQ((std::vector<std::wstring>{L"converted:owners"}), table->definition().tables);
    // A, B and the owners table do not appear here. They travel as texts inside their composites.
    EXPECT_EQ((std::vector<DocumentService::Added>{
                  {L"S1", L"grp", L"ref0"}, {L"S2", L"grp", L"ref1"}, {L"T", L"grp", L"ref2"}}),
              document_->added);

    // Kind G: one conversion of its sublayers then its tables, split back.
    auto group = NewComposite<KindG>(L"G", {a, b}, {owners});
    layers = ArrayOf({a.get(), AsUnknown(group.get()), c.get()});
    tables = ArrayOf({owners.get(), parcels.get()});
    ASSERT_EQ(S_OK, Object()->AddGroupMembersOfResult(layers.get(), tables.get(), nullptr));
    // The service kept the batches of the first half as well, so the last one is the group's.
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"Owners"}), document_->sent.back());
    EXPECT_EQ((std::vector<std::wstring>{L"converted:A", L"converted:B"}), group->definition().layers);
    EXPECT_EQ((std::vector<std::wstring>{L"converted:Owners"}), group->definition().tables);
    EXPECT_EQ((std::vector<std::wstring>{L"C"}), NamesIn(layers.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Parcels"}), NamesIn(tables.get()));
    // The null group passed above means the map itself.
    EXPECT_EQ(L"(map)", document_->added.back().group);
}

TEST_F(ResultPackagesTest, CompositeMethodsAnswerNothingToDoNoServiceAndBadConversions)
{
    auto a = LiveMember(L"{\"name\": \"A\"}");
    auto owners = LiveMember(L"{\"name\": \"Owners\"}", true);
    auto kindS = NewComposite<KindS>(L"S", {a});
    auto kindG = NewComposite<KindG>(L"G", {a});
    auto table = NewComposite<CompositeTable>(L"T", {}, {owners});

    // Nothing of their kinds; a composite table alone counts for the first
    // only; a null layer array for the second.
    auto plain = ArrayOf({a.get()});
    // Each method counts its own kinds. A composite table is work for the first method, but for
    // the second it is the same as having none.
    auto onlyTable = ArrayOf({AsUnknown(table.get())});
    EXPECT_EQ(S_FALSE, Object()->AddCompositeMembersOfResult(plain.get(), ArrayOf({owners.get()}).get(), nullptr));
    EXPECT_EQ(S_FALSE, Object()->AddGroupMembersOfResult(plain.get(), onlyTable.get(), nullptr));
    // A null layer array is an error here, unlike a layer array with nothing to do in it.
    EXPECT_EQ(E_INVALIDARG, Object()->AddGroupMembersOfResult(nullptr, onlyTable.get(), nullptr));
    // None of the three calls above may have put anything on the map.
    EXPECT_TRUE(document_->added.empty());

    struct Case {
        DocumentService::Answer answer;
        HRESULT expected;
    };
    // A reply with the wrong type or length is the service's invalid data, while success without
    // an array counts as a plain failure.
    const Case cases[] = {
        {DocumentService::Answer::NotTexts, E_INVALIDARG},
        {DocumentService::Answer::Fewer, E_INVALIDARG},
        {DocumentService::Answer::None, E_FAIL},
    };
    for (const Case& c : cases) {
        document_->answer = c.answer;
        // Built anew for each call, because a successful call would take members out of the array.
        auto layers = ArrayOf({AsUnknown(kindS.get()), a.get()});
        EXPECT_EQ(c.expected, Object()->AddCompositeMembersOfResult(layers.get(), nullptr, nullptr));
        layers = ArrayOf({AsUnknown(kindG.get()), a.get()});
        EXPECT_EQ(c.expected, Object()->AddGroupMembersOfResult(layers.get(), nullptr, nullptr));
        // The members are taken out after the conversion has succeeded, so a failure must leave
        // both entries of the array.
        EXPECT_EQ(2, [&] {
            LONG count = 0;
            (void)layers->get_Count(&count);
            return count;
        }()) << "the arrays stay as they were";
    }
    EXPECT_TRUE(document_->added.empty());

    // A thread's object that finds no document service.
    ScopedService none(IGPDocumentService::iid, nullptr);
    std::thread([&] {
        {
            // The inner block ends before the thread's utilities are released below, so the object
            // and the arrays are gone by then.
            ComPtr<IGPUtilities4> face;
            ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
            // The methods under test belong to the class and not to the interface. The plain
            // pointer is valid as long as face holds the object.
            auto* worker = dynamic_cast<GPUtilities*>(face.get());
            auto layers = ArrayOf({AsUnknown(kindS.get())});
            // There is work to do in the array, so the missing service is what the call reports.
            EXPECT_EQ(E_UNEXPECTED, worker->AddCompositeMembersOfResult(layers.get(), onlyTable.get(), nullptr));
            layers = ArrayOf({AsUnknown(kindG.get())});
            EXPECT_EQ(E_UNEXPECTED, worker->AddGroupMembersOfResult(layers.get(), nullptr, nullptr));
        }
        ReleaseThreadUtilities();
    }).join();
}

// The streams of an older result file: a stored group of two layers, a
// stored table, and the toolbox text or the runs.
std::string LayersAndTables()
{
    // The stream is a count followed by that many layers, then a count followed by that many
    // tables. Each object is written with its class id, which the reader can check.
    return LongBytes(1) +
           TextObjectBytes(CLSID_StoredLayer, L"{\"name\": \"Transport\", \"kind\": \"group\", \"layers\": "
                                              L"[{\"name\": \"Roads\"}, {\"name\": \"Rails\"}]}") +
           LongBytes(1) + TextObjectBytes(CLSID_StoredTable, L"{\"name\": \"Owners\"}");
}

std::string Runs(std::initializer_list<const wchar_t*> tools)
{
    // The count has to match the number of objects that follow.
    std::string bytes = LongBytes(static_cast<int>(tools.size()));
    for (const wchar_t* tool : tools)
        bytes += TextObjectBytes(CLSID_MdProcess, tool);
    return bytes;
}

void WriteToolbox(const fs::path& path, std::initializer_list<const char*> tools)
{
    std::string list;
    // The separator depends on whether the list is still empty, so {"Clip", "Dissolve"} gives two
    // entries with one comma between them. The names are put in without escaping.
    for (const char* tool : tools)
        list += std::string(list.empty() ? "" : ", ") + R"({"name": ")" + tool + R"(", "function": ")" + tool + "\"}";
    std::ofstream(path) << R"({"format": "tbx", "alias": "", "tools": [)" << list << "]}";
}

TEST_F(ResultPackagesTest, AnOlderResultFileAddsItsLayersTablesAndTheToolsOfItsToolbox)
{
    fs::create_directories(scratch_.path() / "tools");
    // Lists a different tool than the sibling below, so the titles tell which of the two files was
    // read.
    WriteToolbox(scratch_.path() / "tools" / "analysis.tbx", {"Buffer"});
    // The "_sd" sibling of the toolbox named stands for it.
    WriteToolbox(scratch_.path() / "tools" / "analysis_sd.tbx", {"Clip", "Dissolve"});
    const fs::path file = scratch_.path() / "older.rlt";
    // The toolbox path is relative and written with a backslash; it is resolved from the folder of
    // the result file. The stored run "Ignored" must not appear, as a toolbox takes the place of
    // the runs.
    WriteCompoundFile(file, {{"LayersAndTables", LayersAndTables()},
                             {"Toolbox", TextBytes(L"tools\\analysis.tbx")},
                             {"Process", Runs({L"Ignored"})}});

    ASSERT_EQ(S_OK, Object()->OpenResultPackage(Wide(file).c_str()));
    // The stored group is added first, and its reference "ref0" becomes the group of its two
    // layers. The table lies outside the group and goes to the map.
    EXPECT_EQ((std::vector<DocumentService::Added>{{L"Transport", L"(map)", L"ref0"},
                                                  {L"Roads", L"ref0", L"ref1"},
                                                  {L"Rails", L"ref0", L"ref2"},
                                                  {L"Owners", L"(map)", L"ref3"}}),
              document_->added);
    EXPECT_EQ((std::vector<std::wstring>{L"Clip", L"Dissolve"}), project_->titles);
    EXPECT_EQ(originalCwd_, document_->cwdDuringCall);

    // Without a toolbox the stored runs are the results; a ".gpk" holds the
    // file.
    project_->titles.clear();
    const fs::path runsOnly = scratch_.path() / "runs.rlt";
    WriteCompoundFile(runsOnly, {{"Process", Runs({L"Buffer", L"Clip"})}});
    std::ifstream in(runsOnly, std::ios::binary);
    // The extra parentheses around the first iterator are needed, since without them the line
    // would declare a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The extension is in upper case, so it has to be recognised without regard to case. A folder
    // entry comes before the result.
    WriteArchive(scratch_.path() / "runs.GPK", {{"nested/", "", ArchiveEntry::Kind::Folder}, {"r.rlt", bytes}});
    ASSERT_EQ(S_OK, Object()->OpenResultPackage(Wide(scratch_.path() / "runs.GPK").c_str()));
    EXPECT_EQ((std::vector<std::wstring>{L"Buffer", L"Clip"}), project_->titles);
}

TEST_F(ResultPackagesTest, AnOlderResultFileAnchorsRelativeDataPathsToItsFolder)
{
    const fs::path folder = scratch_.path() / "result";
    fs::create_directories(folder / "data");
    // The name has a blank, a letter outside ASCII and an ampersand, all of which have to survive
    // the way through the stored texts.
    const fs::path beside = folder / "data" / u8"Städte & Orte.gpkg";
    fs::copy_file(fs::path(platform::SystemPathFromWide(CityGeoPackage())), beside);
    // Leads from inside the folder back to its parent, so a path can reach the right file by way
    // of a place outside.
    fs::create_symlink(scratch_.path(), folder / "up");
    const std::wstring absolute = Samples().geoPackage;

    // A stored group whose child, and a stored table, name their data by
    // the workspace text given.
    const auto streams = [](const std::wstring& workspace) {
        std::wstring escaped;
        // The workspace becomes part of a JSON string, where a backslash has to be doubled. The
        // other characters pass unchanged.
        for (const wchar_t c : workspace)
            escaped += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
        const std::wstring connection =
            L"\"dataConnection\": {\"workspace\": \"" + escaped + L"\", \"dataset\": \"parcels\"}";
        return LongBytes(1) +
               TextObjectBytes(CLSID_StoredLayer, L"{\"name\": \"City\", \"kind\": \"group\", \"layers\": "
                                                  L"[{\"name\": \"Parcels\", " + connection + L"}]}") +
               LongBytes(1) + TextObjectBytes(CLSID_StoredTable, L"{\"name\": \"Owners\", " + connection + L"}");
    };
    struct Case {
        std::wstring workspace;
        std::wstring seen; // empty: the file is refused before any member
    };
    // Relative paths have to end up below the file's folder, with either separator, and an
    // absolute path is kept as it is. Any ".." is refused even where it would lead back inside,
    // and so is a way through a link, although "up/result/data" names the existing file.
    const Case cases[] = {
        {L"data/Städte & Orte.gpkg", Wide(beside)},
        {L"data\\Städte & Orte.gpkg", Wide(beside)},
        {L"./data/../data/Städte & Orte.gpkg", L""},
        {absolute, absolute},
        {L"../x.gpkg", L""},
        {L"data/../../x.gpkg", L""},
        {L"up/result/data/Städte & Orte.gpkg", L""},
    };
    const fs::path file = folder / "r.rlt";
    for (const Case& c : cases) {
        // Both records belong to the fixture and would otherwise carry over from the case before.
        converter_->workspaces.clear();
        document_->added.clear();
        WriteCompoundFile(file, {{"LayersAndTables", streams(c.workspace)}});
        // A refused file is no error for the caller. The difference shows in what was converted
        // and added.
        ASSERT_EQ(S_OK, Object()->OpenResultPackage(Wide(file).c_str())) << c.workspace;
        using Seen = std::vector<std::pair<std::wstring, std::wstring>>;
        // The path is expected twice, for the layer inside the group and for the table, so both
        // have to be anchored in the same way.
        const Seen expected = c.seen.empty() ? Seen{} : Seen{{L"Parcels", c.seen}, {L"Owners", c.seen}};
        EXPECT_EQ(expected, converter_->workspaces) << c.workspace;
        // Three members are the group, its layer and the table. A refused path leaves none of
        // them, not even the group, which names no data itself.
        EXPECT_EQ(c.seen.empty() ? 0u : 3u, document_->added.size()) << c.workspace;
    }
    EXPECT_EQ(originalCwd_, fs::current_path());
}

TEST_F(ResultPackagesTest, AnOlderResultFileNamesNothingOutsideItsFolderAndCreatesOnlyItsClasses)
{
    const fs::path inner = scratch_.path() / "inner";
    fs::create_directories(inner / "tools");
    // The file outside exists and is valid, so an empty list of titles means that it was refused
    // and not that it could not be found.
    WriteToolbox(scratch_.path() / "x.tbx", {"Outside"});
    WriteToolbox(inner / "tools" / "real.tbx", {"Linked"});
    fs::create_symlink(inner / "tools", inner / "linked");
    // A sibling with the preferred name, but it is a link to the outside toolbox. Following it
    // would give the title "Outside".
    fs::create_symlink(scratch_.path() / "x.tbx", inner / "tools" / "a_sd.tbx");
    WriteToolbox(inner / "tools" / "a.tbx", {"Inside"});
    const std::wstring outside = Wide(scratch_.path() / "x.tbx");
    struct Case {
        std::wstring toolbox;
        std::vector<std::wstring> titles;
    };
    // The refused paths go up with either separator, go up from a folder inside, are absolute, or
    // pass through a linked folder. The linked toolbox itself lies inside, so the link alone is
    // the reason.
    const Case cases[] = {
        {L"..\\..\\x.tbx", {}},
        {L"../x.tbx", {}},
        {L"tools/../../x.tbx", {}},
        {outside, {}},
        {L"linked/real.tbx", {}},
        // A sibling that is a link is passed over for the toolbox itself.
        {L"tools\\a.tbx", {L"Inside"}},
    };
    for (const Case& c : cases) {
        project_->titles.clear();
        const fs::path file = inner / "r.rlt";
        WriteCompoundFile(file, {{"Toolbox", TextBytes(c.toolbox)}});
        // As with data paths, a refused toolbox still counts as an opened file without results.
        ASSERT_EQ(S_OK, Object()->OpenResultPackage(Wide(file).c_str()));
        EXPECT_EQ(c.titles, project_->titles);
    }

    // A stream object of another class is refused: nothing after it loads.
    project_->titles.clear();
    const fs::path foreign = inner / "foreign.rlt";
    // The class is one the file may hold, but among the runs and not among the layers. The valid
    // runs in the second stream show that loading stops and does not go on with the next stream.
    WriteCompoundFile(foreign, {{"LayersAndTables", LongBytes(1) + TextObjectBytes(CLSID_MdProcess, L"x") +
                                                        LongBytes(0)},
                                {"Process", Runs({L"Buffer"})}});
    EXPECT_EQ(S_OK, Object()->OpenResultPackage(Wide(foreign).c_str()));
    EXPECT_TRUE(document_->added.empty());
    EXPECT_TRUE(project_->titles.empty());

    // A count larger than the stream can hold is refused before anything loads.
    WriteCompoundFile(foreign, {{"Process", LongBytes(1000) + TextObjectBytes(CLSID_MdProcess, L"x")}});
    EXPECT_EQ(S_OK, Object()->OpenResultPackage(Wide(foreign).c_str()));
    EXPECT_TRUE(project_->titles.empty());

    struct Open {
        std::wstring path;
        HRESULT expected;
    };
    // The file exists but has no compound structure, which has to be told apart from a file that
    // does not exist.
    std::ofstream(inner / "plain.rlt") << "not a compound file";
    // The first two get the storage library's own codes. The last two files do not exist either
    // but answer E_FAIL: the extension decides how a path is treated before the storage is opened.
    const Open opens[] = {
        {Wide(inner / "none.rlt"), STG_E_FILENOTFOUND},
        {Wide(inner / "plain.rlt"), STG_E_FILEALREADYEXISTS},
        {Wide(inner / "r.rltx"), E_FAIL},
        {Wide(inner / "r.gpk"), E_FAIL},
    };
    for (const Open& o : opens)
        EXPECT_EQ(o.expected, Object()->OpenResultPackage(o.path.c_str())) << o.path;
}

} // namespace
