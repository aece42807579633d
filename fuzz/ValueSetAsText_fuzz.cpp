// Feeds arbitrary text to SetAsText of every value kind of the value fuzz
// targets. The first byte picks the class and whether the
// value starts empty or holding a value; the rest is the text. No exception
// may escape, the status must be one the class documents, and afterwards
// the value is the one it held before, empty, or one whose text reads back
// to it.
#include "ValueFuzzing.h"

#include <cmath>
#include <cstdint>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

bool DocumentedStatus(Kind kind, HRESULT hr)
{
    if (hr == S_OK || hr == E_OUTOFMEMORY)
        return true;
    // The boolean refuses a text by its status, a unit value answers S_FALSE
    // for a text it does not take whole, the spatial reference values
    // refuse an empty text, the enciphered string and the worker values
    // read none, the extent refuses a single name that names nothing, and the
    // generator a kind it does not know; a layer keeps a text that names no
    // data as its name.
    return (kind == Kind::Boolean && hr == E_FAIL) || (IsUnit(kind) && hr == S_FALSE) ||
           (IsSpatialReference(kind) && hr == E_FAIL) || (kind == Kind::EncryptedString && hr == S_FALSE) ||
           (kind == Kind::Extent && hr == E_FAIL) || (kind == Kind::WorkerArguments && hr == E_NOTIMPL) ||
           (kind == Kind::RandomNumberGenerator && hr == S_FALSE) ||
           (kind == Kind::RecordSet && hr == Download::kRefused) || (IsLayer(kind) && hr == S_FALSE) ||
           (IsProjectItem(kind) && hr == S_FALSE) || (kind == Kind::Graph && hr == S_FALSE) ||
           (kind == Kind::GraphDataTable && hr == S_FALSE);
}

// The numbered error the reader of the kind records for a text it cannot
// read (0: it records none).
LONG RefusalCode(Kind kind)
{
    switch (kind) {
    case Kind::Double:
        return kavo::kMessageNotANumber;
    case Kind::Long:
        return kavo::kMessageNotAWholeNumber;
    case Kind::Date:
        return kavo::kMessageNotADate;
    case Kind::LinearUnit:
    case Kind::ArealUnit:
        return kavo::kMessageLinearUnitNumber;
    case Kind::TimeUnit:
        return kavo::kMessageTimeUnitNumber;
    case Kind::Point:
        return kavo::kMessageNotAPoint;
    case Kind::Line:
        return kavo::kMessageNotALine;
    case Kind::Polygon:
        return kavo::kMessageNotAPolygon;
    case Kind::Envelope:
        return kavo::kMessageNotAnEnvelope;
    case Kind::CellSize:
        return kavo::kMessageNotACellSize;
    case Kind::RandomNumberGenerator:
        return kavo::kMessageUnknownGenerator;
    default:
        return 0;
    }
}

// The unit reader's code for an unknown unit name, which keeps the number
// read and takes the unknown unit.
LONG UnknownUnitCode(Kind kind)
{
    switch (kind) {
    case Kind::LinearUnit:
        return kavo::kMessageLinearUnitName;
    case Kind::ArealUnit:
        return kavo::kMessageArealUnitName;
    case Kind::TimeUnit:
        return kavo::kMessageTimeUnitName;
    default:
        return 0;
    }
}

} // namespace

// Each kind's texts: of a new value, the starting value and those read from
// its sample texts.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (int k = 0; k < kKindCount; ++k) {
        const auto kind = static_cast<Kind>(k);
        const auto values = SampleValues(kind);
        for (std::size_t i = 0; i < values.size(); ++i)
            seeds.Add(static_cast<std::uint8_t>(k + (i % 2) * kKindCount), Text::Utf16,
                      ReadableText(kind, values[i].get()).view());
    }
    seeds.Words(Text::Utf16, {L"Meters", L"Feet", L"DecimalDegrees", L"NauticalMilesInt", L"SquareMeters",
                              L"Hectares", L"Acres", L"Seconds", L"Days", L"Centuries", L"Unknown", L"DEFAULT",
                              L"MAXOF", L"MINOF", L"VALUE", L"STANDARD_C", L"ACM599", L"MERSENNE_TWISTER", L"true",
                              L"false", L"#", L"NaN", L"Infinity", L"e+308", L"2147483648", L";", L"'", L"\"",
                              L"Variables", L"Weights", L"Point", L"Line", L"GEOGCS[", L"PROJCS["});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Kind kind = KindFromByte(data[0]);
    const bool startsEmpty = (data[0] / kKindCount) % 2 == 0;
    const std::wstring input = WideFromBytes(data + 1, size - 1);

    try {
        if (kind == Kind::PairwiseWeightsTable || kind == Kind::GraphDataTable || IsLayer(kind))
            EnterEmptyFolder();
        ComPtr<IGPValue> value = startsEmpty ? NewValue(kind) : NewStartingValue(kind);
        ComPtr<IGPValue> before = startsEmpty ? NewValue(kind) : NewStartingValue(kind);
        BString text(input);

        ComPtr<IGPMessage> message;
        const HRESULT hr = value->SetAsText(text.get(), message.put());
        VALUE_FUZZ_CHECK(DocumentedStatus(kind, hr));
        if (hr == E_OUTOFMEMORY)
            return 0;

        // The hidden and enciphered strings and the layers that look their
        // text up as a map member only hand out no message; every other
        // reader does.
        const bool mapMemberText = IsLayer(kind) && (&LayerKindOf(kind) == &kavo::kGPDiagramLayerKind ||
                                                     &LayerKindOf(kind) == &kavo::kGPCatalogDynamicGroupLayerKind ||
                                                     &LayerKindOf(kind) == &kavo::kGPNetworkDatasetLayerKind ||
                                                     &LayerKindOf(kind) == &kavo::kGPKnowledgeGraphLayerKind ||
                                                     &LayerKindOf(kind) == &kavo::kGPTraceNetworkLayerKind ||
                                                     &LayerKindOf(kind) == &kavo::kGPUtilityNetworkLayerKind);
        VALUE_FUZZ_CHECK((kind == Kind::StringHidden || kind == Kind::EncryptedString || mapMemberText ||
                          IsProjectItem(kind) || kind == Kind::Graph) == !message);
        LONG code = 0;
        LONG type = 0;
        if (message) {
            VALUE_FUZZ_CHECK(message->get_ErrorCode(&code) == S_OK);
            VALUE_FUZZ_CHECK(message->get_Type(&type) == S_OK);
        }
        if (IsLayer(kind)) {
            // No project is open, so no text names a map member: the text is
            // the layer's name and its text form, whether or not it names
            // data, and the layer is empty only for an empty text.
            VALUE_FUZZ_CHECK(code == 0);
            VALUE_FUZZ_CHECK(IsEmptyValue(value.get()) == input.empty());
            BString printed;
            VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
            VALUE_FUZZ_CHECK(printed.view() == std::wstring_view(input));
            return 0;
        }
        if (kind == Kind::Graph) {
            // No graph file is read in the runs: every text is the name, and
            // the graph is empty only for an empty text.
            VALUE_FUZZ_CHECK(hr == S_FALSE);
            VALUE_FUZZ_CHECK(IsEmptyValue(value.get()) == input.empty());
            BString printed;
            VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
            VALUE_FUZZ_CHECK(printed.view() == std::wstring_view(input));
            return 0;
        }
        if (kind == Kind::GraphDataTable) {
            // A text that does not read leaves the table as it was; one that
            // reads and prints (a data source that opens nothing leaves a
            // field that does not) reads back to the same text. The chart may
            // hold series that no record reads, so the texts are compared.
            if (hr == S_FALSE) {
                VALUE_FUZZ_CHECK(code == kMessageInvalidValueTableText && type == GPMessageTypeError);
                VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
                return 0;
            }
            VALUE_FUZZ_CHECK(code == 0);
            BString printed;
            if (FAILED(value->GetAsText(printed.put())))
                return 0;
            ComPtr<IGPValue> again = NewValue(kind);
            ComPtr<IGPMessage> againMessage;
            VALUE_FUZZ_CHECK(again->SetAsText(printed.get(), againMessage.put()) == S_OK);
            BString reprinted;
            VALUE_FUZZ_CHECK(again->GetAsText(reprinted.put()) == S_OK);
            VALUE_FUZZ_CHECK(reprinted.view() == printed.view());
            return 0;
        }
        if (IsProjectItem(kind)) {
            // No project is open: every text is kept as the name, with no
            // path, so the value is empty whatever it held.
            VALUE_FUZZ_CHECK(hr == S_FALSE);
            VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
            BString printed;
            VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
            VALUE_FUZZ_CHECK(printed.view() == std::wstring_view(input));
            return 0;
        }
        if (kind == Kind::RecordSet) {
            // A service address is refused, since nothing is downloaded,
            // with the record set's number; any other text empties the
            // value. Either way the value is left empty.
            VALUE_FUZZ_CHECK((hr == S_OK && code == 0) ||
                             (hr == Download::kRefused && code == kavo::kMessageServiceNotLoaded &&
                              type == GPMessageTypeError));
            VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
            return 0;
        }
        if (kind == Kind::RasterBuilder) {
            // A raster type GDAL lists opens its builder, whose text reads
            // back to it; any other text empties the value with 822.
            VALUE_FUZZ_CHECK(hr == S_OK);
            VALUE_FUZZ_CHECK(code == 0 || (code == kavo::kMessageNoRasterType && type == GPMessageTypeError));
            VALUE_FUZZ_CHECK((code != 0) == IsEmptyValue(value.get()));
            if (code == 0)
                VALUE_FUZZ_CHECK(ReadsBack(kind, value.get()));
            return 0;
        }
        if (IsCoordinateDomain(kind)) {
            // Only the kind's own number, as an error; an XY value it
            // refuses stays as it was, a Z or M value empty. Whatever was
            // read prints.
            const LONG refusal = kind == Kind::XYDomain ? kavo::kXYDomainTextMessage : kavo::kRangeDomainTextMessage;
            VALUE_FUZZ_CHECK(hr == S_OK);
            VALUE_FUZZ_CHECK(code == 0 || (code == refusal && type == GPMessageTypeError));
            if (code != 0)
                VALUE_FUZZ_CHECK(kind == Kind::XYDomain ? SameValue(value.get(), before.get())
                                                        : IsEmptyValue(value.get()));
            BString printed;
            VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
            return 0;
        }
        if (kind == Kind::PairwiseWeightsTable) {
            // The outcome is the state: -3 and -4 empty the table, the other
            // failures keep it; the text form read prints a text that reads
            // back to the same text.
            VALUE_FUZZ_CHECK(hr == S_OK && code == 0);
            const LONG state = PairwiseState(value.get());
            VALUE_FUZZ_CHECK(state >= -6 && state <= 4);
            if (state == -3 || state == -4)
                VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
            else if (state < 0)
                VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
            BString printed;
            VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
            if (state != 0 || !printed.get())
                return 0;
            ComPtr<IGPValue> again = NewValue(kind);
            ComPtr<IGPMessage> againMessage;
            VALUE_FUZZ_CHECK(again->SetAsText(printed.get(), againMessage.put()) == S_OK);
            VALUE_FUZZ_CHECK(PairwiseState(again.get()) == 0);
            BString reprinted;
            VALUE_FUZZ_CHECK(again->GetAsText(reprinted.put()) == S_OK);
            VALUE_FUZZ_CHECK(reprinted.view() == printed.view());
            return 0;
        }
        if (IsSpatialReference(kind)) {
            // The message carries the platform's status; an error when it is
            // a failure, and then the value is empty.
            VALUE_FUZZ_CHECK((type == GPMessageTypeError) == FAILED(code));
            if (FAILED(hr) || FAILED(code))
                VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
            BString printed;
            VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
            return 0;
        }
        if (IsGeometry(kind)) {
            // A refused text leaves the value as it was (the envelope) or
            // empty; the extent's refusals are unnumbered errors and leave
            // the default kind. Whatever was read prints.
            VALUE_FUZZ_CHECK(code == 0 || code == RefusalCode(kind));
            if (code != 0 && kind != Kind::Envelope)
                VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
            if (code != 0 && kind == Kind::Envelope)
                VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
            if (kind == Kind::Extent && type == GPMessageTypeError)
                VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
            BString printed;
            VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
            return 0;
        }
        if (IsUnit(kind)) {
            VALUE_FUZZ_CHECK(code == 0 || code == RefusalCode(kind) || code == UnknownUnitCode(kind));
            VALUE_FUZZ_CHECK(code == 0 || type == GPMessageTypeError);
            // A unit name alone, or a number without its unit read.
            if (hr == S_FALSE && code == 0)
                return 0;
            if (code == RefusalCode(kind)) {
                VALUE_FUZZ_CHECK(hr == S_FALSE && SameValue(value.get(), before.get()));
                return 0;
            }
            if (!IsEmptyValue(value.get()) && !HoldsNonFiniteNumber(value.get()))
                VALUE_FUZZ_CHECK(ReadsBack(kind, value.get()));
            return 0;
        }
        // A number beyond the limits of the double or the long is out of range.
        const bool outOfRange = (kind == Kind::Double || kind == Kind::Long) && code == kavo::kMessageOutOfRange;
        VALUE_FUZZ_CHECK(code == 0 || code == RefusalCode(kind) || outOfRange);
        VALUE_FUZZ_CHECK(code == 0 || type == GPMessageTypeError);

        const bool refused = hr != S_OK || code != 0;
        if (refused) {
            VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
            return 0;
        }
        if (IsWorker(kind)) {
            VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
            return 0;
        }
        if (input.empty())
            VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
        VALUE_FUZZ_CHECK(IsEmptyValue(value.get()) || ReadsBack(kind, value.get()));
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
