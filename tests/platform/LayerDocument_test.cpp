// Layer documents, older layer files and project members read from the
// platform's JSON form: what each reader refuses, what a project read into
// a repository that held another keeps, and the live members over them.
#include "docmodel/LayerDocument.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"
#include "support/LayerDocuments.h"
#include "support/ProjectFiles.h"
#include "viewfound/LayerUtil.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo::testing;

// Gives an empty text when the object offers no definition face. The repository test relies on
// this to see that a path no longer leads to a member.
std::wstring NameOf(IUnknown* object)
{
    BString name;
    if (auto definition = QueryAs<ICIMDefinition>(object))
        (void)definition->get_Name(name.put());
    return std::wstring(name.view());
}

// An older layer file whose groups nest levels deep.
std::wstring Nested(int levels)
{
    // Builds from the inside out, and every round adds an object and an array. Twenty levels give
    // 1 + 20 * 2 + 1 = 42 nested JSON levels and forty give 82, so the two calls in the test fall
    // on either side of the reader's bound.
    std::wstring member = LR"({"name": "leaf"})";
    for (int i = 0; i < levels; ++i)
        member = LR"({"name": "g", "kind": "group", "layers": [)" + member + L"]}";
    return LR"({"layer": )" + member + L"}";
}

TEST(LayerDocumentTest, ReadersRefuseWhatBreaksTheirForm)
{
    struct Row {
        const wchar_t* text;
        bool document; // a layer document, else an older layer file
        HRESULT status;
    };
    // Members the reader does not know are accepted, as the second row shows. Known ones are
    // strict: layers must be texts without an embedded null, a definition needs a name, a table
    // cannot stand among the layers, only a group may list children, and a workspace may be
    // neither a web address nor a path into a zip archive. An older file holds either a layer or a
    // table, not both and not neither.
    const Row rows[] = {
        {LR"({"layers": [], "layerDefinitions": []})", true, S_OK},
        {LR"({"layers": ["CIMPATH=a"], "layerDefinitions": [{"uri": "CIMPATH=a", "name": "A", "other": [1]}],)"
         LR"( "unknown": {}})",
         true, S_OK},
        {LR"({"layers": [1]})", true, E_FAIL},
        {LR"({"layers": ["a\u0000b"]})", true, E_FAIL},
        {LR"({"layerDefinitions": [{"uri": "CIMPATH=a"}]})", true, E_FAIL},                  // no name
        {LR"({"layerDefinitions": [{"uri": "CIMPATH=a", "name": "A", "kind": "view"}]})", true, E_FAIL},
        {LR"({"layerDefinitions": [{"uri": "CIMPATH=a", "name": "A", "kind": "table"}]})", true, E_FAIL},
        {LR"({"layerDefinitions": [{"uri": "CIMPATH=a", "name": "A", "layers": ["CIMPATH=b"]}]})", true, E_FAIL},
        {LR"({"layerDefinitions": [{"uri": "CIMPATH=a", "name": "A", "dataConnection":)"
         LR"( {"workspace": "https://example.org/x.gpkg", "dataset": "d"}}]})",
         true, E_FAIL},
        {LR"({"layerDefinitions": [{"uri": "CIMPATH=a", "name": "A", "dataConnection":)"
         LR"( {"workspace": "/vsizip/x.zip", "dataset": "d"}}]})",
         true, E_FAIL},
        {LR"({"binaryReferences": [{"data": "x"}]})", true, E_FAIL},
        {L"[]", true, E_FAIL},
        {L"{", true, E_FAIL},
        {LR"({"layer": {"name": "A"}})", false, S_OK},
        {LR"({"table": {"name": "T", "kind": "table"}})", false, S_OK},
        {LR"({"layer": {"name": "A"}, "table": {"name": "T"}})", false, E_FAIL},
        {LR"({"layer": {"name": "A", "layers": [{"name": "B"}]}})", false, E_FAIL}, // children of no group
        {LR"({"layer": {"name": "A", "selection": [1.5]}})", false, E_FAIL},
        {L"{}", false, E_FAIL},
    };
    for (const Row& row : rows) {
        ComPtr<IUnknown> read;
        // Starts as a failure that no row expects, so a reader that was not called could not pass.
        HRESULT hr = E_UNEXPECTED;
        if (row.document) {
            ComPtr<ICIMLayerDocument> document;
            hr = docmodel::ReadLayerDocumentText(row.text, document.put());
            // Brings the document into the same variable that the older reader fills, so both are
            // checked alike below.
            read = QueryAs<IUnknown>(document.get());
        } else {
            hr = docmodel::ReadOlderLayerText(row.text, read.put());
        }
        EXPECT_EQ(row.status, hr) << row.text;
        // Ties the output to the status in both directions: an object comes with success, and
        // nothing half read comes with a failure.
        EXPECT_EQ(SUCCEEDED(hr), read != nullptr) << row.text;
    }
    // The reader's depth bound holds for nested members.
    ComPtr<IUnknown> layer;
    EXPECT_EQ(S_OK, docmodel::ReadOlderLayerText(Nested(20), layer.put()));
    // layer still holds the result of the call before, so the check below shows that the failed
    // read leaves the variable empty.
    EXPECT_EQ(E_FAIL, docmodel::ReadOlderLayerText(Nested(40), layer.put()));
    EXPECT_FALSE(layer);
}

TEST(LayerDocumentTest, AProjectReadIntoAUsedRepositoryKeepsOrReplacesItsMembers)
{
    ScopedProjectFolder folder;
    const std::wstring first = folder.Write(L"first.vmnd", CityMembersProjectText(L"/data/a.gpkg"));
    // The text is valid JSON, but its one layer is a number. The refusal therefore comes from
    // reading the members, after the parsing has gone well.
    const std::wstring broken = folder.Write(L"broken.vmnd", R"({"maps": [{"name": "M", "path": "p", "layers": [7]}]})");
    const std::wstring second = folder.Write(
        L"second.vmnd", R"({"maps": [{"name": "Other", "path": "CIMPATH=map/other.json", "layers": [{"name": "X"}]}]})");
    ComPtr<ICIMProjectRepository> project;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_INPROC_SERVER, ICIMProjectRepository::iid,
                                     project.put_void()));
    // A second face of the same object: projects are opened through one and their members looked
    // up through the other.
    auto repository = QueryAs<ICIMRepository>(project.get());
    // The status is dropped on purpose, because a path without a member is an expected outcome
    // here and shows as an empty name.
    const auto memberAt = [&](const wchar_t* path) {
        ComPtr<IUnknown> member;
        (void)repository->GetDefinition(BString(path).get(), member.put());
        return NameOf(member.get());
    };
    ASSERT_EQ(S_OK, project->OpenProject(BString(first).get(), 0));
    EXPECT_EQ(L"Parcels", memberAt(L"CIMPATH=map/main.json/1"));
    EXPECT_EQ(L"Solids", memberAt(L"CIMPATH=map/main.json/3")) << "a group is counted before its children";
    // The order of the three opens is the point: the broken file comes while the first project is
    // held, so a reader that emptied the repository before checking the file would lose Parcels.
    EXPECT_EQ(E_FAIL, project->OpenProject(BString(broken).get(), 0));
    EXPECT_EQ(L"Parcels", memberAt(L"CIMPATH=map/main.json/1")) << "a refused file leaves what was held";
    ASSERT_EQ(S_OK, project->OpenProject(BString(second).get(), 0));
    // A successful open replaces everything: the first project's path is gone, and the new map's
    // only layer is found under number 1.
    EXPECT_EQ(L"", memberAt(L"CIMPATH=map/main.json/1"));
    EXPECT_EQ(L"X", memberAt(L"CIMPATH=map/other.json/1"));

    // The selection of a member, read through the map engine's object.
    ASSERT_EQ(S_OK, project->OpenProject(BString(first).get(), 0));
    struct Row {
        const wchar_t* path;
        LONGLONG count; // -1: none can be read
    };
    // Row 5 has a selection that is empty, with S_OK and count 0, while rows 6 and 3 have none to
    // read, with S_FALSE and no object. Callers must keep these two cases apart.
    for (const Row& row : {Row{L"CIMPATH=map/main.json/1", 1}, Row{L"CIMPATH=map/main.json/4", 3},
                           Row{L"CIMPATH=map/main.json/5", 0}, Row{L"CIMPATH=map/main.json/6", -1},
                           Row{L"CIMPATH=map/main.json/3", -1}}) {
        ComPtr<IUnknown> member;
        ASSERT_EQ(S_OK, repository->GetDefinition(BString(row.path).get(), member.put())) << row.path;
        ComPtr<IFIDSet> selection;
        EXPECT_EQ(row.count < 0 ? S_FALSE : S_OK,
                  GetFIDSetFromDataset(repository.get(), nullptr, QueryAs<IDataset>(member.get()).get(),
                                       selection.put()))
            << row.path;
        // Stays -1 when no selection was given, which matches the mark used in the rows.
        LONGLONG count = -1;
        if (selection)
            (void)selection->get_Count(&count);
        EXPECT_EQ(row.count, count) << row.path;
    }
}

TEST(LayerDocumentTest, ReferencesAreRewrittenInEveryListThatHoldsThem)
{
    ComPtr<IUnknown> group;
    ASSERT_EQ(S_OK, docmodel::NewMemberDefinition(CIMMemberKind::Group, L"G", L"CIMPATH=g", nullptr, group.put()));
    ComPtr<IStringArray> paths;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                     paths.put_void()));
    // The third entry differs from the first only in case, and neither is spelled like the path
    // searched for below. Both being replaced shows that paths are compared without regard to
    // case.
    for (const wchar_t* path : {L"CIMPATH=a", L"CIMPATH=b", L"cimpath=A"})
        ASSERT_EQ(S_OK, paths->Add(BString(path).get()));
    auto face = QueryAs<ICIMGroupLayerDefinition>(group.get());
    ASSERT_EQ(S_OK, face->put_Layers(paths.get()));
    EXPECT_EQ(S_OK, LayerUtil::ReplaceSublayerAndSubtablePath(group.get(), BString(L"CIMPATH=A").get(),
                                                              BString(L"CIMPATH=new").get()));
    // S_FALSE tells that no entry matched. The expected list below also shows that this second
    // call changed nothing.
    EXPECT_EQ(S_FALSE, LayerUtil::ReplaceSublayerAndSubtablePath(group.get(), BString(L"CIMPATH=zz").get(),
                                                                 BString(L"CIMPATH=new").get()));
    ComPtr<IStringArray> rewritten;
    // The list is read from the group again and not from paths, so the test does not depend on
    // whether the group keeps that object or a copy.
    ASSERT_EQ(S_OK, face->get_Layers(rewritten.put()));
    std::vector<std::wstring> texts;
    LONG count = 0;
    ASSERT_EQ(S_OK, rewritten->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString text;
        ASSERT_EQ(S_OK, rewritten->get_Element(i, text.put()));
        texts.emplace_back(text.view());
    }
    // Both matches are replaced where they stand: the order is kept, b is untouched, and the two
    // entries that are now equal are not merged.
    EXPECT_EQ((std::vector<std::wstring>{L"CIMPATH=new", L"CIMPATH=b", L"CIMPATH=new"}), texts);

    // A layer has no group face; a table no layer face.
    ComPtr<IUnknown> table;
    ASSERT_EQ(S_OK, docmodel::NewMemberDefinition(CIMMemberKind::Table, L"T", L"CIMPATH=t", nullptr, table.put()));
    EXPECT_FALSE(QueryAs<ICIMObject>(table.get()));
    EXPECT_TRUE(QueryAs<ICIMStandaloneTableDefinition>(table.get()));
    EXPECT_FALSE(QueryAs<ICIMGroupLayerDefinition>(table.get()));
    // A copy compares equal both ways and is its own object.
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(group.get())->Clone(copy.put()));
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, copy->IsEqual(QueryAs<IClone>(group.get()).get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);
    EXPECT_EQ(S_OK, QueryAs<IClone>(group.get())->IsEqual(copy.get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);
    // equal is still true from the comparison before, so this shows that members of different
    // kinds are a plain false answer and no error, and that the output really is written.
    EXPECT_EQ(S_OK, QueryAs<IClone>(table.get())->IsEqual(copy.get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
}

TEST(LayerDocumentTest, VirtualRepositoryMembersLeaveOutGroupsThatHoldThemselves)
{
    ComPtr<ICIMRepository> repository;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CIMVirtualRepository, nullptr, CLSCTX_INPROC_SERVER, ICIMRepository::iid,
                                     repository.put_void()));
    ComPtr<IUnknown> a, b;
    // The group is made without a path of its own; it gets the one under which its parent refers
    // to it when it is added to the repository.
    ASSERT_EQ(S_OK, docmodel::NewMemberDefinition(CIMMemberKind::Group, L"A", L"", nullptr, a.put()));
    ASSERT_EQ(S_OK, docmodel::NewMemberDefinition(CIMMemberKind::Group, L"B", L"", nullptr, b.put()));
    ComPtr<IStringArray> toB, toA;
    for (auto* list : {&toB, &toA})
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                         list->put_void()));
    // The loop runs twice so that each group lists the other one twice, which separates a repeated
    // child from a group that holds itself.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(S_OK, toB->Add(BString(L"CIMPATH=b").get()));
        ASSERT_EQ(S_OK, toA->Add(BString(L"CIMPATH=a").get()));
    }
    // A now lists B and B lists A, a ring that would unfold without end if every reference were
    // followed.
    ASSERT_EQ(S_OK, QueryAs<ICIMGroupLayerDefinition>(a.get())->put_Layers(toB.get()));
    ASSERT_EQ(S_OK, QueryAs<ICIMGroupLayerDefinition>(b.get())->put_Layers(toA.get()));
    ASSERT_EQ(S_OK, repository->AddDefinition(a.get(), BString(L"CIMPATH=a").get(), nullptr));
    ASSERT_EQ(S_OK, repository->AddDefinition(b.get(), BString(L"CIMPATH=b").get(), nullptr));
    ComPtr<IUnknown> member;
    ASSERT_EQ(S_OK, repository->GetMapMember(a.get(), member.put()));
    auto container = QueryAs<IMELayerContainer>(member.get());
    LONG count = 0;
    ASSERT_TRUE(container);
    EXPECT_EQ(S_OK, container->get_LayerCount(&count));
    // B is counted twice: a child named twice is not a ring, so only references back to a group
    // already being unfolded are left out.
    EXPECT_EQ(2, count);
    ComPtr<IUnknown> child;
    ASSERT_EQ(S_OK, container->get_Layer(0, child.put()));
    // count still holds 2 from A, so the 0 expected below must come from this call. Both of B's
    // entries lead back to A, and neither is kept.
    EXPECT_EQ(S_OK, QueryAs<IMELayerContainer>(child.get())->get_LayerCount(&count));
    EXPECT_EQ(0, count) << "B's way back to A is left out";
}

} // namespace
