// The timestamp with offset. Stream form: a 16-bit version (1), the date as
// a double, the offset as a 16-bit integer.
#include "storefound/DateWithOffset.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "oxbase/Clone.h"
#include "oxbase/PersistentObject.h"

namespace storefound {
namespace {

constexpr SHORT kVersion = 1;

// A date and its offset, kept as two independent values: setting one never adjusts the other, and
// the setters take any value without a range check. A saved object takes 2 + 8 + 2 = 12 bytes.
class DateWithOffsetObject final
    : public platform::PersistentObject<
          platform::PlatformObject<IDateWithOffset, IClone, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>>,
          platform::FixedClass<CLSID_DateWithOffset>, platform::DirtyAnswer::Always> {
public:
    HRESULT get_Date(double* date) override
    {
        RETURN_IF_NULL_OUT(date);
        *date = date_;
        return S_OK;
    }
    HRESULT put_Date(double date) override
    {
        date_ = date;
        return S_OK;
    }
    HRESULT get_Offset(SHORT* minutes) override
    {
        RETURN_IF_NULL_OUT(minutes);
        *minutes = offset_;
        return S_OK;
    }
    HRESULT put_Offset(SHORT minutes) override
    {
        offset_ = minutes;
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // Everything is read into locals first, so a short or failing stream leaves the object as
        // it was, although the stream has moved on.
        SHORT version = 0;
        double date = 0;
        SHORT offset = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kVersion, kVersion));
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, date));
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, offset));
        date_ = date;
        offset_ = offset;
        return S_OK;
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // Load reads the fields in this same order and without any tags, so a change to the layout
        // needs a new version number.
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kVersion));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, date_));
        return OxStreamWrite(stream, offset_);
    }

    // IClone: the same date at the same offset.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        // The nothrow form reports lack of memory as null, which matters because no Boundary
        // catches exceptions here. The pointer owns the first reference and drops it on return, so
        // the AddRef below gives the caller one of its own.
        const auto made = ComPtr<DateWithOffsetObject>::attach(new (std::nothrow) DateWithOffsetObject);
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, made);
        made->date_ = date_;
        made->offset_ = offset_;
        *copy = static_cast<IClone*>(made.get());
        (*copy)->AddRef();
        return S_OK;
    }
    HRESULT Assign(IClone* source) override
    {
        // Works through the interface, so the source may be another implementation of it.
        auto other = QueryAs<IDateWithOffset>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        double date = 0;
        SHORT offset = 0;
        // Both values are fetched before either member changes, so a failing getter cannot leave a
        // new date with an old offset.
        RETURN_IF_FAILED(other->get_Date(&date));
        RETURN_IF_FAILED(other->get_Offset(&offset));
        date_ = date;
        offset_ = offset;
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        auto theirs = QueryAs<IDateWithOffset>(other);
        double date = 0;
        SHORT offset = 0;
        // Compares the stored values and not the moment they stand for: date 2.5 with offset 60
        // differs from date 2.5 with offset 0, and no conversion is tried. An object of another
        // kind or a failing getter answers false with S_OK.
        if (theirs && SUCCEEDED(theirs->get_Date(&date)) && SUCCEEDED(theirs->get_Offset(&offset)))
            *equal = date == date_ && offset == offset_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // True just for the same object; a fresh clone is equal but not identical.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<IClone*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~DateWithOffsetObject() override = default;

    double date_ = 0;
    SHORT offset_ = 0;
};

// Registers the class while statics are initialised, before anyone can ask for it by CLSID.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_DateWithOffset, &platform::CreatePlatformObject<DateWithOffsetObject>));

} // namespace
} // namespace storefound
