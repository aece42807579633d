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
    // The name of the kind (the value class's name, "GPBoolean"), as
    // get_Name answers it and the descriptor table lists it.
    const wchar_t* name;
    // String-table ids of the display name, description and category.
    LONG displayNameId;
    LONG descriptionId;
    LONG categoryId;
    // The value class the type creates, the dialog control that edits its
    // values, the type's own marker interface and the value interface it
    // accepts.
    const CLSID* valueClass;
    CLSID controlClass;
    IID kindInterface;
    IID valueInterface;
};

// Fills a data type descriptor from the kind's record.
void FillDescriptor(GPDataTypeDescriptor& descriptor, const DataTypeKind& kind);

template <const DataTypeKind& K, class... Markers>
class DataType : public Unknown, public GPDataType, public Markers... {
    KAVO_INTERFACES(DataType, IGPDataType, IClone, Markers...)
    KAVO_CLASS_ID(*K.identity.clsid)

public:
    static constexpr ClassIdentity Identity = K.identity;
    static constexpr const DataTypeKind& Kind = K;

    explicit DataType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, K); }

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        return IsIdenticalObject(static_cast<IGPDataType*>(this), other, identical);
    }

protected:
    ~DataType() override = default;
};

} // namespace kavo
