// Copies of the platform's file and folder elements and of its element
// objects, taken into used elements both ways: the path, the name given,
// the retrieval marks and a copy of the metadata arrive, and nothing of the
// used element stays; stored forms read into used elements drop what lives
// only in memory. Copies keep their schemas apart whichever of them changes.
#include "TestStreams.h"
#include "support/ExpressionDoubles.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/IDETable.h"
#include "elemfound/LayerElements.h"
#include "elemfound/SourceDatasets.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kavo::testing::FieldsNamed;

// Uses EXPECT because the function returns a value; if creation fails, the caller gets an empty
// pointer.
ComPtr<IDataElement> NewElement(REFCLSID clsid)
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, element));
    return element;
}

ComPtr<IPropertySet> MetadataTitled(const wchar_t* title)
{
    ComPtr<IPropertySet> metadata;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, metadata));
    metadata->SetProperty(BString(L"title").get(), Variant::FromString(title).get());
    return metadata;
}

// The element's state as one text: name, path, marks, metadata title.
std::wstring StateOf(IDataElement* element)
{
    // Gives a line such as "Given|C:\d\rich.txt|EMF|Rich". The letters stand for children
    // expanded, metadata retrieved and full properties retrieved, upper case when set; "-" in the
    // last place means no metadata. Children are not part of it, so tests that care about them
    // check separately.
    BString name, path;
    element->get_Name(name.put());
    element->get_CatalogPath(path.put());
    VARIANT_BOOL expanded = VARIANT_FALSE, metadata = VARIANT_FALSE, full = VARIANT_FALSE;
    element->get_ChildrenExpanded(&expanded);
    element->get_MetadataRetrieved(&metadata);
    element->get_FullPropsRetrieved(&full);
    std::wstring title = L"-";
    ComPtr<IPropertySet> properties;
    // Compares with S_OK on purpose: without metadata the call returns S_FALSE, which SUCCEEDED
    // would let through with no property set to read from.
    if (QueryAs<IMetadata>(element)->get_Metadata(properties.put()) == S_OK) {
        Variant value;
        properties->GetProperty(BString(L"title").get(), value.put());
        // Reads the variant as a string without looking at its type, which holds because
        // MetadataTitled stores the title as one.
        title = BstrView(value.get().bstrVal);
    }
    return name.str() + L"|" + path.str() + L"|" + (expanded ? L"E" : L"e") + (metadata ? L"M" : L"m") +
           (full ? L"F" : L"f") + L"|" + title;
}

// An element with every in-memory part set.
ComPtr<IDataElement> Used(REFCLSID clsid, const wchar_t* path, const wchar_t* name, const wchar_t* title)
{
    auto element = NewElement(clsid);
    element->put_CatalogPath(BString(path).get());
    // With a null name none is given, and the element takes its name from the path, as other.txt
    // does from C:\d\other.txt.
    if (name)
        element->put_Name(BString(name).get());
    element->put_ChildrenExpanded(VARIANT_TRUE);
    element->put_MetadataRetrieved(VARIANT_TRUE);
    element->put_FullPropsRetrieved(VARIANT_TRUE);
    ComPtr<IArray> children;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, children));
    // One child is enough to tell a kept array from a dropped one.
    children->Add(NewElement(CLSID_DEFile).get());
    element->putref_Children(children.get());
    QueryAs<IMetadata>(element.get())->put_Metadata(MetadataTitled(title).get());
    return element;
}

// The parameter is the element's class. Instantiation puts FileFamily/ in front of the suite name,
// so these tests don't clash with the plain TEST cases below that also use ElementCopies.
class ElementCopies : public ::testing::TestWithParam<CLSID> {};

TEST_P(ElementCopies, AssignTakesEverythingIntoUsedElementsBothWays)
{
    const auto plain = NewElement(GetParam());
    // No name is given, so the state shows plain.txt, taken from the path.
    plain->put_CatalogPath(BString(L"C:\\d\\plain.txt").get());
    const auto rich = Used(GetParam(), L"C:\\d\\rich.txt", L"Given", L"Rich");

    // The plain element into the rich one leaves nothing of the rich one.
    const auto intoRich = Used(GetParam(), L"C:\\d\\rich.txt", L"Given", L"Rich");
    // The target is the object Assign is called on, and the source is the argument.
    ASSERT_EQ(S_OK, QueryAs<IClone>(intoRich.get())->Assign(QueryAs<IClone>(plain.get()).get()));
    EXPECT_EQ(StateOf(plain.get()), StateOf(intoRich.get()));
    // The literal guards against both sides being wrong alike: the given name, all three marks and
    // the metadata title of the used element are gone.
    EXPECT_EQ(L"plain.txt|C:\\d\\plain.txt|emf|-", StateOf(intoRich.get()));

    // The rich one into a used plain one brings its name, marks and metadata.
    const auto intoPlain = Used(GetParam(), L"C:\\d\\other.txt", nullptr, L"Other");
    ASSERT_EQ(S_OK, QueryAs<IClone>(intoPlain.get())->Assign(QueryAs<IClone>(rich.get()).get()));
    // The target had no given name and other metadata, so each part of this text must have come
    // from the source.
    EXPECT_EQ(L"Given|C:\\d\\rich.txt|EMF|Rich", StateOf(intoPlain.get()));

    // The metadata is a copy: changing the source's leaves the copy's.
    ComPtr<IPropertySet> source;
    ASSERT_EQ(S_OK, QueryAs<IMetadata>(rich.get())->get_Metadata(source.put()));
    // Had Assign shared the property set instead of copying it, the title read through the copy
    // would now be "Changed".
    source->SetProperty(BString(L"title").get(), Variant::FromString(L"Changed").get());
    EXPECT_EQ(L"Given|C:\\d\\rich.txt|EMF|Rich", StateOf(intoPlain.get()));

    ComPtr<IPropertySet> none;
    // Putting null takes the metadata away. Reading it afterwards succeeds with S_FALSE and no
    // object, the case StateOf relies on.
    EXPECT_EQ(S_OK, QueryAs<IMetadata>(rich.get())->put_Metadata(nullptr));
    EXPECT_EQ(S_FALSE, QueryAs<IMetadata>(rich.get())->get_Metadata(none.put()));
    EXPECT_FALSE(none);
    EXPECT_EQ(E_POINTER, QueryAs<IMetadata>(rich.get())->get_Metadata(nullptr));
}

INSTANTIATE_TEST_SUITE_P(FileFamily, ElementCopies,
                         ::testing::Values(CLSID_DEFile, CLSID_DETextFile, CLSID_DEFolder));

TEST(ElementCopies, StoredFormsReadIntoAUsedFileElementDropWhatLivesInMemory)
{
    // Has a path only: no name given, no marks, no metadata and no children.
    const auto stored = NewElement(CLSID_DETextFile);
    stored->put_CatalogPath(BString(L"C:\\d\\n.txt").get());
    teststreams::Bytes bytes;
    {
        ComPtr<IStream> stream = teststreams::NewStream();
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(stored.get())->Save(stream.get(), TRUE));
        bytes = teststreams::AllBytes(stream.get());
    }
    const auto used = Used(CLSID_DETextFile, L"C:\\d\\old.txt", L"Old", L"Old");
    // A new stream over the saved bytes, so that Load starts at the beginning.
    ComPtr<IStream> stream = teststreams::StreamOn(bytes);
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->Load(stream.get()));
    // Load replaces the whole state: the given name "Old" yields to the one from the new path, and
    // marks and metadata go.
    EXPECT_EQ(L"n.txt|C:\\d\\n.txt|emf|-", StateOf(used.get()));
    ComPtr<IArray> children;
    used->get_Children(children.put());
    // StateOf leaves children out, so the dropped array needs a check of its own.
    EXPECT_FALSE(children);
}

TEST(ElementCopies, ElementObjectsCopyTheirMetadataAndDropAnOldOne)
{
    const auto table = Used(CLSID_DETable, L"C:\\d\\x.gdb\\t", nullptr, L"Table");
    const auto copy = QueryAs<IClone>(table.get());
    ComPtr<IClone> cloned;
    ASSERT_EQ(S_OK, copy->Clone(cloned.put()));
    const auto clonedElement = QueryAs<IDataElement>(cloned.get());
    EXPECT_EQ(StateOf(table.get()), StateOf(clonedElement.get()));
    ComPtr<IPropertySet> original, copied;
    QueryAs<IMetadata>(table.get())->get_Metadata(original.put());
    QueryAs<IMetadata>(clonedElement.get())->get_Metadata(copied.put());
    // The states are equal but the property sets are two objects, so Clone copied the metadata and
    // did not share it.
    EXPECT_NE(original.get(), copied.get());

    const auto bare = NewElement(CLSID_DETable);
    bare->put_CatalogPath(BString(L"C:\\d\\x.gdb\\u").get());
    // cloned and clonedElement are two faces of one object, so what is assigned through the first
    // shows through the second.
    ASSERT_EQ(S_OK, cloned->Assign(QueryAs<IClone>(bare.get()).get()));
    EXPECT_EQ(StateOf(bare.get()), StateOf(clonedElement.get()));
    // Cuts out the part after the last bar, the metadata title. The comparison above would also
    // pass if both elements had kept some title; this one requires that there is none.
    EXPECT_EQ(L"-", StateOf(clonedElement.get()).substr(StateOf(clonedElement.get()).rfind(L'|') + 1));
}

// A feature class element's schema as one text: type, shape field, object
// id field and the number of its fields (-1 without a field list).
std::wstring SchemaOf(IDataElement* element)
{
    // A filled element gives "DEFeatureClass|Shape|OBJECTID|2", a new one "DEFeatureClass|||-1".
    BString type, shape, oid;
    element->get_Type(type.put());
    QueryAs<IDEFeatureClass>(element)->get_ShapeFieldName(shape.put());
    const auto table = QueryAs<IDETable>(element);
    table->get_OIDFieldName(oid.put());
    ComPtr<IFields> fields;
    LONG count = -1;
    // The getter can succeed and still hand out no list, so both are checked; otherwise count
    // keeps its -1, which stays distinct from a list with 0 fields.
    if (SUCCEEDED(table->get_Fields(fields.put())) && fields)
        fields->get_FieldCount(&count);
    return type.str() + L"|" + shape.str() + L"|" + oid.str() + L"|" + std::to_wstring(count);
}

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this function and the
// calling test goes on, so its later comparisons may fail too.
void PutSchema(IDataElement* element, const wchar_t* shape, const wchar_t* oid, IFields* fields)
{
    ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(element)->put_ShapeFieldName(BString(shape).get()));
    const auto table = QueryAs<IDETable>(element);
    ASSERT_EQ(S_OK, table->put_OIDFieldName(BString(oid).get()));
    ASSERT_EQ(S_OK, table->putref_Fields(fields));
}

// Copies by Assign into a new element, not by Clone, so the target already has an empty schema
// that must be replaced.
ComPtr<IDataElement> CopiedFrom(IDataElement* source)
{
    auto copy = NewElement(CLSID_DEFeatureClass);
    EXPECT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(source).get()));
    return copy;
}

TEST(ElementCopies, CopiesKeepTheirSchemasApartBothWays)
{
    const auto source = NewElement(CLSID_DEFeatureClass);
    // Fixes the starting state, so that the later texts can only come from PutSchema or a copy.
    EXPECT_EQ(L"DEFeatureClass|||-1", SchemaOf(source.get()));
    PutSchema(source.get(), L"Shape", L"OBJECTID", FieldsNamed({L"OBJECTID", L"Shape"}).get());
    const std::wstring original = L"DEFeatureClass|Shape|OBJECTID|2";
    ASSERT_EQ(original, SchemaOf(source.get()));

    // A copy's change leaves the source as it was.
    const auto changed = CopiedFrom(source.get());
    EXPECT_EQ(original, SchemaOf(changed.get()));
    // Changes the shape field, the id field and the field list together, so that any one of them
    // shared with the source would show in the comparison below.
    PutSchema(changed.get(), L"geom", L"fid", FieldsNamed({L"fid"}).get());
    EXPECT_EQ(L"DEFeatureClass|geom|fid|1", SchemaOf(changed.get()));
    EXPECT_EQ(original, SchemaOf(source.get()));

    // The source's change leaves its earlier copies as they were.
    const auto kept = CopiedFrom(source.get());
    // Null takes the field list away, so the count goes from 2 back to -1.
    PutSchema(source.get(), L"Geometry", L"OID", nullptr);
    EXPECT_EQ(original, SchemaOf(kept.get()));
    EXPECT_EQ(L"DEFeatureClass|Geometry|OID|-1", SchemaOf(source.get()));
    // The first copy still holds its own schema, so it is tied neither to the source nor to the
    // second copy.
    EXPECT_EQ(L"DEFeatureClass|geom|fid|1", SchemaOf(changed.get()));

    // A new element is not changed by what another new element is given.
    EXPECT_EQ(L"DEFeatureClass|||-1", SchemaOf(NewElement(CLSID_DEFeatureClass).get()));
}

// Reads the stored element's stream form, or its XML form, into target.
void ReadStreamOf(IDataElement* stored, IDataElement* target)
{
    ComPtr<IStream> stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(stored)->Save(stream.get(), TRUE));
    stream = teststreams::StreamOn(teststreams::AllBytes(stream.get()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(target)->Load(stream.get()));
}

void ReadXmlOf(IDataElement* stored, IDataElement* target)
{
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(stored, L"Element", xml.put()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), target));
}

TEST(ElementCopies, StoredFormsReadIntoACopyLeaveItsSourceAlone)
{
    const auto stored = NewElement(CLSID_DEFeatureClass);
    PutSchema(stored.get(), L"geom", L"fid", FieldsNamed({L"fid"}).get());
    const auto source = NewElement(CLSID_DEFeatureClass);
    PutSchema(source.get(), L"Shape", L"OBJECTID", FieldsNamed({L"OBJECTID", L"Shape"}).get());
    const std::wstring original = SchemaOf(source.get());

    const auto fromStream = CopiedFrom(source.get());
    ReadStreamOf(stored.get(), fromStream.get());
    EXPECT_EQ(L"DEFeatureClass|geom|fid|1", SchemaOf(fromStream.get()));

    const auto fromXml = CopiedFrom(source.get());
    ReadXmlOf(stored.get(), fromXml.get());
    EXPECT_EQ(L"DEFeatureClass|geom|fid|1", SchemaOf(fromXml.get()));
    EXPECT_EQ(original, SchemaOf(source.get()));
}

// The name and the path of an element as one text.
std::wstring PathsOf(IDataElement* element)
{
    BString name, path;
    element->get_Name(name.put());
    element->get_CatalogPath(path.put());
    return name.str() + L"|" + path.str();
}

void PutPaths(IDataElement* element, const wchar_t* name, const wchar_t* path)
{
    element->put_Name(BString(name).get());
    element->put_CatalogPath(BString(path).get());
}

ComPtr<IDataElement> ClonedFrom(IDataElement* source)
{
    ComPtr<IClone> copy;
    EXPECT_EQ(S_OK, QueryAs<IClone>(source)->Clone(copy.put()));
    return QueryAs<IDataElement>(copy.get());
}

TEST(ElementCopies, CopiesKeepTheirNamesAndPathsApartBothWays)
{
    const auto source = NewElement(CLSID_DEFeatureClass);
    PutPaths(source.get(), L"roads", L"C:\\data\\city.gpkg\\roads");
    const std::wstring original = L"roads|C:\\data\\city.gpkg\\roads";
    for (auto copyOf : {&ClonedFrom, &CopiedFrom}) {
        // A copy given other texts, or the ones it holds, or none, leaves
        // the source as it was.
        const auto changed = copyOf(source.get());
        EXPECT_EQ(original, PathsOf(changed.get()));
        PutPaths(changed.get(), L"roads", L"C:\\data\\city.gpkg\\roads");
        PutPaths(changed.get(), L"lanes", L"C:\\other\\lanes");
        EXPECT_EQ(L"lanes|C:\\other\\lanes", PathsOf(changed.get()));
        PutPaths(changed.get(), L"", L"");
        EXPECT_EQ(L"|", PathsOf(changed.get()));
        EXPECT_EQ(original, PathsOf(source.get()));

        // The source given other texts leaves its earlier copies alone.
        const auto kept = copyOf(source.get());
        PutPaths(source.get(), L"rails", L"C:\\data\\rails");
        EXPECT_EQ(original, PathsOf(kept.get()));
        EXPECT_EQ(L"|", PathsOf(changed.get()));
        PutPaths(source.get(), L"roads", L"C:\\data\\city.gpkg\\roads");
    }

    // Stored forms read into a copy replace its texts and none of the source's.
    const auto stored = NewElement(CLSID_DEFeatureClass);
    PutPaths(stored.get(), L"parks", L"C:\\data\\parks");
    const auto fromStream = ClonedFrom(source.get());
    ReadStreamOf(stored.get(), fromStream.get());
    EXPECT_EQ(L"parks|C:\\data\\parks", PathsOf(fromStream.get()));
    const auto fromXml = ClonedFrom(source.get());
    ReadXmlOf(stored.get(), fromXml.get());
    EXPECT_EQ(L"parks|C:\\data\\parks", PathsOf(fromXml.get()));
    EXPECT_EQ(original, PathsOf(source.get()));
}

// A copy of each element class is of that class: it names the class, has
// its type and answers the faces of the class alone.
TEST(ElementCopies, CopiesAreOfTheirSourcesClass)
{
    struct ClassCase {
        const CLSID* clsid;
        const IID* face; // a face the class answers
    };
    const ClassCase kClasses[] = {
        {&CLSID_DEFeatureClass, &IDEGdbFeatureClass::iid}, {&CLSID_DEShapefileFeatureClass, &IDEShapefileFeatureClass::iid},
        {&CLSID_DETable, &IDETable::iid},                   {&CLSID_DELightTable, &IDELightTable::iid},
        {&CLSID_DEDbaseTable, &IDEDbaseTable::iid},         {&CLSID_DEWorkspace, &IDEWorkspace::iid},
        {&CLSID_DELayer, &IDELayer::iid},                   {&CLSID_DETin, &IDETin::iid},
        {&CLSID_DEDrawing, &IDEDrawing::iid},               {&CLSID_DEBuilding, &IDEBuilding::iid},
    };
    const auto answers = [](IUnknown* object, const IID& iid) {
        ComPtr<IUnknown> face;
        return SUCCEEDED(object->QueryInterface(iid, face.put_void()));
    };
    for (const ClassCase& c : kClasses) {
        const auto source = NewElement(*c.clsid);
        ASSERT_TRUE(source);
        const auto copy = ClonedFrom(source.get());
        ASSERT_TRUE(copy);
        CLSID clsid{};
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(copy.get())->GetClassID(&clsid));
        EXPECT_TRUE(clsid == *c.clsid);
        BString sourceType, copyType;
        ASSERT_EQ(S_OK, source->get_Type(sourceType.put()));
        ASSERT_EQ(S_OK, copy->get_Type(copyType.put()));
        EXPECT_EQ(sourceType.str(), copyType.str());
        EXPECT_TRUE(answers(copy.get(), *c.face));
        for (const ClassCase& other : kClasses)
            EXPECT_EQ(answers(source.get(), *other.face), answers(copy.get(), *other.face));
    }
}

} // namespace
