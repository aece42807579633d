// Reads every layer class of the layer kind table from arbitrary bytes,
// through IPersistStream::Load or, as the content of the class's XML
// element, through IXMLSerialize::Deserialize. The first byte picks the
// class, the form and whether the value starts empty or holding a name, an
// element and an extent. No exception may escape and the status must be
// success or a refusal. A layer that was read must print, and it must save
// and reload equal through both forms: its stream and its XML each read
// into a fresh layer of the class as an equal one (where an empty catalog
// or subtype layer's XML leaves the children it holds out, at any depth, as
// one that reads back as itself).
#include "ValueFuzzing.h"

#include "com/stream.h"
#include "elemfound/GPLayer.h"
#include "elemfound/XmlSerialize.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

using namespace valuefuzzing;

enum class Form { Stream, Xml };

ComPtr<IGPValue> FromStream(const kavo::LayerKind& kind, const std::vector<BYTE>& bytes)
{
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) == S_OK);
    ComPtr<IGPValue> value = layerfuzzing::NewLayer(kind);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(value.get())->Load(stream.get()) == S_OK);
    return value;
}

BString XmlOf(IGPValue* value)
{
    BString written;
    VALUE_FUZZ_CHECK(XmlSerializeObject(value, L"Item", written.put()) == S_OK);
    return written;
}

ComPtr<IGPValue> FromXml(const kavo::LayerKind& kind, const BString& xml)
{
    ComPtr<IGPValue> value = layerfuzzing::NewLayer(kind);
    VALUE_FUZZ_CHECK(XmlDeserializeInto(xml.c_str(), value.get()) == S_OK);
    return value;
}

// The copy read back is the value; for one holding a not-a-number (which
// equals nothing, itself included, and may be stored with another payload),
// one that writes as much and the same XML again; for a layer that keeps
// what it does not write, one that writes the same again.
void CheckSame(const kavo::LayerKind& kind, IGPValue* value, IGPValue* copy)
{
    if (!EqualsItself(value)) {
        VALUE_FUZZ_CHECK(SavedBytes(copy).size() == SavedBytes(value).size());
        VALUE_FUZZ_CHECK(XmlOf(copy).view() == XmlOf(value).view());
        return;
    }
    if (layerfuzzing::KeepsWhatItDoesNotWrite(kind)) {
        VALUE_FUZZ_CHECK(SavedBytes(copy) == SavedBytes(value));
        VALUE_FUZZ_CHECK(XmlOf(copy).view() == XmlOf(value).view());
        return;
    }
    VALUE_FUZZ_CHECK(SameValue(value, copy));
}

// Whether the value's XML begins with the empty flag set: the flag, not
// IsEmpty (a layer with neither name nor element), decides whether the
// catalog and subtype layers read their children.
bool XmlSetsEmptyFlag(IGPValue* value)
{
    const BString xml = XmlOf(value);
    std::wstring_view text = xml.view();
    const std::size_t tagEnd = text.find(L'>');
    if (tagEnd == std::wstring_view::npos)
        return false;
    text.remove_prefix(tagEnd + 1);
    text.remove_prefix(std::min(text.find_first_not_of(L" \t\r\n"), text.size()));
    return text.starts_with(L"<IsEmpty>true</IsEmpty>");
}

// Whether reading the layer's XML leaves children out: an empty catalog or
// subtype layer that holds children, at the layer or at any depth below it.
bool HoldsChildrenXmlLeavesOut(IUnknown* layer)
{
    const auto composite = QueryAs<IGPCompositeLayer>(layer);
    LONG count = 0;
    if (!composite || composite->get_Count(&count) != S_OK || count < 1)
        return false;
    if (layerfuzzing::SkipsChildrenWhenEmpty(layer) && XmlSetsEmptyFlag(QueryAs<IGPValue>(layer).get()))
        return true;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        if (composite->get_Layer(i, child.put()) == S_OK && HoldsChildrenXmlLeavesOut(child.get()))
            return true;
    }
    return false;
}

// The value's XML read into a fresh layer is the value; where the reading
// leaves children out, its copy reads back as itself instead.
void CheckXmlCopy(const kavo::LayerKind& kind, IGPValue* value)
{
    ComPtr<IGPValue> copy = FromXml(kind, XmlOf(value));
    if (HoldsChildrenXmlLeavesOut(value))
        CheckSame(kind, copy.get(), FromXml(kind, XmlOf(copy.get())).get());
    else
        CheckSame(kind, value, copy.get());
}

} // namespace

// Each layer kind's starting layer, as the stored form and as the content
// of its XML element, read into a layer that starts empty and into one
// that starts holding.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using layerfuzzing::kLayerKindCount;
    InstallClasses();
    for (int k = 0; k < kLayerKindCount; ++k) {
        const kavo::LayerKind& kind = layerfuzzing::LayerKindAt(k);
        ComPtr<IGPValue> value = layerfuzzing::NewStartingLayer(kind);
        const std::wstring content = fuzztarget::ElementContent(fuzztarget::XmlOf(value.get(), L"Item"));
        for (const int start : {0, 2 * kLayerKindCount}) {
            seeds.Add(static_cast<std::uint8_t>(k + start), SavedBytes(value.get()));
            seeds.Add(static_cast<std::uint8_t>(k + start + kLayerKindCount), fuzztarget::Text::Characters, content);
        }
    }
    AddXmlWords(seeds, fuzztarget::Text::Characters);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using layerfuzzing::kLayerKindCount;
    if (size < 1)
        return 0;
    const kavo::LayerKind& kind = layerfuzzing::LayerKindAt(data[0] % kLayerKindCount);
    const auto form = static_cast<Form>((data[0] / kLayerKindCount) % 2);
    const bool startsEmpty = (data[0] / (2 * kLayerKindCount)) % 2 == 0;

    try {
        InstallClasses();
        ComPtr<IGPValue> value = startsEmpty ? layerfuzzing::NewLayer(kind) : layerfuzzing::NewStartingLayer(kind);
        HRESULT hr = E_FAIL;
        if (form == Form::Stream) {
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
            hr = QueryAs<IPersistStream>(value.get())->Load(stream.get());
            VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY ||
                             (layerfuzzing::PassesStreamCodesOn(kind) && FAILED(hr)));
        } else {
            const std::wstring xml = XmlElementAround(L"Item", kind.value.name, CharactersFromBytes(data + 1, size - 1));
            hr = XmlDeserializeInto(xml.c_str(), value.get());
            VALUE_FUZZ_CHECK(DocumentedXmlStatus(hr));
        }

        // Whatever the reading left, the layer stays usable.
        BString text;
        VALUE_FUZZ_CHECK(value->GetAsText(text.put()) == S_OK);
        if (hr != S_OK)
            return 0;

        ComPtr<IGPValue> fromStream = FromStream(kind, SavedBytes(value.get()));
        CheckSame(kind, value.get(), fromStream.get());
        CheckXmlCopy(kind, value.get());
        // And across the forms: the stream's copy written as XML, read back.
        CheckXmlCopy(kind, fromStream.get());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
