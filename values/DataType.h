// The frame of a data type class: one constant record per kind feeds both
// the class (its descriptor) and the data type descriptor table's row. A
// type with no behaviour of its own is one line,
//
//   using GPBooleanType = DataType<kGPBooleanTypeKind, IGPBooleanType, IGPVariantType>;
//
// with its marker interfaces in their declared order; a type that departs
// derives from it and overrides only that (and restates its interface list
// when it has more interfaces).
#pragma once

#include "elemfound/GPDataType.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "values/ValueFrame.h"

namespace kavo {

struct DataTypeKind {
    // The type class: identifier, class name, display-name resource.
    ClassIdentity identity;
    // The value class the type creates; its name is the name of the kind
    // ("GPBoolean"), as get_Name answers it and the descriptor table lists it.
    const ClassIdentity* value;
    // String-table ids of the display name, description and category.
    LONG displayNameId;
    LONG descriptionId;
    LONG categoryId;
    // The dialog control that edits its values, the type's own marker
    // interface and the value interface it accepts.
    CLSID controlClass;
    IID kindInterface;
    IID valueInterface;
    // The kind's name where it is not the value class's; null otherwise.
    const wchar_t* ownName = nullptr;

    constexpr const wchar_t* Name() const noexcept { return ownName ? ownName : value->name; }
};

// Fills a data type descriptor from the kind's record.
void FillDescriptor(GPDataTypeDescriptor& descriptor, const DataTypeKind& kind);

template <const DataTypeKind& K, class... Markers>
class DataType : public Unknown, public GPDataType, public Markers... {
    KAVO_INTERFACES(DataType, IGPDataType, IClone, Markers...)
    KAVO_IDENTITY(K.identity)

public:
    static constexpr const DataTypeKind& Kind = K;

    explicit DataType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, K); }

protected:
    ~DataType() override = default;
};

} // namespace kavo
