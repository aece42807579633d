// Reads every value kind of the value fuzz targets from
// arbitrary XML through IXMLSerialize::Deserialize. The first byte picks the
// class and how the rest becomes XML: the whole document, the escaped text
// of the "Value" member, or the raw content of the value's element. No
// exception may escape and the status must be a documented one. A value
// that was read must print, and its XML must read into a fresh value as an
// equal one.
#include "ValueFuzzing.h"

#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "values/XmlMembers.h"

#include <cstdint>
#include <string>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

enum class Shape { Document, MemberText, ElementContent };
constexpr int kShapeCount = 3;

std::wstring ElementAround(Kind kind, const std::wstring& content)
{
    return XmlElementAround(L"Item", XmlTypeName(kind), content);
}

std::wstring BuildXml(Kind kind, Shape shape, const std::wstring& bytes)
{
    switch (shape) {
    case Shape::Document:
        return bytes;
    case Shape::MemberText:
        return ElementAround(kind, L"<IsEmpty>false</IsEmpty><Value>" + kavo::EscapeXmlText(bytes.c_str()) +
                                       L"</Value>");
    case Shape::ElementContent:
        return ElementAround(kind, bytes);
    }
    return {};
}

} // namespace

// Each kind's XML documents, their elements' content and their value
// texts: of a new value, the starting value and those read from its sample
// texts.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (int k = 0; k < kKindCount; ++k) {
        const auto kind = static_cast<Kind>(k);
        for (const ComPtr<IGPValue>& value : SampleValues(kind)) {
            const std::wstring xml = XmlOf(value.get(), L"Item");
            const auto first = static_cast<std::uint8_t>(k);
            seeds.Add(first, Text::Characters, xml);
            seeds.Add(static_cast<std::uint8_t>(first + kKindCount * static_cast<int>(Shape::ElementContent)),
                      Text::Characters, ElementContent(xml));
            seeds.Add(static_cast<std::uint8_t>(first + kKindCount * static_cast<int>(Shape::MemberText)),
                      Text::Characters, ReadableText(kind, value.get()).view());
        }
    }
    AddXmlWords(seeds, Text::Characters);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Kind kind = KindFromByte(data[0]);
    const auto shape = static_cast<Shape>((data[0] / kKindCount) % kShapeCount);
    const std::wstring xml = BuildXml(kind, shape, CharactersFromBytes(data + 1, size - 1));

    try {
        ComPtr<IGPValue> value = NewStartingValue(kind);
        const HRESULT hr = XmlDeserializeInto(xml.c_str(), value.get());
        VALUE_FUZZ_CHECK(DocumentedXmlStatus(hr));

        // Whatever the reading left, the value stays usable.
        BString text;
        const HRESULT printed = value->GetAsText(text.put());
        // A variant holding what has no text answers E_FAIL; a record set
        // whose records cannot be fetched (downloads are off) or become no
        // table answers why; a graph data table whose cells do not fill its
        // chart's records gives no text.
        VALUE_FUZZ_CHECK(printed == S_OK || printed == E_OUTOFMEMORY || (kind == Kind::Variant && printed == E_FAIL) ||
                         (kind == Kind::RecordSet && FAILED(printed)) ||
                         (kind == Kind::GraphDataTable && printed == E_FAIL));
        if (hr != S_OK || FAILED(printed))
            return 0;

        BString written;
        VALUE_FUZZ_CHECK(XmlSerializeObject(value.get(), L"Item", written.put()) == S_OK);
        ComPtr<IGPValue> again = NewValue(kind);
        VALUE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
        // An empty value may keep what it held (a route value its members,
        // the scalar kinds but text their number under the empty flag),
        // which its XML leaves out: the copy need only be empty too.
        if (IsEmptyValue(value.get())) {
            VALUE_FUZZ_CHECK(IsEmptyValue(again.get()));
            return 0;
        }
        // A spatial reference is compared by its definition's equivalence,
        // which a round trip of an odd definition through WKT need not keep.
        // Coordinates (a geometry's, a layer's extent) may be NaN, which
        // equals nothing, dates are written to
        // the second, and a worker set's objects need not equal their copies:
        // these must write the same XML again instead.
        // A pairwise weights table's text form keeps its numbers to so many
        // digits and its variables from two on; the LAS layer's kept element
        // is not written.
        if (IsGeometry(kind) || kind == Kind::Date || kind == Kind::Variant || IsWorker(kind) ||
            kind == Kind::PairwiseWeightsTable || KeepsWhatItDoesNotWrite(kind) || !EqualsItself(value.get())) {
            BString rewritten;
            VALUE_FUZZ_CHECK(XmlSerializeObject(again.get(), L"Item", rewritten.put()) == S_OK);
            VALUE_FUZZ_CHECK(rewritten.view() == written.view());
        } else if (!IsSpatialReference(kind) && !(IsUnit(kind) && HoldsNonFiniteNumber(value.get()))) {
            VALUE_FUZZ_CHECK(SameValue(value.get(), again.get()));
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
