// What the string kinds (GPString, GPStringHidden) share: the text they hold,
// their emptiness, their stream and XML forms, the variant form and the
// copy through their kind interface.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"

namespace kavo {

// The text that the string kinds store for a VARIANT: a date as the user's
// locale writes it (see the .cpp), anything else converted to a string
// under the user's default locale. E_FAIL when it cannot be had.
HRESULT StringFromVariant(const VARIANT& value, String& text);

class TextValue : public GPValue {
public:
    // IGPValue: empty while the text is.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;

    // Stream form (version 1): the base's part, then the text as it is held.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPString", the base's part, then the text as it is
    // held as "Value" unless the value is empty.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

protected:
    TextValue(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept;
    ~TextValue() override = default;

    // IGPVariant::get_Value: VT_BSTR with the text as it is held.
    HRESULT TextAsVariant(VARIANT* value) const;

    // IGPVariant::put_Value: the text StringFromVariant gives, set through
    // the value's own kind interface (self); E_FAIL when there is none.
    template <class Kind>
    static HRESULT PutVariantThrough(Kind* self, const VARIANT& value)
    {
        BString text;
        RETURN_IF_FAILED(BStringFromVariant(value, text));
        return self->put_Value(text.get());
    }

    // IClone::Assign: the source's text through the kind interface, set
    // through this value's own (self), then the base's part. A source
    // without the kind is E_INVALIDARG.
    template <class Kind>
    HRESULT AssignThrough(Kind* self, IClone* source)
    {
        auto other = QueryAs<Kind>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        BString text;
        RETURN_IF_FAILED(other->get_Value(text.put()));
        RETURN_IF_FAILED(self->put_Value(text.get()));
        return GPValue::Assign(source);
    }

    String text_; // empty at first

private:
    static HRESULT BStringFromVariant(const VARIANT& value, BString& text);
};

} // namespace kavo
