// The mosaic dataset, cadastral and parcel fabric, trace network, utility
// network and probe elements, with their data types: element values on the
// element base that answer their kind's marker.
//
// Stream form: the value base's part, a 16-bit version (1), the catalog
// path (String form) and, for the mosaic dataset, the kind code (32-bit).
// XML form: the element's class text as its type, the base's "IsEmpty",
// the text "CatalogPath" and, for the mosaic dataset, the number "Kind".
#include "elemfound/DatasetKindElements.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/DETableBase.h"
#include "elemfound/ElementBase.h"
#include "elemfound/FabricElements.h"
#include "elemfound/GPDataType.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"

namespace {

// Builds six element classes and their data types from two templates, each fed by one constant row
// of class ids, names and markers. An element's own state here is its catalog path, kept by the
// element base, and a kind code that only the mosaic dataset uses. Loading, reading XML and
// assigning gather path and kind into locals first and put them into the element afterwards, while
// saving writes in the same order as loading reads. The markers are answered at query time from
// the row, and a static initializer registers everything when the module loads.
// SetMosaicDatasetKind changes the kind from outside through the base class that all six share.
constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kPathElement[] = L"CatalogPath";
constexpr wchar_t kKindElement[] = L"Kind";

// One row per kind, used as a template argument by reference, so a row must be a constant with
// static storage. Constructor, stream, XML and registration all draw on the same row, which keeps
// an element and its data type in step.
struct ElementKind {
    // Held by address, since an address is a constant expression even where the id's value is not.
    const CLSID* clsid;
    // Used three times: given to the base on construction, written by Serialize as the type, and
    // registered for the class. XML written by an element leads back to its class only while these
    // agree.
    const wchar_t* xmlType;
    // The element's own marker, and its data type's class and marker.
    IID marker;
    CLSID typeClass;
    // Serves as both the name and the display name of the data type.
    const wchar_t* typeName;
    IID typeMarker;
    // Whether the element reports a mosaic dataset kind code.
    bool mosaic;
};

// The one row with mosaic set, so the kind code is streamed, written to XML and answered as a face
// for this class alone.
constexpr ElementKind kMosaicDataset{&CLSID_DEMosaicDataset, L"DEMosaicDataset", IDEMosaicDataset::iid,
                                     MakeGuid("{55EE45C3-083F-596E-BB6D-337FB6389A82}"), L"DEMosaicDatasetType",
                                     IDEMosaicDatasetType::iid, true};
constexpr ElementKind kCadastralFabric{&CLSID_DECadastralFabric, L"DECadastralFabric", IDECadastralFabric::iid,
                                       MakeGuid("{0E6E2918-E670-59A1-BA84-4FCB1D677629}"), L"DECadastralFabricType",
                                       IDECadastralFabricType::iid, false};
constexpr ElementKind kParcelFabric{&CLSID_DEParcelFabric, L"DEParcelFabric", IDEParcelFabric::iid,
                                    MakeGuid("{C8643440-99ED-5497-BF80-1CB27A7F5C37}"), L"DEParcelFabricType",
                                    IDEParcelFabricType::iid, false};
constexpr ElementKind kTraceNetwork{&CLSID_DETraceNetwork, L"DETraceNetwork", IDETraceNetwork::iid,
                                    MakeGuid("{C25519E9-EE29-4FB7-9325-D7BEB42D13AB}"), L"DETraceNetworkType",
                                    IDETraceNetworkType::iid, false};
constexpr ElementKind kUtilityNetwork{&CLSID_DEUtilityNetwork, L"DEUtilityNetwork", IDEUtilityNetwork::iid,
                                      MakeGuid("{797A2F83-6E8F-47EF-A19B-A26B36C0D0C9}"), L"DEUtilityNetworkType",
                                      IDEUtilityNetworkType::iid, false};
constexpr ElementKind kProbeElement{&CLSID_DEProbeElement, L"DEProbeElement", IDEProbeElement::iid,
                                    MakeGuid("{E8F16B60-B91B-5171-9BCE-4EFEFF52462B}"), L"DEProbeElementType",
                                    IDEProbeElementType::iid, false};

// Any answer but S_OK from the search counts as absent: the result is S_FALSE and text stays as it
// was. S_FALSE is a success code, so Deserialize carries on with an empty path; a text that is
// found but cannot be read is a failure.
HRESULT ReadXmlText(IXMLSerializeData* data, const wchar_t* name, String& text)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_FALSE;
    BString read;
    RETURN_IF_FAILED(data->ReadText(index, read.put()));
    text = read.view();
    return S_OK;
}

// The mosaic dataset's kind face; the other elements keep none.
class KindCode : public IDEMosaicDatasetKind {
public:
    HRESULT get_Kind(LONG* kind) override
    {
        RETURN_IF_NULL_OUT(kind);
        *kind = kind_;
        return S_OK;
    }

protected:
    ~KindCode() = default;
    // Stays 0 in the five other kinds, because SetMosaicDatasetKind turns them away and the
    // readers take a kind for the mosaic dataset only.
    LONG kind_ = 0;
};

// Objects of this file, whatever their kind, so that the kind can be set.
class KindElementBase : public DataElement, public KindCode {
public:
    // Takes any value without a range check and marks the element as modified.
    void SetKind(LONG kind) noexcept
    {
        kind_ = kind;
        SetModified();
    }

protected:
    using DataElement::DataElement;
    ~KindElementBase() override = default;
};

// Each row yields a class of its own, and K.mosaic is known at compile time. The answer list names
// only the faces common to all kinds; the marker and the kind face depend on the row and come from
// FaceByState.
template <const ElementKind& K>
class KindElement final
    : public platform::CountedObject<KindElementBase,
                                     platform::Answers<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                       platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                                       IDataElement, IDataElementImpl>> {
public:
    KindElement() noexcept : CountedObject(*K.clsid, K.typeClass, K.xmlType) {}

    // The text is taken whole as the catalog path. Nothing is parsed, so there is never a message
    // to hand out, and a caller's message pointer is set to null.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        if (message)
            *message = nullptr;
        return put_CatalogPath(text);
    }

    // IPersistStream: the path and kind code are taken once read whole.
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_FAILED(GPValue::Load(stream));
        SHORT version = 0;
        // A failed read and an unknown version both give E_FAIL. A version of 2, for example,
        // stops here before the path is read, since its layout cannot be assumed.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version != kStreamVersion);
        std::wstring path;
        RETURN_IF_FAILED(platform::ReadElementText(stream, path));
        LONG kind = 0;
        // Only the mosaic dataset's stream holds these 32 bits; reading them for another kind
        // would eat into whatever follows the element.
        if constexpr (K.mosaic)
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, kind));
        // The path goes first because setting it can fail; the kind is then still the old one.
        RETURN_IF_FAILED(put_CatalogPath(BString(path).get()));
        kind_ = kind;
        return LoadComplete();
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
        // From here the order must match Load: version, path, then the kind. A change to this
        // layout needs a new version number, as Load accepts only this one.
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
        BString path;
        RETURN_IF_FAILED(get_CatalogPath(path.put()));
        RETURN_FAIL_IF_FAILED(String(path.view()).Write(stream));
        if constexpr (K.mosaic)
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kind_));
        return SaveComplete(clearDirty);
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(K.xmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            BString path;
            RETURN_IF_FAILED(get_CatalogPath(path.put()));
            RETURN_IF_FAILED(data->AddText(BString(kPathElement).get(), path.get()));
            if constexpr (K.mosaic)
                RETURN_IF_FAILED(data->AddInteger(BString(kKindElement).get(), kind_));
            return S_OK;
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        return kavo::Boundary([&]() -> HRESULT {
            String path;
            RETURN_IF_FAILED(ReadXmlText(data, kPathElement, path));
            LONG kind = 0;
            LONG index = -1;
            // A missing number leaves the kind at 0, but one that is present and unreadable fails
            // the call. For the other five kinds the search is skipped, so a "Kind" in a trace
            // network's XML is ignored.
            if (K.mosaic && data->FindElement(BString(kKindElement).get(), &index) == S_OK)
                RETURN_IF_FAILED(data->ReadInteger(index, &kind));
            // Reached only when both values were read, so a failure above leaves the former path
            // and kind in place.
            RETURN_IF_FAILED(put_CatalogPath(BString(path).get()));
            kind_ = kind;
            return S_OK;
        });
    }

    // IClone: from an element of the same kind, its path and kind code.
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        auto element = QueryAs<IDataElement>(source);
        ComPtr<IUnknown> marker;
        // The marker is queried only as a test of kind: a parcel fabric assigned to a trace
        // network gives E_INVALIDARG. The test and the reading of the kind come before the first
        // change to this element.
        RETURN_HR_IF(E_INVALIDARG, !element || FAILED(source->QueryInterface(K.marker, marker.put_void())));
        LONG kind = 0;
        if (auto kinded = QueryAs<IDEMosaicDatasetKind>(source); K.mosaic && kinded)
            RETURN_IF_FAILED(kinded->get_Kind(&kind));
        RETURN_IF_FAILED(GPValue::Assign(source));
        RETURN_IF_FAILED(AssignElement(element.get()));
        kind_ = kind;
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
        // A difference found by the base settles it. Otherwise the answer is set to false up
        // front, so that the early returns below report unequal.
        if (!*equal)
            return S_OK;
        *equal = VARIANT_FALSE;
        auto element = QueryAs<IDataElement>(other);
        ComPtr<IUnknown> marker;
        if (!element || FAILED(other->QueryInterface(K.marker, marker.put_void())))
            return S_OK;
        BString own, theirs;
        RETURN_IF_FAILED(get_CatalogPath(own.put()));
        RETURN_IF_FAILED(element->get_CatalogPath(theirs.put()));
        LONG kind = 0;
        // For the other kinds both codes are 0 and the path alone decides. Two mosaic datasets
        // with one path but kinds 1 and 2 are unequal.
        if (auto kinded = QueryAs<IDEMosaicDatasetKind>(other); K.mosaic && kinded)
            RETURN_IF_FAILED(kinded->get_Kind(&kind));
        *equal = own.view() == theirs.view() && kind == kind_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~KindElement() override = default;

    // The kind's marker, and the mosaic dataset's kind face.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        // The cast picks one of the object's several IUnknown bases, as a plain conversion would
        // be ambiguous.
        if (riid == K.marker)
            return static_cast<IGPValue*>(this);
        // This face has its own method table, so its own pointer must be returned; the IGPValue
        // pointer would send get_Kind to the wrong slot.
        if (K.mosaic && riid == IDEMosaicDatasetKind::iid)
            return static_cast<IDEMosaicDatasetKind*>(this);
        return nullptr;
    }
};

// The element's data type: it answers the kind's type marker and takes the
// kind's elements.
template <const ElementKind& K>
class KindElementType final : public platform::CountedObject<GPDataType, platform::Answers<IGPDataType, IClone>> {
public:
    // The descriptor ties the two classes together: typeClass is this data type's own id,
    // valueClass the element's, and the two markers are paired the same way.
    KindElementType()
    {
        descriptor_.name = K.typeName;
        descriptor_.displayName = K.typeName;
        descriptor_.typeClass = K.typeClass;
        descriptor_.valueClass = *K.clsid;
        descriptor_.kindInterface = K.typeMarker;
        descriptor_.valueInterface = K.marker;
    }

private:
    ~KindElementType() override = default;

    // The kind's type marker, and the dataset types' marker.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        return riid == K.typeMarker || riid == IDEDatasetType::iid ? static_cast<IGPDataType*>(this) : nullptr;
    }
};

// Registers the element class, its data type and the XML type name, in that order; the first
// failure skips the rest.
template <const ElementKind& K>
bool Register() noexcept
{
    return SUCCEEDED(CoRegisterPlatformFunction(*K.clsid, &platform::CreatePlatformObject<KindElement<K>>)) &&
           SUCCEEDED(CoRegisterPlatformFunction(K.typeClass, &platform::CreatePlatformObject<KindElementType<K>>)) &&
           SUCCEEDED(RegisterXmlType(K.xmlType, *K.clsid));
}

// Runs during static initialization. The chain stops at the first kind that fails: if the parcel
// fabric did, the mosaic dataset and cadastral fabric would stay registered and the last three
// kinds would not be tried.
const bool g_registered = Register<kMosaicDataset>() && Register<kCadastralFabric>() && Register<kParcelFabric>() &&
                          Register<kTraceNetwork>() && Register<kUtilityNetwork>() && Register<kProbeElement>();

} // namespace

HRESULT SetMosaicDatasetKind(IUnknown* element, LONG kind) noexcept
{
    auto value = QueryAs<IGPValue>(element);
    ComPtr<IUnknown> mosaic;
    // The cast finds this file's own objects and gives null for another implementation of
    // IGPValue. As all six kinds share this base, the marker query below is still needed to turn
    // away the five that are not mosaic datasets.
    auto* object = dynamic_cast<KindElementBase*>(value.get());
    RETURN_HR_IF(E_INVALIDARG, !object || FAILED(element->QueryInterface(IDEMosaicDataset::iid, mosaic.put_void())));
    object->SetKind(kind);
    return S_OK;
}
