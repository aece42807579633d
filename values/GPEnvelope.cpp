/*
 * Presents an envelope geometry object as a value whose bounds, text, XML form and extent all work
 * on that one object. The constructor creates it, and later code either changes it in place or
 * replaces it with another non-null one, which is why the methods use envelope_ without testing
 * it. Text ends in PutCoords, XML and copying in putref_Envelope, and SetExtent uses a temporary
 * GPExtent to work out the box.
 */
#include "values/GPEnvelope.h"

#include "com/errors.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPExtent.h"
#include "values/NumberTokens.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <new>

namespace kavo {
namespace {

constexpr wchar_t kExtentElement[] = L"Extent";

HRESULT NewEmptyEnvelope(ComPtr<IEnvelope>& envelope)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_Envelope, envelope));
    RETURN_HR_IF_NULL(E_FAIL, envelope);
    return envelope->SetEmpty();
}

} // namespace

GPEnvelope::GPEnvelope(IUnknown* outer) : RecordValue(outer, Identity)
{
    // A constructor has no HRESULT to return, so a failure is thrown, as bad_alloc whatever its
    // cause. No value exists without an envelope.
    if (FAILED(NewEmptyEnvelope(envelope_)))
        throw std::bad_alloc();
}

HRESULT GPEnvelope::get_XMin(double* value) { return envelope_->get_XMin(value); }
HRESULT GPEnvelope::put_XMin(double value) { return PutBound(&IEnvelope::put_XMin, value); }
HRESULT GPEnvelope::get_YMin(double* value) { return envelope_->get_YMin(value); }
HRESULT GPEnvelope::put_YMin(double value) { return PutBound(&IEnvelope::put_YMin, value); }
HRESULT GPEnvelope::get_XMax(double* value) { return envelope_->get_XMax(value); }
HRESULT GPEnvelope::put_XMax(double value) { return PutBound(&IEnvelope::put_XMax, value); }
HRESULT GPEnvelope::get_YMax(double* value) { return envelope_->get_YMax(value); }
HRESULT GPEnvelope::put_YMax(double value) { return PutBound(&IEnvelope::put_YMax, value); }

// The four bound setters share this so that each marks the value changed. The mark comes first and
// stays even when the envelope refuses the bound.
HRESULT GPEnvelope::PutBound(HRESULT (IEnvelope::*put)(double), double value)
{
    SetModified();
    return (envelope_.get()->*put)(value);
}

// This hands out the value's own object, not a copy. Bounds changed through it change this value,
// without marking it changed.
HRESULT GPEnvelope::get_Envelope(IEnvelope** envelope) { return envelope_.copy_to(envelope); }

HRESULT GPEnvelope::putref_Envelope(IEnvelope* envelope)
{
    // A null empties the present envelope and does not replace it, so envelope_ stays non-null.
    // Any other object is shared with the caller, not copied.
    if (!envelope)
        Empty();
    else if (envelope != envelope_.get())
        envelope_ = ComPtr<IEnvelope>(envelope);
    SetModified();
    return S_OK;
}

HRESULT GPEnvelope::PutCoords(double xMin, double yMin, double xMax, double yMax)
{
    envelope_->PutCoords(xMin, yMin, xMax, yMax);
    SetModified();
    return S_OK;
}

HRESULT GPEnvelope::SetExtent(kavoGPExtentEnum kind, VARIANT* value, VARIANT* snap)
{
    // The old box is given up before the new one is known, so if no envelope comes back the value
    // is left empty.
    Empty();
    ComPtr<IGPExtent> extent;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPExtent, extent));
    RETURN_HR_IF_NULL(E_FAIL, extent);
    extent->SetExtent(kind, value, snap);
    kavoGPExtentEnum taken = kavoGPExtentDefault;
    ComPtr<IEnvelope> envelope;
    const HRESULT got = extent->GetExtent(&taken, envelope.put());
    if (envelope) {
        envelope_ = std::move(envelope);
        SetModified();
    }
    return got;
}

HRESULT GPEnvelope::GetExtent(kavoGPExtentEnum* kind, IEnvelope** envelope)
{
    // The kind is kavoGPExtentValue whatever kind SetExtent was given, since only the resulting
    // box is kept.
    RETURN_HR_IF(E_POINTER, !kind || !envelope);
    *kind = kavoGPExtentValue;
    *envelope = nullptr;
    return QueryTo<IEnvelope>(envelope_, envelope);
}

HRESULT GPEnvelope::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    // The geometry itself is asked, not the base's flag, so an envelope emptied through another
    // reference counts as empty here.
    envelope_->get_IsEmpty(empty);
    return S_OK;
}

HRESULT GPEnvelope::Empty()
{
    GPValue::Empty();
    // The object is emptied in place, so whoever else holds a reference to it sees the change.
    envelope_->SetEmpty();
    return S_OK;
}

HRESULT GPEnvelope::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    VARIANT_BOOL empty = VARIANT_TRUE;
    envelope_->get_IsEmpty(&empty);
    if (empty)
        return CopyToBstr(L"", text);
    // The order XMin, YMin, XMax, YMax is the one SetAsText reads: 0, 0, 10, 5 is a box 10 wide
    // and 5 high. Changing it in one place only would break reading back.
    double box[4] = {};
    RETURN_IF_FAILED(get_XMin(&box[0]));
    RETURN_IF_FAILED(get_YMin(&box[1]));
    RETURN_IF_FAILED(get_XMax(&box[2]));
    RETURN_IF_FAILED(get_YMax(&box[3]));
    return Boundary([&] { return CopyToBstr(NumbersText({box[0], box[1], box[2], box[3]}), text); });
}

HRESULT GPEnvelope::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    if (SysStringLen(text) == 0)
        return Empty();
    ComPtr<IGPParseString2> tokenizer;
    RETURN_IF_FAILED(NewTokenizer(tokenizer));
    // The numbers go into a local array first, so a text that fails halfway leaves the old bounds
    // alone.
    double box[4] = {};
    if (FAILED(SetNumberText(tokenizer.get(), text)) || FAILED(ReadNumbers(tokenizer.get(), box)))
        return SetMessageError(*message, kMessageNotAnEnvelope);
    return PutCoords(box[0], box[1], box[2], box[3]);
}

HRESULT GPEnvelope::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    GPValue::Deserialize(data);
    if (EmptyFlag())
        return S_OK;
    ComPtr<IUnknown> read;
    const HRESULT found = XmlReadObject(data, kExtentElement, L"Extent", read);
    RETURN_FAIL_IF_FAILED(found);
    // An object without IEnvelope makes the query give null, and putref_Envelope then empties the
    // value.
    return putref_Envelope(QueryAs<IEnvelope>(read.get()).get());
}

HRESULT GPEnvelope::Assign(IClone* source)
{
    auto other = QueryAs<IGPEnvelope>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    ComPtr<IEnvelope> theirs;
    other->get_Envelope(theirs.put());
    if (auto original = QueryAs<IClone>(theirs.get())) {
        // The envelope is cloned because putref_Envelope keeps the object it is given; without a
        // copy, a bound changed in one value would change in the other as well.
        ComPtr<IClone> copy;
        if (original->Clone(copy.put()) == S_OK)
            putref_Envelope(QueryAs<IEnvelope>(copy.get()).get());
    }
    return GPValue::Assign(source);
}

} // namespace kavo
