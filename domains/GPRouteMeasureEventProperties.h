// The route measure event properties value: which fields of an event table
// hold the route identifier and the measures, and whether the events are
// point or line events; and its data type, which tests that the
// description is complete.
#pragma once

#include "domains/DomainKinds.h"
#include "elemfound/GPValue.h"
#include "oxbase/String.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "values/RecordValue.h"
#include "veltraxis/IGPRouteMeasureEventProperties.h"

namespace kavo {

// Validation errors: an event type that is neither word, and a line event
// without a to-measure field.
inline constexpr LONG kMessageUnknownEventType = 831;
inline constexpr LONG kMessageNoToMeasureField = 832;

// Empty while the route identifier field or the event type is, as every
// change this class makes leaves it (the measure fields play no part).
// Stream form version 1: the base's part, then the route identifier field,
// the event type, the from- and the to-measure field as texts. XML form:
// type "GPRouteMeasureEventProperties", the base's part, and unless the
// value is empty "FieldName" (route), "Type", "FieldName" (from) and
// "FieldName" (to), read back by their order among the "FieldName"
// children. Text form: route, type and from-measure field joined by "; ",
// the to-measure field fourth for a line event.
class GPRouteMeasureEventProperties final : public RecordValue<GPRouteMeasureEventProperties>,
                                            public IGPRouteMeasureEventProperties {
    KAVO_INTERFACES(GPRouteMeasureEventProperties, IGPRouteMeasureEventProperties, IGPValue, IXMLSerialize, IClone,
                    IPersistStream, AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPRouteMeasureEventPropertiesIdentity)

public:
    // Stored documents write all three field names under this one name.
    static constexpr wchar_t kFieldElement[] = L"FieldName";
    static constexpr wchar_t kTypeElement[] = L"Type";
    // The four texts, compared without regard to case.
    static constexpr auto Members()
    {
        using Face = IGPRouteMeasureEventProperties;
        using Self = GPRouteMeasureEventProperties;
        return std::tuple{
            MemberOf(kFieldElement, &Self::routeField_, &Face::get_RouteIDFieldName).ComparedBy(CompareRule::NoCase),
            MemberOf(kTypeElement, &Self::eventType_, &Face::get_EventType).ComparedBy(CompareRule::NoCase),
            MemberOf(kFieldElement, &Self::fromField_, &Face::get_FromMeasureFieldName).ComparedBy(CompareRule::NoCase),
            MemberOf(kFieldElement, &Self::toField_, &Face::get_ToMeasureFieldName).ComparedBy(CompareRule::NoCase),
        };
    }
    // A stream cut off part-way keeps the texts read before the cut.
    static constexpr Keep kLoadKeeps = Keep::EachRead;

    explicit GPRouteMeasureEventProperties(IUnknown* outer) noexcept : RecordValue(outer, Identity) {}

    // IGPRouteMeasureEventProperties. Every setter marks the value changed;
    // the route and event type setters also recompute its emptiness. The
    // event type is stored as given, word or not.
    HRESULT get_RouteIDFieldName(BSTR* name) override { return Get(routeField_, name); }
    HRESULT put_RouteIDFieldName(BSTR name) override { return Store(routeField_, name, true); }
    HRESULT get_EventType(BSTR* type) override { return Get(eventType_, type); }
    HRESULT put_EventType(BSTR type) override { return Store(eventType_, type, true); }
    HRESULT get_FromMeasureFieldName(BSTR* name) override { return Get(fromField_, name); }
    HRESULT put_FromMeasureFieldName(BSTR name) override { return Store(fromField_, name, false); }
    HRESULT get_ToMeasureFieldName(BSTR* name) override { return Get(toField_, name); }
    HRESULT put_ToMeasureFieldName(BSTR name) override { return Store(toField_, name, false); }
    HRESULT get_IsComplete(VARIANT_BOOL* complete) override;

    // IGPValue. SetAsText cuts the text at "; " (or, where it holds none, at
    // blanks) and takes the pieces by position: route field, event type
    // (only "Point" or "Line", in any case), from- and to-measure field; a
    // fifth piece empties all four, and members the text names no piece
    // for keep their contents. An empty text empties the value through the
    // base alone.
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;
    // Empty marks the value empty and keeps the texts.
    HRESULT Empty() override { return GPValue::Empty(); }

    // IPersistStream: any failed read or write, or a version above 1: E_FAIL.
    // The emptiness follows the texts loaded.
    HRESULT Load(IStream* stream) override;

    // IXMLSerialize. Deserialize leaves the members as they were when the
    // base's part says empty; an absent member is the empty text. The field
    // names are read back by their order among the "FieldName" children.
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the emptiness is the source's.
    HRESULT Assign(IClone* source) override;

private:
    ~GPRouteMeasureEventProperties() override = default;

    // Stores a text and marks the value changed, its emptiness recomputed
    // (recompute) or left as it is.
    HRESULT Store(String& member, BSTR text, bool recompute);
    // Marks the value changed and leaves its emptiness as it is.
    void MarkChanged() noexcept;
    void RecomputeEmpty() noexcept;

    String routeField_;
    String eventType_;
    String fromField_;
    String toField_;
};

// Validation does not consult the domain: a value needs a route field, a
// known event type ("Point" or "Line", any case), a from-measure field and,
// for a line event, a to-measure field.
class GPRouteMeasureEventPropertiesType final
    : public DataType<kGPRouteMeasureEventPropertiesTypeKind, IGPRouteMeasureEventPropertiesType> {
public:
    using DataType::DataType;

    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

private:
    ~GPRouteMeasureEventPropertiesType() override = default;
};

} // namespace kavo
