#include "values/GPDataFile.h"

#include "com/errors.h"
#include "elemfound/CloneHelpers.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/StreamHelpers.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr kavoTerrixVersion kSupportedFrom = 2;
constexpr wchar_t kDataXmlType[] = L"WexData";

HRESULT SetText(BSTR text, String& member)
{
    return Boundary([&] {
        member = String::FromBSTR(text);
        return S_OK;
    });
}

bool SameData(IWexData* a, IWexData* b)
{
    if (!a || !b)
        return !a && !b;
    auto clone = QueryAs<IClone>(a);
    auto other = QueryAs<IClone>(b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return clone && other && SUCCEEDED(clone->IsEqual(other.get(), &equal)) && equal;
}

HRESULT TextOf(IGPDataFile* file, HRESULT (IGPDataFile::*get)(BSTR*), String& text)
{
    BString read;
    RETURN_IF_FAILED((file->*get)(read.put()));
    return SetText(read.get(), text);
}

} // namespace

HRESULT GPDataFile::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = data_ ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT GPDataFile::Empty()
{
    data_.reset();
    file_.Empty();
    datasetName_.Empty();
    dataType_.Empty();
    return GPValue::Empty();
}

HRESULT GPDataFile::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

HRESULT GPDataFile::SetAsText(BSTR, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    return Empty();
}

HRESULT GPDataFile::get_Data(IWexData** data)
{
    RETURN_IF_NULL_OUT(data);
    *data = nullptr;
    if (data_)
        data_->QueryInterface(IWexData::iid, reinterpret_cast<void**>(data));
    return S_OK;
}

HRESULT GPDataFile::putref_Data(IWexData* data)
{
    if (data != data_.get())
        data_ = ComPtr<IWexData>(data);
    SetModified();
    return S_OK;
}

HRESULT GPDataFile::get_File(BSTR* file)
{
    RETURN_IF_NULL_OUT(file);
    return file_.CopyTo(file);
}

HRESULT GPDataFile::put_File(BSTR file)
{
    RETURN_IF_FAILED(SetText(file, file_));
    SetModified();
    return S_OK;
}

HRESULT GPDataFile::get_DatasetName(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return datasetName_.CopyTo(name);
}

HRESULT GPDataFile::put_DatasetName(BSTR name)
{
    RETURN_IF_FAILED(SetText(name, datasetName_));
    SetModified();
    return S_OK;
}

HRESULT GPDataFile::get_DataType(BSTR* type)
{
    RETURN_IF_NULL_OUT(type);
    return dataType_.CopyTo(type);
}

HRESULT GPDataFile::put_DataType(BSTR type)
{
    RETURN_IF_FAILED(SetText(type, dataType_));
    SetModified();
    return S_OK;
}

HRESULT GPDataFile::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    ComPtr<IWexData> data;
    RETURN_HR_IF(E_FAIL, FAILED(LoadObject(stream, {CLSID_WexData}, data)));
    data_ = std::move(data);
    RETURN_HR_IF(E_FAIL, FAILED(file_.Read(stream)) || FAILED(datasetName_.Read(stream)) ||
                             FAILED(dataType_.Read(stream)));
    return LoadComplete();
}

HRESULT GPDataFile::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(SaveObject(stream, data_.get(), clearDirty)) || FAILED(file_.Write(stream)) ||
                             FAILED(datasetName_.Write(stream)) || FAILED(dataType_.Write(stream)));
    return SaveComplete(clearDirty);
}

HRESULT GPDataFile::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, Identity.name);
    GPValue::Serialize(data);
    if (EmptyFlag() || !data_)
        return S_OK;
    XmlWriteObject(data, L"Data", data_.get());
    XmlWriteString(data, L"File", file_);
    XmlWriteString(data, L"DatasetName", datasetName_);
    XmlWriteString(data, L"DataType", dataType_);
    return S_OK;
}

HRESULT GPDataFile::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return Empty(); // an empty element holds no data from before
    return Boundary([&]() -> HRESULT {
        // Only the data object's own type is created from the element.
        ComPtr<IUnknown> object;
        RETURN_HR_IF(E_FAIL, FAILED(XmlReadObjectOfType(data, L"Data", kDataXmlType, object)));
        auto read = QueryAs<IWexData>(object.get());
        RETURN_HR_IF(E_FAIL, object && !read);
        data_ = std::move(read);
        RETURN_HR_IF(E_FAIL, FAILED(XmlReadString(data, L"File", file_)));
        RETURN_HR_IF(E_FAIL, FAILED(XmlReadString(data, L"DatasetName", datasetName_)));
        RETURN_HR_IF(E_FAIL, FAILED(XmlReadString(data, L"DataType", dataType_)));
        return S_OK;
    });
}

HRESULT GPDataFile::Assign(IClone* source)
{
    auto other = QueryAs<IGPDataFile>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    String file, datasetName, dataType;
    RETURN_IF_FAILED(TextOf(other.get(), &IGPDataFile::get_File, file));
    RETURN_IF_FAILED(TextOf(other.get(), &IGPDataFile::get_DatasetName, datasetName));
    RETURN_IF_FAILED(TextOf(other.get(), &IGPDataFile::get_DataType, dataType));
    ComPtr<IWexData> theirs;
    RETURN_IF_FAILED(other->get_Data(theirs.put()));
    file_ = std::move(file);
    datasetName_ = std::move(datasetName);
    dataType_ = std::move(dataType);
    CopyOf(theirs.get(), data_); // a data object that cannot be copied leaves none
    return GPValue::Assign(source);
}

HRESULT GPDataFile::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto file = QueryAs<IGPDataFile>(other);
    if (!file)
        return S_OK;
    const std::pair<HRESULT (IGPDataFile::*)(BSTR*), const String*> texts[] = {
        {&IGPDataFile::get_File, &file_},
        {&IGPDataFile::get_DatasetName, &datasetName_},
        {&IGPDataFile::get_DataType, &dataType_},
    };
    for (const auto& [get, own] : texts) {
        BString theirs;
        RETURN_IF_FAILED((file.get()->*get)(theirs.put()));
        if (!own->EqualsNoCase(theirs.view()))
            return S_OK;
    }
    ComPtr<IWexData> theirs;
    RETURN_IF_FAILED(file->get_Data(theirs.put()));
    if (!SameData(data_.get(), theirs.get()))
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPDataFile::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPDataFile::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithText(this, replacement);
}

} // namespace kavo
