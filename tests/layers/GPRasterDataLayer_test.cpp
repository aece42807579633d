// The raster data layer carrying a GeoTIFF GDAL writes with a layer
// description: the description's forms for each product line and in XML,
// the older description's unwrapping, a map layer given as description,
// copies that own their description, and the stored forms it refuses.
#include "layers/GPRasterDataLayer.h"

#include "com/PlatformObject.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LegacyDescription.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "oxbase/XmlNamespaceUtil.h"
#include "support/RasterFixtures.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "tables/CopyObjectThroughStream.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

const ListedClass kClasses[] = {Listed<GPRasterDataLayer>(), Listed<GPRasterDataLayerType>(false),
                                Listed<GPRasterData>()};

// A CIM layer definition named name, connected to dem.tif in /data.
ComPtr<IUnknown> LayerDefinition(const wchar_t* name)
{
    ComPtr<ICIMLayerDefinition> definition;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMLayerDefinition, definition));
    EXPECT_EQ(S_OK, definition->put_Name(BString(name).get()));
    ComPtr<ICIMDataConnection> connection;
    // The connection is filled in so that the definition's text includes a nested object, which
    // the text comparisons in the tests then cover as well.
    EXPECT_EQ(S_OK, CreateDataConnection(BString(L"/data").get(), BString(L"dem.tif").get(), connection.put()));
    EXPECT_EQ(S_OK, definition->putref_DataConnection(connection.get()));
    return QueryAs<IUnknown>(definition.get());
}

// The name of a CIM layer definition; "" for anything else.
std::wstring DefinitionName(IUnknown* object)
{
    // Returning "" for another kind of object lets a test compare names directly: a null or older
    // description simply fails the comparison.
    auto definition = QueryAs<ICIMLayerDefinition>(object);
    return definition ? TextOf(definition.get(), &ICIMLayerDefinition::get_Name) : L"";
}

// An older description whose list holds one text holder per text.
ComPtr<IUnknown> OlderDescription(std::initializer_list<std::wstring> texts)
{
    // The object is built from the inside out: holders go into the list, the list into a part, and
    // the part into the description. With no texts the list stays empty, which one of the tests
    // needs.
    ComPtr<ILegacyPartList> list;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_LegacyPartList, list));
    for (const std::wstring& text : texts) {
        ComPtr<ILegacyTextHolder> holder;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_LegacyTextHolder, holder));
        EXPECT_EQ(S_OK, holder->put_Text(BString(text).get()));
        EXPECT_EQ(S_OK, list->Add(holder.get()));
    }
    ComPtr<ILegacyDrawingPart> part;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_LegacyDrawingPart, part));
    EXPECT_EQ(S_OK, part->putref_List(list.get()));
    ComPtr<ILegacyDrawingDescription> description;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_LegacyDrawingDescription, description));
    EXPECT_EQ(S_OK, description->putref_Part(part.get()));
    return QueryAs<IUnknown>(description.get());
}

// The text serializer's text of an object.
std::wstring CimText(IUnknown* object)
{
    ComPtr<IXmlTextSerializer> serializer;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    BString text;
    EXPECT_EQ(S_OK, serializer->WriteToText(QueryAs<IXMLSerialize>(object).get(), nullptr, nullptr, text.put()));
    return text.str();
}

// A map engine layer whose definition is the given object.
class EngineLayer final : public platform::PlatformObject<IMELayer> {
public:
    // The definition is queried from the object passed in and not copied, so a test can compare
    // identities later.
    explicit EngineLayer(ComPtr<IUnknown> definition) : definition_(QueryAs<ICIMDefinition>(definition.get())) {}
    HRESULT get_Definition(ICIMDefinition** definition) override { return definition_.copy_to(definition); }
    HRESULT get_LayerPath(BSTR* path) override { return CopyToBstr(L"Map/dem", path); }
    // The comma expression stores the result first and then returns S_OK; get_Extent does the same
    // with a null extent.
    HRESULT get_LayerID(LONG* id) override { return *id = 3, S_OK; }
    HRESULT get_Extent(IEnvelope** extent) override { return *extent = nullptr, S_OK; }

private:
    // A private destructor keeps the object off the stack and out of reach of a plain delete,
    // leaving its end to the reference count.
    ~EngineLayer() override = default;
    ComPtr<ICIMDefinition> definition_;
};

class RasterDataLayerValues : public ::testing::Test {
protected:
    static ComPtr<IGPRasterDataLayer> NewLayer() { return New<GPRasterDataLayer, IGPRasterDataLayer>(); }
    static ComPtr<IGPLayerDescription> DescriptionFace(IUnknown* value) { return QueryAs<IGPLayerDescription>(value); }
    // Having no description is not an error: the call must return S_OK and the result is null.
    static ComPtr<IUnknown> DescriptionOf(IUnknown* value)
    {
        ComPtr<IUnknown> description;
        EXPECT_EQ(S_OK, DescriptionFace(value)->get_LayerDescription(description.put()));
        return description;
    }
    // A layer holding the landcover GeoTIFF's bytes, in format "TIF", with
    // the description.
    ComPtr<IGPRasterDataLayer> LayerWith(IUnknown* description) const
    {
        // Binary mode keeps the bytes from being translated as text, which would damage the
        // GeoTIFF on platforms that convert line ends.
        std::ifstream file(std::filesystem::path(samples_.landcover), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ComPtr<IGDSData> data;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_WexData, data));
        EXPECT_EQ(S_OK, data->SetBytes(static_cast<ULONG>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data())));
        auto layer = NewLayer();
        auto raster = QueryAs<IGPRasterData>(layer.get());
        EXPECT_EQ(S_OK, raster->putref_Data(data.get()));
        EXPECT_EQ(S_OK, raster->put_Format(BString(L"TIF").get()));
        // The description may be null, which gives a layer with data and format only. Several
        // tests use that as the plain starting form.
        EXPECT_EQ(S_OK, DescriptionFace(layer.get())->putref_LayerDescription(description));
        return layer;
    }

    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
    const RasterSamples& samples_ = SharedRasterSamples();
};

TEST_F(RasterDataLayerValues, ACimDescriptionSurvivesTheStreamOfEachProductLine)
{
    struct Case {
        kavoTerrixVersion document;
        BYTE version;
        bool keepsDescription;
    };
    const auto layer = LayerWith(LayerDefinition(L"dem").get());
    // The description read back is a different object, so its serialized text is compared instead
    // of its identity.
    const std::wstring text = CimText(DescriptionOf(layer.get()).get());
    // Documents 370 and 100 get stream version 2, documents 8 and 2 get version 1. Document 8
    // still carries the description in its version 1 stream, while document 2 loses it.
    for (const Case& c : {Case{370, 2, true}, Case{100, 2, true}, Case{8, 1, true}, Case{2, 1, false}}) {
        SCOPED_TRACE(c.document);
        teststreams::Bytes bytes;
        ASSERT_EQ(S_OK, SaveFor(c.document, layer.get(), bytes));
        EXPECT_EQ(c.version, bytes[0]);
        // Read into a value that held another description.
        auto read = LayerWith(OlderDescription({L"x", L"y"}).get());
        ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));
        // This holds for document 2 as well, although its description is gone, because equality
        // leaves descriptions out.
        EXPECT_TRUE(Equal(read.get(), layer.get()));
        EXPECT_TRUE(Equal(layer.get(), read.get()));
        const auto description = DescriptionOf(read.get());
        if (c.keepsDescription) {
            // For document 8 this also shows that the older form written to the stream is turned
            // back into a CIM object on reading.
            ASSERT_TRUE(QueryAs<ICIMObject>(description.get()));
            EXPECT_EQ(text, CimText(description.get()));
        } else {
            // The older description the target held before must be gone too, not merely left
            // unread.
            EXPECT_FALSE(description);
        }
    }

    teststreams::Bytes bytes;
    ASSERT_EQ(S_OK, SaveFor(370, layer.get(), bytes));
    // The first byte is the stream version, and 3 is one above the newest that loads.
    bytes[0] = 3;
    EXPECT_EQ(E_FAIL, LoadFrom(NewLayer().get(), bytes));
}

TEST_F(RasterDataLayerValues, AnOlderDescriptionUnwrapsOnlyWhenItsListHoldsOneDefinition)
{
    // The text inside the holder is a complete serialized definition, which is what makes the
    // first case below unwrap.
    const std::wstring definition = CimText(LayerDefinition(L"wrapped").get());
    struct Case {
        const char* name;
        ComPtr<IUnknown> description;
        bool unwraps;
    };
    const Case cases[] = {{"one part", OlderDescription({definition}), true},
                          {"two parts", OlderDescription({definition, definition}), false},
                          {"a text that is no definition", OlderDescription({L"<Nothing/>"}), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        teststreams::Bytes bytes;
        // Document 8 is chosen because its version 1 stream is where descriptions travel in the
        // older form.
        ASSERT_EQ(S_OK, SaveFor(8, LayerWith(c.description.get()).get(), bytes));
        auto read = NewLayer();
        ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));
        const auto description = DescriptionOf(read.get());
        if (c.unwraps) {
            EXPECT_EQ(L"wrapped", DefinitionName(description.get()));
        } else {
            // When unwrapping is not possible the older object is kept as it is; it is neither
            // dropped nor replaced by the first definition in its list.
            EXPECT_TRUE(QueryAs<ILegacyDrawingDescription>(description.get()));
        }
    }
}

TEST_F(RasterDataLayerValues, XmlKeepsTheDescriptionButIn90And92Documents)
{
    for (ComPtr<IUnknown> description : {LayerDefinition(L"dem"), OlderDescription({L"a", L"b"})}) {
        const auto layer = LayerWith(description.get());
        // The target starts without a description, so whatever it holds afterwards came from the
        // XML.
        auto read = LayerWith(nullptr);
        ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(layer.get(), L"Value").c_str(), read.get()));
        EXPECT_TRUE(Equal(read.get(), layer.get()));
        const auto kept = DescriptionOf(read.get());
        ASSERT_TRUE(kept);
        EXPECT_EQ(CimText(description.get()), CimText(kept.get()));
    }
    for (const wchar_t* older : {c_xml_ns_kavo_90, c_xml_ns_kavo_92}) {
        std::wstring xml;
        {
            // The scope ends with this block, so the older namespace applies while the XML is
            // written and no longer when it is read.
            XmlNamespaceUtil::DocumentNamespaceScope scope(older);
            xml = XmlOf(LayerWith(LayerDefinition(L"dem").get()).get(), L"Value");
        }
        EXPECT_EQ(std::wstring::npos, xml.find(L"LayerDrawingDescription"));
        // This shows the older namespace was really in force, so the missing description above is
        // due to the document's version.
        EXPECT_NE(std::wstring::npos, xml.find(older));
        auto read = LayerWith(LayerDefinition(L"before").get());
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
        // A document without the description clears the one the target already had, while the
        // format in the next check is still read normally.
        EXPECT_FALSE(DescriptionOf(read.get()));
        EXPECT_EQ(L"TIF", TextOf(QueryAs<IGPRasterData>(read.get()).get(), &IGPRasterData::get_Format));
    }
}

TEST_F(RasterDataLayerValues, DescriptionsAreCopiedNotComparedAndAMapLayerGivesItsDefinition)
{
    const auto definition = LayerDefinition(L"dem");
    const auto layer = NewLayer();
    // attach takes over the reference that comes with the new object and adds none, so the layer
    // is released once when the pointer goes.
    const auto engineLayer = ComPtr<IMELayer>::attach(new EngineLayer(definition));
    ASSERT_EQ(S_OK, DescriptionFace(layer.get())->putref_LayerDescription(engineLayer.get()));
    // The stored description is the engine layer's own definition, not the engine layer and not a
    // copy of the definition.
    EXPECT_TRUE(IsSameObject(DescriptionOf(layer.get()).get(), definition.get()));

    for (ComPtr<IUnknown> description : {LayerDefinition(L"dem"), OlderDescription({L"a"})}) {
        const auto source = LayerWith(description.get());
        auto copy = LayerWith(LayerDefinition(L"other").get());
        // The two layers hold different descriptions at this point and still compare equal, so
        // Equal cannot be used to detect a changed description.
        EXPECT_TRUE(Equal(copy.get(), source.get()));
        ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(source.get()).get()));
        const auto copied = DescriptionOf(copy.get());
        ASSERT_TRUE(copied);
        // Assign makes a copy of the description, unlike putref_LayerDescription, which keeps the
        // object it is given. The equal texts in the next check show that the content is the same.
        EXPECT_FALSE(IsSameObject(copied.get(), description.get()));
        EXPECT_EQ(CimText(description.get()), CimText(copied.get()));
    }
    auto copy = LayerWith(LayerDefinition(L"other").get());
    // Assigning from a new layer clears the old description as well as the data; nothing of the
    // target's former state remains.
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(NewLayer().get()).get()));
    EXPECT_FALSE(DescriptionOf(copy.get()));
    EXPECT_TRUE(IsEmptyValue(copy.get()));

    // A raster data value is not a raster data layer.
    auto data = New<GPRasterData, IClone>();
    // The refusal works on the kind of the source: a plain raster data value is turned down by
    // Assign and is also never equal to a layer.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(copy.get())->Assign(data.get()));
    EXPECT_FALSE(Equal(NewLayer().get(), data.get()));

    ComPtr<IUnknown> out;
    EXPECT_EQ(S_OK, DescriptionFace(NewLayer().get())->GetLayerDescription(out.put()));
    EXPECT_FALSE(out);
}

TEST_F(RasterDataLayerValues, StoredFormsLoadOnlyDescriptionClassesAndKnownTexts)
{
    // Version 1 with a data object in the description's place.
    teststreams::Bytes bytes;
    ASSERT_EQ(S_OK, SaveFor(8, LayerWith(nullptr).get(), bytes));
    const teststreams::Bytes empty = SavedBytes(LayerWith(nullptr).get());
    ComPtr<IStream> stream = StreamFor(8);
    // The tail of a layer saved without a description is cut off and another object is written in
    // its place. Everything before that point stays valid, so the failure comes from the object's
    // class.
    ASSERT_EQ(S_OK, stream->Write(bytes.data(), static_cast<ULONG>(bytes.size() - 16), nullptr));
    ComPtr<IWexData> stranger;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_WexData, stranger));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), stranger.get()));
    EXPECT_EQ(E_FAIL, LoadFrom(NewLayer().get(), teststreams::AllBytes(stream.get())));

    // Version 2 with a text the serializer does not read: no description.
    auto read = LayerWith(LayerDefinition(L"before").get());
    // The XML of a layer without a description removes the old one first, so read starts the next
    // step with none.
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(LayerWith(nullptr).get(), L"Value").c_str(), read.get()));
    EXPECT_FALSE(DescriptionOf(read.get()));
    ComPtr<IStream> textStream = StreamFor(370);
    ASSERT_EQ(S_OK, textStream->Write(empty.data(), static_cast<ULONG>(empty.size() - 4), nullptr));
    ASSERT_EQ(S_OK, String(L"<!DOCTYPE x [<!ENTITY e 'e'>]><CIMLayerDefinition/>").Write(textStream.get()));
    // An unreadable text is not a failure: the layer loads and only the description is left out.
    // This differs from version 1 above, where a wrong object makes the whole load fail.
    ASSERT_EQ(S_OK, LoadFrom(read.get(), teststreams::AllBytes(textStream.get())));
    EXPECT_FALSE(DescriptionOf(read.get()));

    // Version 2 with a connection text, which the serializer reads as a
    // property set, no description: none, so the layer still loads back
    // from the older line's stream.
    ComPtr<IStream> otherStream = StreamFor(370);
    ASSERT_EQ(S_OK, otherStream->Write(empty.data(), static_cast<ULONG>(empty.size() - 4), nullptr));
    ASSERT_EQ(S_OK, String(L"DATABASE=gis").Write(otherStream.get()));
    // The target gets a description again so that the check below shows it being cleared.
    read = LayerWith(LayerDefinition(L"before").get());
    ASSERT_EQ(S_OK, LoadFrom(read.get(), teststreams::AllBytes(otherStream.get())));
    EXPECT_FALSE(DescriptionOf(read.get()));
    // Saving for document 8 would have to store a kept property set as the description, in a form
    // the reader refuses. The successful reload shows that nothing of the kind was held.
    ASSERT_EQ(S_OK, SaveFor(8, read.get(), bytes));
    EXPECT_EQ(S_OK, LoadFrom(NewLayer().get(), bytes));

    // XML whose description names another kind of object.
    std::wstring xml = XmlOf(LayerWith(LayerDefinition(L"dem").get()).get(), L"Value");
    const std::size_t type = xml.find(L"typens:CIMLayerDefinition");
    // The replacement needs a valid position: replace throws when given npos, so the test stops
    // here if the type name is not in the XML.
    ASSERT_NE(std::wstring::npos, type);
    xml.replace(type, std::wcslen(L"typens:CIMLayerDefinition"), L"typens:GPRecordSet");
    // Unlike an unreadable text in the stream, a wrong type named in the XML makes the whole read
    // fail.
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(xml.c_str(), NewLayer().get()));

    // A stream copy refuses what has no stream form and copies an older
    // description with an empty list.
    ComPtr<IUnknown> copy;
    EXPECT_EQ(E_INVALIDARG, CopyObjectThroughStream(nullptr, copy.put()));
    const auto broken = OlderDescription({});
    // An empty list is a valid older description: it survives the copy as the same kind of object.
    ASSERT_EQ(S_OK, CopyObjectThroughStream(broken.get(), copy.put()));
    EXPECT_TRUE(QueryAs<ILegacyDrawingDescription>(copy.get()));
}

TEST_F(RasterDataLayerValues, BothRasterKindsLetTheirDataGoForAnEmptyValuesXml)
{
    const auto empty = NewLayer();
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(empty.get())->Empty());
    const std::wstring layerXml = XmlOf(empty.get(), L"Value");
    auto layer = LayerWith(LayerDefinition(L"dem").get());
    ASSERT_EQ(S_OK, XmlDeserializeInto(layerXml.c_str(), layer.get()));
    EXPECT_TRUE(IsEmptyValue(layer.get()));
    // XML of a value flagged empty takes away the data but leaves the description alone. The XML
    // of a layer that has data and no description does clear it, so the two forms must not be
    // confused.
    EXPECT_EQ(L"dem", DefinitionName(DescriptionOf(layer.get()).get()));
    EXPECT_TRUE(Equal(layer.get(), NewLayer().get()));

    auto data = New<GPRasterData, IGPRasterData>();
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(data.get())->Empty());
    const std::wstring dataXml = XmlOf(data.get(), L"Value");
    auto used = New<GPRasterData, IGPRasterData>();
    ComPtr<IGDSData> held;
    // The layer that supplies the data is a temporary and is gone after this line; held keeps its
    // own reference to the data.
    ASSERT_EQ(S_OK, QueryAs<IGPRasterData>(LayerWith(nullptr).get())->get_Data(held.put()));
    ASSERT_EQ(S_OK, used->putref_Data(held.get()));
    ASSERT_EQ(S_OK, used->put_Format(BString(L"img").get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(dataXml.c_str(), used.get()));
    EXPECT_TRUE(IsEmptyValue(used.get()));
    // Only the data is let go. The format set before the read stays, just as the description does
    // for the layer.
    EXPECT_EQ(L"img", TextOf(used.get(), &IGPRasterData::get_Format));
}

TEST_F(RasterDataLayerValues, TheTypePassesForARasterDataType)
{
    auto type = New<GPRasterDataLayerType, IGPDataType>();
    EXPECT_EQ(L"GPRasterDataLayer", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Raster Data Layer", TextOf(type.get(), &IGPDataType::get_DisplayName));
    // The type answers for both interfaces, so code that asks for a raster data type also accepts
    // it.
    EXPECT_TRUE(QueryAs<IGPRasterDataType>(type.get()));
    EXPECT_TRUE(QueryAs<IGPRasterDataLayerType>(type.get()));
    auto support = QueryAs<IDocumentVersionSupport>(NewLayer().get());
    // Preset to true so that the expected false must have been written by the call.
    VARIANT_BOOL supported = VARIANT_TRUE;
    ASSERT_EQ(S_OK, support->IsSupportedAtVersion(1, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    EXPECT_FALSE(QueryAs<IGPDescribe>(NewLayer().get()));
}

} // namespace
