// What the coordinate system and spatial reference values share: the held
// spatial reference object (shared with whoever handed it in, not copied),
// its emptiness, tool tip, stream and XML forms, copies and comparisons, and
// the readers that find a spatial reference for a text (an EPSG code, WKT,
// a named layer or dataset, a catalog path, a map member, a projection
// file, a predefined name).
#pragma once

#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "toolrunner/GPMessage.h"
#include "values/MemberList.h"
#include "values/ValueFrame.h"
#include "veltraxis/SpatialReferenceInterfaces.h"

#include <string>

namespace kavo {

// The two faces whose accessor pair the spatial reference value also has
// under the XY and Z domain faces, with another meaning there: each face's
// pair is routed to named operations so that one class can answer all.
struct CoordinateSystemFace : IGPCoordinateSystem {
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) final { return GetHeld(spatialReference); }
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) final { return PutHeld(spatialReference); }
    // The held spatial reference, asked for ISpatialReference (that query's
    // status); null and S_OK when none is held.
    virtual HRESULT GetHeld(ISpatialReference** spatialReference) = 0;
    // Holds the object given (the held one itself changes nothing); null
    // empties the value. Marks the value changed.
    virtual HRESULT PutHeld(ISpatialReference* spatialReference) = 0;

protected:
    ~CoordinateSystemFace() = default;
};

struct SpatialReferenceFace : IGPSpatialReference {
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) final { return GetHeld(spatialReference); }
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) final { return PutHeld(spatialReference); }
    virtual HRESULT GetHeld(ISpatialReference** spatialReference) = 0;
    virtual HRESULT PutHeld(ISpatialReference* spatialReference) = 0;

protected:
    ~SpatialReferenceFace() = default;
};

// What a reader found, and the status of the last platform call it made.
struct SpatialReferenceFound {
    ComPtr<ISpatialReference> spatialReference;
    HRESULT status = S_OK;
    // The spatial reference was made from text (it takes the precision
    // fields of the spatial reference value's text).
    bool fromText = false;
    // It is one of the predefined systems (from a factory code or by name).
    bool predefined = false;
};

// The attempts, each on the text given; each sets found.status to its last
// call's status and found.spatialReference when it yields one.
namespace srtext {

// Whether the text converts to a 32-bit integer under the user's locale
// (such a text is a factory code, never read in another way).
bool AsFactoryCode(BSTR text, LONG& code);
void FromCode(LONG code, SpatialReferenceFound& found);
// WKT as given, then (when asked) with apostrophes made double quotes.
void FromText(const std::wstring& text, bool unchangedFirst, SpatialReferenceFound& found);
// A name the support object resolves to a dataset with raster properties:
// true when the attempt decided (a dataset was opened), whether or not it
// gave a spatial reference.
bool FromNamedObject(BSTR text, SpatialReferenceFound& found);
// The catalog path of a dataset or projection file, else the path of a map
// member: true when a data element was found (it decides, whether or not
// it gave a spatial reference).
bool FromCatalogPath(const std::wstring& path, BSTR text, SpatialReferenceFound& found);
// A predefined spatial reference named by the whole text, then by its base
// name as a file path: geographic, projected, then vertical for each.
void FromPredefinedName(BSTR text, SpatialReferenceFound& found);

// The text with enclosing double quotes, then parentheses, removed.
std::wstring Stripped(BSTR text);
std::wstring QuotesForApostrophes(std::wstring text);

} // namespace srtext

// The base of both values. The classes list their interfaces and answer
// the text form each in its own way.
class SpatialReferenceValue : public Unknown, public GPValue, public CoordinateSystemFace, public IGPToolTip {
public:
    // IGPValue: empty exactly when no spatial reference is held.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;

    HRESULT GetHeld(ISpatialReference** spatialReference) override;
    HRESULT PutHeld(ISpatialReference* spatialReference) override;

    // IGPToolTip: the held spatial reference's name; null without one.
    HRESULT get_ToolTip(BSTR* toolTip) override;

    // IPersistStream: the class's version, the base's part and the spatial
    // reference in the object form, read back accepting only the geometry
    // library's classes.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    // IXMLSerialize: the base's part, then the spatial reference as the
    // object "SpatialReference" unless the value is empty.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;


protected:
    SpatialReferenceValue(IUnknown* outer, const ClassIdentity& identity, SHORT streamVersion) noexcept;
    ~SpatialReferenceValue() override;

    // The start every text reader shares: the message handed out, the value
    // emptied, the text stripped. S_OK to go on; any other status is
    // SetAsText's answer.
    HRESULT BeginReading(BSTR text, IGPMessage** message, std::wstring& stripped);
    // The ending: holds what was found, fills the message with the status
    // (type 100 when it is a failure) and marks the value changed. S_OK.
    HRESULT FinishReading(SpatialReferenceFound& found, IGPMessage* message);
    // The named-object attempt with its own ending: true when a named
    // dataset decided (result: the status of holding its spatial reference,
    // or S_OK with nothing when it has none); otherwise found.status takes
    // the attempt's status and the reader goes on.
    bool ReadNamedObject(BSTR text, IGPMessage* message, SpatialReferenceFound& found, HRESULT& result);

    // Assign and IsEqual against the value interface the class asks of
    // the other value (IGPCoordinateSystem or IGPSpatialReference): the
    // other's spatial reference copied, or compared by its IClone; then
    // the base's part.
    template <class Face>
    HRESULT AssignFrom(IClone* source, bool getterFailureCounts)
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        const auto face = QueryAs<Face>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, face);
        ComPtr<ISpatialReference> theirs;
        const HRESULT got = face->get_SpatialReference(theirs.put());
        if (getterFailureCounts)
            RETURN_IF_FAILED(got);
        if (theirs)
            TakeCopyOf(theirs.get());
        return GPValue::Assign(source);
    }

    template <class Face>
    HRESULT EqualTo(IClone* other, VARIANT_BOOL* equal)
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        bool same = false;
        RETURN_IF_FAILED(members::SameAs(other, *this, Compared<Face>(), same));
        if (!same)
            return S_OK;
        return GPValue::IsEqual(other, equal);
    }

    // Holds a copy (IClone::Clone) of the spatial reference; a copy that is
    // no spatial reference empties the value, a failed copy changes nothing.
    void TakeCopyOf(ISpatialReference* spatialReference);

    ComPtr<ISpatialReference> spatialReference_;

    // The held spatial reference as a member: the object form, read back
    // accepting only the geometry library's classes, its own dirty flag
    // cleared whenever it is saved. Stored() is the stream form; Compared()
    // adds the getter of the face the class asks of another value, so that
    // two values are equal when neither holds one or both hold equal ones.
    static constexpr ObjectForm kHeldForm{kSpatialReferenceClasses, L"SpatialReference", false, false, true};
    static constexpr auto Stored()
    {
        return std::tuple{StoredMember(L"SpatialReference", &SpatialReferenceValue::spatialReference_).Objects(kHeldForm)};
    }
    template <class Face>
    static constexpr auto Compared()
    {
        return std::tuple{MemberOf(L"SpatialReference", &SpatialReferenceValue::spatialReference_,
                                   &Face::get_SpatialReference)
                              .Objects(kHeldForm)};
    }

private:
    const ClassIdentity& identity_;
    const SHORT streamVersion_;
};

} // namespace kavo
