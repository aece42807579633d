// GPSubtypeTable and GPSubtypeTableType: a table view that also carries the
// table views of a subtype group's standalone tables, and its data type.
#pragma once

#include "oxbase/ArrayObject.h"
#include "tables/GPTableView.h"
#include "tables/TableKinds.h"

namespace kavo {

class GPSubtypeTable final : public Unknown,
                             public GPTableViewBase,
                             public IGPStandaloneTableCollection,
                             public IGPSubtypeTable {
    KAVO_INTERFACES(GPSubtypeTable, KAVO_TABLE_VIEW_INTERFACES, IGPSubtypeTable, IGPStandaloneTableCollection)
    KAVO_IDENTITY(kGPSubtypeTableIdentity)

public:
    explicit GPSubtypeTable(IUnknown* outer)
        : Unknown(outer), GPTableViewBase(*Identity.clsid, *Identity.dataTypeClass)
    {
    }

    // Empties the list (keeping the list object), then the base.
    HRESULT Empty() override;
    // "Children" (without regard to case) with a list: the list object.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // From any value with a table list: the items that copy themselves are
    // copied, the others left out; then the base.
    HRESULT Assign(IClone* source) override;
    // The lists item by item by IClone, then the base.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // Stream form: version 1, the count (0 without a list), the table views,
    // then the base's part.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: the type "GPSubtypeTable", the base's part and, when the
    // list has an item, the list as "Tables".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IGPStandaloneTableCollection
    HRESULT get_Tables(IArray** tables) override;
    HRESULT putref_Tables(IArray* tables) override;

    using GPTableViewBase::get_DisplayName;
    using GPTableViewBase::GetAsText;

private:
    ~GPSubtypeTable() override = default;

    LONG TableCount() const;

    ComPtr<IArray> tables_;
};

class GPSubtypeTableType final : public Unknown,
                                 public GPTableViewTypeBase,
                                 public IGPSubtypeTableType,
                                 public IGPTableViewType {
    KAVO_INTERFACES(GPSubtypeTableType, IGPSubtypeTableType, IGPTableViewType, IGxFilterInfo, IGPDataType, IClone)
    KAVO_IDENTITY(kGPSubtypeTableTypeKind.identity)

public:
    explicit GPSubtypeTableType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, kGPSubtypeTableTypeKind); }

    // Valid for a subtype table type or a layer file type.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // Valid for a subtype table only.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    // Saving offers the same filters as opening.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;
    HRESULT get_SaveGxObjectFilters(IArray** filters) override;

private:
    ~GPSubtypeTableType() override = default;
};

} // namespace kavo
