/*
 * Holds an extent as one of four kinds, of which the last carries an envelope, and moves it to and
 * from text, binary streams, XML and other extent values. The kind, the envelope and the empty and
 * changed flags form one state: setting, text reading and stream loading clear it first, and a
 * failed read falls back to the default kind. Setting an explicit extent copies the given envelope
 * and may snap it to a raster's cells. Text goes through a helper class that tries dataset names
 * first, then keywords, then coordinates or layer names, and writes what it finds straight into
 * the value.
 */
#include "values/GPExtent.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/Repository.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/RasterKinds.h"
#include "gridfound/RasterProperties.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "gridscope/GeoUtil.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "values/GPCoordinateSystem.h"
#include "values/GPEnvelope.h"
#include "values/NumberTokens.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/GPUtilitiesDefaults.h"
#include "veltraxis/SpatialReferenceInterfaces.h"
#include "viewfound/MapEngine.h"

#include <string>

namespace kavo {
namespace {

constexpr wchar_t kExtentElement[] = L"Extent";
// Serialize and Deserialize share these element names, so a change here makes XML written earlier
// unreadable.
constexpr wchar_t kKindElement[] = L"ExtentType";

// The keywords of kinds 0 to 3, by kind.
constexpr const wchar_t* kKindKeywords[] = {L"DEFAULT", L"MAXOF", L"MINOF", L"VALUE"};

// Guards each use of a kind from outside, such as one read from a stream, before it can index
// kKindKeywords.
bool KnownKind(kavoGPExtentEnum kind) { return kind >= kavoGPExtentDefault && kind <= kavoGPExtentValue; }

// The kind a keyword names (any case); -1 for none.
kavoGPExtentEnum KindOfKeyword(std::wstring_view word)
{
    // The loop index is itself the kind, so the keyword order must follow the enum's values:
    // "maxof" matches entry 1 and gives kind 1.
    for (kavoGPExtentEnum kind = 0; kind < static_cast<kavoGPExtentEnum>(std::size(kKindKeywords)); ++kind) {
        if (EqualsNoCase(word, kKindKeywords[kind]))
            return kind;
    }
    return -1;
}

bool IsGeoDataset(IUnknown* object)
{
    return QueryAs<IDEGeoDataset>(object) || QueryAs<IGeoDataset>(object);
}

// A VARIANT holding the object (VT_UNKNOWN), or an empty one for null.
Variant ObjectVariant(IUnknown* object)
{
    Variant v;
    if (object) {
        // A VT_UNKNOWN VARIANT owns a reference by convention. The pointer is stored raw, so
        // without the AddRef below, clearing the variant would release a reference that belongs to
        // the caller.
        v.get().vt = VT_UNKNOWN;
        v.get().punkVal = object;
        object->AddRef();
    }
    return v;
}

// The calling thread's utilities object; none when it cannot be had.
ComPtr<IGPUtilities4> ThreadUtilities()
{
    ComPtr<IGPUtilities4> utilities;
    // The failure is not reported. Code that needs the utilities tests for null and skips its
    // step, so keywords and plain coordinates can still be read without them.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
        utilities.reset();
    return utilities;
}

// An interface out-argument of a face whose interface is only declared
// there, received as IUnknown: every interface pointer is its object's
// IUnknown part as well.
template <class I>
I** AsOut(ComPtr<IUnknown>& object)
{
    // The slot is typed IUnknown, so callers go through QueryAs before using anything beyond
    // IUnknown on the result.
    return reinterpret_cast<I**>(object.put());
}

// The envelope of the object an extent is set from: an envelope value's
// envelope, an envelope itself, or the extent of a geodataset.
HRESULT EnvelopeOf(IUnknown* object, IGPCoreSupport* support, ComPtr<IEnvelope>& envelope)
{
    // An envelope value hands out the object it holds, not a copy. SetEnvelopeExtent therefore
    // copies the result before it changes anything.
    if (auto value = QueryAs<IGPEnvelope>(object))
        return value->get_Envelope(envelope.put());
    if (auto own = QueryAs<IEnvelope>(object)) {
        envelope = std::move(own);
        return S_OK;
    }
    // From here the object must be a geodataset, whose extent comes from the support object and is
    // then asked for IEnvelope.
    RETURN_HR_IF(E_FAIL, !IsGeoDataset(object));
    ComPtr<IUnknown> extent;
    RETURN_IF_FAILED(support->GetExtentOfObject(object, 0, extent.put()));
    return extent.query(envelope);
}

} // namespace

// ---------------------------------------------------------------------------
// The kind and its envelope

void GPExtent::Reset() noexcept
{
    // Sets the fields directly and cannot throw, so error paths can use it at any point. The value
    // counts as changed afterwards, because whatever it held is gone.
    kind_ = kavoGPExtentDefault;
    envelope_.reset();
    empty_ = VARIANT_TRUE;
    dirty_ = VARIANT_TRUE;
}

// Does not touch envelope_, so callers set or clear the envelope themselves. The default kind
// leaves the empty flag as it was: after Empty, setting kind 0 changes nothing there, while kind 1
// marks the value as set.
void GPExtent::SetKind(kavoGPExtentEnum kind) noexcept
{
    kind_ = kind;
    dirty_ = VARIANT_TRUE;
    if (kind != kavoGPExtentDefault)
        empty_ = VARIANT_FALSE;
}

HRESULT GPExtent::Support(ComPtr<IGPCoreSupport>& support)
{
    // Made at first use and kept in support_ for later calls; the caller gets a reference of its
    // own.
    if (!support_) {
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPCoreSupport, support_));
        RETURN_HR_IF_NULL(E_FAIL, support_);
    }
    support = support_;
    return S_OK;
}

HRESULT GPExtent::SetExtent(kavoGPExtentEnum kind, VARIANT* value, VARIANT* snap)
{
    // Runs before the kind is checked, so an unknown kind also clears the value. For kinds 0 to 2
    // the value and snap arguments are not looked at.
    Empty();
    RETURN_HR_IF(E_INVALIDARG, !KnownKind(kind));
    if (kind != kavoGPExtentValue) {
        SetKind(kind);
        return S_OK;
    }
    kind_ = kavoGPExtentValue;
    const HRESULT set = SetEnvelopeExtent(value, snap);
    // Tests for S_OK rather than for failure: S_FALSE, the answer for an envelope that is not a
    // valid extent, must also leave the default kind.
    if (set != S_OK)
        Reset();
    return set;
}

// Kind 3: the envelope the value gives, copied, then snapped to the snap
// raster's cell grid when a snap raster is given. The caller's envelope is
// never changed.
HRESULT GPExtent::SetEnvelopeExtent(VARIANT* value, VARIANT* snap)
{
    ComPtr<IGPCoreSupport> support;
    RETURN_IF_FAILED(Support(support));
    ComPtr<IUnknown> object;
    RETURN_HR_IF(E_FAIL, !GEOUTIL_GetVariantUnknown(value, object.put()));
    ComPtr<IEnvelope> given;
    RETURN_IF_FAILED(EnvelopeOf(object.get(), support.get(), given));
    // S_FALSE tells an unusable envelope apart from a missing object or a failed call, which
    // answer error codes.
    if (!GEOUTIL_IsValidExtent(given.get(), false))
        return S_FALSE;
    ComPtr<IEnvelope> copy;
    RETURN_IF_FAILED(CopyOf(given.get(), copy));

    HRESULT snapped = S_OK;
    ComPtr<IUnknown> raster;
    // Without an object in snap this block is skipped and the plain copy becomes the extent. An
    // object that is there but is no geodataset is an error instead.
    if (GEOUTIL_GetVariantUnknown(snap, raster.put())) {
        RETURN_HR_IF(E_FAIL, !IsGeoDataset(raster.get()));
        ComPtr<IUnknown> extentObject;
        RETURN_IF_FAILED(support->GetExtentOfObject(raster.get(), 0, extentObject.put()));
        auto snapExtent = QueryAs<IEnvelope>(extentObject.get());
        double cellSize = 0;
        // A data element is asked for its cell size through the support object, an opened dataset
        // through the raster helper.
        if (QueryAs<IDEGeoDataset>(raster.get()))
            RETURN_IF_FAILED(support->GetCellSize(raster.get(), 1, 0, nullptr, &cellSize));
        else
            RETURN_IF_FAILED(GEOUTIL_GetRasterDataCellSize(raster.get(), 1, nullptr, &cellSize, nullptr));
        // Written as !(cellSize > 0) so that a NaN is refused along with zero and negative sizes.
        RETURN_HR_IF(E_FAIL, !GEOUTIL_IsValidExtent(snapExtent.get(), false) || !(cellSize > 0));
        snapped = GEOUTIL_SnapExtent2(copy.get(), 1, nullptr, snapExtent.get(), cellSize, 0, nullptr, nullptr, nullptr);
        RETURN_IF_FAILED(snapped);
    }
    // The member is set only after the snapping has succeeded, so the early returns above leave
    // envelope_ untouched.
    envelope_ = std::move(copy);
    SetKind(kavoGPExtentValue);
    return snapped;
}

// Kinds 0 to 2 answer S_OK with a null envelope, so callers must test the pointer. For kind 3 the
// held object is handed out, not a copy.
HRESULT GPExtent::GetExtent(kavoGPExtentEnum* kind, IEnvelope** envelope)
{
    RETURN_HR_IF(E_POINTER, !kind || !envelope);
    *envelope = nullptr;
    *kind = kind_;
    if (kind_ == kavoGPExtentValue && envelope_)
        return QueryTo<IEnvelope>(envelope_, envelope);
    return S_OK;
}

// The base clears its own part first; then the kind returns to default and the envelope reference
// is dropped. The envelope object is not emptied, since others may hold it too.
HRESULT GPExtent::Empty()
{
    GPValue::Empty();
    kind_ = kavoGPExtentDefault;
    envelope_.reset();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Text form

HRESULT GPExtent::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // These kinds carry no envelope, so the keyword is the whole text: kind 2 gives "MINOF".
    if (kind_ >= kavoGPExtentDefault && kind_ < kavoGPExtentValue)
        return CopyToBstr(kKindKeywords[kind_], text);
    if (kind_ != kavoGPExtentValue)
        return CopyToBstr(L"", text);
    // Kind 3 prints no "VALUE" keyword, just the numbers and perhaps a coordinate system. The text
    // reader takes a text that begins with no keyword as an explicit extent, so the word is not
    // needed.
    RETURN_HR_IF_NULL(E_FAIL, envelope_);
    double box[4] = {};
    RETURN_IF_FAILED(envelope_->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    // A temporary envelope value prints the numbers, so both value types write coordinates in the
    // same form.
    ComPtr<IGPValue> coordinates;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPEnvelope, coordinates));
    auto envelopeValue = QueryAs<IGPEnvelope>(coordinates.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, envelopeValue);
    RETURN_IF_FAILED(envelopeValue->PutCoords(box[0], box[1], box[2], box[3]));
    BString printed;
    RETURN_IF_FAILED(coordinates->GetAsText(printed.put()));
    ComPtr<ISpatialReference> spatialReference;
    // The status is not tested: an envelope that gives no spatial reference prints as its numbers
    // alone.
    envelope_->get_SpatialReference(spatialReference.put());
    if (!spatialReference)
        return printed.copy_to(text);
    ComPtr<IGPValue> system;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPCoordinateSystem, system));
    auto systemValue = QueryAs<IGPCoordinateSystem>(system.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, systemValue);
    RETURN_IF_FAILED(systemValue->putref_SpatialReference(spatialReference.get()));
    BString systemText;
    RETURN_IF_FAILED(system->GetAsText(systemText.put()));
    // Building the string can throw, so it runs inside Boundary. The system's text follows the
    // numbers after one blank, which makes it the fifth token when it is read back as a single
    // token.
    return Boundary([&] {
        std::wstring whole = printed.str();
        if (!systemText.empty()) {
            whole += L' ';
            whole += systemText.view();
        }
        return CopyToBstr(whole, text);
    });
}

// The text reader's steps. A *valid ending* hands out the support object's
// message that reports no problem; an *invalid ending* resets the value and
// hands out its invalid-value message; each answers the status of making
// its message. Every text that is not read leaves the default kind.
class GPExtent::TextReader {
public:
    // The extent, the support object and the message slot are borrowed, not owned, so the reader
    // must not outlive the SetAsText call that makes it.
    TextReader(GPExtent& extent, IGPCoreSupport* support, IGPMessage** message)
        : extent_(extent), support_(support), message_(message), utilities_(ThreadUtilities())
    {
    }

    // Each step either settles the text through done or leaves it to the next one. Names go before
    // keywords and numbers, so a dataset whose name looks like one of those wins.
    HRESULT Read(BSTR text)
    {
        bool done = false;
        const HRESULT named = NamedObject(text, done);
        if (done)
            return named;
        LONG count = 0;
        RETURN_IF_FAILED(CountTokens(text, count));
        // A single token is looked up later by NamedLayerOrDataset. Other texts are tried whole
        // here, because a dataset name that the tokenizer would split could not be found from its
        // parts.
        if (count != 1) {
            const HRESULT whole = WholeTextAsDataset(text, done);
            if (done)
                return whole;
        }
        return KeywordsOrCoordinates(text, count);
    }

    // A name the support object resolves to a dataset settles the text
    // (done): S_OK with no message, or an invalid ending.
    HRESULT NamedObject(BSTR text, bool& done)
    {
        ComPtr<IUnknown> named;
        if (FAILED(support_->ResolveName(text, named.put())) || !named || !utilities_)
            return S_OK;
        ComPtr<IUnknown> dataset;
        auto value = QueryAs<IGPValue>(named.get());
        if (!value || FAILED(utilities_->GetDatasetOfDataElement(value.get(), dataset.put())) || !dataset)
            return S_OK;
        // From here the text counts as a dataset's name and no later step runs, even when the
        // dataset has no raster properties or gives no extent.
        done = true;
        auto properties = QueryAs<IRasterProperties>(dataset.get());
        ComPtr<IEnvelope> envelope;
        if (!properties || FAILED(properties->get_Extent(envelope.put())) || !envelope)
            return S_OK;
        Variant holder = ObjectVariant(envelope.get());
        // S_FALSE also leads to the invalid ending, since SetExtent has then reset the value.
        if (extent_.SetExtent(kavoGPExtentValue, &holder.get(), nullptr) == S_OK)
            return S_OK;
        return InvalidEnding();
    }

    HRESULT CountTokens(BSTR text, LONG& count)
    {
        count = 0;
        if (SysStringLen(text) == 0)
            return S_OK;
        // Counting uses a tokenizer of its own, so the later steps start again at the first token.
        ComPtr<IGPParseString2> made;
        RETURN_IF_FAILED(NewTokenizer(made));
        auto tokens = QueryAs<IGPParseString>(made.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, tokens);
        if (FAILED(SetNumberText(made.get(), text)))
            return S_OK;
        for (;;) {
            BString token;
            // A failing call and an empty token both end the count; neither is an error.
            if (FAILED(tokens->NextToken(token.put())) || token.empty())
                return S_OK;
            ++count;
        }
    }

    HRESULT WholeTextAsDataset(BSTR text, bool& done)
    {
        ComPtr<IUnknown> dataset = GeoDatasetOf(text);
        ComPtr<IUnknown> extentObject;
        // The extent is checked before SetExtent, which would clear the value first. Any failure
        // leaves done false, and the text goes on to the keyword step.
        if (!dataset || FAILED(support_->GetExtentOfObject(dataset.get(), 0, extentObject.put())) ||
            !GEOUTIL_IsValidExtent(QueryAs<IEnvelope>(extentObject.get()).get(), false))
            return S_OK;
        Variant holder = ObjectVariant(dataset.get());
        Variant noSnap;
        if (FAILED(extent_.SetExtent(kavoGPExtentValue, &holder.get(), &noSnap.get())))
            return S_OK;
        done = true;
        return ValidEnding();
    }

    HRESULT KeywordsOrCoordinates(BSTR text, LONG count)
    {
        ComPtr<IGPParseString2> tokens;
        RETURN_IF_FAILED(NewTokenizer(tokens));
        BString first;
        // A text without a first token ends here as an invalid value.
        if (FAILED(SetNumberText(tokens.get(), text)) || FAILED(tokens->NextToken(first.put())) || first.empty())
            return InvalidEnding();
        // Tested apart from the kinds, because it names no kind: it yields kind 3 or the default,
        // depending on what the host shows.
        if (EqualsNoCase(first.view(), L"DISPLAY"))
            return Display();
        const kavoGPExtentEnum kind = KindOfKeyword(first.view());
        if (kind == kavoGPExtentValue) {
            // The count still includes the keyword, hence the minus one: "VALUE 0 0 10 20" has
            // five tokens and goes on with four, so FourCoordinates reads it.
            BString rest;
            RETURN_IF_FAILED(tokens->GetRemainder(rest.put()));
            return Explicit(rest.get(), count - 1);
        }
        // Kinds 0 to 2 need nothing more, and tokens after the keyword are not looked at.
        if (kind != -1) {
            extent_.SetKind(kind);
            return ValidEnding();
        }
        return Explicit(text, count);
    }

    HRESULT Display()
    {
        ComPtr<IEnvelope> shown;
        // The address of the slot travels as an integer argument. The call's status is not used;
        // whether shown was filled decides between an explicit extent and the default kind.
        if (auto ui = QueryAs<IGPUtilitiesUI>(utilities_.get()))
            ui->ForwardToHostUI40(reinterpret_cast<LONGLONG>(shown.put()));
        if (shown) {
            extent_.envelope_ = std::move(shown);
            extent_.SetKind(kavoGPExtentValue);
        } else {
            extent_.SetKind(kavoGPExtentDefault);
        }
        return ValidEnding();
    }

    // Step 6: an explicit extent from the text (after "VALUE" when it
    // began so), by its count of tokens.
    HRESULT Explicit(BSTR text, LONG count)
    {
        // Set before there is an envelope. The invalid ending undoes it, and SetAsText resets a
        // kind 3 that still has no envelope when a step returns early.
        extent_.kind_ = kavoGPExtentValue;
        ComPtr<IGPParseString2> tokens;
        RETURN_IF_FAILED(NewTokenizer(tokens));
        if (FAILED(SetNumberText(tokens.get(), text)))
            return InvalidEnding();
        // Must come before the branches below: new envelopes take the map's spatial reference, and
        // layer names are looked up in the repository found here.
        ContextMap();
        HRESULT status = S_OK;
        if (count == 4)
            status = FourCoordinates(text);
        else if (count == 5)
            status = CoordinatesAndFifth(tokens.get());
        else
            status = NamedLayerOrDataset(tokens.get());
        // The step has already dealt with its message, so a second ending must not follow.
        if (done_)
            return status;
        return status == S_OK ? ValidEnding() : InvalidEnding();
    }

    // The context map's definition and spatial reference, when the
    // utilities object has a repository and a context path.
    void ContextMap()
    {
        // Each missing piece ends the search quietly and leaves the later members null. The
        // repository is kept even without a context path, so layers can still be looked up by
        // name.
        auto impl = QueryAs<IGPUtilitiesImpl>(utilities_.get());
        ComPtr<IUnknown> repository;
        LONG id = 0;
        if (!impl || impl->GetRepository(repository.put(), &id) != S_OK)
            return;
        repository_ = QueryAs<ICIMRepository>(repository.get());
        BString path;
        if (!repository_ || FAILED(impl->get_ContextPath(path.put())) || path.empty())
            return;
        ComPtr<IUnknown> definition;
        if (FAILED(repository_->GetDefinition(path.get(), definition.put())))
            return;
        mapDefinition_ = QueryAs<ICIMMapDefinition>(definition.get());
        if (mapDefinition_)
            mapDefinition_->get_SpatialReference(mapSpatialReference_.put());
    }

    HRESULT NewEnvelope(const double (&box)[4], ComPtr<IEnvelope>& envelope)
    {
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Envelope, envelope));
        RETURN_HR_IF_NULL(E_FAIL, envelope);
        RETURN_IF_FAILED(envelope->PutCoords(box[0], box[1], box[2], box[3]));
        // The reference is null when there is no context map; the envelope then has no spatial
        // reference.
        return envelope->putref_SpatialReference(mapSpatialReference_.get());
    }

    // 6.1: four numbers, read by an envelope value; a text it refuses is
    // refused here too.
    HRESULT FourCoordinates(BSTR text)
    {
        ComPtr<IGPValue> reader;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPEnvelope, reader));
        ComPtr<IGPMessage> readerMessage;
        // A refusal can come as a failed status or as an error message with a successful status,
        // so both are checked before the numbers are used.
        RETURN_IF_FAILED(reader->SetAsText(text, readerMessage.put()));
        VARIANT_BOOL refused = VARIANT_FALSE;
        RETURN_HR_IF(E_FAIL, !readerMessage || FAILED(readerMessage->IsError(&refused)) || refused);
        auto coordinates = QueryAs<IGPEnvelope>(reader.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, coordinates);
        // The order is xMin, yMin, xMax, yMax, as PutCoords takes them: "0 0 10 20" gives box[2] =
        // 10 and box[3] = 20.
        double box[4] = {};
        RETURN_IF_FAILED(coordinates->get_XMin(&box[0]));
        RETURN_IF_FAILED(coordinates->get_YMin(&box[1]));
        RETURN_IF_FAILED(coordinates->get_XMax(&box[2]));
        RETURN_IF_FAILED(coordinates->get_YMax(&box[3]));
        ComPtr<IEnvelope> envelope;
        RETURN_IF_FAILED(NewEnvelope(box, envelope));
        extent_.envelope_ = std::move(envelope);
        return S_OK;
    }

    // 6.2: four numbers and a raster to snap to, or a coordinate system.
    HRESULT CoordinatesAndFifth(IGPParseString2* tokens)
    {
        double box[4] = {};
        // Takes the first four tokens from the shared tokenizer, so the next token read is the
        // fifth.
        RETURN_IF_FAILED(ReadNumbers(tokens, box));
        BString fifth;
        RETURN_IF_FAILED(tokens->NextToken(fifth.put()));
        ComPtr<IEnvelope> envelope;
        RETURN_IF_FAILED(NewEnvelope(box, envelope));
        // The dataset lookup comes first, so a fifth token that names both a dataset and a
        // coordinate system is taken as the snap raster.
        if (ComPtr<IUnknown> raster = GeoDatasetOf(fifth.get())) {
            Variant holder = ObjectVariant(envelope.get());
            Variant snap = ObjectVariant(raster.get());
            return extent_.SetExtent(kavoGPExtentValue, &holder.get(), &snap.get());
        }
        ComPtr<IGPValue> system;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPCoordinateSystem, system));
        ComPtr<IGPMessage> systemMessage;
        ComPtr<ISpatialReference> spatialReference;
        if (SUCCEEDED(system->SetAsText(fifth.get(), systemMessage.put()))) {
            if (auto read = QueryAs<IGPCoordinateSystem>(system.get()))
                read->get_SpatialReference(spatialReference.put());
        }
        // Replaces the map's spatial reference set by NewEnvelope. When the token gives no
        // coordinate system, the envelope keeps the map's and the text is still accepted.
        if (spatialReference)
            RETURN_IF_FAILED(envelope->putref_SpatialReference(spatialReference.get()));
        extent_.envelope_ = std::move(envelope);
        return S_OK;
    }

    // 6.3: a layer of the context map, or a dataset with an optional
    // second dataset to snap to.
    HRESULT NamedLayerOrDataset(IGPParseString2* tokens)
    {
        BString first;
        if (FAILED(tokens->NextToken(first.put())))
            return E_FAIL;
        ComPtr<IUnknown> engineObject;
        // A layer of the map takes precedence over a dataset of the same name.
        if (repository_ && SUCCEEDED(repository_->GetMapEngineObject(first.get(), engineObject.put()))) {
            if (auto layer = QueryAs<IMELayer>(engineObject.get())) {
                done_ = true;
                return LayerExtent(layer.get());
            }
        }
        ComPtr<IUnknown> dataset = GeoDatasetOf(first.get());
        if (!dataset) {
            // Called here for its reset and its message. Its own status is dropped for E_FAIL, and
            // done_ keeps Explicit from making a second message.
            InvalidEnding();
            done_ = true;
            return E_FAIL;
        }
        ComPtr<IUnknown> extentObject;
        if (FAILED(support_->GetExtentOfObject(dataset.get(), 0, extentObject.put())) ||
            !GEOUTIL_IsValidExtent(QueryAs<IEnvelope>(extentObject.get()).get(), false)) {
            // A dataset without a valid extent is no error: Explicit takes S_OK to the valid
            // ending, which leaves the default kind marked empty.
            extent_.Reset();
            return S_OK;
        }
        BString second;
        // The second name is optional, so the status is not tested; an empty token means no
        // snapping.
        tokens->NextToken(second.put());
        Variant holder = ObjectVariant(dataset.get());
        if (second.empty()) {
            Variant noSnap;
            return extent_.SetExtent(kavoGPExtentValue, &holder.get(), &noSnap.get());
        }
        ComPtr<IUnknown> raster = GeoDatasetOf(second.get());
        // A second name that is given must resolve; otherwise Explicit ends with the invalid-value
        // message.
        RETURN_HR_IF_NULL(E_FAIL, raster);
        Variant snap = ObjectVariant(raster.get());
        return extent_.SetExtent(kavoGPExtentValue, &holder.get(), &snap.get());
    }

    // The layer's extent, in the context map's spatial reference when the
    // map has one; the status of setting it, with no message.
    HRESULT LayerExtent(IMELayer* layer)
    {
        ComPtr<IEnvelope> extent;
        layer->get_Extent(extent.put());
        if (extent && mapSpatialReference_) {
            // Project changes the envelope in place, so it works on a copy. The layer's own
            // envelope stays as it is and remains the fallback.
            ComPtr<IEnvelope> copy;
            RETURN_IF_FAILED(CopyOf(extent.get(), copy));
            // A named local, so that it lives until Project below has run; a temporary would be
            // destroyed at the end of this statement.
            const AutoInstallGeoTransformationsBase transformations(mapDefinition_.get(), mapSpatialReference_.get(),
                                                                    nullptr, nullptr);
            // An extent that cannot be projected is taken as the layer has
            // it, in its own spatial reference.
            if (SUCCEEDED(copy->Project(mapSpatialReference_.get())))
                extent = std::move(copy);
        }
        Variant holder = ObjectVariant(extent.get());
        return extent_.SetExtent(kavoGPExtentValue, &holder.get(), nullptr);
    }

    // The geographic dataset a text names: a data element, else a map
    // member; none when neither is one.
    ComPtr<IUnknown> GeoDatasetOf(BSTR text)
    {
        // Without the utilities no name can be resolved, and callers treat the text as naming no
        // dataset.
        if (!utilities_)
            return {};
        ComPtr<IUnknown> element;
        if (SUCCEEDED(utilities_->MakeDataElement(text, nullptr, nullptr, AsOut<IDataElement>(element))) &&
            QueryAs<IDEGeoDataset>(element.get()))
            return element;
        ComPtr<IUnknown> member;
        if (SUCCEEDED(utilities_->QueryMapMemberFromPath(text, nullptr, AsOut<IGPLayer>(member))) &&
            QueryAs<IDEGeoDataset>(member.get()))
            return member;
        return {};
    }

    HRESULT ValidEnding()
    {
        // Needed because the coordinate steps set kind_ and envelope_ directly, without SetKind,
        // so the flag has not been cleared yet.
        if (extent_.kind_ != kavoGPExtentDefault)
            extent_.empty_ = VARIANT_FALSE;
        return support_->MakeMessage(S_OK, 0, message_);
    }

    HRESULT InvalidEnding()
    {
        // Comes before the message is made, so the support object sees the value in its reset
        // state.
        extent_.Reset();
        return support_->MakeInvalidValueMessage(&extent_, message_);
    }

private:
    GPExtent& extent_;
    IGPCoreSupport* support_;
    IGPMessage** message_;
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<ICIMRepository> repository_;
    ComPtr<ICIMMapDefinition> mapDefinition_;
    ComPtr<ISpatialReference> mapSpatialReference_;
    // The step has handed out its message (or none by design) and set the
    // status the reader answers.
    bool done_ = false;
};

HRESULT GPExtent::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    Empty();
    ComPtr<IGPCoreSupport> support;
    RETURN_FAIL_IF_FAILED(Support(support));
    // The reader allocates and may throw, so it runs inside Boundary. The check after it thus also
    // covers a read that was cut short, and the reset there does not change the status returned.
    const HRESULT read = Boundary([&] {
        TextReader reader(*this, support.get(), message);
        return reader.Read(text);
    });
    // A step that stopped before an envelope was set leaves no kind 3.
    if (kind_ == kavoGPExtentValue && !envelope_)
        Reset();
    return read;
}

// ---------------------------------------------------------------------------
// Persisted forms

HRESULT GPExtent::Load(IStream* stream)
{
    // Emptied before the version is read, so a stream of an unsupported version leaves an empty
    // value and not the old one.
    Empty();
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, 1, version));
    const HRESULT loaded = [&]() -> HRESULT {
        RETURN_IF_FAILED(GPValue::Load(stream));
        kavoGPExtentEnum kind = kavoGPExtentDefault;
        // The kind comes from the stream and later indexes kKindKeywords, so a number outside 0 to
        // 3 is refused here.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, kind)) || !KnownKind(kind));
        ComPtr<IEnvelope> envelope;
        // Read for every kind, because Save writes the object slot for every kind; skipping it
        // would leave the stream at the wrong position. An envelope that comes with another kind
        // is dropped.
        RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_Envelope}, envelope));
        RETURN_HR_IF(E_FAIL, kind == kavoGPExtentValue && !envelope);
        if (kind == kavoGPExtentValue)
            envelope_ = std::move(envelope);
        SetKind(kind);
        return S_OK;
    }();
    if (FAILED(loaded)) {
        Reset();
        return loaded;
    }
    return LoadComplete();
}

// The order of version, base part, kind and envelope must match Load. The envelope pointer is null
// for kinds that have none.
HRESULT GPExtent::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, 1));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kind_));
    RETURN_FAIL_IF_FAILED(SaveObject(stream, envelope_.get(), clearDirty));
    return SaveComplete(clearDirty);
}

HRESULT GPExtent::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    // An empty value writes the type and the base's part but no kind. Deserialize stops at the
    // same point when the flag it has read says empty.
    if (EmptyFlag())
        return S_OK;
    RETURN_HR_IF(E_FAIL, !KnownKind(kind_));
    RETURN_IF_FAILED(Boundary([&] { return XmlWriteBString(data, kKindElement, BString(kKindKeywords[kind_])); }));
    if (kind_ != kavoGPExtentValue)
        return S_OK;
    return XmlWriteObject(data, kExtentElement, envelope_.get());
}

HRESULT GPExtent::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    const HRESULT read = [&]() -> HRESULT {
        BString keyword;
        // Compared with S_OK, so a success code that reports a missing element also fails.
        RETURN_HR_IF(E_FAIL, XmlReadBString(data, kKindElement, keyword) != S_OK);
        const kavoGPExtentEnum kind = KindOfKeyword(keyword.view());
        RETURN_HR_IF(E_FAIL, !KnownKind(kind));
        if (kind == kavoGPExtentValue) {
            ComPtr<IUnknown> object;
            RETURN_HR_IF(E_FAIL, XmlReadObject(data, kExtentElement, L"Envelope", object) != S_OK);
            auto envelope = QueryAs<IEnvelope>(object.get());
            RETURN_HR_IF_NULL(E_FAIL, envelope);
            envelope_ = std::move(envelope);
        } else {
            envelope_.reset(); // only an explicit extent holds one
        }
        // Set only after the envelope has been read, so a failure above does not pair the new kind
        // with an old envelope.
        kind_ = kind;
        // Every keyword read marks the value as set, the default one too.
        empty_ = VARIANT_FALSE;
        return S_OK;
    }();
    if (FAILED(read))
        Reset();
    return read;
}

// ---------------------------------------------------------------------------
// Copying and comparing

HRESULT GPExtent::Assign(IClone* source)
{
    // Any object with the extent interface will do, so an envelope value can be the source and
    // arrives as kind 3.
    auto other = QueryAs<IGPExtent>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    Empty();
    kavoGPExtentEnum kind = kavoGPExtentDefault;
    ComPtr<IEnvelope> envelope;
    RETURN_IF_FAILED(other->GetExtent(&kind, envelope.put()));
    Variant holder = ObjectVariant(envelope.get());
    // SetExtent copies the envelope, so the two values do not share one. Its S_FALSE for an
    // envelope that is not valid is no failure here: the value keeps the default kind and the
    // base's part is still copied.
    RETURN_IF_FAILED(SetExtent(kind, &holder.get(), nullptr));
    // Comes last because SetExtent begins with Empty, which runs the base's Empty as well.
    return GPValue::Assign(source);
}

HRESULT GPExtent::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    // An object that is no extent is unequal, not an error.
    auto extent = QueryAs<IGPExtent>(other);
    if (!extent)
        return S_OK;
    kavoGPExtentEnum kind = kavoGPExtentDefault;
    ComPtr<IEnvelope> theirs;
    RETURN_IF_FAILED(extent->GetExtent(&kind, theirs.put()));
    if (kind != kind_)
        return S_OK;
    if (kind_ != kavoGPExtentValue) {
        // Only an explicit extent's envelope counts.
    } else if (envelope_) {
        // The envelopes compare themselves through IClone. One that cannot be compared, or whose
        // comparison fails, counts as different.
        auto own = QueryAs<IClone>(envelope_.get());
        auto their = QueryAs<IClone>(theirs.get());
        VARIANT_BOOL same = VARIANT_FALSE;
        if (!own || !their || FAILED(own->IsEqual(their.get(), &same)) || !same)
            return S_OK;
    } else if (theirs) {
        return S_OK;
    }
    // With kind and envelope alike, the base has the last word and writes the answer.
    GPValue::IsEqual(other, equal);
    return S_OK;
}

// ---------------------------------------------------------------------------
// The type

GPExtentType::GPExtentType(IUnknown* outer) : DataType(outer) { descriptor_.helpFile = L"SpatialDataTypes"; }

HRESULT GPExtentType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    // GPEnvelopeType carries the IGPExtentType marker as well, so envelope types match this list
    // without an entry of their own.
    static constexpr IID kinds[] = {IGPExtentType::iid, IDEGeoDatasetType::iid};
    return ValidateDataTypeAccepting(other, kinds, message);
}

HRESULT GPExtentType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    // Mirrors the list in ValidateDataType with the value interfaces; a kind added to one list
    // belongs in the other too.
    static constexpr IID kinds[] = {IGPExtent::iid, IDEGeoDataset::iid};
    return ValidateValueAccepting(value, domain, kinds, message);
}

} // namespace kavo
