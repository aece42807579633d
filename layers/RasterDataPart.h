// The part that the raster data value and the raster data layer share: the
// data object holding a raster's content and the name of its file format
// ("tif" unless set). A value with this part is empty exactly without a
// data object, and emptying it keeps the format; it has no text form: its
// text is always empty and setting a text only empties it.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/WexData.h"
#include "oxbase/String.h"
#include "values/RecordValue.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPRasterData.h"

namespace kavo {

template <class D>
class RasterDataPart : public RecordValue<D>, public IGPRasterData {
public:
    static constexpr CLSID kDataClasses[] = {CLSID_WexData};
    // Formats compare without regard to case (two empty ones alike), the
    // data objects by their own IsEqual; a copy gets a copy of the data
    // object.
    static constexpr auto DataMembers()
    {
        return std::tuple{
            MemberOf(L"Data", &RasterDataPart::data_, &IGPRasterData::get_Data)
                .Objects({.accepted = kDataClasses, .xmlType = L"ZOVData"})
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"Format", &RasterDataPart::format_, &IGPRasterData::get_Format)
                .ComparedBy(CompareRule::NoCase)
                .WhenAbsent(XmlAbsent::Empties),
        };
    }

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        RETURN_IF_NULL_OUT(empty);
        *empty = data_ ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    HRESULT Empty() override
    {
        data_.reset();
        return GPValue::Empty();
    }
    HRESULT GetAsText(BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        return CopyToBstr(L"", text);
    }
    HRESULT SetAsText(BSTR, IGPMessage** message) override
    {
        RETURN_IF_FAILED(NewTextMessage(message));
        return Empty();
    }

    // IXMLSerialize: an empty value's form read into a value holding a
    // data object lets that object go, as Empty does (the format stays):
    // else the value read would hold data its own XML leaves out.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(RecordValue<D>::Deserialize(data));
        if (this->EmptyFlag())
            data_.reset();
        return S_OK;
    }

    // IGPRasterData. The setters mark the value changed.
    HRESULT get_Data(IGDSData** data) override { return this->Get(data_, data); }
    HRESULT putref_Data(IGDSData* data) override { return this->Put(data_, data); }
    HRESULT get_Format(BSTR* format) override { return this->Get(format_, format); }
    HRESULT put_Format(BSTR format) override { return this->Put(format_, format); }

protected:
    using RecordValue<D>::RecordValue;
    ~RasterDataPart() override = default;

    // The XML children of the part: the data object as "Data" when there is
    // one, and the format as "Format" always, so that a format survives
    // without a data object.
    HRESULT WriteDataAndFormat(IXMLSerializeData* data)
    {
        if (data_)
            RETURN_IF_FAILED(XmlWriteObject(data, L"Data", data_.get()));
        return XmlWriteString(data, L"Format", format_);
    }

    ComPtr<IGDSData> data_;
    String format_{L"tif"};
};

} // namespace kavo
