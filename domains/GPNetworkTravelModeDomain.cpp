/*
 * Keeps a list of unit types and accepts a travel mode when its unit type is in that list; a
 * second class turns a network dataset's travel modes into a coded list to choose from. The two
 * meet in GetChoices, which hands each usable mode to CheckValue of the given domain and drops
 * those it turns down. The stream form stores the types as numbers and the XML form as words, so
 * the table and two helpers at the top translate between them. Copying and comparing go through
 * the interface of the other object, not its fields.
 */
#include "domains/GPNetworkTravelModeDomain.h"

#include "domains/TypeArrayXml.h"
#include "elemfound/DataElement.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "elemfound/GPLayer.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ILayerKinds.h"

#include <array>
#include <string_view>
#include <vector>

namespace kavo {
namespace {

// The unit types' words, by value.
constexpr std::array<std::wstring_view, 3> kUnitTypeWords{
    L"kavoNetworkTravelModeUnitsDomainTypeOther",
    L"kavoNetworkTravelModeUnitsDomainTypeTime",
    L"kavoNetworkTravelModeUnitsDomainTypeDistance",
};

// Nothing for the ten oldest documents of the newer line, version 1 from
// the eleventh (205) on; nothing for the older line.
constexpr std::array<SaveVersionEntry, 11> kNewerLineVersions{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1};
constexpr std::array<SaveVersionEntry, 1> kOlderLineVersions{-1};
// The highest version Load accepts; it has to match the last entry of the newer line's table,
// which is what Save writes.
constexpr SHORT kDomainVersion = 1;
// Must agree with the place of the first entry other than -1 in the newer line's table, index 10.
constexpr kavoTerrixVersion kSupportedFrom = 205;

// A value outside 0 to 2 is written as the word of 0.
HRESULT UnitTypeWord(LONG type, BSTR* word)
{
    // The range is tested while the value is still signed, since -1 cast to size_t would index far
    // past the table. 2 gives the distance word; 3 gives the word of 0 and so comes back from XML
    // as 0.
    const std::size_t index = type >= 0 && type < static_cast<LONG>(kUnitTypeWords.size()) ? static_cast<std::size_t>(type) : 0;
    return CopyToBstr(kUnitTypeWords[index], word);
}

// Words compared exactly; any other word reads 0.
HRESULT UnitTypeOfWord(BSTR word, LONG* type)
{
    *type = 0;
    // No early exit is needed: the three words differ, so at most one matches, and without a match
    // the 0 set above stays.
    for (std::size_t i = 0; i < kUnitTypeWords.size(); ++i)
        if (BstrView(word) == kUnitTypeWords[i])
            *type = static_cast<LONG>(i);
    return S_OK;
}

// The network dataset element behind a dependency value; none (S_OK) when
// there is none.
HRESULT NetworkElementOf(IUnknown* dependency, ComPtr<IDataElement>& element)
{
    // The dependency may be the element itself, in which case no utility object has to be created.
    element = QueryAs<IDataElement>(dependency);
    if (element)
        return S_OK;
    ComPtr<IGPUtilities4> utilities;
    RETURN_HR_IF(E_UNEXPECTED, FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(utilities->UnpackGPValue(dependency, unpacked.put()));
    // A layer is not the element but leads to it, so it is asked for the element it shows.
    if (QueryAs<IGPNetworkDatasetLayer>(unpacked.get())) {
        auto layer = QueryAs<IGPLayer>(unpacked.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, layer);
        return layer->get_DataElement(element.put());
    }
    // May leave the element null and still succeed; GetChoices then finds no network dataset and
    // answers S_FALSE.
    element = QueryAs<IDataElement>(unpacked.get());
    return S_OK;
}

} // namespace

// --- GPNetworkTravelModeDomain -----------------------------------------------------------

HRESULT GPNetworkTravelModeDomain::RemoveUnitType(LONG unitType)
{
    // A loop, because Load keeps repeats: with 1, 2, 1 in the list, removing 1 has to leave just
    // 2. A type that is not listed skips the loop and still gives S_OK.
    while (types_.Contains(unitType))
        RETURN_IF_FAILED(types_.Remove(unitType));
    SetChanged();
    return S_OK;
}

HRESULT GPNetworkTravelModeDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    ComPtr<IGPMessageCode> code;
    // The message is made before the value is looked at, so that both refusals below have a code
    // object to write to.
    RETURN_IF_FAILED(NewDomainMessage(message, code));
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    auto mode = QueryAs<ITravelMode>(unpacked.get());
    if (!mode)
        return RejectValueWithoutArgument(code.get(), kNotATravelModeMessage);
    // A mode that cannot tell its unit type is refused with the same message as one whose type is
    // not listed.
    LONG units = -1;
    if (SUCCEEDED(mode->get_UnitsDomainType(&units)) && types_.Contains(units))
        return AcceptValue(*message);
    return RejectValueWithoutArgument(code.get(), kUnitTypeNotAllowedMessage);
}

HRESULT GPNetworkTravelModeDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, stream);
    const SHORT version = DomainSaveVersion(stream, kNewerLineVersions, kOlderLineVersions);
    // -1 means that the target document version has no form for this domain: not even a version
    // number is written, and Saved is not reached.
    if (version == -1)
        return S_OK;
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_FAIL_IF_FAILED(types_.Write(stream));
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPNetworkTravelModeDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kDomainVersion, version));
    // Repeats in the stream are kept as they stand, so the count and the indexes match what was
    // saved.
    RETURN_FAIL_IF_FAILED(types_.Read(stream, EnumerationList::Repeats::Kept));
    changed_ = false;
    return S_OK;
}

// The XML form: the unit types by their words.
constexpr auto GPNetworkTravelModeDomain::XmlForm()
{
    // Reading and writing share this one description, so a change here alters both. The return
    // type is deduced, which is why the definition has to stand above Serialize and Deserialize.
    return std::tuple{XmlListOf(&GPNetworkTravelModeDomain::types_)
                          .InXml(kTypeArrayElement, NamesBy<&UnitTypeWord, &UnitTypeOfWord>(), Unnamed::LeftOut,
                                 OtherArray::Passed)};
}

HRESULT GPNetworkTravelModeDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeMembers(data, Identity, *this, XmlForm());
}

HRESULT GPNetworkTravelModeDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    RETURN_FAIL_IF_FAILED(DeserializeMembers(data, *this, XmlForm()));
    return S_OK;
}

HRESULT GPNetworkTravelModeDomain::Assign(IClone* source)
{
    ComPtr<IGPNetworkTravelModeDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    LONG count = 0;
    RETURN_IF_FAILED(other->get_UnitTypeCount(&count));
    std::vector<LONG> read;
    // The source is read in full before the own list is cleared, so a source that fails halfway
    // leaves this domain as it was. push_back can throw, hence the Boundary around the loop.
    RETURN_IF_FAILED(Boundary([&]() -> HRESULT {
        for (LONG i = 0; i < count; ++i) {
            LONG type = 0;
            RETURN_IF_FAILED(other->get_UnitType(i, &type));
            read.push_back(type);
        }
        return S_OK;
    }));
    types_.Clear();
    for (const LONG type : read)
        RETURN_IF_FAILED(AddUnitType(type));
    // Also covers an empty source, for which the loop above adds nothing.
    SetChanged();
    return S_OK;
}

HRESULT GPNetworkTravelModeDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPNetworkTravelModeDomain> domain;
    // A null domain means there is nothing to compare, and hr is already the answer.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    LONG count = 0;
    RETURN_IF_FAILED(domain->get_UnitTypeCount(&count));
    // With equal counts one index serves both lists below. Order matters: 1, 2 against 2, 1 passes
    // this test and then differs at index 0.
    if (count != types_.Count())
        return S_OK;
    LONG index = 0;
    for (const LONG mine : types_) {
        LONG theirs = 0;
        RETURN_IF_FAILED(domain->get_UnitType(index++, &theirs));
        if (theirs != mine)
            return S_OK;
    }
    *equal = VARIANT_TRUE;
    return S_OK;
}

HRESULT GPNetworkTravelModeDomain::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    // A plain number comparison: 204 gives false, 205 and above give true.
    RETURN_IF_NULL_OUT(supported);
    *supported = version >= kSupportedFrom ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPNetworkTravelModeDomain::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    // Success with a null replacement, so a caller has to test the pointer and not just the
    // result.
    CLEAR_OUT_OR_RETURN(replacement);
    return S_OK;
}

// --- GPNetworkTravelModeChoiceList -------------------------------------------------------

HRESULT GPNetworkTravelModeChoiceList::GetChoices(IArray* dependencies, IGPDomain* domain,
                                                  IGPCodedValueDomain** choices)
{
    // Cleared first, so that every S_FALSE below comes with a null list.
    CLEAR_OUT_OR_RETURN(choices);
    if (!dependencies)
        return S_FALSE;
    // A domain of another kind does not filter; all usable modes are then offered.
    const bool filters = QueryAs<IGPNetworkTravelModeDomain>(domain) != nullptr;
    LONG count = 0;
    RETURN_IF_FAILED(dependencies->get_Count(&count));
    if (count < 1)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> first;
        // The first dependency alone decides; later ones are not looked at.
        RETURN_IF_FAILED(dependencies->get_Element(0, first.put()));
        ComPtr<IDataElement> element;
        RETURN_IF_FAILED(NetworkElementOf(first.get(), element));
        auto network = QueryAs<IDENetworkDataset>(element.get());
        if (!network)
            return S_FALSE;
        ComPtr<IArray> modes;
        RETURN_IF_FAILED(network->get_TravelModes(modes.put()));
        LONG modeCount = 0;
        // A failing count is treated like a dataset without modes, not as an error.
        if (!modes || FAILED(modes->get_Count(&modeCount)) || modeCount < 1)
            return S_FALSE;
        ComPtr<IGPCodedValueDomain> coded;
        RETURN_HR_IF(E_OUTOFMEMORY, FAILED(OxCreateInstance(CLSID_GPCodedValueDomain, coded)) || !coded);
        for (LONG i = 0; i < modeCount; ++i) {
            ComPtr<IUnknown> item;
            RETURN_IF_FAILED(modes->get_Element(i, item.put()));
            auto mode = QueryAs<ITravelMode>(item.get());
            auto value = QueryAs<IGPValue>(item.get());
            // Both faces are needed: the value becomes the code and the mode supplies its name. An
            // item lacking either is passed over.
            if (!mode || !value)
                continue;
            if (filters) {
                ComPtr<IGPMessage> message;
                // The result alone matters here; the message goes away with its pointer at the end
                // of the turn.
                if (domain->CheckValue(value.get(), message.put()) == S_FALSE)
                    continue;
            }
            BString name;
            RETURN_IF_FAILED(mode->get_Name(name.put()));
            RETURN_IF_FAILED(coded->AddCode(value.get(), name.get()));
        }
        // Handed out after the loop, so an error on the way leaves the caller without a
        // half-filled list. If the filter drops every mode, the caller gets an empty list, not
        // S_FALSE.
        return QueryTo<IGPCodedValueDomain>(coded, choices);
    });
}

} // namespace kavo
