#include "layers/GPRasterDataLayer.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LegacyDescription.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "oxbase/XmlNamespaceUtil.h"
#include "tables/CopyObjectThroughStream.h"
#include "toolrunner/CIMClone.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "viewfound/MapEngine.h"

#include <span>

namespace kavo {
namespace {

constexpr kavoTerrixVersion kSupportedFrom = 2;
constexpr SHORT kNewestVersion = 2;
// Version 2 for the newer product line, 1 for the older.
constexpr SaveVersionEntry kNewerLine[] = {2, 2, 2, 2, 2};
constexpr SaveVersionEntry kOlderLine[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
// Documents up to this version hold no description.
constexpr kavoTerrixVersion kNoDescriptionUpTo = 2;
constexpr wchar_t kDescriptionElement[] = L"LayerDrawingDescription";
// What a stored description reads back as.
constexpr CLSID kDescriptionClasses[] = {CLSID_CIMLayerDefinition, CLSID_LegacyDrawingDescription,
                                         CLSID_LegacyDrawingPart, CLSID_LegacyPartList, CLSID_LegacyTextHolder};

bool IsDocumentModelObject(IUnknown* object) { return static_cast<bool>(QueryAs<ICIMObject>(object)); }

// The object a map engine layer stands for (its definition), or the object
// itself.
ComPtr<IUnknown> DescribedObject(IUnknown* description)
{
    if (const auto layer = QueryAs<IMELayer>(description)) {
        ComPtr<ICIMDefinition> definition;
        if (FAILED(layer->get_Definition(definition.put())))
            definition.reset();
        return QueryAs<IUnknown>(definition.get());
    }
    return ComPtr<IUnknown>(description);
}

// The description's text through the text serializer; empty for none.
HRESULT DescriptionText(IUnknown* description, BString& text)
{
    text = BString();
    const ComPtr<IUnknown> described = DescribedObject(description);
    if (!described)
        return S_OK;
    const auto serialize = QueryAs<IXMLSerialize>(described.get());
    RETURN_HR_IF_NULL(E_FAIL, serialize);
    ComPtr<IXmlTextSerializer> serializer;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    return serializer->WriteToText(serialize.get(), nullptr, nullptr, text.put());
}

// The object the text serializer reads from a text; none for an empty
// text or one it does not read.
ComPtr<IUnknown> DescriptionFromText(BSTR text)
{
    ComPtr<IUnknown> object;
    ComPtr<IXmlTextSerializer> serializer;
    if (SysStringLen(text) == 0 || FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer)) ||
        FAILED(serializer->ReadFromText(text, 0, 0, object.put())))
        object.reset();
    return object;
}

// The older form of a document-model object's text: a text holder in a part
// list, in a drawing part, in a drawing description.
HRESULT WrapForOlderReaders(BSTR text, ComPtr<ILegacyDrawingDescription>& description)
{
    ComPtr<ILegacyTextHolder> holder;
    ComPtr<ILegacyPartList> list;
    ComPtr<ILegacyDrawingPart> part;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyTextHolder, holder));
    RETURN_IF_FAILED(holder->put_Text(text));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyPartList, list));
    RETURN_IF_FAILED(list->Add(holder.get()));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyDrawingPart, part));
    RETURN_IF_FAILED(part->putref_List(list.get()));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LegacyDrawingDescription, description));
    return description->putref_Part(part.get());
}

// The document-model object an older description wraps when its list holds
// exactly one text that reads as one; none otherwise.
ComPtr<IUnknown> Unwrapped(IUnknown* loaded)
{
    const auto description = QueryAs<ILegacyDrawingDescription>(loaded);
    ComPtr<ILegacyDrawingPart> part;
    ComPtr<ILegacyPartList> list;
    LONG count = 0;
    if (!description || FAILED(description->get_Part(part.put())) || !part || FAILED(part->get_List(list.put())) ||
        !list || FAILED(list->get_Count(&count)) || count != 1)
        return {};
    ComPtr<IUnknown> item;
    if (FAILED(list->get_Element(0, item.put())))
        return {};
    const auto holder = QueryAs<ILegacyTextHolder>(item.get());
    BString text;
    if (!holder || FAILED(holder->get_Text(text.put())))
        return {};
    ComPtr<IUnknown> object = DescriptionFromText(text.get());
    return IsDocumentModelObject(object.get()) ? object : ComPtr<IUnknown>();
}

// A copy of a description: a document-model object through its text, any
// other through a memory stream; none when it cannot be copied.
ComPtr<IUnknown> CopyOfDescription(IUnknown* description)
{
    ComPtr<IUnknown> copy;
    if (!description)
        return copy;
    const HRESULT copied = IsDocumentModelObject(description)
                               ? GeoprocessingUtil::CIMClone(description, copy.put())
                               : CopyObjectThroughStream(description, copy.put());
    if (FAILED(copied))
        copy.reset();
    return copy;
}

// Only a document-model layer definition or an older description is read
// as a description: a child naming any other XML type is refused (E_FAIL)
// before anything is made of it.
HRESULT CheckDescriptionType(IXMLSerializeData* data)
{
    LONG index = -1;
    if (data->FindElement(BString(kDescriptionElement).get(), &index) != S_OK)
        return S_OK;
    BString typeNamespace, type;
    RETURN_FAIL_IF_FAILED(data->GetElementType(index, typeNamespace.put(), type.put()));
    const std::wstring_view named = type.view();
    return named.empty() || named == kLegacyDrawingDescriptionXmlType || named == kCIMLayerDefinitionXmlType ? S_OK
                                                                                                          : E_FAIL;
}

bool IsRasterDataLayer(IUnknown* object)
{
    return QueryAs<IGPRasterDataLayer>(object) && QueryAs<IGPLayerDescription>(object) &&
           QueryAs<IGPRasterData>(object);
}

} // namespace

HRESULT GPRasterDataLayer::get_LayerDescription(IUnknown** description)
{
    CLEAR_OUT_OR_RETURN(description);
    if (description_)
        (void)QueryTo<IUnknown>(description_.get(), description);
    return S_OK;
}

HRESULT GPRasterDataLayer::putref_LayerDescription(IUnknown* description)
{
    if (QueryAs<IMELayer>(description))
        description_ = DescribedObject(description);
    else if (description != description_.get())
        description_ = ComPtr<IUnknown>(description);
    SetModified();
    return S_OK;
}

HRESULT GPRasterDataLayer::GetLayerDescription(IUnknown** description)
{
    CLEAR_OUT_OR_RETURN(description);
    if (!description_)
        return S_OK;
    return QueryTo<IUnknown>(description_.get(), description);
}

HRESULT GPRasterDataLayer::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kNewestVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    RETURN_IF_FAILED(members::ReadStream(stream, *this, Members(), version));
    ComPtr<IUnknown> description;
    RETURN_IF_FAILED(LoadDescription(stream, version, description));
    description_ = std::move(description);
    return LoadComplete();
}

HRESULT GPRasterDataLayer::LoadDescription(IStream* stream, SHORT version, ComPtr<IUnknown>& description)
{
    if (version >= 2) {
        String text;
        RETURN_FAIL_IF_FAILED(Boundary([&] { return text.Read(stream); }));
        return Boundary([&] {
            description = DescriptionFromText(BString(text.view()).get());
            return S_OK;
        });
    }
    RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kDescriptionClasses), description));
    if (ComPtr<IUnknown> object = Unwrapped(description.get()))
        description = std::move(object);
    return S_OK;
}

HRESULT GPRasterDataLayer::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = StreamVersionFor(stream, kNewestVersion, kNewerLine, kOlderLine);
    if (version == -1)
        return S_OK;
    RETURN_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_IF_FAILED(members::WriteStream(stream, *this, Members(), version, clearDirty));
    RETURN_FAIL_IF_FAILED(SaveDescription(stream, version));
    return SaveComplete(clearDirty);
}

HRESULT GPRasterDataLayer::SaveDescription(IStream* stream, SHORT version)
{
    if (OxStreamGetDocumentVersion(stream) <= kNoDescriptionUpTo)
        return SaveObject(stream, nullptr);
    if (version >= 2) {
        BString text;
        RETURN_IF_FAILED(DescriptionText(description_.get(), text));
        return Boundary([&] { return String(text.view()).Write(stream); });
    }
    if (!IsDocumentModelObject(description_.get()))
        return SaveObject(stream, description_.get());
    BString text;
    RETURN_IF_FAILED(DescriptionText(description_.get(), text));
    ComPtr<ILegacyDrawingDescription> wrapped;
    RETURN_IF_FAILED(WrapForOlderReaders(text.get(), wrapped));
    return SaveObject(stream, wrapped.get());
}

HRESULT GPRasterDataLayer::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        const std::wstring documentNamespace = XmlNamespaceUtil::GetDocumentNamespace(data);
        RETURN_IF_FAILED(SetXmlType(data, Identity.name, documentNamespace.c_str()));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        RETURN_IF_FAILED(WriteDataAndFormat(data));
        // 9.0 and 9.2 documents know no layer descriptions.
        if (!description_ || EqualsNoCase(documentNamespace, c_xml_ns_kavo_90) ||
            EqualsNoCase(documentNamespace, c_xml_ns_kavo_92))
            return S_OK;
        return XmlWriteObject(data, kDescriptionElement, description_.get());
    });
}

HRESULT GPRasterDataLayer::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    (void)GPValue::Deserialize(data);
    // As Empty does: the data object goes, format and description stay.
    if (EmptyFlag()) {
        data_.reset();
        return S_OK;
    }
    RETURN_FAIL_IF_FAILED(members::ReadXml(data, *this, Members()));
    RETURN_FAIL_IF_FAILED(CheckDescriptionType(data));
    ComPtr<IUnknown> description;
    RETURN_FAIL_IF_FAILED(XmlReadObject(data, kDescriptionElement, kLegacyDrawingDescriptionXmlType, description));
    RETURN_HR_IF(E_FAIL, description && !IsDocumentModelObject(description.get()) &&
                             !QueryAs<ILegacyDrawingDescription>(description.get()));
    description_ = std::move(description);
    return S_OK;
}

HRESULT GPRasterDataLayer::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    RETURN_HR_IF(E_INVALIDARG, !IsRasterDataLayer(source));
    ComPtr<IUnknown> theirs;
    RETURN_IF_FAILED(QueryAs<IGPLayerDescription>(source)->get_LayerDescription(theirs.put()));
    const HRESULT assigned = RasterDataPart::Assign(source);
    RETURN_IF_FAILED(assigned);
    description_ = CopyOfDescription(theirs.get());
    return assigned;
}

HRESULT GPRasterDataLayer::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    if (!IsRasterDataLayer(other))
        return S_OK;
    return RasterDataPart::IsEqual(other, equal);
}

HRESULT GPRasterDataLayer::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPRasterDataLayer::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithText(this, replacement);
}

} // namespace kavo
