/*
 * Tests a unit value by handing altered copies of it to two held domains and merging their answers
 * into one message. CheckValue unpacks the value, ValueForDomain and UnitCopy prepare a copy for
 * each held domain, and HeldMessage collects what that domain says. The three unit codes are the
 * targets of the conversion, so changing one changes what the value domain is asked. Stream, XML,
 * copy and comparison code all carry the same five members: the two domains and the three codes.
 * Reading relies on the order in which writing put them.
 */
#include "domains/GPUnitDomain.h"

#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GeoprocessingUnits.h"
#include "values/GPTimeUnit.h"
#include "values/XmlMembers.h"
#include "veltraxis/UnitInterfaces.h"

namespace kavo {
namespace {

// Save writes this number first and Load reads it back before anything else. Load knows one
// layout, so a change to the fields needs a new number and a branch there.
constexpr SHORT kVersion = 1;
// The three unit codes share one element name, in the order linear, areal,
// time.
constexpr wchar_t kUnitsElement[] = L"Units";
// Written when the printed time unit has no blank to split at.
constexpr wchar_t kUnknownTimeUnits[] = L"Unknown";

// A copy of a unit value for a held domain: with its number converted into
// target and target as its units, or with the number 0 and its own units.
template <class Unit>
HRESULT UnitCopy(IGPValue* value, Unit* unit, LONG target, bool zeroNumber, ComPtr<IGPValue>& copy)
{
    // The work is done on a copy because the caller's value must keep its own number and units.
    RETURN_IF_FAILED(CopyOf(value, copy));
    auto copiedUnit = QueryAs<Unit>(copy.get());
    RETURN_HR_IF(E_FAIL, !copiedUnit);
    // No conversion is tried on this path, so the units domain can judge a unit even where
    // converting its number would fail.
    if (zeroNumber)
        return copiedUnit->put_Value(0.0);
    double converted = 0.0;
    // The conversion is asked of the original, which still holds the old number and units. The
    // copy then gets both results: 2 kilometres with metres as target becomes 2000 metres. Storing
    // the number without the units would leave 2000 kilometres.
    RETURN_IF_FAILED(unit->ConvertValue(target, &converted));
    RETURN_IF_FAILED(copiedUnit->put_Value(converted));
    return copiedUnit->put_Units(target);
}

// A held domain's message for the value; none when there is no domain.
HRESULT HeldMessage(IGPDomain* domain, IGPValue* value, ComPtr<IGPMessage>& message)
{
    // Cleared first, so that without a domain the caller sees null and not an earlier message.
    message.reset();
    if (!domain)
        return S_OK;
    // The held domain's status says only what its message says.
    domain->CheckValue(value, message.put());
    return S_OK;
}

// Whether the other's held domain equals this one's at one place: both
// absent, or the other's (which can compare) finds this one's equal.
bool SamePlace(IGPDomain* other, IGPDomain* mine)
{
    auto clone = QueryAs<IClone>(other);
    if (!clone)
        return !mine;
    // A place filled on one side only makes the two differ. The result in equal is read only after
    // the comparison has succeeded, so a failing comparison counts as different.
    auto own = QueryAs<IClone>(mine);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return own && SUCCEEDED(clone->IsEqual(own.get(), &equal)) && equal;
}

} // namespace

// The domain objects are held as given, not copied, so a later change made to one of them through
// another pointer shows here too. Null empties a place, and CheckValue then skips it.
HRESULT GPUnitDomain::SetDomains(IGPDomain* valueDomain, IGPDomain* unitsDomain)
{
    valueDomain_ = ComPtr<IGPDomain>(valueDomain);
    unitsDomain_ = ComPtr<IGPDomain>(unitsDomain);
    SetChanged();
    return S_OK;
}

// Both pointers are tested before either is written, so a call that lacks one leaves the other
// untouched. The caller receives the held objects themselves, each with a reference to release, or
// null for an empty place.
HRESULT GPUnitDomain::GetDomains(IGPDomain** valueDomain, IGPDomain** unitsDomain)
{
    RETURN_HR_IF(E_POINTER, !valueDomain || !unitsDomain);
    *valueDomain = QueryAs<IGPDomain>(valueDomain_.get()).detach();
    *unitsDomain = QueryAs<IGPDomain>(unitsDomain_.get()).detach();
    return S_OK;
}

// The code is stored without a range check and marks the domain changed even when it equals the
// old one. It is first put to use when a value is converted or the domain is written.
HRESULT GPUnitDomain::PutUnits(LONG& member, LONG units) noexcept
{
    member = units;
    SetChanged();
    return S_OK;
}

HRESULT GPUnitDomain::put_LinearUnits(LONG units) { return PutUnits(linearUnits_, units); }
HRESULT GPUnitDomain::put_AreaUnits(LONG units) { return PutUnits(areaUnits_, units); }
HRESULT GPUnitDomain::put_TimeUnits(LONG units) { return PutUnits(timeUnits_, units); }

HRESULT GPUnitDomain::get_LinearUnits(LONG* units)
{
    RETURN_IF_NULL_OUT(units);
    *units = linearUnits_;
    return S_OK;
}

HRESULT GPUnitDomain::get_AreaUnits(LONG* units)
{
    RETURN_IF_NULL_OUT(units);
    *units = areaUnits_;
    return S_OK;
}

HRESULT GPUnitDomain::get_TimeUnits(LONG* units)
{
    RETURN_IF_NULL_OUT(units);
    *units = timeUnits_;
    return S_OK;
}

HRESULT GPUnitDomain::get_OpenGxObjectFilters(IArray** filters)
{
    // Success comes with a null array here, not an empty one, so callers have to test the pointer.
    CLEAR_OUT_OR_RETURN(filters);
    return S_OK;
}

// The first unit interface the value answers to picks the target code. With metres as the linear
// units, 2 kilometres reaches the value domain as 2000 metres and the units domain as 0
// kilometres. A value that is no unit is passed on as it is, uncopied. The caller must keep its
// own reference to the value, since given is overwritten during the copying.
HRESULT GPUnitDomain::ValueForDomain(IGPValue* value, bool forUnits, ComPtr<IGPValue>& given) const
{
    given = ComPtr<IGPValue>(value);
    if (auto linear = QueryAs<IGPLinearUnit>(value))
        return UnitCopy(value, linear.get(), linearUnits_, forUnits, given);
    if (auto areal = QueryAs<IGPArealUnit>(value))
        return UnitCopy(value, areal.get(), areaUnits_, forUnits, given);
    if (auto time = QueryAs<IGPTimeUnit>(value))
        return UnitCopy(value, time.get(), timeUnits_, forUnits, given);
    return S_OK;
}

// A refused value still gives S_OK, so callers must read the message to learn the verdict. A
// failure to unpack or convert the value ends the check with a failure status and no message,
// unlike a failure inside a held domain.
HRESULT GPUnitDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPValue> tested;
    RETURN_IF_FAILED(UnpackValue(value, tested.put()));

    ComPtr<IGPMessage> valueMessage;
    ComPtr<IGPMessage> unitsMessage;
    // Each held domain gets a separate copy, because the two need different numbers and units.
    if (valueDomain_) {
        ComPtr<IGPValue> given;
        RETURN_IF_FAILED(ValueForDomain(tested.get(), false, given));
        RETURN_IF_FAILED(HeldMessage(valueDomain_.get(), given.get(), valueMessage));
    }
    if (unitsDomain_) {
        ComPtr<IGPValue> given;
        RETURN_IF_FAILED(ValueForDomain(tested.get(), true, given));
        RETURN_IF_FAILED(HeldMessage(unitsDomain_.get(), given.get(), unitsMessage));
    }

    // Either message may be null here, when its place is empty or its domain gave none. A message
    // that does not count as an error is dropped, and the caller gets a new plain one in its
    // stead.
    const bool valueError = ReportsError(valueMessage.get());
    const bool unitsError = ReportsError(unitsMessage.get());
    ComPtr<IGPMessage> handedOut;
    // The list keeps a fixed order, the value domain's message before the units domain's.
    if (valueError && unitsError) {
        ComPtr<IGPMessageList> list;
        RETURN_IF_FAILED(NewMessageList(list));
        RETURN_IF_FAILED(list->AddMessage(valueMessage.get()));
        RETURN_IF_FAILED(list->AddMessage(unitsMessage.get()));
        handedOut = list.query<IGPMessage>();
        RETURN_HR_IF_NULL(E_FAIL, handedOut);
    } else if (valueError) {
        handedOut = valueMessage;
    } else if (unitsError) {
        handedOut = unitsMessage;
    } else {
        RETURN_IF_FAILED(NewPlainMessage(handedOut));
    }
    *message = handedOut.detach();
    return S_OK;
}

// The order of the writes is the format: Load reads the same five items in the same sequence, with
// nothing in between to tell them apart.
HRESULT GPUnitDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(WriteStreamVersion(stream, kVersion));
    RETURN_FAIL_IF_FAILED(SaveObject(stream, valueDomain_.get(), clearDirty));
    RETURN_FAIL_IF_FAILED(SaveObject(stream, unitsDomain_.get(), clearDirty));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, linearUnits_));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, areaUnits_));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, timeUnits_));
    // Reached only after all writes have worked, so a failure part way does not count as a save.
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPUnitDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kVersion, version));
    // Each place is replaced as it is read.
    RETURN_FAIL_IF_FAILED(LoadObject(stream, valueDomain_));
    RETURN_FAIL_IF_FAILED(LoadObject(stream, unitsDomain_));
    // The codes are read into locals first, so a stream that ends among them leaves the three old
    // codes in place. The held domains have been replaced by then.
    LONG linear = 0;
    LONG area = 0;
    LONG time = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, linear)) || FAILED(OxStreamRead(stream, area)) ||
                             FAILED(OxStreamRead(stream, time)));
    linearUnits_ = linear;
    areaUnits_ = area;
    timeUnits_ = time;
    // The members now match the stream, so there is nothing left to save.
    changed_ = false;
    return S_OK;
}

// Gets the name by printing a time value of 1 and keeping what follows the first blank: "1 Hours"
// gives "Hours". A name that itself holds blanks stays whole. Deserialize goes the other way by
// putting "1 " in front of the name.
HRESULT GPUnitDomain::TimeUnitsText(std::wstring& text) const
{
    ComPtr<IGPTimeUnit> time;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPTimeUnit, time)) || !time);
    RETURN_IF_FAILED(time->put_Value(1.0));
    RETURN_IF_FAILED(time->put_Units(timeUnits_));
    BString printed;
    RETURN_IF_FAILED(QueryAs<IGPValue>(time.get())->GetAsText(printed.put()));
    const std::size_t blank = printed.view().find(L' ');
    text = blank == std::wstring_view::npos ? std::wstring(kUnknownTimeUnits) : printed.str().substr(blank + 1);
    return S_OK;
}

HRESULT GPUnitDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> array;
        RETURN_IF_FAILED(NewXmlItemArray(kDomainItemType, array));
        // Both places are added without a test for null, because Deserialize goes by position:
        // index 0 is the value domain and index 1 the units domain.
        RETURN_IF_FAILED(array->Add(valueDomain_.get()));
        RETURN_IF_FAILED(array->Add(unitsDomain_.get()));
        RETURN_IF_FAILED(XmlWriteObject(data, kDomainArrayElement, array.get()));
        std::wstring time;
        // Worked out before the first units text is written, so a failure here leaves none of the
        // three in the output.
        RETURN_IF_FAILED(TimeUnitsText(time));
        RETURN_IF_FAILED(XmlWriteString(data, kUnitsElement, GeoprocessingUtil::ConvertUnitsToXMLString(linearUnits_)));
        RETURN_IF_FAILED(
            XmlWriteString(data, kUnitsElement, GeoprocessingUtil::ConvertAreaUnitsToXMLString(areaUnits_)));
        return XmlWriteString(data, kUnitsElement, time);
    });
}

HRESULT GPUnitDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    // Set before anything is read, so the domain counts as changed even if reading stops early.
    SetChanged();
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> array;
        const HRESULT found = XmlReadArray(data, kDomainArrayElement, kDomainArrayType, array);
        RETURN_FAIL_IF_FAILED(found);
        // Without the array the call succeeds and leaves the domains and the unit codes as they
        // were, even if units texts are present.
        if (found != S_OK)
            return S_OK;
        // An index that cannot be read, or an item that is no domain, gives an empty place. An
        // array of one item therefore clears the units domain.
        const auto domainAt = [&](LONG index) {
            ComPtr<IUnknown> item;
            if (FAILED(array->get_Element(index, item.put())))
                item.reset();
            return QueryAs<IGPDomain>(item.get());
        };
        valueDomain_ = domainAt(0);
        unitsDomain_ = domainAt(1);

        String text;
        // The shared name makes the position the only key: 0, 1 and 2 are linear, areal and time.
        // A text that is absent leaves its code unchanged.
        if (XmlReadStringAt(data, kUnitsElement, 0, text) == S_OK)
            linearUnits_ = GeoprocessingUtil::ConvertXMLStringToUnits(text.view());
        if (XmlReadStringAt(data, kUnitsElement, 1, text) == S_OK)
            areaUnits_ = GeoprocessingUtil::ConvertXMLStringToAreaUnits(text.view());
        if (XmlReadStringAt(data, kUnitsElement, 2, text) == S_OK) {
            ComPtr<IGPTimeUnit> time;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPTimeUnit, time)) || !time);
            ComPtr<IGPMessage> message;
            BString named(L"1 " + std::wstring(text.view()));
            LONG units = 0;
            // The code is taken over only when the text was understood and its units could be
            // read; otherwise the old one stays and the call still succeeds.
            if (SUCCEEDED(QueryAs<IGPValue>(time.get())->SetAsText(named.get(), message.put())) &&
                SUCCEEDED(time->get_Units(&units)))
                timeUnits_ = units;
        }
        return S_OK;
    });
}

HRESULT GPUnitDomain::Assign(IClone* source)
{
    ComPtr<IGPUnitDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    ComPtr<IGPDomain> theirValue;
    ComPtr<IGPDomain> theirUnits;
    LONG linear = 0;
    LONG area = 0;
    LONG time = 0;
    RETURN_IF_FAILED(other->GetDomains(theirValue.put(), theirUnits.put()));
    RETURN_IF_FAILED(other->get_LinearUnits(&linear));
    RETURN_IF_FAILED(other->get_AreaUnits(&area));
    RETURN_IF_FAILED(other->get_TimeUnits(&time));
    // Each held domain is copied, so that the two unit domains stay apart.
    ComPtr<IGPDomain> valueCopy;
    ComPtr<IGPDomain> unitsCopy;
    RETURN_IF_FAILED(CopyOf(theirValue.get(), valueCopy));
    RETURN_IF_FAILED(CopyOf(theirUnits.get(), unitsCopy));
    // From here on no step returns a failure, so the five members change together or not at all.
    valueDomain_ = std::move(valueCopy);
    unitsDomain_ = std::move(unitsCopy);
    linearUnits_ = linear;
    areaUnits_ = area;
    timeUnits_ = time;
    SetChanged();
    return S_OK;
}

HRESULT GPUnitDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPUnitDomain> domain;
    // No domain here means that the helper has already settled the answer, and its status is
    // passed on.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    ComPtr<IGPDomain> theirValue;
    ComPtr<IGPDomain> theirUnits;
    LONG linear = 0;
    LONG area = 0;
    LONG time = 0;
    RETURN_IF_FAILED(domain->GetDomains(theirValue.put(), theirUnits.put()));
    // Like is compared with like, value domain with value domain. On a mismatch, equal keeps what
    // EqualitySource put there.
    if (!SamePlace(theirValue.get(), valueDomain_.get()) || !SamePlace(theirUnits.get(), unitsDomain_.get()))
        return S_OK;
    RETURN_IF_FAILED(domain->get_LinearUnits(&linear));
    RETURN_IF_FAILED(domain->get_AreaUnits(&area));
    RETURN_IF_FAILED(domain->get_TimeUnits(&time));
    const bool same = linear == linearUnits_ && area == areaUnits_ && time == timeUnits_;
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
