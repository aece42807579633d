// The scene service layer domain, which narrows a layer parameter to scene
// service layers of listed layer types whose service flag state it accepts,
// and the scene service sublayer domain, which takes scene service layers
// alone.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainFlags.h"
#include "domains/ElementDomain.h"
#include "domains/EnumerationList.h"
#include "elemfound/DocumentVersionSupport.h"
#include "veltraxis/ISceneDomains.h"

struct ISceneLayer;

namespace kavo {

// The messages (type 100): the layer's type is not listed; its flag state
// is not accepted; (argument the value's text) the layer is no scene
// service layer.
inline constexpr LONG kSceneLayerTypeNotAllowedMessage = 366;
inline constexpr LONG kSceneLayerFlagNotAcceptedMessage = 770;
inline constexpr LONG kNotASceneServiceLayerMessage = 966;

// Both domains are supported at every document version but 0, with nothing
// to stand in.
class SceneDomainVersionSupport : public IDocumentVersionSupport {
public:
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

protected:
    ~SceneDomainVersionSupport() = default;
};

class GPSceneServiceLayerDomain final : public ElementDomain,
                                        public IGPSceneServiceLayerDomain,
                                        public SaveFiltersAsOpen,
                                        public SceneDomainVersionSupport {
    KAVO_INTERFACES(GPSceneServiceLayerDomain, IGPSceneServiceLayerDomain, IGxFilterInfo, IGPDomain, IXMLSerialize,
                    IClone, AnswerAs<IPersist, IPersistStream>, IPersistStream, IDocumentVersionSupport)

    // Empty: every layer type is taken.
    EnumerationList types_{changed_};
    VARIANT_BOOL acceptWhenCleared_ = VARIANT_TRUE;
    VARIANT_BOOL requireLinkedObject_ = VARIANT_FALSE;
    VARIANT_BOOL acceptWhenSet_ = VARIANT_TRUE;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPSceneServiceLayerDomain, L"GPSceneServiceLayerDomain"};
    explicit GPSceneServiceLayerDomain(IUnknown* outer) : ElementDomain(outer, CLSID_GPSceneServiceLayerDomain) {}

    HRESULT get_LayerTypeCount(LONG* count) override { return types_.get_Count(count); }
    HRESULT get_LayerType(LONG index, LONG* type) override { return types_.get_Item(index, type); }
    HRESULT AddLayerType(LONG type) override { return types_.Add(type); }
    HRESULT RemoveLayerType(LONG type) override { return types_.Remove(type); }
    // The feature classes among the children of the value's data element.
    HRESULT GetFeatureClasses(IGPValue* value, IArray** featureClasses) override;
    // The flag setters leave the changed flag alone.
    HRESULT get_AcceptWhenCleared(VARIANT_BOOL* accept) override { return HandOutFlag(acceptWhenCleared_, accept); }
    HRESULT put_AcceptWhenCleared(VARIANT_BOOL accept) override { return Store(acceptWhenCleared_, accept); }
    HRESULT get_RequireLinkedObject(VARIANT_BOOL* require) override
    {
        return HandOutFlag(requireLinkedObject_, require);
    }
    HRESULT put_RequireLinkedObject(VARIANT_BOOL require) override { return Store(requireLinkedObject_, require); }
    HRESULT get_AcceptWhenSet(VARIANT_BOOL* accept) override { return HandOutFlag(acceptWhenSet_, accept); }
    HRESULT put_AcceptWhenSet(VARIANT_BOOL accept) override { return Store(acceptWhenSet_, accept); }

    // The scene layer the utilities object gives for the value: its type
    // must be listed (when any is), then its flag state accepted; a point
    // cloud layer is of type 4 and has no flag to ask.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;
    // One filter per listed type, in list order; a type without a filter
    // adds none.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // Stream form: the version, the count and the types, and from version 2
    // the three flags. XML form: "TypeArray" with the types' names when
    // there are any; the flags are not written.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // Copied through AddLayerType (repeats go); equal with the same types as
    // often, in any order, and the same flags.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPSceneServiceLayerDomain() override = default;

    // The XML form's member list.
    static constexpr auto XmlForm();
    static HRESULT Store(VARIANT_BOOL& flag, VARIANT_BOOL value) noexcept
    {
        flag = value;
        return S_OK;
    }
    // The verdict on a layer of a type: 0 taken, else the message number.
    LONG TypeVerdict(LONG type) const noexcept;
    // The verdict on a scene layer's flag state; the failing read of the
    // flag or the linked object's failure (read as not accepted) aside.
    HRESULT FlagVerdict(ISceneLayer* layer, LONG& verdict) const;
};

class GPSceneServiceSubLayerDomain final : public MemberlessDomain<IGPSceneServiceSubLayerDomain>,
                                           public IGPSceneServiceSubLayerDomain,
                                           public SaveFiltersAsOpen,
                                           public SceneDomainVersionSupport {
    KAVO_INTERFACES(GPSceneServiceSubLayerDomain, IGPSceneServiceSubLayerDomain, IGxFilterInfo, IGPDomain,
                    IXMLSerialize, IClone, AnswerAs<IPersist, IPersistStream>, IPersistStream,
                    IDocumentVersionSupport)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPSceneServiceSubLayerDomain, L"GPSceneServiceSubLayerDomain"};
    explicit GPSceneServiceSubLayerDomain(IUnknown* outer) : MemberlessDomain(outer, Identity, 1) {}

    // A layer that is no scene service layer: 966 with its text; a value
    // that is no layer: S_FALSE with nothing said.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // Stream form: the version (1) alone. XML form: the type alone. Any
    // sublayer domain copies and compares equal.

private:
    ~GPSceneServiceSubLayerDomain() override = default;
};

} // namespace kavo
