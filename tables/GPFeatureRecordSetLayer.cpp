/*
 * Implements a value that holds feature records, or the address of a service to load them from,
 * with a drawing description and edit templates beside them, and the data type that judges which
 * other types and values are accepted in its place. Streams, XML, cloning and comparison treat the
 * members kept here and leave the rest to RecordSetBody and GPValue, while the shape field name
 * lives in the DEFeatureClassBase part. Save and Load must agree field by field, since the version
 * at the front of the stream decides which fields follow. The data type reads values only through
 * the interfaces they answer.
 */
#include "tables/GPFeatureRecordSetLayer.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRenderer.h"
#include "docmodel/DataConnection.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/IField.h"
#include "storefound/IRecordSet.h"
#include "tables/CopyObjectThroughStream.h"
#include "tables/LayerDescriptionForms.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IFeatureLayerKinds.h"

#include <array>
#include <string>

namespace kavo {
namespace {

// The newer line writes version 5 throughout; the older line 2 up to its
// fifth version, then 3 and 4.
constexpr std::array<SaveVersionEntry, 5> kNewerVersions{5, 5, 5, 5, 5};
// The lowest form in either table is 2, although Load still has a path for earlier streams, which
// lack the source text and the transfer flag.
constexpr std::array<SaveVersionEntry, 9> kOlderVersions{2, 2, 2, 2, 2, 3, 3, 4, 4};
constexpr SHORT kNewestVersion = 5;
constexpr kavoFieldType kGeometryField = static_cast<kavoFieldType>(7);

} // namespace

GPFeatureRecordSetLayer::GPFeatureRecordSetLayer(IUnknown* outer)
    : RecordSetBody(outer, *Identity.clsid, *Identity.dataTypeClass)
{
}

// IDEGeoDataset

HRESULT GPFeatureRecordSetLayer::get_Extent(IEnvelope** extent)
{
    CLEAR_OUT_OR_RETURN(extent);
    // A value known only by its address has no records yet, so they are loaded before the table is
    // made and the base is asked; if either step fails, the caller gets a failure and a null
    // extent.
    if (!recordSet_ && !url_.empty())
        RETURN_IF_FAILED(LoadRecords());
    RETURN_IF_FAILED(MakeInMemoryTable());
    return DEFeatureClassBase::get_Extent(extent);
}

// IDEGdbFeatureClass3 and IGPFeatureRecordSet

HRESULT GPFeatureRecordSetLayer::get_ShapeFieldName(BSTR* name) { return DEFeatureClassBase::get_ShapeFieldName(name); }

// Marks the value modified only after the base has taken the name. Loading, assigning and adopting
// a field call the base's version directly, so they do not go through SetModified here.
HRESULT GPFeatureRecordSetLayer::put_ShapeFieldName(BSTR name)
{
    RETURN_IF_FAILED(DEFeatureClassBase::put_ShapeFieldName(name));
    SetModified();
    return S_OK;
}

// IDETableInfo

HRESULT GPFeatureRecordSetLayer::get_HasFieldInfos(VARIANT_BOOL* has)
{
    RETURN_IF_NULL_OUT(has);
    *has = VARIANT_FALSE;
    return S_OK;
}

// IGPLayerDescription

HRESULT GPFeatureRecordSetLayer::get_LayerDescription(IUnknown** description)
{
    return layerDrawingDescription_.copy_to(description);
}

HRESULT GPFeatureRecordSetLayer::putref_LayerDescription(IUnknown* description)
{
    layerDrawingDescription_ = DescribedObject(description);
    SetModified();
    return S_OK;
}

HRESULT GPFeatureRecordSetLayer::GetLayerDescription(IUnknown** description)
{
    CLEAR_OUT_OR_RETURN(description);
    return layerDrawingDescription_.copy_to(description);
}

// IGPLayerEditTemplateManagerImpl

HRESULT GPFeatureRecordSetLayer::putref_EditTemplates(IUnknown* templates)
{
    editTemplates_ = ComPtr<IUnknown>(templates);
    return S_OK;
}

HRESULT GPFeatureRecordSetLayer::get_EditTemplates(IUnknown** templates) { return editTemplates_.copy_to(templates); }

// IGPDescribe

HRESULT GPFeatureRecordSetLayer::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    // Sets the variant empty without freeing earlier contents, so the caller must pass one that
    // owns nothing.
    VariantInit(value);
    return Boundary([&]() -> HRESULT {
        const String property(BstrView(name));
        // The shapes of these carry x and y with Z and M as named.
        constexpr struct {
            const wchar_t* name;
            bool withZ, withM;
        } kShapeForms[] = {{L"JSONXY", false, false},
                           {L"JSONXYZ", true, false},
                           {L"JSONXYM", false, true},
                           {L"JSONXYZM", true, true}};
        for (const auto& form : kShapeForms)
            if (property.EqualsNoCase(form.name)) {
                BString text;
                if (SUCCEEDED(ShapeRecordsJson(form.withZ, form.withM, text)))
                    return DescribeString(text.c_str(), value);
                // A failed conversion is not reported; the name goes on to the base's Describe
                // like any other property.
                break;
            }
        return RecordSetBody::Describe(name, value);
    });
}

// IPersistStream

HRESULT GPFeatureRecordSetLayer::SaveDescription(IStream* stream, SHORT version)
{
    // LoadDescription splits at the same number: version 4 stores an object, version 5 a text, and
    // moving one limit without the other would make streams unreadable.
    if (version < 5)
        return SaveOlderDescription(stream, layerDrawingDescription_.get());
    // The newest form keeps the description as its text.
    BString text;
    RETURN_IF_FAILED(DescriptionText(layerDrawingDescription_.get(), text));
    return String(text.view()).Write(stream);
}

HRESULT GPFeatureRecordSetLayer::LoadDescription(IStream* stream, SHORT version, ComPtr<IUnknown>& description)
{
    if (version < 5) {
        RETURN_IF_FAILED(LoadObject(stream, kDescriptionClasses, description));
        if (ComPtr<IUnknown> object = UnwrapOlderForm(description.get()))
            description = std::move(object);
        return S_OK;
    }
    // A text of an object this platform does not read leaves no
    // description; the features themselves still load.
    String text;
    RETURN_IF_FAILED(text.Read(stream));
    description = DescriptionFromText(BString(text.view()).get());
    return S_OK;
}

HRESULT GPFeatureRecordSetLayer::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_NULL_OUT(stream);
    const SHORT version = OxStreamGetVynSaveVersion(OxStreamGetDocumentVersion(stream), kNewerVersions, kOlderVersions);
    // For -1 nothing is written and the call still succeeds, and the modified state is left alone
    // because SaveComplete is not reached.
    if (version == -1)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version));
        // The nested saves get FALSE so that none of them clears a modified state while later
        // fields can still fail; clearDirty is passed on at the end, to SaveComplete.
        RETURN_FAIL_IF_FAILED(GPValue::Save(stream, FALSE));
        // A service value stores its address, not its records, where the
        // form has a place for the address.
        RETURN_FAIL_IF_FAILED(SaveObject(stream, version >= 4 && !url_.empty() ? nullptr : recordSet_.get(), FALSE));
        // With neither path nor address, a name somebody gave the value is stored as its source: a
        // value named roads with an empty path writes roads, and Load puts that text into
        // sourcePath_. A default name is not stored this way.
        String source = sourcePath_;
        if (source.empty() && url_.empty() && !Name().empty() && !IsDefaultName())
            source = Name();
        RETURN_IF_FAILED(source.Write(stream));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(exceededTransferLimit_)));
        RETURN_IF_FAILED(oidFieldName_.Write(stream));
        RETURN_IF_FAILED(ShapeField().Write(stream));
        RETURN_FAIL_IF_FAILED(SaveDescription(stream, version));
        // A version 2 stream ends after the description; version 3 adds the templates, and version
        // 4 the query filter and four texts.
        if (version >= 3)
            RETURN_FAIL_IF_FAILED(SaveObject(stream, editTemplates_.get(), FALSE));
        if (version >= 4) {
            RETURN_FAIL_IF_FAILED(SaveObject(stream, queryFilter_.get(), FALSE));
            // Load reads four texts in a row from here, so the empty ones below must stay as
            // placeholders between address and definition.
            RETURN_IF_FAILED(url_.Write(stream));
            // Token and referer are never stored.
            RETURN_IF_FAILED(String().Write(stream));
            RETURN_IF_FAILED(String().Write(stream));
            RETURN_IF_FAILED(layerDefinition_.Write(stream));
        }
        return SaveComplete(clearDirty);
    });
}

HRESULT GPFeatureRecordSetLayer::Load(IStream* stream)
{
    RETURN_IF_NULL_OUT(stream);
    return Boundary([&]() -> HRESULT {
        SHORT version = 0;
        RETURN_HR_IF(E_FAIL, FAILED(ReadStreamVersion(stream, kNewestVersion, version)));
        // Comes after the version check, so a stream whose version is refused leaves the value's
        // present contents alone.
        Empty();
        RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
        ComPtr<IRecordSet> records;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_RecordSet}, records));
        String source, oidName, shapeName;
        SHORT exceeded = VARIANT_FALSE;
        if (version >= 2) {
            RETURN_IF_FAILED(source.Read(stream));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, exceeded));
        }
        RETURN_IF_FAILED(oidName.Read(stream));
        RETURN_IF_FAILED(shapeName.Read(stream));
        ComPtr<IUnknown> description, templates;
        RETURN_FAIL_IF_FAILED(LoadDescription(stream, version, description));
        if (version >= 3)
            RETURN_FAIL_IF_FAILED(LoadObject(stream, kTemplateClasses, templates));
        ComPtr<IQueryFilter> filter;
        String url, token, referer, definition;
        if (version >= 4) {
            RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_QueryFilter}, filter));
            RETURN_IF_FAILED(url.Read(stream));
            // Token and referer are read only to move past them to the definition; whatever an
            // existing stream holds here is dropped.
            RETURN_IF_FAILED(token.Read(stream));
            RETURN_IF_FAILED(referer.Read(stream));
            RETURN_IF_FAILED(definition.Read(stream));
        }
        // All reads of this method's own fields are done, so a stream that ends early has put none
        // of its texts or objects into these members.
        sourcePath_ = std::move(source);
        // Any stored value but zero becomes VARIANT_TRUE, so a 1 in the stream turns into -1.
        exceededTransferLimit_ = exceeded ? VARIANT_TRUE : VARIANT_FALSE;
        oidFieldName_ = std::move(oidName);
        RETURN_IF_FAILED(DEFeatureClassBase::put_ShapeFieldName(BString(shapeName.view()).get()));
        layerDrawingDescription_ = std::move(description);
        editTemplates_ = std::move(templates);
        queryFilter_ = std::move(filter);
        url_ = std::move(url);
        layerDefinition_ = std::move(definition);
        return FinishStreamLoad(std::move(records));
    });
}

// IXMLSerialize


// The drawing description and templates go with what was read before.
HRESULT GPFeatureRecordSetLayer::Deserialize(IXMLSerializeData* data)
{
    // Both are dropped before the base reads, because DeserializeOwnMembers stores the new
    // description and a later reset would lose it.
    editTemplates_.reset();
    layerDrawingDescription_.reset();
    return RecordSetBody::Deserialize(data);
}

// Templates, unlike the description, get no element here, so they do not travel through this XML.
HRESULT GPFeatureRecordSetLayer::SerializeOwnMembers(IXMLSerializeData* data)
{
    if (!ShapeField().empty())
        RETURN_IF_FAILED(XmlWriteBString(data, L"ShapeFieldName", BString(ShapeField().view())));
    if (layerDrawingDescription_)
        RETURN_IF_FAILED(XmlWriteObject(data, L"LayerDrawingDescription", layerDrawingDescription_.get()));
    return S_OK;
}

HRESULT GPFeatureRecordSetLayer::DeserializeOwnMembers(IXMLSerializeData* data)
{
    String shapeName;
    RETURN_IF_FAILED(XmlReadString(data, L"ShapeFieldName", shapeName));
    // Only a document-model layer definition or data connection, or the
    // older form, is read as a description.
    ComPtr<IUnknown> description;
    HRESULT read = E_FAIL;
    // The types are tried in this order and the first that reads ends the loop; read then holds
    // the last status, so the load fails here only if all three tries did.
    for (const wchar_t* type : {kCIMLayerDefinitionXmlType, L"DataConnection", kLegacyDrawingDescriptionXmlType})
        if (SUCCEEDED(read = XmlReadObjectOfType(data, L"LayerDrawingDescription", type, description)))
            break;
    RETURN_FAIL_IF_FAILED(read);
    RETURN_IF_FAILED(DEFeatureClassBase::put_ShapeFieldName(BString(shapeName.view()).get()));
    layerDrawingDescription_ = std::move(description);
    return S_OK;
}

// IClone

HRESULT GPFeatureRecordSetLayer::Assign(IClone* source)
{
    RETURN_IF_NULL_OUT(source);
    // Every interface needed is queried before anything changes, so a source of another kind is
    // answered with E_INVALIDARG and this value stays as it was.
    auto other = QueryAs<IGPRecordSet2>(source);
    auto otherImpl = QueryAs<IGPRecordSetImpl>(source);
    auto otherFeatures = QueryAs<IGPFeatureRecordSet>(source);
    auto otherDescription = QueryAs<IGPLayerDescription>(source);
    auto otherTemplates = QueryAs<IGPLayerEditTemplateManagerImpl>(source);
    RETURN_HR_IF(E_INVALIDARG, !QueryAs<IGPFeatureRecordSetLayer>(source) || !other || !otherImpl ||
                                   !otherFeatures || !otherDescription || !otherTemplates);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(AssignRecordSetPart(other.get(), otherImpl.get(), true));
        BString shapeName;
        RETURN_IF_FAILED(otherFeatures->get_ShapeFieldName(shapeName.put()));
        RETURN_IF_FAILED(DEFeatureClassBase::put_ShapeFieldName(shapeName.get()));
        // The description and the templates are copies of their own; one
        // that cannot be copied is not kept.
        ComPtr<IUnknown> description, templates;
        RETURN_IF_FAILED(otherDescription->get_LayerDrawingDescription(description.put()));
        RETURN_IF_FAILED(otherTemplates->get_EditTemplates(templates.put()));
        layerDrawingDescription_.reset();
        if (IsDocumentModelObject(description.get())) {
            // The document model's own copy first, then the object's.
            layerDrawingDescription_ = CopyOfDescription(description.get());
            if (!layerDrawingDescription_) {
                auto clone = QueryAs<IClone>(description.get());
                // This branch is strict where the stream copy is not: a document-model description
                // that can neither be copied nor cloned fails the whole assignment.
                RETURN_HR_IF(E_NOINTERFACE, !clone);
                ComPtr<IClone> copy;
                RETURN_IF_FAILED(clone->Clone(copy.put()));
                RETURN_HR_IF(E_FAIL, !copy);
                layerDrawingDescription_ = copy.query<IUnknown>();
            }
        } else if (description) {
            // The status is not checked: a failed copy leaves the pointer null and the assignment
            // goes on without a description.
            CopyObjectThroughStream(description.get(), layerDrawingDescription_.put());
        }
        editTemplates_.reset();
        if (templates)
            CopyObjectThroughStream(templates.get(), editTemplates_.put());
        return GPValue::Assign(source);
    });
}

HRESULT GPFeatureRecordSetLayer::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_IF_NULL_OUT(other);
    auto records = QueryAs<IGPRecordSet2>(other);
    auto features = QueryAs<IGPFeatureRecordSet>(other);
    // An object of another kind is unequal, not an error, whereas Assign refuses it with
    // E_INVALIDARG.
    if (!records || !features || !QueryAs<IGPFeatureRecordSetLayer>(other) || !QueryAs<IGPLayerDescription>(other) ||
        !QueryAs<IGPLayerEditTemplateManagerImpl>(other))
        return S_OK;
    return Boundary([&]() -> HRESULT {
        BString url;
        RETURN_IF_FAILED(records->GetURL(url.put(), nullptr, nullptr));
        // A value with a service address never equals one without.
        if (url_.empty() != url.view().empty())
            return S_OK;
        // Two service values compare by address, ignoring case, and then by the base's test; their
        // records are neither loaded nor compared here.
        if (!url_.empty())
            return url_.EqualsNoCase(url.view()) ? GPValue::IsEqual(other, equal) : S_OK;
        BString oidName, shapeName;
        RETURN_IF_FAILED(records->get_OIDFieldName(oidName.put()));
        RETURN_IF_FAILED(features->get_ShapeFieldName(shapeName.put()));
        // Two empty names are alike: an empty value equals its copy.
        if (!oidFieldName_.EqualsNoCase(oidName.view()) || !ShapeField().EqualsNoCase(shapeName.view()))
            return S_OK;
        bool same = false;
        RETURN_IF_FAILED(RecordsEqual(records.get(), true, same));
        return same ? GPValue::IsEqual(other, equal) : S_OK;
    });
}



// The shape field of records taken in names the value's shape field, and
// its geometry definition the kind of shapes, Z, M and spatial reference
// (the unknown coordinate system where it has none).
void GPFeatureRecordSetLayer::AdoptField(IField* field, LONG type)
{
    BString name;
    if (type != kGeometryField || FAILED(field->get_Name(name.put())))
        return;
    DEFeatureClassBase::put_ShapeFieldName(name.get());
    ComPtr<IGeometryDef> geometryDef;
    // Without a geometry definition the shape field name set above is kept, while shape type, Z, M
    // and reference stay as they were.
    if (FAILED(field->get_GeometryDef(geometryDef.put())) || !geometryDef)
        return;
    LONG shapeType = 0;
    VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
    ComPtr<ISpatialReference> reference;
    // The getters' statuses are not checked; one that writes nothing leaves the starting value, so
    // the shape type is 0 and Z and M are false.
    geometryDef->get_GeometryType(&shapeType);
    geometryDef->get_HasZ(&hasZ);
    geometryDef->get_HasM(&hasM);
    geometryDef->get_SpatialReference(reference.put());
    if (!reference)
        OxCreateInstance(CLSID_UnknownCoordinateSystem, reference);
    put_ShapeType(shapeType);
    put_HasZ(hasZ);
    put_HasM(hasM);
    putref_SpatialReference(reference.get());
}

// GPFeatureRecordSetLayerType

HRESULT GPFeatureRecordSetLayerType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(other);
    CLEAR_OUT_OR_RETURN(message);
    // The chain stops at the first interface that other answers: a type that is both a feature
    // layer type and a raster catalog layer type is refused there, without being asked for
    // IDELayerType.
    bool valid = false;
    if (QueryAs<IGPFeatureRecordSetType>(other))
        valid = true;
    else if (QueryAs<IGPFeatureLayerType>(other))
        valid = !QueryAs<IGPRasterCatalogLayerType>(other);
    else if (QueryAs<IDEFeatureClassType>(other))
        valid = !QueryAs<IDEFeatureClassDataType>(other);
    else
        valid = static_cast<bool>(QueryAs<IDELayerType>(other));
    return MakeDataTypeErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

HRESULT GPFeatureRecordSetLayerType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(value);
    CLEAR_OUT_OR_RETURN(message);
    // The tests below look at the unpacked value, so a wrapped value is judged by its contents,
    // and domain and message get the unpacked one too.
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    bool valid = false;
    if (QueryAs<IGPFeatureRecordSet>(unpacked.get())) {
        valid = true;
    } else if (QueryAs<IGPFeatureLayer>(unpacked.get())) {
        valid = !QueryAs<IGPRasterCatalogLayer>(unpacked.get());
    } else if (QueryAs<IDEGdbFeatureClass3>(unpacked.get())) {
        valid = !QueryAs<IDERasterCatalog>(unpacked.get());
    } else if (auto holder = QueryAs<IDELayer>(unpacked.get())) {
        // A layer element is valid empty, or holding a feature layer.
        ComPtr<IGPLayer> layer;
        // The status is not checked: a layer that cannot be fetched stays null, which counts as
        // empty and therefore valid.
        holder->get_Layer(layer.put());
        valid = !layer || QueryAs<IGPFeatureLayer>(layer.get());
    }
    // The domain is asked only about a value of an accepted kind; any other gets the kind error
    // even when a domain is set.
    if (valid && domain)
        return domain->CheckValue(unpacked.get(), message);
    return MakeValueErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, unpacked.get(), message);
}

HRESULT GPFeatureRecordSetLayerType::CreateOutputDataElement(BSTR catalogPath, BSTR name, IDataElement** element)
{
    return platform::elemfound::NewOutputDataElement(CLSID_DEFeatureClass, catalogPath, name, element);
}

HRESULT GPFeatureRecordSetLayerType::GetValueSupportXML(IGPValue* value, IUnknown*, BSTR* xml)
{
    CLEAR_OUT_OR_RETURN(xml);
    RETURN_HR_IF(E_FAIL, !QueryAs<IGPRecordSetImpl>(value));
    return Boundary([&]() -> HRESULT {
        // Collects up to three elements side by side with no root around them: the definition, the
        // renderer and the geometry kind. A value with none of them gives an empty text, not an
        // error.
        std::wstring text;
        // The texts wrapped are escaped: a definition or renderer names
        // what a user typed.
        const auto wrap = [&text](const wchar_t* element, std::wstring_view content) {
            // Only content is escaped, so element must be a name that needs no escaping, as the
            // literals below are.
            text += L'<';
            text += element;
            text += L'>';
            AppendXmlEscaped(text, content, 0);
            text += L"</";
            text += element;
            text += L'>';
        };
        ComPtr<IUnknown> description;
        if (auto layer = QueryAs<IGPLayerDescription>(value))
            layer->get_LayerDrawingDescription(description.put());
        const ComPtr<IUnknown> described = DescribedObject(description.get());
        if (QueryAs<ICIMDefinition>(described.get())) {
            BString definition;
            // A description that yields no text just leaves its element out and the call goes on;
            // the renderer is handled the same way.
            if (SUCCEEDED(DescriptionText(described.get(), definition)) && !definition.view().empty())
                wrap(L"cimdef", definition.view());
        }
        BString renderer;
        if (SUCCEEDED(RendererText(described.get(), renderer)) && !renderer.view().empty())
            wrap(L"cimrenderer", renderer.view());
        // Zero matches no row of the table below, so a value without IDEGdbFeatureClass3 gets no
        // geometryType element.
        LONG shapeType = 0;
        if (auto features = QueryAs<IDEGdbFeatureClass3>(value))
            features->get_ShapeType(&shapeType);
        // The shape types a dialog draws, by kind.
        constexpr struct {
            LONG shapeType;
            const wchar_t* kind;
        } kKinds[] = {{1, L"point"}, {2, L"point"}, {3, L"line"}, {13, L"line"}, {4, L"polygon"}, {9, L"multipatch"}};
        // Each shape type stands in one row only, so at most one element is added: 13 gives line,
        // while 5 gives nothing.
        for (const auto& kind : kKinds)
            if (kind.shapeType == shapeType)
                wrap(L"geometryType", kind.kind);
        return CopyToBstr(text, xml);
    });
}

// The text of the renderer a layer gives as JSON, converted into a
// document-model renderer of the current document version; empty when the
// layer gives none.
HRESULT GPFeatureRecordSetLayerType::RendererText(IUnknown* layer, BString& text)
{
    // Cleared first, so the two early S_OK returns hand back an empty text; callers must test for
    // that as well as for failure.
    text = BString();
    auto source = QueryAs<IRendererSource>(layer);
    if (!source)
        return S_OK;
    BString json;
    RETURN_IF_FAILED(source->get_RendererJSON(json.put()));
    if (json.view().empty())
        return S_OK;
    ComPtr<IJSONTextReader> reader;
    ComPtr<ICIMRendererConverter> converter;
    ComPtr<ICIMRenderer> renderer;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_JSONTextReader, reader));
    RETURN_IF_FAILED(reader->ReadFromString(json.get()));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMRendererConverter, converter));
    RETURN_IF_FAILED(converter->ToRenderer(reader.get(), kavoTerrixVersionVyn370, renderer.put()));
    RETURN_HR_IF(E_FAIL, !renderer);
    return DescriptionText(renderer.get(), text);
}

} // namespace kavo
