// Reads raster data layers from arbitrary bytes in each of the stream's
// layouts: the bytes as a whole stored value, a newer stream whose
// description text is the bytes, and an older stream whose older
// description holds the bytes as texts (split at each zero byte), its list
// of one text or of several. The first byte picks the layout. No exception
// may escape and the status must be success or a refusal. A layer that was
// read must save for each product line and reload equal.
#include "ValueFuzzing.h"

#include "com/stream.h"
#include "docmodel/LegacyDescription.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/String.h"

#include <cstdint>

namespace {

using namespace valuefuzzing;

constexpr kavoTerrixVersion kNewerDocument = 370;
constexpr kavoTerrixVersion kOlderDocument = 8;

ComPtr<IStream> NewStream(kavoTerrixVersion document)
{
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
    VALUE_FUZZ_CHECK(OxStreamSetDocumentVersion(stream.get(), document) == S_OK);
    return stream;
}

void Rewind(IStream* stream) { VALUE_FUZZ_CHECK(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK); }

// The stored form of the fixed raster data layer without a description,
// less the description's own part (4 bytes of an empty text in the newer
// form, the 16 of a null object in the older).
std::vector<BYTE> Prefix(kavoTerrixVersion document)
{
    ComPtr<IGPValue> value = NewStartingValue(Kind::RasterDataLayer);
    VALUE_FUZZ_CHECK(QueryAs<IGPLayerDescription>(value.get())->putref_LayerDescription(nullptr) == S_OK);
    ComPtr<IStream> stream = NewStream(document);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(value.get())->Save(stream.get(), TRUE) == S_OK);
    STATSTG stat{};
    VALUE_FUZZ_CHECK(stream->Stat(&stat, STATFLAG_NONAME) == S_OK);
    std::vector<BYTE> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    Rewind(stream.get());
    VALUE_FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr) == S_OK);
    bytes.resize(bytes.size() - (document == kNewerDocument ? 4 : 16));
    return bytes;
}

ComPtr<IStream> StreamOf(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t layout = size > 0 ? data[0] % 3 : 0;
    const std::uint8_t* rest = size > 0 ? data + 1 : data;
    const std::size_t restSize = size > 0 ? size - 1 : 0;
    if (layout == 0) {
        ComPtr<IStream> stream;
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(rest, static_cast<ULONG>(restSize), stream.put()) == S_OK);
        return stream;
    }
    std::vector<std::wstring> texts(1);
    for (std::size_t i = 0; i < restSize; ++i) {
        if (rest[i] == 0 && layout == 2)
            texts.emplace_back();
        else
            texts.back() += static_cast<wchar_t>(rest[i]);
    }
    const kavoTerrixVersion document = layout == 1 ? kNewerDocument : kOlderDocument;
    const std::vector<BYTE> prefix = Prefix(document);
    ComPtr<IStream> stream = NewStream(document);
    VALUE_FUZZ_CHECK(stream->Write(prefix.data(), static_cast<ULONG>(prefix.size()), nullptr) == S_OK);
    if (layout == 1) {
        VALUE_FUZZ_CHECK(String(texts[0]).Write(stream.get()) == S_OK);
    } else {
        ComPtr<ILegacyPartList> list;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_LegacyPartList, list) == S_OK);
        for (const std::wstring& text : texts) {
            ComPtr<ILegacyTextHolder> holder;
            VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_LegacyTextHolder, holder) == S_OK);
            VALUE_FUZZ_CHECK(holder->put_Text(BString(text).get()) == S_OK);
            if (FAILED(list->Add(holder.get())))
                break;
        }
        ComPtr<ILegacyDrawingPart> part;
        ComPtr<ILegacyDrawingDescription> description;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_LegacyDrawingPart, part) == S_OK);
        VALUE_FUZZ_CHECK(part->putref_List(list.get()) == S_OK);
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_LegacyDrawingDescription, description) == S_OK);
        VALUE_FUZZ_CHECK(description->putref_Part(part.get()) == S_OK);
        VALUE_FUZZ_CHECK(SaveObject(stream.get(), description.get()) == S_OK);
    }
    Rewind(stream.get());
    return stream;
}

// The text serializer's text of the fixed layer's definition.
std::wstring DefinitionText()
{
    ComPtr<IUnknown> description;
    VALUE_FUZZ_CHECK(QueryAs<IGPLayerDescription>(NewStartingValue(Kind::RasterDataLayer).get())
                         ->get_LayerDescription(description.put()) == S_OK);
    ComPtr<IXmlTextSerializer> serializer;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_XmlTextSerializer, serializer) == S_OK);
    BString text;
    VALUE_FUZZ_CHECK(serializer->WriteToText(QueryAs<IXMLSerialize>(description.get()).get(), nullptr, nullptr,
                                             text.put()) == S_OK);
    return text.str();
}

} // namespace

// The stored forms of the new and the fixed layer for each product line,
// the fixed layer's definition text as a newer description, and as an
// older description of one and of two texts.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallClasses();
    for (const kavoTerrixVersion document : {kNewerDocument, kOlderDocument}) {
        for (const ComPtr<IGPValue>& value : {NewValue(Kind::RasterDataLayer), NewStartingValue(Kind::RasterDataLayer)}) {
            ComPtr<IStream> stream = NewStream(document);
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(value.get())->Save(stream.get(), TRUE) == S_OK);
            STATSTG stat{};
            VALUE_FUZZ_CHECK(stream->Stat(&stat, STATFLAG_NONAME) == S_OK);
            Bytes bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
            Rewind(stream.get());
            VALUE_FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr) == S_OK);
            seeds.Add(0, bytes);
        }
    }
    const std::wstring definition = DefinitionText();
    seeds.Add(1, Text::Characters, definition);
    seeds.Add(2, Text::Characters, definition);
    seeds.Add(2, Text::Characters, definition + L'\0' + definition);
    seeds.Words(Text::Characters, {L"CIMLayerDefinition", L"DataConnection", L"<Name>", L"<WorkspacePath>",
                                   L"<Dataset>", L"xsi:type=\"typens:"});
    AddStoredWords(seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        InstallClasses();
        ComPtr<IStream> stream = StreamOf(data, size);
        ComPtr<IGPValue> value = NewStartingValue(Kind::RasterDataLayer);
        const HRESULT loaded = QueryAs<IPersistStream>(value.get())->Load(stream.get());
        VALUE_FUZZ_CHECK(loaded == S_OK || loaded == E_FAIL || loaded == E_OUTOFMEMORY);
        if (loaded != S_OK)
            return 0;
        for (const kavoTerrixVersion document : {kNewerDocument, kOlderDocument}) {
            ComPtr<IStream> saved = NewStream(document);
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(value.get())->Save(saved.get(), TRUE) == S_OK);
            Rewind(saved.get());
            ComPtr<IGPValue> read = NewValue(Kind::RasterDataLayer);
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(read.get())->Load(saved.get()) == S_OK);
            VALUE_FUZZ_CHECK(SameValue(read.get(), value.get()));
            VALUE_FUZZ_CHECK(SameValue(value.get(), read.get()));
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
