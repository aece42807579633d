/*
 * Turns text into a spatial reference through several separate attempts, and keeps the result as a
 * value with stream and XML forms. Each attempt reports through a SpatialReferenceFound: a status,
 * the object if there is one, and how it was found. BeginReading empties the value, creates the
 * message and strips the text; the caller then picks the attempts, and FinishReading stores the
 * result and records its status on the message. Found, deserialized and copied objects all reach
 * spatialReference_ through PutHeld, while Load fills it through the member list.
 */
#include "values/SpatialReferenceValue.h"

#include "com/locale.h"
#include "com/variant_convert.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElementInterfaces.h"
#include "gridfound/RasterProperties.h"
#include "geometry/IGeoDataset.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "toolrunner/GPCoreUtility.h"
#include "toolrunner/GeoprocessingStrings.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPUtilities.h"

#include <algorithm>
#include <span>

namespace kavo {

// ---------------------------------------------------------------------------
// The attempts

namespace srtext {
namespace {

HRESULT NewFactory(ComPtr<ISpatialReferenceFactory>& factory)
{
    return OxCreateInstance(CLSID_SpatialReferenceFactory, factory);
}

// The spatial reference an object hands out through interface I (whose
// getter is get_SpatialReference); the status of that call.
template <class I>
bool SpatialReferenceThrough(IUnknown* object, SpatialReferenceFound& found)
{
    // The return value tells only whether the object answers I. A getter that fails still gives
    // true, with its failure in found.status.
    const auto face = QueryAs<I>(object);
    if (!face)
        return false;
    found.status = face->get_SpatialReference(found.spatialReference.put());
    return true;
}

} // namespace

bool AsFactoryCode(BSTR text, LONG& code)
{
    // The conversion follows the user's locale and automation's rules, so more than plain digits
    // may pass. "4326" gives 4326; a text such as "abc" gives false and leaves code untouched.
    const Variant source = Variant::FromString(BstrView(text));
    Variant converted;
    if (FAILED(VariantChangeTypeEx(converted.put(), &source.get(), LOCALE_USER_DEFAULT, 0, VT_I4)))
        return false;
    code = converted.get().lVal;
    return true;
}

void FromCode(LONG code, SpatialReferenceFound& found)
{
    ComPtr<ISpatialReferenceFactory> factory;
    found.status = NewFactory(factory);
    if (SUCCEEDED(found.status))
        found.status = factory->CreateFromCode(code, found.spatialReference.put());
    // Success alone is not enough: the factory must also have handed out an object.
    found.predefined = SUCCEEDED(found.status) && found.spatialReference;
}

void FromText(const std::wstring& text, bool unchangedFirst, SpatialReferenceFound& found)
{
    ComPtr<ISpatialReferenceFactory> factory;
    found.status = NewFactory(factory);
    if (FAILED(found.status))
        return;
    if (unchangedFirst)
        found.status = factory->CreateFromText(BString(text).get(), found.spatialReference.put(), nullptr);
    // The second form is tried at once, or after the unchanged text has failed, and its status
    // then replaces the first one. With it, PROJCS['A'] is read as PROJCS["A"].
    if (!unchangedFirst || FAILED(found.status))
        found.status =
            factory->CreateFromText(BString(QuotesForApostrophes(text)).get(), found.spatialReference.put(), nullptr);
    found.fromText = SUCCEEDED(found.status) && found.spatialReference;
}

// True means that the name led to a dataset, not that the dataset gave a spatial reference; the
// caller has to check found.spatialReference. A name that does not resolve gives false with the
// success status left by creating the helpers, so false does not imply a failure code.
bool FromNamedObject(BSTR text, SpatialReferenceFound& found)
{
    ComPtr<IGPCoreUtility> support;
    found.status = OxCreateInstance(CLSID_GPCoreSupport, support);
    if (FAILED(found.status))
        return false;
    ComPtr<IGPUtilities4> utilities;
    found.status = OxCreateInstance(CLSID_GPUtilities, utilities);
    if (FAILED(found.status))
        return false;
    ComPtr<IUnknown> named;
    if (FAILED(support->ResolveName(text, named.put())) || !named)
        return false;
    ComPtr<IUnknown> dataset;
    utilities->GetDatasetOfDataElement(QueryAs<IGPValue>(named.get()).get(), dataset.put());
    if (!dataset)
        return false;
    // A dataset without raster properties gives no spatial reference.
    if (const auto raster = QueryAs<IRasterProperties>(dataset.get()))
        raster->get_SpatialReference(found.spatialReference.put());
    return true;
}

// True means that a data element was made and settled the outcome, even if it gave no spatial
// reference. The map member is tried only without an element, and its result is left in found
// while the return value stays false, so callers must look at found as well.
bool FromCatalogPath(const std::wstring& path, BSTR text, SpatialReferenceFound& found)
{
    ComPtr<IDEBrowseOptions> options;
    found.status = OxCreateInstance(CLSID_DERetrievalOptions, options);
    if (FAILED(found.status))
        return false;
    options->put_RetrieveFullProperties(VARIANT_TRUE);
    ComPtr<IGPUtilities4> utilities;
    found.status = OxCreateInstance(CLSID_GPUtilities, utilities);
    if (FAILED(found.status))
        return false;
    // The data element and the map member are taken through IUnknown,
    // which their interfaces answer first.
    ComPtr<IUnknown> element;
    found.status =
        utilities->MakeDataElement(BString(path).get(), nullptr, options.get(), reinterpret_cast<IDataElement**>(element.put()));
    if (element) {
        // The first interface the element answers decides: if its getter fails, the next one is
        // not tried and the failure stays in found.status.
        if (SpatialReferenceThrough<IDEGeoDataset>(element.get(), found) ||
            SpatialReferenceThrough<IDEPrjFile>(element.get(), found))
            return true;
        // A plain file is read by the factory from the original text, not from path. Any other
        // element keeps the status of MakeDataElement and gives no object.
        if (QueryAs<IDEFile>(element.get())) {
            ComPtr<ISpatialReferenceFactory> factory;
            found.status = NewFactory(factory);
            if (SUCCEEDED(found.status))
                found.status = factory->CreateFromFile(text, found.spatialReference.put());
        }
        return true;
    }
    ComPtr<IUnknown> member;
    utilities->GetMapMemberFromPath(text, reinterpret_cast<IDataset**>(member.put()));
    SpatialReferenceThrough<IGeoDataset>(member.get(), found);
    return false;
}

// Looks the text up as geographic, projected and then vertical, and after that its base name in
// the same order; the first hit wins. That makes at most six lookups, or three when the base name
// equals the text.
void FromPredefinedName(BSTR text, SpatialReferenceFound& found)
{
    ComPtr<ISpatialReferenceFactory> factory;
    found.status = NewFactory(factory);
    if (FAILED(found.status))
        return;
    const auto byName = QueryAs<ISpatialReferenceFactory2>(factory.get());
    found.status = byName ? S_OK : E_NOINTERFACE;
    if (!byName)
        return;
    // Most projected systems' names hold a "/" ("WGS 84 / UTM zone 33N"),
    // which the base name would cut.
    const BString baseName(FileSystemPath(BstrView(text)).GetBaseName());
    for (const BSTR name : {text, baseName.get()}) {
        // The pointer comparison recognizes the second pass; the text comparison then saves
        // repeating the same three lookups.
        if (name == baseName.get() && baseName.view() == BstrView(text))
            break;
        for (const LONG kind : {kSpatialReferenceKindGeographic, kSpatialReferenceKindProjected,
                                kSpatialReferenceKindVertical}) {
            ComPtr<IUnknown> object;
            found.status = byName->FindByName(name, kind, object.put());
            // A lookup may succeed without an object, so both are checked before the search stops.
            if (SUCCEEDED(found.status) && object) {
                found.status = object->QueryInterface(ISpatialReference::iid, found.spatialReference.put_void());
                found.predefined = SUCCEEDED(found.status) && found.spatialReference;
                return;
            }
        }
    }
}

std::wstring Stripped(BSTR text)
{
    using GeoprocessingUtil::StripOuterChars;
    // Quotes come off before parentheses, so "(4326)" in quotes becomes 4326, while quotes inside
    // the parentheses stay.
    return StripOuterChars(StripOuterChars(BstrView(text), L'"', L'"'), L'(', L')');
}

std::wstring QuotesForApostrophes(std::wstring text)
{
    // Every apostrophe is replaced, including one inside a name. The parameter is a copy, so the
    // caller's text is unchanged.
    std::replace(text.begin(), text.end(), L'\'', L'"');
    return text;
}

} // namespace srtext

// ---------------------------------------------------------------------------
// The value

SpatialReferenceValue::SpatialReferenceValue(IUnknown* outer, const ClassIdentity& identity,
                                             SHORT streamVersion) noexcept
    : Unknown(outer), GPValue(*identity.clsid, *identity.dataTypeClass), identity_(identity),
      streamVersion_(streamVersion)
{
}

SpatialReferenceValue::~SpatialReferenceValue() = default;

HRESULT SpatialReferenceValue::IsEmpty(VARIANT_BOOL* empty)
{
    // Emptiness is judged by the held object, not by the base's flag.
    RETURN_IF_NULL_OUT(empty);
    *empty = spatialReference_ ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT SpatialReferenceValue::Empty()
{
    const HRESULT hr = GPValue::Empty();
    // The object is dropped even when the base reports a failure.
    spatialReference_ = nullptr;
    return hr;
}

HRESULT SpatialReferenceValue::GetHeld(ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    // An empty value answers S_OK with a null object, so callers must test the pointer too.
    if (!spatialReference_)
        return S_OK;
    return QueryTo<ISpatialReference>(spatialReference_, spatialReference);
}

HRESULT SpatialReferenceValue::PutHeld(ISpatialReference* spatialReference)
{
    // Null empties the value. Otherwise the given object itself is held, not a copy, so changes
    // made to it elsewhere show here; TakeCopyOf avoids that. The value is marked changed even
    // when the same object is put again.
    if (!spatialReference)
        Empty();
    else if (spatialReference != spatialReference_.get())
        spatialReference_ = ComPtr<ISpatialReference>(spatialReference);
    SetModified();
    return S_OK;
}

HRESULT SpatialReferenceValue::get_ToolTip(BSTR* toolTip)
{
    CLEAR_OUT_OR_RETURN(toolTip);
    // The name is optional: if it cannot be read, the call still answers S_OK.
    if (spatialReference_)
        spatialReference_->get_Name(toolTip);
    return S_OK;
}

HRESULT SpatialReferenceValue::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, streamVersion_, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    // Dropped before the member is read, so a failure from here on cannot leave the earlier object
    // in place.
    spatialReference_ = nullptr;
    RETURN_IF_FAILED(members::ReadStream(stream, *this, Stored(), version));
    // Version 2 of the spatial reference value wrote one more 16-bit value.
    if (streamVersion_ == 3 && version == 2) {
        // Read only to move the stream past it; otherwise whatever follows this value would be
        // read from the wrong position.
        SHORT unused = 0;
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, unused));
    }
    return LoadComplete();
}

HRESULT SpatialReferenceValue::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The version written is the one given at construction, whatever the document. Load reads the
    // same order back: version, base part, members.
    RETURN_IF_FAILED(WriteStreamVersion(stream, streamVersion_));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_IF_FAILED(members::WriteStream(stream, *this, Stored(), streamVersion_, clearDirty));
    return SaveComplete(clearDirty);
}

HRESULT SpatialReferenceValue::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // The type name comes from the identity given at construction, so values built with different
    // identities write different names.
    SetXmlType(data, identity_.name);
    GPValue::Serialize(data);
    if (!EmptyFlag() && spatialReference_)
        XmlWriteObject(data, L"SpatialReference", spatialReference_.get());
    return S_OK;
}

HRESULT SpatialReferenceValue::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // The base part comes first because the flag tested next belongs to it.
    GPValue::Deserialize(data);
    // An empty value's form empties this one, whatever it held.
    if (EmptyFlag()) {
        spatialReference_.reset();
        return S_OK;
    }
    ComPtr<IUnknown> object;
    const HRESULT read = XmlReadObject(data, L"SpatialReference", L"SpatialReference", object);
    RETURN_FAIL_IF_FAILED(read);
    // Only the geometry library's spatial references are taken.
    CLSID clsid{};
    const auto persist = QueryAs<IPersist>(object.get());
    // An object that lacks IPersist, or cannot tell its class, is refused like one of a foreign
    // class.
    const bool accepted =
        persist && SUCCEEDED(persist->GetClassID(&clsid)) &&
        std::find(std::begin(kSpatialReferenceClasses), std::end(kSpatialReferenceClasses), clsid) !=
            std::end(kSpatialReferenceClasses);
    // Only an object that was really read can be refused. Without one, PutHeld receives null and
    // empties the value.
    RETURN_HR_IF(E_FAIL, read == S_OK && object && !accepted);
    return PutHeld(QueryAs<ISpatialReference>(object.get()).get());
}

HRESULT SpatialReferenceValue::BeginReading(BSTR text, IGPMessage** message, std::wstring& stripped)
{
    CLEAR_OUT_OR_RETURN(message);
    // Emptied before the text is examined, so a text that is refused leaves the value empty rather
    // than unchanged.
    Empty();
    RETURN_IF_FAILED(NewTextMessage(message));
    // A null text has length 0 and fails here too. The message already exists by then, so the
    // caller receives it along with E_FAIL.
    RETURN_HR_IF(E_FAIL, SysStringLen(text) == 0);
    // Stripping builds strings and may throw, hence the boundary.
    return Boundary([&] {
        stripped = srtext::Stripped(text);
        return S_OK;
    });
}

// False means the text named no dataset: result is untouched and the caller can go on to other
// attempts. True ends the reading. If the dataset had no spatial reference, result is S_OK and
// neither the value nor the message is touched.
bool SpatialReferenceValue::ReadNamedObject(BSTR text, IGPMessage* message, SpatialReferenceFound& found,
                                            HRESULT& result)
{
    SpatialReferenceFound named;
    if (!srtext::FromNamedObject(text, named)) {
        found.status = named.status;
        return false;
    }
    result = S_OK;
    if (named.spatialReference) {
        FinishReading(named, message);
        // FinishReading itself answers S_OK; the outcome of storing is in named.status, which it
        // updates.
        result = named.status;
    }
    return true;
}

// A failed attempt is reported on the message, not by the return value: with no object and status
// E_FAIL, the message becomes an error with that code and the call answers S_OK. The message must
// not be null.
HRESULT SpatialReferenceValue::FinishReading(SpatialReferenceFound& found, IGPMessage* message)
{
    if (found.spatialReference)
        found.status = PutHeld(found.spatialReference.get());
    message->put_Type(FAILED(found.status) ? GPMessageTypeError : GPMessageTypeInformative);
    message->put_ErrorCode(found.status);
    SetModified();
    return S_OK;
}

void SpatialReferenceValue::TakeCopyOf(ISpatialReference* spatialReference)
{
    ComPtr<ISpatialReference> copy;
    // If copying fails, the value keeps what it held and is not marked changed.
    if (SUCCEEDED(CopyOf(spatialReference, copy)))
        PutHeld(copy.get());
}

} // namespace kavo
