#include "values/DataType.h"

#include "elemfound/XmlConstants.h"
#include "server/StringTable.h"
#include "elemfound/IGPDataTypeFactory.h"

namespace kavo {

// The help file and the factory are the same for every type; the display
// name comes from the library's string table.
void FillDescriptor(GPDataTypeDescriptor& descriptor, const DataTypeKind& kind)
{
    descriptor.name = kind.Name();
    descriptor.displayName = LoadResourceString(static_cast<UINT>(kind.displayNameId));
    descriptor.helpFile = c_kavoDataTypeHelpfile;
    descriptor.typeClass = *kind.identity.clsid;
    descriptor.factoryClass = CLSID_GPDataTypeFactory;
    descriptor.valueClass = *kind.value->clsid;
    descriptor.controlClass = kind.controlClass;
    descriptor.kindInterface = kind.kindInterface;
    descriptor.valueInterface = kind.valueInterface;
}

} // namespace kavo
