// GPValueTable and GPValueTableType: the multi-column value and its data
// type, thin leaves over the geoprocessing core library's value table bases
// (toolrunner/GPValueTableBase.h), which hold the columns and records, the
// text form, validation and the stream and XML bodies. The value has no
// factory row: its type comes from its name object (GPValueTableTypeName).
#pragma once

#include "server/Unknown.h"
#include "tables/TableKinds.h"
#include "toolrunner/GPValueTableBase.h"
#include "values/DataType.h"

namespace kavo {

// The value does not answer IGPDescribe, although its base carries it.
class GPValueTable final : public Unknown, public GPValueTableBase {
    KAVO_INTERFACES(GPValueTable, IGPValueTable, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IGPValueExpression)
    KAVO_IDENTITY(kGPValueTableIdentity)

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

class GPValueTableType final : public Unknown, public GPValueTableTypeBase {
    KAVO_INTERFACES(GPValueTableType, IGPValueTableType, IGPDataType, IClone)
    KAVO_IDENTITY(kGPValueTableTypeKind.identity)

public:
    explicit GPValueTableType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, kGPValueTableTypeKind); }

private:
    ~GPValueTableType() override = default;
};

} // namespace kavo
