// GPEnvironment: one geoprocessing environment setting. An environment may
// be linked to a base environment: while it is, every read is answered by
// the base, and the first change through a setter first copies the base's
// whole state into this environment and drops the link (taking over).
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/String.h"
#include "server/BaseArray.h"
#include "server/Unknown.h"
#include "toolrunner/GPDomain.h"
#include "veltraxis/IGPEnvironment.h"

namespace kavo {

inline constexpr CLSID CLSID_GPEnvironment = MakeGuid("{A422768B-9961-47C5-B42B-D6CC69A805C9}");

class GPEnvironment final : public Unknown,
                            public IGPEnvironment,
                            public IGPEnvironmentImpl,
                            public IGPEnvironmentImpl2,
                            public IClone,
                            public IPersistStream,
                            public IXMLSerialize,
                            public IDocumentVersionSupport {
    KAVO_INTERFACES(GPEnvironment, IGPEnvironment, IGPEnvironmentImpl, IGPEnvironmentImpl2, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPEnvironment, L"GPEnvironment")

public:
    explicit GPEnvironment(IUnknown* outer) : Unknown(outer) {}

    // IGPEnvironment. Getters forward to the base while one is linked;
    // every setter takes over first, then stores and marks the environment
    // changed.
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT put_DisplayName(BSTR name) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT put_Category(BSTR category) override;
    // A copy of the held value; a model variable is handed out itself.
    HRESULT get_Value(IGPValue** value) override;
    HRESULT putref_Value(IGPValue* value) override;
    HRESULT get_Domain(IGPDomain** domain) override;
    HRESULT putref_Domain(IGPDomain* domain) override;
    // The held data type, else the held value's.
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT putref_DataType(IGPDataType* type) override;
    HRESULT get_DisplayOrder(LONG* order) override;
    HRESULT put_DisplayOrder(LONG order) override;
    // Null and S_FALSE when no control is stored.
    HRESULT get_ControlCLSID(IUID** clsid) override;
    HRESULT put_ControlCLSID(IUID* clsid) override;
    HRESULT get_ParameterDependencies(IEnumBSTR** dependencies) override;
    HRESULT put_ParameterDependencies(IEnumBSTR* dependencies) override;
    // An empty text is ignored; the same name may stand twice.
    HRESULT AddDependency(BSTR name) override;
    HRESULT get_MetadataFile(BSTR* file) override;
    HRESULT put_MetadataFile(BSTR file) override;

    // IGPEnvironmentImpl. Linking to this environment itself, or to one
    // whose chain of links leads back to it, gives E_INVALIDARG.
    HRESULT get_LinkedEnvironment(IGPEnvironment** base) override;
    HRESULT putref_LinkedEnvironment(IGPEnvironment* base) override;
    HRESULT get_StoredValue(IGPValue** value) override;

    // IGPEnvironmentImpl2: the flag is neither taken over nor marks the
    // environment changed.
    HRESULT get_Altered(VARIANT_BOOL* altered) override;
    HRESULT put_Altered(VARIANT_BOOL altered) override;

    // Stream form: a 16-bit version (7, or 8 for the newer documents), the
    // name, display name, value, domain, category, the data type's name
    // object, display order, control identifier, dependencies, metadata
    // file and, in version 8, the altered flag, each as the getters answer
    // it (a linked environment saves its base's state, one without a data
    // type its value's type). Versions 0 to 8 are read.
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // XML form: the type "GPEnvironment", the members as the getters
    // answer them and the environment's own namespace.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone. Assign from a linked environment links to the same base;
    // IsEqual compares what the getters of both answer, neither
    // dependencies, namespace nor base.
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPEnvironment() override;

    // Copies the base's state into the own fields and drops the link; does
    // nothing without a base. Every step's failure is passed over.
    void TakeOver() noexcept;
    HRESULT StoreText(BSTR text, String& member);
    HRESULT ReplaceDependencies(IEnumBSTR* dependencies);
    // Appends a text of at least one character; the list takes it over.
    HRESULT AppendDependency(BString& text);
    void ClearDependencies() noexcept { dependencies_.FreeAndRemoveAll(); }

    String namespace_;
    String name_;
    String displayName_;
    String category_;
    ComPtr<IGPValue> value_;
    ComPtr<IGPDomain> domain_;
    ComPtr<IGPDataType> dataType_;
    VARIANT_BOOL altered_ = VARIANT_FALSE;
    LONG displayOrder_ = -1;
    GUID control_ = GUID_NULL;
    BaseArray<BSTR> dependencies_;
    String metadataFile_;
    ComPtr<IGPEnvironment> base_;
    bool dirty_ = false;
};

// The value an environment holds, for a reader that changes nothing: what
// get_Value answers, without the copy it makes of a value. An environment
// of this library hands its stored value out itself where get_Value would
// copy it (or hand the model variable out); any other environment is asked
// through get_Value.
HRESULT ReadEnvironmentValue(IGPEnvironment* environment, IGPValue** value);

} // namespace kavo
