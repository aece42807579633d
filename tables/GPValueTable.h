// GPValueTable and GPValueTableType: the multi-column value and its data
// type, thin leaves over the geoprocessing core library's value table bases
// (toolrunner/GPValueTableBase.h), which hold the columns and records, the
// text form, validation and the stream and XML bodies. The value has no
// factory row: its type comes from its name object (GPValueTableTypeName).
#pragma once

#include "server/Unknown.h"
#include "toolrunner/GPValueTableBase.h"
#include "values/DataType.h"

namespace kavo {

inline constexpr CLSID CLSID_GPValueTable = MakeGuid("{98A7A0CD-3282-44CD-90B7-4F39CDB85B84}");
inline constexpr CLSID CLSID_GPValueTableType = MakeGuid("{50E9D14F-745A-490A-BFE3-F79A19AA3E22}");

// The value does not answer IGPDescribe, although its base carries it.
class GPValueTable final : public Unknown, public GPValueTableBase {
    KAVO_INTERFACES(GPValueTable, IGPValueTable, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IGPValueExpression)
    KAVO_IDENTITY(.clsid = &CLSID_GPValueTable, .name = L"GPValueTable", .dataTypeClass = &CLSID_GPValueTableType)

public:
    explicit GPValueTable(IUnknown* outer)
        : Unknown(outer), GPValueTableBase(*Identity.clsid, *Identity.dataTypeClass)
    {
    }

    // The type "GPValueTable", then the base's body.
    HRESULT Serialize(IXMLSerializeData* data) override;

    using GPValueTableBase::get_DataType;
    using GPValueTableBase::GetAsText;

private:
    ~GPValueTable() override = default;
};

inline constexpr DataTypeKind kGPValueTableTypeKind{
    {&CLSID_GPValueTableType, L"GPValueTableType", nullptr, nullptr, 4699},
    &GPValueTable::Identity, 4699, 4698, 4697,
    MakeGuid("{ECC50417-8F28-4829-89E2-E7026BEBFBB7}"), IGPValueTableType::iid, IGPValueTable::iid};

class GPValueTableType final : public Unknown, public GPValueTableTypeBase {
    KAVO_INTERFACES(GPValueTableType, IGPValueTableType, IGPDataType, IClone)
    KAVO_IDENTITY(kGPValueTableTypeKind.identity)

public:
    explicit GPValueTableType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, kGPValueTableTypeKind); }

private:
    ~GPValueTableType() override = default;
};

} // namespace kavo
