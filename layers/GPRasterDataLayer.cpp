/*
 * Adds a layer description to a raster carried by value, and takes both through streams, XML,
 * copying and version checks. The base part handles the data object and format; the code here
 * handles the description, which may be a document-model object or an older drawing description.
 * Stream version 2 stores it as text and earlier versions as an object, so Load and Save must keep
 * the same order: version, base part, members, description. Reading puts the description in a
 * local first and replaces the held one only when that has succeeded.
 */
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
#include "tables/LayerDescriptionForms.h"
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

// Only a document-model layer definition or an older description is read
// as a description: a child naming any other XML type is refused (E_FAIL)
// before anything is made of it.
HRESULT CheckDescriptionType(IXMLSerializeData* data)
{
    LONG index = -1;
    // Anything but S_OK means there is no such child, which is allowed. A child that names no type
    // passes as well, and Deserialize tests the object made from it.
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
    // All three interfaces are needed. A plain GPRasterData has no layer description, so Assign
    // refuses it with E_INVALIDARG and IsEqual reports it as unequal.
    return QueryAs<IGPRasterDataLayer>(object) && QueryAs<IGPLayerDescription>(object) &&
           QueryAs<IGPRasterData>(object);
}

} // namespace

HRESULT GPRasterDataLayer::get_LayerDescription(IUnknown** description)
{
    CLEAR_OUT_OR_RETURN(description);
    // A failed query is swallowed here and the caller sees S_OK with null; GetLayerDescription
    // returns the failure instead.
    if (description_)
        (void)QueryTo<IUnknown>(description_.get(), description);
    return S_OK;
}

HRESULT GPRasterDataLayer::putref_LayerDescription(IUnknown* description)
{
    // For an object with IMELayer, the result of DescribedObject is held, not the object passed
    // in. Other objects are held as they are, and the value is marked changed even when the same
    // one is set again.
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
    // Read into a local so that a failed read leaves the former description in place, though the
    // members read above have been replaced by then.
    ComPtr<IUnknown> description;
    RETURN_IF_FAILED(LoadDescription(stream, version, description));
    description_ = std::move(description);
    return LoadComplete();
}

HRESULT GPRasterDataLayer::LoadDescription(IStream* stream, SHORT version, ComPtr<IUnknown>& description)
{
    // Mirrors SaveDescription: version 2 holds a text from which the description is rebuilt, while
    // versions 0 and 1 hold an object limited to the accepted classes.
    if (version >= 2) {
        String text;
        RETURN_FAIL_IF_FAILED(Boundary([&] { return text.Read(stream); }));
        return Boundary([&] {
            description = DescriptionFromText(BString(text.view()).get());
            return S_OK;
        });
    }
    RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kDescriptionClasses), description));
    // If the object read is a wrapper of the older form, its content is kept in its place;
    // otherwise the object stays as read.
    if (ComPtr<IUnknown> object = UnwrapOlderForm(description.get()))
        description = std::move(object);
    return S_OK;
}

HRESULT GPRasterDataLayer::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = StreamVersionFor(stream, kNewestVersion, kNewerLine, kOlderLine);
    // No version fits this stream, so nothing is written, not even the version number, and the
    // call still succeeds.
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
    // Tested before the form is chosen. Document version 2 gets a null object in the description's
    // place, while version 3 goes on to the text or older object form according to the stream
    // version.
    if (OxStreamGetDocumentVersion(stream) <= kNoDescriptionUpTo)
        return SaveObject(stream, nullptr);
    if (version >= 2) {
        BString text;
        RETURN_IF_FAILED(DescriptionText(description_.get(), text));
        return Boundary([&] { return String(text.view()).Write(stream); });
    }
    return SaveOlderDescription(stream, description_.get());
}

HRESULT GPRasterDataLayer::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        const std::wstring documentNamespace = XmlNamespaceUtil::GetDocumentNamespace(data);
        RETURN_IF_FAILED(SetXmlType(data, Identity.name, documentNamespace.c_str()));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        // Unlike GPRasterData, there is no test of the empty flag before this call.
        RETURN_IF_FAILED(WriteDataAndFormat(data));
        // 9.0 and 9.2 documents know no layer descriptions.
        if (!description_ || EqualsNoCase(documentNamespace, c_xml_ns_kavo_90) ||
            EqualsNoCase(documentNamespace, c_xml_ns_kavo_92))
            return S_OK;
        return XmlWriteObject(data, kDescriptionElement, description_.get());
    });
}

// The base's result is dropped on purpose and only the empty flag is looked at afterwards. The
// type name is checked before the description is read, and the object itself once it exists.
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
    // The type name alone is not enough, so the object must also prove to be one of the two kinds.
    // A missing description passes and clears the one held before.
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
    // The query cannot come back null, since the test above found this interface. Fetching the
    // description before the base part is assigned means a failure here leaves this value
    // unchanged.
    RETURN_IF_FAILED(QueryAs<IGPLayerDescription>(source)->get_LayerDescription(theirs.put()));
    const HRESULT assigned = RasterDataPart::Assign(source);
    RETURN_IF_FAILED(assigned);
    description_ = CopyOfDescription(theirs.get());
    // Hands back the base's own success code, which need not be S_OK.
    return assigned;
}

// A null argument is an error, but the result has already been set to false by then. A value of
// another kind is merely unequal, with S_OK. Descriptions are not compared here; the answer is the
// base part's.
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
    // The version asked for plays no part in the choice: the replacement is made from the value's
    // text.
    return ReplaceWithText(this, replacement);
}

} // namespace kavo
