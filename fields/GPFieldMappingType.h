// GPFieldMappingType: the data type of the field mapping value. Besides
// naming the kind and validating through the data type base, it tells a
// tool dialog which tables feed a mapping (the mapping's dependency values,
// else its own tables), each with its fields' names, types and lengths, and
// whether the output schema is locked, as one XML text:
//
//   <value-support schema_locked='0'><source value='...' layer_id='0'
//   path='...'><field name='...' type='4' length='50'/>...</source>
//   </value-support>
//
// Every text in it is escaped; attribute values stand in single quotes.
#pragma once

#include "fields/GPFieldMapping.h"
#include "elemfound/IGPValueUISupport.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {

class GPFieldMappingType final : public DataType<kGPFieldMappingTypeKind, IGPFieldMappingType>,
                                 public IGPValueUISupport {
    KAVO_INTERFACES(GPFieldMappingType, IGPFieldMappingType, IGPDataType, IGPValueUISupport, IClone)

public:
    explicit GPFieldMappingType(IUnknown* outer);

    // The value must be a field mapping (else E_FAIL, no text); the context
    // an array of the values the mapping depends on, or none. A dependency
    // that cannot be unpacked ends the request with its status.
    HRESULT GetValueSupportXML(IGPValue* value, IUnknown* context, BSTR* xml) override;

private:
    ~GPFieldMappingType() override = default;

    // The thread's utilities object, held for the type's life (none when
    // it cannot be had).
    ComPtr<IGPUtilities4> utilities_;
};

} // namespace kavo
