// GPKeyValueTypeName: the name object that stores a key-value data type:
// its declared keys in order, each with the name object of its data type
// and its required flag. Opening it builds a GPKeyValueType with the same
// declarations. GPKeyValueTypeNamePair carries one declaration in its XML
// form.
#pragma once

#include "com/stream.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPName.h"
#include "elemfound/XMLVersionSupport.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "server/Unknown.h"
#include "tables/GPKeyValueType.h"
#include "tables/KeyedList.h"
#include "values/FixedDataTypeName.h"
#include "veltraxis/IGPKeyValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPKeyValueTypeName = MakeGuid("{046C0BE0-9FF0-487B-9065-43FB38E86DC9}");
inline constexpr CLSID CLSID_GPKeyValueTypeNamePair = MakeGuid("{A92A74C3-A708-44D6-8CBC-F62189E4BA08}");

inline constexpr DataTypeNameTexts kKeyValueTypeNameTexts{kGPKeyValueTypeKind.Name(), kKeyValueDisplayNameId,
                                                          kKeyValueDescriptionId, kKeyValueCategoryId};

class GPKeyValueTypeName final : public Unknown,
                                 public IName,
                                 public FixedDataTypeName<kKeyValueTypeNameTexts>,
                                 public IGPDataTypeName,
                                 public IGPKeyValueTypeName,
                                 public IPersistStream,
                                 public IDocumentVersionSupport,
                                 public IXMLSerialize,
                                 public IXMLVersionSupport {
    KAVO_INTERFACES(GPKeyValueTypeName, IName, IGPName, IGPDataTypeName, IGPKeyValueTypeName, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IDocumentVersionSupport, IXMLSerialize, IXMLVersionSupport)
    KAVO_IDENTITY(&CLSID_GPKeyValueTypeName, L"GPKeyValueTypeName")

public:
    explicit GPKeyValueTypeName(IUnknown* outer) : Unknown(outer) {}

    // IName: the name string is always empty. Open makes a new type each
    // time; a declaration whose type name does not open is left out.
    HRESULT put_NameString(BSTR text) override;
    HRESULT get_NameString(BSTR* text) override;
    HRESULT Open(IUnknown** object) override;

    // IGPName: the key-value type's texts.

    // IGPKeyValueTypeName: a key already present gives E_FAIL. Adding does
    // not mark the name changed.
    HRESULT AddKey(BSTR key, IGPDataTypeName* typeName, VARIANT_BOOL required) override;

    // Stream form: version 1, the count, and per declaration its key, its
    // type name (object) and its required flag (16-bit). Declarations that
    // AddKey refuses are passed over on reading.
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    // The size Save would write now.
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // From document version 330; below it a GPStringType's name stands in.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // XML form: the type "GPKeyValueTypeName" with one
    // GPKeyValueTypeNamePair per declaration in "KeyValueTypeNamePairs".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;
    HRESULT get_MinNamespaceSupported(BSTR* xmlNamespace) override;

private:
    ~GPKeyValueTypeName() override = default;

    struct Declaration {
        ComPtr<IGPDataTypeName> typeName;
        bool required = false;
    };

    HRESULT LoadDeclarations(IStream* stream, LONG count);

    KeyedList<Declaration> keys_;
    bool dirty_ = false;
};

class GPKeyValueTypeNamePair final : public Unknown, public IGPKeyValueTypeNamePair, public IXMLSerialize {
    KAVO_INTERFACES(GPKeyValueTypeNamePair, IGPKeyValueTypeNamePair, IXMLSerialize)
    KAVO_IDENTITY(&CLSID_GPKeyValueTypeNamePair, L"GPKeyValueTypeNamePair")

public:
    explicit GPKeyValueTypeNamePair(IUnknown* outer) : Unknown(outer) {}

    HRESULT get_Key(BSTR* key) override;
    HRESULT put_Key(BSTR key) override;
    // E_INVALIDARG for a null out.
    HRESULT get_Value(IUnknown** typeName) override;
    HRESULT putref_Value(IUnknown* typeName) override;
    HRESULT get_Required(VARIANT_BOOL* required) override;
    // The flag is kept as it is given.
    HRESULT put_Required(VARIANT_BOOL required) override;

    // XML form: "Key", "DataTypeName" (required on reading) and "Required"
    // (false when absent).
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPKeyValueTypeNamePair() override = default;

    BString key_;
    ComPtr<IUnknown> typeName_;
    VARIANT_BOOL required_ = VARIANT_FALSE;
};

} // namespace kavo
