/*
 * Adds the feature side of a layer value to GPLayerBase: field info, where clause, table
 * definition, table connection and the first data element it was given. Copying, comparing,
 * streaming and XML handle these members here and leave the rest to the base. What comes in is
 * gathered in a local FeatureMembers and moved into own_ once the reads have succeeded. The field
 * info may be borrowed from a caller; fieldInfoShared_ marks that, and OwnFieldInfo swaps the
 * borrowed object for a copy before it is handed out or saved with a cleared dirty state. The type
 * class at the end decides which data types and values pass as feature layers.
 */
#include "toolrunner/GPFeatureLayerBase.h"

#include "ViewMembers.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "elemfound/LayerElements.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IFIDSet.h"
#include "toolrunner/GPDomain.h"
#include "veltraxis/IFeatureLayerKinds.h"
#include "veltraxis/IGxFilterInfo.h"

#include <optional>
#include <span>
#include <utility>

using namespace platform::toolrunner::view_members;

namespace {

// Stands in front of the feature block, apart from the base's own version number.
// ReadFeatureMembers accepts exactly this value, so raising it refuses streams saved before unless
// the check there is widened too.
constexpr SHORT kFeatureVersion = 1;
constexpr CLSID kFieldInfoClasses[] = {CLSID_GPFieldInfo};
constexpr CLSID kDefinitionClasses[] = {CLSID_CIMTableDefinition};
constexpr CLSID kConnectionClasses[] = {CLSID_CIMDataConnection};

} // namespace

GPFeatureLayerBase::GPFeatureLayerBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
    : GPLayerBase(valueClass, dataTypeClass)
{
}

GPFeatureLayerBase::~GPFeatureLayerBase() = default;

HRESULT GPFeatureLayerBase::Empty()
{
    // The members and the shared mark go back together; a mark left standing would speak of a
    // field info that is no longer held.
    own_ = FeatureMembers{};
    fieldInfoShared_ = false;
    return GPLayerBase::Empty();
}

HRESULT GPFeatureLayerBase::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    const std::wstring_view asked = name ? std::wstring_view(name, SysStringLen(name)) : std::wstring_view();
    if (kavo::EqualsNoCase(asked, L"WhereClause")) {
        // The caller's variant must be initialised: what it holds is released here, since
        // overwriting it would leak a string or an object reference.
        VariantClear(value);
        value->vt = VT_BSTR;
        return own_.whereClause.copy_to(&value->bstrVal);
    }
    return GPLayerBase::Describe(name, value);
}

// --- IClone -----------------------------------------------------------------------------

HRESULT GPFeatureLayerBase::ReadFeatureLayer(IUnknown* source, FeatureMembers& read)
{
    // A plain layer without the feature interface is no error and leaves the members at their
    // defaults, so assigning from one clears the feature members of the target.
    auto feature = QueryAs<IGPFeatureLayer>(source);
    if (!feature)
        return S_OK;
    // When the source is of this class, this call runs its OwnFieldInfo. Even a comparison
    // therefore turns a borrowed field info of the source into a copy of its own.
    RETURN_IF_FAILED(feature->get_FieldInfo(read.fieldInfo.put()));
    RETURN_IF_FAILED(feature->get_WhereClause(read.whereClause.put()));
    // The table interfaces are optional; a source without them leaves the definition, the
    // connection and the original element null.
    if (auto view = QueryAs<IGPTableView>(source)) {
        RETURN_IF_FAILED(view->get_TableDefinition(read.definition.put()));
        RETURN_IF_FAILED(view->get_TableDataConnection(read.connection.put()));
    }
    if (auto impl = QueryAs<IGPTableViewImpl>(source))
        RETURN_IF_FAILED(impl->get_OriginalDE(read.original.put()));
    return S_OK;
}

HRESULT GPFeatureLayerBase::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    RETURN_HR_IF(E_INVALIDARG, !QueryAs<IGPLayer>(source));
    if (IsSameObject(source, static_cast<IGPFeatureLayer*>(this)))
        return S_OK;
    // The steps that can fail come before own_ is touched: reading the source, copying its
    // members, assigning the base. After the base has succeeded only moves remain, so base and
    // feature members change together.
    FeatureMembers read;
    RETURN_IF_FAILED(ReadFeatureLayer(source, read));
    FeatureMembers copy;
    // Only the field info and the original element go through CopyOrShare. The definition and the
    // connection are taken over below just as the source handed them out.
    RETURN_IF_FAILED(CopyOrShare(read.fieldInfo.get(), copy.fieldInfo));
    RETURN_IF_FAILED(CopyOrShare(read.original.get(), copy.original));
    RETURN_IF_FAILED(GPLayerBase::Assign(source));
    own_.fieldInfo = std::move(copy.fieldInfo);
    // The field info now comes from the source and no longer from an earlier ShareFieldInfo, so
    // the mark must drop with it.
    fieldInfoShared_ = false;
    own_.whereClause = std::move(read.whereClause);
    own_.definition = std::move(read.definition);
    own_.connection = std::move(read.connection);
    own_.original = std::move(copy.original);
    return S_OK;
}

HRESULT GPFeatureLayerBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    // The answer is already false here, so this and the later early returns mean "different" with
    // S_OK; an error code is kept for comparisons that could not be made.
    if (!QueryAs<IGPFeatureLayer>(other))
        return S_OK;
    FeatureMembers read;
    RETURN_IF_FAILED(ReadFeatureLayer(other, read));
    // Case does not count: the clauses "POP > 5" and "pop > 5" are equal.
    if (!kavo::EqualsNoCase(read.whereClause.view(), own_.whereClause.view()))
        return S_OK;
    // The loop pairs the two arrays by index, so both must list the members in the same order, and
    // a new member has to go into both.
    IUnknown* const own[] = {own_.fieldInfo.get(), own_.definition.get(), own_.connection.get(), own_.original.get()};
    IUnknown* const theirs[] = {read.fieldInfo.get(), read.definition.get(), read.connection.get(),
                                read.original.get()};
    for (size_t i = 0; i < std::size(own); ++i) {
        bool same = false;
        RETURN_IF_FAILED(SameMember(own[i], theirs[i], same));
        if (!same)
            return S_OK;
    }
    return GPLayerBase::IsEqual(other, equal);
}

// --- IPersistStream -------------------------------------------------------------------------

HRESULT GPFeatureLayerBase::ReadFeatureMembers(IStream* stream, FeatureMembers& read)
{
    // The members follow in the order in which Save writes them. Nothing in the calls names a
    // member, so swapping two of them here would hand one member's bytes to the reader of another.
    SHORT version = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version != kFeatureVersion);
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kFieldInfoClasses), read.fieldInfo));
    RETURN_IF_FAILED(ReadText(stream, read.whereClause));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kDefinitionClasses), read.definition));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kConnectionClasses), read.connection));
    return LoadObject(stream, std::span<const CLSID>(kPlatformElementClasses), read.original);
}

HRESULT GPFeatureLayerBase::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The base block comes first in the stream, so the base has to read up to its end before the
    // feature version can be found.
    RETURN_FAIL_IF_FAILED(GPLayerBase::Load(stream));
    FeatureMembers read;
    RETURN_FAIL_IF_FAILED(kavo::Boundary([&] { return ReadFeatureMembers(stream, read); }));
    // own_ changes only after the whole feature block has been read; a block that breaks off
    // half-way leaves the old feature members in place.
    own_ = std::move(read);
    fieldInfoShared_ = false;
    return LoadComplete();
}

HRESULT GPFeatureLayerBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // Clearing the dirty state changes the field info, so a shared one
    // becomes the value's own first.
    if (clearDirty)
        RETURN_FAIL_IF_FAILED(OwnFieldInfo());
    // The stream holds the layer version, the value's block and the layer members, all written by
    // the base, and then the feature version with the five members below. Load depends on this
    // order.
    RETURN_FAIL_IF_FAILED(GPLayerBase::Save(stream, clearDirty));
    RETURN_FAIL_IF_FAILED(kavo::Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(OxStreamWrite(stream, kFeatureVersion));
        RETURN_IF_FAILED(SaveIfPersistent(stream, own_.fieldInfo.get(), clearDirty));
        RETURN_IF_FAILED(WriteText(stream, own_.whereClause));
        RETURN_IF_FAILED(SaveIfPersistent(stream, own_.definition.get(), clearDirty));
        RETURN_IF_FAILED(SaveIfPersistent(stream, own_.connection.get(), clearDirty));
        return SaveIfPersistent(stream, own_.original.get(), clearDirty);
    }));
    return SaveComplete(clearDirty);
}

// --- IXMLSerialize --------------------------------------------------------------------------

HRESULT GPFeatureLayerBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPLayerBase::Serialize(data));
    return kavo::Boundary([&]() -> HRESULT {
        // Deserialize asks for these same names, so a renamed one must change in both places.
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"FieldInfo", own_.fieldInfo.get()));
        RETURN_IF_FAILED(AddText(data, L"WhereClause", own_.whereClause));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"TableDefinition", own_.definition.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"TableDataConnection", own_.connection.get()));
        return AddObjectIfWritable(data, L"OriginalDE", own_.original.get());
    });
}

HRESULT GPFeatureLayerBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // Unlike Load, this reads the own members before the base, which works because they are asked
    // for by name. Bad feature data then fails while the value is still unchanged, and own_ is
    // replaced only once the base has accepted its part.
    FeatureMembers read;
    RETURN_IF_FAILED(kavo::Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(ReadXmlObject(data, L"FieldInfo", read.fieldInfo));
        RETURN_IF_FAILED(ReadXmlText(data, L"WhereClause", read.whereClause));
        RETURN_IF_FAILED(ReadXmlObject(data, L"TableDefinition", read.definition));
        RETURN_IF_FAILED(ReadXmlObject(data, L"TableDataConnection", read.connection));
        return ReadXmlObject(data, L"OriginalDE", read.original);
    }));
    RETURN_IF_FAILED(GPLayerBase::Deserialize(data));
    own_ = std::move(read);
    fieldInfoShared_ = false;
    return S_OK;
}

// --- IGPFeatureLayer, IGPTableView ----------------------------------------------------------

HRESULT GPFeatureLayerBase::putref_DataElement(IDataElement* element)
{
    // The original is the first element given, not the current one. After setting A and then B,
    // get_OriginalDE gives A while the layer's element is B; setting null later keeps A. Empty,
    // Assign, Load and Deserialize replace it.
    if (element && !own_.original)
        own_.original = ComPtr<IDataElement>(element);
    return GPLayerBase::putref_DataElement(element);
}

HRESULT GPFeatureLayerBase::get_DEFeatureClass(IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    ComPtr<IDataElement> held;
    // An element that is no feature class gives S_OK with a null pointer, so callers must test the
    // pointer and not only the result.
    RETURN_IF_FAILED(GPLayerBase::get_DataElement(held.put()));
    if (held && QueryAs<IDEFeatureClass>(held.get()))
        *element = held.detach();
    return S_OK;
}

HRESULT GPFeatureLayerBase::putref_DEFeatureClass(IDataElement* element) { return putref_DataElement(element); }

HRESULT GPFeatureLayerBase::get_FieldInfo(IGPFieldInfo** fieldInfo)
{
    CLEAR_OUT_OR_RETURN(fieldInfo);
    // The caller may change the object it receives. Without this step such a change would reach
    // whoever lent the field info.
    RETURN_IF_FAILED(OwnFieldInfo());
    return ReadProperty(fieldInfo, own_.fieldInfo);
}

HRESULT GPFeatureLayerBase::putref_FieldInfo(IGPFieldInfo* fieldInfo)
{
    // A field info set here counts as the value's own, so later reads do not make the copy that a
    // shared one gets.
    fieldInfoShared_ = false;
    return WriteMember(own_.fieldInfo, fieldInfo);
}

HRESULT GPFeatureLayerBase::ShareFieldInfo(IGPFieldInfo* fieldInfo)
{
    RETURN_IF_FAILED(WriteMember(own_.fieldInfo, fieldInfo));
    // Marked only after the write has succeeded. A null field info is never marked, which spares
    // OwnFieldInfo from copying nothing.
    fieldInfoShared_ = fieldInfo != nullptr;
    return S_OK;
}

HRESULT GPFeatureLayerBase::FillLayer(BSTR* name, ICIMDefinition* definition, IGPFieldInfo* sharedFieldInfo,
                                      IDataElement* element)
{
    // The name goes in and out: FillLayerOf takes the string over and leaves null in its place. If
    // a step before that fails, the caller still owns the string.
    RETURN_HR_IF_NULL(E_POINTER, name);
    if (sharedFieldInfo)
        RETURN_IF_FAILED(ShareFieldInfo(sharedFieldInfo));
    // The rule of putref_DataElement is repeated because FillLayerOf sets the element directly and
    // does not pass through that method.
    if (element && !own_.original)
        own_.original = ComPtr<IDataElement>(element);
    return FillLayerOf(name, definition, element);
}

HRESULT GPFeatureLayerBase::FinishLayer(BSTR* displayName, IUnknown* connection, ICIMDefinition* definition,
                                        const LONG* layerId)
{
    // A null pointer and a pointer to a null string differ. The first leaves taken without a
    // value, and the display name then follows the name; the second gives a display name that is
    // set and empty.
    std::optional<BString> taken;
    if (displayName)
        taken = BString::attach(std::exchange(*displayName, nullptr));
    FinishLayerOf(std::move(taken), connection, definition, layerId);
    return S_OK;
}

HRESULT GPFeatureLayerBase::OwnFieldInfo()
{
    if (!fieldInfoShared_)
        return S_OK;
    // The copy is made aside, so a failure keeps the shared object and its mark, and the next call
    // tries again.
    ComPtr<IGPFieldInfo> copy;
    RETURN_IF_FAILED(CopyOrShare(own_.fieldInfo.get(), copy));
    own_.fieldInfo = std::move(copy);
    fieldInfoShared_ = false;
    return S_OK;
}
HRESULT GPFeatureLayerBase::get_WhereClause(BSTR* whereClause) { return ReadProperty(whereClause, own_.whereClause); }
HRESULT GPFeatureLayerBase::put_WhereClause(BSTR whereClause) { return WriteMember(own_.whereClause, whereClause); }

HRESULT GPFeatureLayerBase::AddToFIDSet(LONG count, const LONG* ids)
{
    RETURN_HR_IF(E_INVALIDARG, count < 0);
    // No ids are needed for a count of 0; such a call still gives the layer an empty set if it had
    // none.
    RETURN_HR_IF(E_POINTER, count > 0 && !ids);
    ComPtr<IFIDSet> fids;
    // Nothing is written back after the loop, so the ids reach the layer only because get_FIDSet
    // hands out the set it holds.
    RETURN_IF_FAILED(GPLayerBase::get_FIDSet(fids.put()));
    if (!fids) {
        RETURN_IF_FAILED(OxCreateInstance(CLSID_FIDSet, fids));
        RETURN_IF_FAILED(GPLayerBase::putref_FIDSet(fids.get()));
    }
    for (LONG i = 0; i < count; ++i)
        RETURN_IF_FAILED(fids->Add(ids[i]));
    // The ids go in through the set itself, where no setter of the layer notes the change.
    SetModified();
    return S_OK;
}

HRESULT GPFeatureLayerBase::get_DETable(IDETable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    ComPtr<IDataElement> held;
    RETURN_IF_FAILED(GPLayerBase::get_DataElement(held.put()));
    // An element without a table face is handed out as none.
    *table = QueryAs<IDETable>(held.get()).detach();
    return S_OK;
}

HRESULT GPFeatureLayerBase::putref_DETable(IDETable* table)
{
    auto element = QueryAs<IDataElement>(table);
    // Only a table that is no data element is refused. A null table goes on as a null element.
    RETURN_HR_IF(E_INVALIDARG, table && !element);
    return putref_DataElement(element.get());
}

HRESULT GPFeatureLayerBase::get_TableDefinition(ICIMDefinition** definition)
{
    return ReadProperty(definition, own_.definition);
}
HRESULT GPFeatureLayerBase::putref_TableDefinition(ICIMDefinition* definition)
{
    return WriteMember(own_.definition, definition);
}
HRESULT GPFeatureLayerBase::get_TableDataConnection(IUnknown** connection)
{
    return ReadProperty(connection, own_.connection);
}
HRESULT GPFeatureLayerBase::putref_TableDataConnection(IUnknown* connection)
{
    return WriteMember(own_.connection, connection);
}
HRESULT GPFeatureLayerBase::get_OriginalDE(IDataElement** element) { return ReadProperty(element, own_.original); }

// --- GPFeatureLayerTypeBase -----------------------------------------------------------------

GPFeatureLayerTypeBase::GPFeatureLayerTypeBase() noexcept = default;
GPFeatureLayerTypeBase::~GPFeatureLayerTypeBase() = default;

HRESULT GPFeatureLayerTypeBase::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, other);
    // One of the three kinds is enough. The message is made for a good type as well, with the
    // verdict passed along.
    const bool valid = QueryAs<IGPFeatureLayerType>(other) || QueryAs<IDEFeatureClassDataType>(other) ||
                       QueryAs<IDELayerType>(other);
    return MakeDataTypeErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

HRESULT GPFeatureLayerTypeBase::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    // The kind is judged on the unpacked value, while the messages made here name the value as the
    // caller passed it.
    bool valid = QueryAs<IGPFeatureLayer>(unpacked.get()) || QueryAs<IDEFeatureClass>(unpacked.get());
    if (!valid) {
        if (auto holder = QueryAs<IGPLayerHolder>(unpacked.get())) {
            ComPtr<IGPLayer> held;
            holder->get_Layer(held.put());
            // A holder without a layer yet is accepted; one that holds a layer is judged by that
            // layer.
            valid = !held || QueryAs<IGPFeatureLayer>(held.get());
        }
    }
    if (!valid)
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    // The domain sees only values of an accepted kind, in unpacked form, and then its answer and
    // message are the result.
    if (domain)
        return domain->CheckValue(unpacked.get(), message);
    return MakeValueErrorMessage(VARIANT_TRUE, value, message);
}
