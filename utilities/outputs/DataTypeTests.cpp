// What a data type holds, asked of it and of the members of a composite at
// any depth: a graph type, a file kind, data element and layer types. The
// making of values from paths decides its ways by these.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPDataType.h"
#include "elemfound/DETableBase.h"
#include "elemfound/GPLayer.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPGraph.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPRecordSet.h"

namespace kavo {
namespace {

// Calls visit on each member of a composite type in order until it answers
// true; false when the type is no composite.
template <class Visit>
bool VisitMembers(IGPDataType* type, bool& composite, Visit&& visit)
{
    auto members = QueryAs<IGPCompositeDataType>(type);
    composite = static_cast<bool>(members);
    if (!members)
        return false;
    LONG count = 0;
    if (FAILED(members->get_Count(&count)))
        return false;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataType> member;
        if (SUCCEEDED(members->get_DataType(i, member.put())) && member && visit(member.get()))
            return true;
    }
    return false;
}

bool HoldsGraphType(IGPDataType* type)
{
    bool composite = false;
    if (VisitMembers(type, composite, HoldsGraphType))
        return true;
    return !composite && static_cast<bool>(QueryAs<IGPGraphType>(type));
}

bool HoldsFileKind(IGPDataType* type)
{
    bool composite = false;
    if (VisitMembers(type, composite, HoldsFileKind))
        return true;
    if (composite)
        return false;
    if (auto list = QueryAs<IGPMultiValueType>(type)) {
        ComPtr<IGPDataType> member;
        return SUCCEEDED(list->get_MemberDataType(member.put())) && member && HoldsFileKind(member.get());
    }
    return static_cast<bool>(QueryAs<IDEFileType>(type));
}

void CollectLayerOrRecordSet(IGPDataType* type, bool& elements, bool& layers)
{
    bool composite = false;
    VisitMembers(type, composite, [&](IGPDataType* member) {
        CollectLayerOrRecordSet(member, elements, layers);
        return false;
    });
    if (composite)
        return;
    if (QueryAs<IDataElementType>(type)) {
        if (!QueryAs<IGPRecordSetType>(type))
            elements = true;
    } else if (QueryAs<IGPLayerType>(type)) {
        layers = true;
    }
}

VARIANT_BOOL Flag(bool value) noexcept { return value ? VARIANT_TRUE : VARIANT_FALSE; }

} // namespace

HRESULT GPUtilities::ContainsGraphType(IGPDataType* type, VARIANT_BOOL* contains)
{
    RETURN_IF_NULL_OUT(contains);
    *contains = Flag(type && HoldsGraphType(type));
    return S_OK;
}

HRESULT GPUtilities::ContainsMultiValueType(IGPDataType* type, VARIANT_BOOL* contains)
{
    RETURN_IF_NULL_OUT(contains);
    *contains = Flag(type && HoldsFileKind(type));
    return S_OK;
}

HRESULT GPUtilities::ContainsLayerOrRecordSetType(IGPDataType* type, VARIANT_BOOL* elements, VARIANT_BOOL* layers)
{
    RETURN_IF_NULL_OUT(elements);
    RETURN_IF_NULL_OUT(layers);
    bool element = false;
    bool layer = false;
    if (type)
        CollectLayerOrRecordSet(type, element, layer);
    *elements = Flag(element);
    *layers = Flag(layer);
    return S_OK;
}

} // namespace kavo
