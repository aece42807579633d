// The data element domain: a list of data element type texts that a value's
// element must have (none: any element). It checks values, lists the
// children of a container that are of the listed types, keeps its list in
// a stream and in XML, and copies and compares itself.
#pragma once

#include "domains/DomainPattern.h"
#include "domains/TextList.h"
#include "veltraxis/IDataElementDomain.h"

#include <string_view>

namespace kavo {

// A data element of a type not in the list; not a data element at all.
inline constexpr LONG kElementTypeNotListedMessage = 793;
inline constexpr LONG kNotAnElementMessage = 794;

class DataElementDomain final : public Domain, public IDataElementDomain {
    KAVO_DOMAIN_INTERFACES(DataElementDomain, IDataElementDomain)

    // In insertion order; added texts equal without regard to case are held
    // once, a stream's repeats are all kept.
    TextList types_;

public:
    static constexpr ClassIdentity Identity{&CLSID_DataElementDomain, L"DataElementDomain"};
    explicit DataElementDomain(IUnknown* outer) noexcept : Domain(outer, CLSID_DataElementDomain) {}

    // IDataElementDomain
    HRESULT get_TypeCount(LONG* count) override;
    HRESULT get_TypeName(LONG index, BSTR* name) override;
    HRESULT AddType(BSTR name) override;
    HRESULT RemoveType(BSTR name) override;
    HRESULT GetChildElements(IGPValue* value, IArray** children) override;

    // IGPDomain: S_FALSE with 793 for an element of an unlisted type, 794
    // for a value that is no data element.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~DataElementDomain() override = default;

    // The position of the text, compared without regard to case; -1 when
    // it is not held (a null or empty text never is).
    int Find(std::wstring_view name) const noexcept;
};

} // namespace kavo
