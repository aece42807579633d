/*
 * Holds a list of other domains and passes a value as soon as one of them reports no problem with
 * it. The member array is the state every method shares: the editing methods change it and mark
 * the domain changed, while checking, filter gathering, saving and comparing walk it in order. An
 * entry may be null, and the methods that hand out, check, copy or compare members handle that
 * case explicitly. Load, Deserialize and Assign empty the array before refilling it, so a failure
 * during the refill leaves a shorter list.
 */
#include "domains/GPCompositeDomain.h"

#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"

#include <vector>

namespace kavo {
namespace {

constexpr SHORT kVersion = 1;
// What a member without browse filters of its own adds.
constexpr wchar_t kDataTypeFilter[] = L"filter_datatype";

// Whether two entries hold equal domains (other's IsEqual with mine), or
// are both empty.
bool SameEntry(IGPDomain* other, IGPDomain* mine)
{
    // Two empty entries match, and an empty one never matches a domain; without this test the
    // queries below would make two empty entries differ.
    if (!other || !mine)
        return !other && !mine;
    auto clone = QueryAs<IClone>(other);
    auto own = QueryAs<IClone>(mine);
    VARIANT_BOOL equal = VARIANT_FALSE;
    // A domain without IClone, or a comparison that fails, counts as different.
    return clone && own && SUCCEEDED(clone->IsEqual(own.get(), &equal)) && equal;
}

} // namespace

void GPCompositeDomain::RemoveAllDomains() noexcept
{
    members_.Clear();
    // Set even when the list was already empty. Assign relies on this mark, because it refills the
    // array directly and not through AddDomain.
    SetChanged();
}

HRESULT GPCompositeDomain::get_DomainCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = members_.Count();
    return S_OK;
}

HRESULT GPCompositeDomain::get_Domain(LONG index, IGPDomain** domain)
{
    CLEAR_OUT_OR_RETURN(domain);
    RETURN_HR_IF(E_INVALIDARG, !members_.InRange(index));
    IGPDomain* member = members_[index];
    // An empty entry is a success with a null result, so a caller has to test the pointer as well
    // as the HRESULT.
    if (!member)
        return S_OK;
    return QueryTo<IGPDomain>(member, domain);
}

HRESULT GPCompositeDomain::AddDomain(IGPDomain* domain)
{
    RETURN_IF_FAILED(members_.Append(domain));
    SetChanged();
    return S_OK;
}

HRESULT GPCompositeDomain::RemoveDomain(LONG index)
{
    RETURN_HR_IF(E_INVALIDARG, !members_.InRange(index));
    members_.RemoveAt(index);
    SetChanged();
    return S_OK;
}

HRESULT GPCompositeDomain::ReplaceDomain(LONG index, IGPDomain* domain)
{
    RETURN_HR_IF(E_INVALIDARG, !members_.InRange(index));
    members_.Replace(index, domain);
    SetChanged();
    return S_OK;
}

HRESULT GPCompositeDomain::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    if (members_.Count() == 0)
        return S_OK;
    BrowseFilterList list;
    RETURN_IF_FAILED(list.Start());
    for (IGPDomain* member : members_) {
        // Reset for each member, so the fallback text stands at the position of the member that
        // offered nothing.
        bool offered = false;
        RETURN_IF_FAILED(list.AddFiltersOf(member, offered));
        if (!offered)
            RETURN_IF_FAILED(list.AddText(kDataTypeFilter));
    }
    return list.HandOut(filters, true);
}

HRESULT GPCompositeDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPValue> tested;
    RETURN_IF_FAILED(UnpackValue(value, tested.put()));
    ComPtr<IGPMessageList> list;
    RETURN_IF_FAILED(NewMessageList(list));
    // A member's check may change the list of members: visit a copy.
    std::vector<ComPtr<IGPDomain>> members;
    RETURN_IF_FAILED(Boundary([&] {
        // Each copy holds its own reference, so a member removed during the check stays alive
        // until the loop has finished.
        for (IGPDomain* member : members_)
            members.emplace_back(member);
        return S_OK;
    }));
    for (const ComPtr<IGPDomain>& member : members) {
        ComPtr<IGPMessage> memberMessage;
        if (member)
            RETURN_IF_FAILED(member->CheckValue(tested.get(), memberMessage.put()));
        else if (FAILED(NewPlainMessage(memberMessage)))
            continue;
        // A member that succeeds without a message neither settles the check nor adds to the list.
        if (!memberMessage)
            continue;
        RETURN_IF_FAILED(list->AddMessage(memberMessage.get()));
        // With three members where the first objects and the second reports no problem, the
        // second's message is returned alone, the collected list is dropped and the third is not
        // asked.
        if (ReportsNoProblem(memberMessage.get())) {
            *message = memberMessage.detach();
            return S_OK;
        }
    }
    // Reached when no member settled the check, which includes a domain without members: the list
    // is then empty.
    return QueryTo<IGPMessage>(list, message);
}

HRESULT GPCompositeDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(WriteStreamVersion(stream, kVersion));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(members_.Count())));
    for (IGPDomain* member : members_)
        RETURN_FAIL_IF_FAILED(SaveObject(stream, member, clearDirty));
    // Runs only after every member was written, so a save that fails part way does not reach it.
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPCompositeDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kVersion, version));
    LONG count = 0;
    // Version and count are read before the old members go, so a stream that fails here leaves the
    // list as it was.
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, kOxStreamLeastObjectBytes));
    RemoveAllDomains();
    // The count comes from the stream: nothing is reserved by it, and a
    // read past the end ends the load with the members read so far.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDomain> member;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, member));
        RETURN_IF_FAILED(members_.Append(member.get()));
    }
    return S_OK;
}

HRESULT GPCompositeDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    // The array element is left out for an empty list; Deserialize accepts its absence as no
    // members.
    if (members_.Count() == 0)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> array;
        RETURN_IF_FAILED(NewXmlItemArray(kDomainItemType, array));
        for (IGPDomain* member : members_)
            RETURN_IF_FAILED(array->Add(member));
        return XmlWriteObject(data, kDomainArrayElement, array.get());
    });
}

HRESULT GPCompositeDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    return Boundary([&]() -> HRESULT {
        RemoveAllDomains();
        ComPtr<IArray> array;
        // A success other than S_OK means there is no array to read, and the domain stays empty;
        // every failure becomes E_FAIL.
        if (const HRESULT found = XmlReadArray(data, kDomainArrayElement, kDomainArrayType, array); found != S_OK)
            return FAILED(found) ? E_FAIL : S_OK;
        return ForEachArrayItem<IGPDomain>(array.get(), [&](IGPDomain* domain) { return AddDomain(domain); });
    });
}

HRESULT GPCompositeDomain::Assign(IClone* source)
{
    ComPtr<IGPCompositeDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    return Boundary([&]() -> HRESULT {
        // The copies are made aside first, so that a domain assigned from
        // itself keeps its members.
        LONG count = 0;
        RETURN_IF_FAILED(other->get_DomainCount(&count));
        std::vector<ComPtr<IGPDomain>> copies;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPDomain> member;
            RETURN_IF_FAILED(other->get_Domain(i, member.put()));
            ComPtr<IClone> copy;
            // A member that cannot be cloned still takes a place, so indexes match the source: if
            // the second of three has no IClone, the result is copy, null, copy.
            if (auto clone = QueryAs<IClone>(member.get()); clone && SUCCEEDED(clone->Clone(copy.put())))
                copies.push_back(QueryAs<IGPDomain>(copy.get()));
            else
                copies.emplace_back();
        }
        RemoveAllDomains();
        for (const ComPtr<IGPDomain>& copy : copies)
            RETURN_IF_FAILED(members_.Append(copy.get()));
        return S_OK;
    });
}

HRESULT GPCompositeDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPCompositeDomain> domain;
    // A null domain means EqualitySource has already settled the answer, and its result is
    // returned as it is.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    LONG count = 0;
    if (FAILED(domain->get_DomainCount(&count)) || count != members_.Count())
        return S_OK;
    // Entries are compared by position, so the same members in another order make the domains
    // different.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDomain> member;
        if (FAILED(domain->get_Domain(i, member.put())) || !SameEntry(member.get(), members_[i]))
            return S_OK;
    }
    *equal = VARIANT_TRUE;
    return S_OK;
}

} // namespace kavo
