/*
 * Holds the state of a layer value and moves it between text, streams, XML, other layers and its
 * callers. Assign, ReadMembers and ReadXmlMembers fill a local StoredMembers and pass it to Adopt,
 * which cannot fail, so a read that breaks off leaves the old members. The display name can be
 * tied to the name instead of being stored twice; displayNameIsName_ marks the tie, and
 * SeparateDisplayName must cut it before the name changes. Variables are copied and compared
 * through their stored bytes. The type class at the end makes layer values from text, trying the
 * map's members first and data elements second.
 */
#include "toolrunner/GPLayerBase.h"

#include "ViewMembers.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/stream.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DataElement.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "host/GxFilters.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/XmlArrayItemType.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "storefound/IFIDSet.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GPTableViewBase.h"
#include "toolrunner/GPValueResolver.h"
#include "elemfound/IGPVariable.h"
#include "veltraxis/IGPUtilities.h"

#include <span>
#include <utility>
#include <vector>

using namespace platform::toolrunner::view_members;

namespace {

// Load accepts 1 up to this number. ReadMembers is not told which version it reads, so a member
// added to the stream needs a higher number here and also a way to leave it out for older streams.
constexpr SHORT kStreamVersion = 1;

// What each object member is read back as; a member with no platform class
// reads back only as none.
constexpr CLSID kDefinitionClasses[] = {CLSID_CIMTableDefinition};
constexpr CLSID kEnvelopeClasses[] = {CLSID_Envelope};
constexpr CLSID kFIDSetClasses[] = {CLSID_FIDSet};
constexpr CLSID kConnectionClasses[] = {CLSID_CIMDataConnection};
constexpr CLSID kVariableClasses[] = {CLSID_GPVariable};
// Written in place of a count when there is no list at all. A list without items writes 0, so the
// two states stay apart after loading, as SameVariables also keeps them apart.
constexpr LONG kNoVariables = -1;

bool SameText(const BString& a, const BString& b) { return kavo::EqualsNoCase(a.view(), b.view()); }

// The variables of a list, each a variable or none; a list that holds
// anything else is refused.
HRESULT VariablesOf(IArray* list, std::vector<ComPtr<IUnknown>>& variables)
{
    // No list succeeds with no items, just like an empty one. Callers to whom the difference
    // matters test the pointer first.
    if (!list)
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(list->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        RETURN_IF_FAILED(list->get_Element(i, item.put()));
        // An empty slot is let through and kept as a null entry, so positions and the count stay
        // those of the list.
        RETURN_HR_IF(E_INVALIDARG, item && !QueryAs<IGPVariable>(item.get()));
        variables.push_back(std::move(item));
    }
    return S_OK;
}

HRESULT NewList(const std::vector<ComPtr<IUnknown>>& items, ComPtr<IArray>& list)
{
    ComPtr<IArray> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, made));
    for (const auto& item : items)
        RETURN_IF_FAILED(made->Add(item.get()));
    // The caller's list is replaced only when the new one is complete; a failing Add leaves it as
    // it was.
    list = std::move(made);
    return S_OK;
}

// A variable's stored form, which stands for it in copies and comparisons
// (variables do not copy or compare themselves).
HRESULT StoredForm(IUnknown* variable, std::vector<BYTE>& bytes)
{
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStream(stream.put()));
    // FALSE keeps the variable's dirty state: taking its bytes for a copy or a comparison must not
    // make it look saved.
    RETURN_IF_FAILED(SaveObject(stream.get(), variable, FALSE));
    // Saving leaves the position at the end. Without going back, nothing would remain to be read,
    // and different variables would give the same empty form.
    RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    ULONGLONG size = 0;
    RETURN_HR_IF(E_FAIL, !OxStreamRemaining(stream.get(), &size));
    bytes.resize(static_cast<size_t>(size));
    // An empty vector may have a null data pointer, so no read is tried for it.
    return bytes.empty() ? S_OK : OxStreamRead(stream.get(), bytes.data(), static_cast<ULONG>(bytes.size()));
}

// A list of copies of the variables, each read back from its stored form.
HRESULT CopyVariables(IArray* list, ComPtr<IArray>& copy)
{
    // Cleared first, so that a missing list gives none and a failure leaves no stale list behind.
    copy.reset();
    if (!list)
        return S_OK;
    std::vector<ComPtr<IUnknown>> variables;
    RETURN_IF_FAILED(VariablesOf(list, variables));
    for (auto& variable : variables) {
        // The slot stays in the vector as null; skipping it does not move the later variables.
        if (!variable)
            continue;
        // Declared before the stream and so destroyed after it: the bytes live as long as the
        // stream that is made on them.
        std::vector<BYTE> bytes;
        RETURN_IF_FAILED(StoredForm(variable.get(), bytes));
        ComPtr<IStream> stream;
        RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()));
        ComPtr<IUnknown> read;
        // Only a variable that can be saved and is read back as one of the listed classes can be
        // copied; for others the whole copy fails.
        RETURN_IF_FAILED(LoadObject(stream.get(), std::span<const CLSID>(kVariableClasses), read));
        variable = std::move(read);
    }
    return NewList(variables, copy);
}

// Both without a list, or lists of as many variables, each stored alike.
HRESULT SameVariables(IArray* own, IArray* other, bool& same)
{
    same = false;
    if (!own || !other) {
        // Two missing lists are alike, but a missing list and an empty one are not.
        same = !own && !other;
        return S_OK;
    }
    std::vector<ComPtr<IUnknown>> mine, theirs;
    RETURN_IF_FAILED(VariablesOf(own, mine));
    // Trouble with the other side's list only means "not the same", while trouble with the own
    // list is returned as an error. The loop below treats stored forms the same way.
    if (FAILED(VariablesOf(other, theirs)) || mine.size() != theirs.size())
        return S_OK;
    for (size_t i = 0; i < mine.size(); ++i) {
        // An empty slot keeps an empty byte vector, so two empty slots match without a special
        // case.
        std::vector<BYTE> a, b;
        if (mine[i])
            RETURN_IF_FAILED(StoredForm(mine[i].get(), a));
        if (theirs[i] && FAILED(StoredForm(theirs[i].get(), b)))
            return S_OK;
        // The lists are compared place by place: the same variables in another order are not the
        // same list.
        if (a != b)
            return S_OK;
    }
    same = true;
    return S_OK;
}

HRESULT WriteVariables(IStream* stream, IArray* list, BOOL clearDirty)
{
    if (!list)
        return OxStreamWrite(stream, kNoVariables);
    std::vector<ComPtr<IUnknown>> variables;
    RETURN_IF_FAILED(VariablesOf(list, variables));
    // The count covers empty slots too. A list of a variable, none and a variable writes 3,
    // followed by three entries, and the reader's loop relies on that.
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(variables.size())));
    for (const auto& variable : variables)
        RETURN_IF_FAILED(SaveIfPersistent(stream, variable.get(), clearDirty));
    return S_OK;
}

// A stored count reserves nothing: each variable must be read first.
HRESULT ReadVariables(IStream* stream, ComPtr<IArray>& list)
{
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    // The only negative count with a meaning is -1; -2 and below cannot come from WriteVariables
    // and are refused.
    RETURN_HR_IF(E_FAIL, count < kNoVariables);
    if (count == kNoVariables) {
        list.reset();
        return S_OK;
    }
    std::vector<ComPtr<IUnknown>> variables;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> variable;
        RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kVariableClasses), variable));
        variables.push_back(std::move(variable));
    }
    // A count of 0 arrives here with no variables and gives an empty list, not a missing one.
    return NewList(variables, list);
}

HRESULT AddVariables(IXMLSerializeData* data, IArray* list)
{
    // Nothing is written for a missing list, so the reader finds no Variables member and leaves
    // its list unset.
    if (!list)
        return S_OK;
    // The item type has to be on the list before the list is written. A list without this
    // interface is written with no item type set here.
    if (auto items = QueryAs<IXMLArrayItemType>(list)) {
        RETURN_IF_FAILED(items->put_ItemTypeName(BString(L"GPVariable").get()));
        RETURN_IF_FAILED(items->put_ItemTypeNamespace(BString(c_xml_ns_kavo).get()));
    }
    return AddObjectIfWritable(data, L"Variables", list);
}

// The list read must hold variables only; it becomes a list of the
// layer's own.
HRESULT ReadXmlVariables(IXMLSerializeData* data, ComPtr<IArray>& list)
{
    ComPtr<IArray> read;
    RETURN_IF_FAILED(ReadXmlObject(data, L"Variables", read));
    // The caller's list is left untouched. ReadXmlMembers passes one from a fresh StoredMembers,
    // so the result there is none.
    if (!read)
        return S_OK;
    std::vector<ComPtr<IUnknown>> variables;
    RETURN_FAIL_IF_FAILED(VariablesOf(read.get(), variables));
    return NewList(variables, list);
}

} // namespace

// Asks for the object on each call and keeps nothing. Null means that it could not be had:
// SetAsText then fails, while CreateValue falls back to the plain data type.
ComPtr<IGPUtilities4> ThreadUtilities() noexcept
{
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
        utilities.reset();
    return utilities;
}

GPLayerBase::GPLayerBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
    : GPValue(valueClass, dataTypeClass)
{
}

GPLayerBase::~GPLayerBase() = default;

// --- IGPValue ------------------------------------------------------------------------

HRESULT GPLayerBase::IsEmpty(VARIANT_BOOL* empty)
{
    // Only the name and the element count. A layer with nothing but an id set or a display name is
    // still empty.
    RETURN_IF_NULL_OUT(empty);
    *empty = name_.empty() && !element_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPLayerBase::Empty()
{
    // Clearing is adopting a set of defaults, so a member that Adopt knows is reset here without
    // further code.
    Adopt(StoredMembers{});
    return GPValue::Empty();
}

HRESULT GPLayerBase::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // The name wins; the element's catalog path stands in only while there is no name.
    if (!name_.empty())
        return name_.copy_to(text);
    if (element_)
        return element_->get_CatalogPath(text);
    return CopyToBstr(L"", text);
}

HRESULT GPLayerBase::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    // The utilities and the message are obtained before the value is emptied, so failing to get
    // either leaves the old value whole.
    auto utilities = ThreadUtilities();
    RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
    ComPtr<IGPMessage> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    // A virtual call, so a derived class clears its own members too. From here on the old content
    // is gone whatever the text turns out to be.
    RETURN_IF_FAILED(Empty());
    *message = made.detach();
    if (SysStringLen(text) == 0)
        return S_OK;
    // A text that names a member of the map copies that whole layer, and the name then comes from
    // the layer and not from the text. Only other texts go on to be stored as a name.
    ComPtr<IGPLayer> member;
    if (SUCCEEDED(utilities->QueryMapMemberFromPath(text, nullptr, member.put())) && member)
        if (auto source = member.query<IClone>())
            return Assign(source.get());
    RETURN_IF_FAILED(kavo::Boundary([&] {
        // Built from pointer and length, so the text is taken by its stored length and not up to
        // the first null character.
        name_ = BString(std::wstring_view(text, SysStringLen(text)));
        return S_OK;
    }));
    SetModified();
    ComPtr<IGPDataType> type;
    ComPtr<IDataElement> element;
    // The name stays although no element was found for it. S_FALSE tells the caller that the text
    // was kept but leads to no data.
    if (FAILED(GPValue::get_DataType(type.put())) ||
        FAILED(utilities->MakeDataElement(text, type.get(), nullptr, element.put())) || !element)
        return S_FALSE;
    element_ = std::move(element);
    return S_OK;
}

HRESULT GPLayerBase::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    const std::wstring_view asked = name ? std::wstring_view(name, SysStringLen(name)) : std::wstring_view();
    // Names are answered from the most derived class downwards: a feature layer takes WhereClause,
    // this class DataElement, and GPValue gets the rest.
    if (kavo::EqualsNoCase(asked, L"DataElement"))
        return DescribeUnknown(element_.get(), value);
    return GPValue::Describe(name, value);
}

// --- IClone -----------------------------------------------------------------------------

HRESULT GPLayerBase::ReadLayer(IGPLayer* layer, IClone* source, StoredMembers& read)
{
    // The source is read through its interfaces, so a layer of another implementation can be
    // copied or compared as well.
    RETURN_IF_FAILED(layer->get_NameString(read.name.put()));
    RETURN_IF_FAILED(layer->get_DataElement(read.element.put()));
    RETURN_IF_FAILED(layer->get_LayerDefinition(read.definition.put()));
    RETURN_IF_FAILED(layer->get_LayerDataConnection(read.connection.put()));
    RETURN_IF_FAILED(layer->get_MapName(read.mapName.put()));
    RETURN_IF_FAILED(layer->get_DisplayName(read.displayName.put()));
    RETURN_IF_FAILED(layer->get_LayerID(&read.layerId));
    RETURN_IF_FAILED(layer->get_FIDSet(read.fids.put()));
    RETURN_IF_FAILED(layer->get_AreaOfInterest(read.areaOfInterest.put()));
    // The source's own extent and spatial reference, not its element's.
    if (auto* base = dynamic_cast<GPLayerBase*>(layer)) {
        // The fields are read directly because get_Extent falls back to the element. A copy made
        // through it would keep that extent as its own even after getting another element. For a
        // layer of another class both stay null.
        read.extent = base->extent_;
        read.spatialReference = base->spatialReference_;
    }
    // This interface and the next are optional; a source without them leaves the defaults of
    // StoredMembers.
    if (auto second = QueryAs<IGPLayer2>(source))
        RETURN_IF_FAILED(second->get_RepID(&read.repId));
    if (auto expression = QueryAs<IGPValueExpression>(source))
        RETURN_IF_FAILED(expression->get_Variables(read.variables.put()));
    return S_OK;
}

HRESULT GPLayerBase::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto layer = QueryAs<IGPLayer>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, layer);
    if (IsSameObject(layer.get(), static_cast<IGPLayer*>(this)))
        return S_OK;
    StoredMembers read;
    RETURN_IF_FAILED(ReadLayer(layer.get(), source, read));
    // Copies are collected in a second set, so a failing copy changes nothing in this layer. The
    // definition and the connection are not copied and stay as the source gave them.
    StoredMembers copy;
    RETURN_IF_FAILED(CopyOrShare(read.element.get(), copy.element));
    RETURN_IF_FAILED(CopyOrShare(read.fids.get(), copy.fids));
    RETURN_IF_FAILED(CopyOrShare(read.areaOfInterest.get(), copy.areaOfInterest));
    RETURN_IF_FAILED(CopyOrShare(read.extent.get(), copy.extent));
    RETURN_IF_FAILED(CopyOrShare(read.spatialReference.get(), copy.spatialReference));
    RETURN_IF_FAILED(kavo::Boundary([&] { return CopyVariables(read.variables.get(), copy.variables); }));
    // The last step that can fail. It stands before Adopt so that the layer's members are not
    // replaced when the base refuses the source.
    RETURN_IF_FAILED(GPValue::Assign(source));
    // The copies take the places of the source's objects; read already holds the texts, numbers,
    // definition and connection, and so becomes the full set to adopt.
    read.element = std::move(copy.element);
    read.fids = std::move(copy.fids);
    read.areaOfInterest = std::move(copy.areaOfInterest);
    read.extent = std::move(copy.extent);
    read.spatialReference = std::move(copy.spatialReference);
    read.variables = std::move(copy.variables);
    Adopt(std::move(read));
    return S_OK;
}

HRESULT GPLayerBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto layer = QueryAs<IGPLayer>(other);
    if (!layer)
        return S_OK;
    StoredMembers read;
    RETURN_IF_FAILED(ReadLayer(layer.get(), other, read));
    // Texts are compared without regard to case. The display name is taken through
    // DisplayNameText, so one tied to the name equals a stored one with the same text.
    if (!SameText(read.name, name_) || !SameText(read.mapName, mapName_) ||
        !SameText(read.displayName, DisplayNameText()) || read.layerId != layerId_ || read.repId != repId_)
        return S_OK;
    // Paired by index with the array below: both must keep the same order, and a new object member
    // belongs in both.
    IUnknown* const own[] = {element_.get(), definition_.get(), connection_.get(), fids_.get(),
                             areaOfInterest_.get(), extent_.get(), spatialReference_.get()};
    IUnknown* const theirs[] = {read.element.get(), read.definition.get(), read.connection.get(), read.fids.get(),
                                read.areaOfInterest.get(), read.extent.get(), read.spatialReference.get()};
    for (size_t i = 0; i < std::size(own); ++i) {
        bool same = false;
        RETURN_IF_FAILED(SameMember(own[i], theirs[i], same));
        if (!same)
            return S_OK;
    }
    bool same = false;
    // Left until late because each variable is saved to a memory stream for it, which the cheaper
    // checks above often spare.
    RETURN_IF_FAILED(kavo::Boundary([&] { return SameVariables(variables_.get(), read.variables.get(), same); }));
    if (!same)
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

// --- IPersistStream -------------------------------------------------------------------------

void GPLayerBase::Adopt(StoredMembers&& read) noexcept
{
    // A member added to StoredMembers must be moved here too, or it would keep its old value
    // through Empty, Assign, Load and Deserialize.
    name_ = std::move(read.name);
    element_ = std::move(read.element);
    definition_ = std::move(read.definition);
    connection_ = std::move(read.connection);
    mapName_ = std::move(read.mapName);
    displayName_ = std::move(read.displayName);
    // The display name just adopted is a text of its own. A tie left from before would make the
    // layer go on showing its name instead.
    displayNameIsName_ = false;
    layerId_ = read.layerId;
    fids_ = std::move(read.fids);
    areaOfInterest_ = std::move(read.areaOfInterest);
    extent_ = std::move(read.extent);
    spatialReference_ = std::move(read.spatialReference);
    repId_ = read.repId;
    variables_ = std::move(read.variables);
}

HRESULT GPLayerBase::ReadMembers(IStream* stream)
{
    // The reads mirror WriteMembers one for one. The stream carries no member names, so the two
    // methods must change together.
    StoredMembers read;
    RETURN_IF_FAILED(ReadText(stream, read.name));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kPlatformElementClasses), read.element));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kDefinitionClasses), read.definition));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kConnectionClasses), read.connection));
    RETURN_IF_FAILED(ReadText(stream, read.mapName));
    RETURN_IF_FAILED(ReadText(stream, read.displayName));
    RETURN_IF_FAILED(OxStreamRead(stream, read.layerId));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kFIDSetClasses), read.fids));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kEnvelopeClasses), read.areaOfInterest));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kEnvelopeClasses), read.extent));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kSpatialReferenceClasses), read.spatialReference));
    RETURN_IF_FAILED(OxStreamRead(stream, read.repId));
    RETURN_IF_FAILED(ReadVariables(stream, read.variables));
    // Reached only when the last member has been read; a shortened stream returns earlier and
    // leaves the layer's members alone.
    Adopt(std::move(read));
    return S_OK;
}

HRESULT GPLayerBase::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    // A failed read, a number below 1 and a number from a newer format are refused alike, before
    // the base reads its block.
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 1 || version > kStreamVersion);
    // The base block lies between the version and the layer members, as Save writes it.
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    RETURN_FAIL_IF_FAILED(kavo::Boundary([&] { return ReadMembers(stream); }));
    return LoadComplete();
}

HRESULT GPLayerBase::WriteMembers(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteText(stream, name_));
    RETURN_IF_FAILED(SaveIfPersistent(stream, element_.get(), clearDirty));
    RETURN_IF_FAILED(SaveIfPersistent(stream, definition_.get(), clearDirty));
    RETURN_IF_FAILED(SaveIfPersistent(stream, connection_.get(), clearDirty));
    RETURN_IF_FAILED(WriteText(stream, mapName_));
    // The resulting text is written and not the tie. A layer named "Roads" with a tied display
    // name stores "Roads" twice and is separate after loading. Renaming it then keeps the display
    // name, just as put_NameString does for a tied one.
    RETURN_IF_FAILED(WriteText(stream, DisplayNameText()));
    RETURN_IF_FAILED(OxStreamWrite(stream, layerId_));
    RETURN_IF_FAILED(SaveIfPersistent(stream, fids_.get(), clearDirty));
    RETURN_IF_FAILED(SaveIfPersistent(stream, areaOfInterest_.get(), clearDirty));
    RETURN_IF_FAILED(SaveIfPersistent(stream, extent_.get(), clearDirty));
    RETURN_IF_FAILED(SaveIfPersistent(stream, spatialReference_.get(), clearDirty));
    RETURN_IF_FAILED(OxStreamWrite(stream, repId_));
    // Last in the block, as its length varies with the number of variables; ReadMembers also reads
    // it last.
    return WriteVariables(stream, variables_.get(), clearDirty);
}

HRESULT GPLayerBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_FAIL_IF_FAILED(kavo::Boundary([&] { return WriteMembers(stream, clearDirty); }));
    return SaveComplete(clearDirty);
}

// --- IXMLSerialize --------------------------------------------------------------------------

HRESULT GPLayerBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(GPValue::Serialize(data));
        // ReadXmlMembers looks for the same names, so each spelling here is part of the stored
        // form.
        RETURN_IF_FAILED(AddText(data, L"NameString", name_));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"DataElement", element_.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"LayerDefinition", definition_.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"LayerDataConnection", connection_.get()));
        RETURN_IF_FAILED(AddText(data, L"MapName", mapName_));
        // As in the stream, the text shown is written, so a tie to the name comes back as a
        // separate text.
        RETURN_IF_FAILED(AddText(data, L"DisplayName", DisplayNameText()));
        RETURN_IF_FAILED(data->AddInteger(BString(L"LayerID").get(), layerId_));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"FIDSet", fids_.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"AreaOfInterest", areaOfInterest_.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"Extent", extent_.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"SpatialReference", spatialReference_.get()));
        RETURN_IF_FAILED(data->AddInteger(BString(L"RepID").get(), repId_));
        return AddVariables(data, variables_.get());
    });
}

HRESULT GPLayerBase::ReadXmlMembers(IXMLSerializeData* data)
{
    StoredMembers read;
    RETURN_IF_FAILED(ReadXmlText(data, L"NameString", read.name));
    RETURN_IF_FAILED(ReadXmlObject(data, L"DataElement", read.element));
    RETURN_IF_FAILED(ReadXmlObject(data, L"LayerDefinition", read.definition));
    RETURN_IF_FAILED(ReadXmlObject(data, L"LayerDataConnection", read.connection));
    RETURN_IF_FAILED(ReadXmlText(data, L"MapName", read.mapName));
    RETURN_IF_FAILED(ReadXmlText(data, L"DisplayName", read.displayName));
    RETURN_IF_FAILED(ReadXmlNumber(data, L"LayerID", read.layerId));
    RETURN_IF_FAILED(ReadXmlObject(data, L"FIDSet", read.fids));
    RETURN_IF_FAILED(ReadXmlObject(data, L"AreaOfInterest", read.areaOfInterest));
    RETURN_IF_FAILED(ReadXmlObject(data, L"Extent", read.extent));
    RETURN_IF_FAILED(ReadXmlObject(data, L"SpatialReference", read.spatialReference));
    RETURN_IF_FAILED(ReadXmlNumber(data, L"RepID", read.repId));
    RETURN_IF_FAILED(ReadXmlVariables(data, read.variables));
    // The members are replaced together after the last one has been read; an unreadable one leaves
    // them as they were.
    Adopt(std::move(read));
    return S_OK;
}

HRESULT GPLayerBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // The base is read first and changes on its own; the layer's members follow only if it
    // succeeds.
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    return kavo::Boundary([&] { return ReadXmlMembers(data); });
}

// --- IGPLayer, IGPLayer2 ------------------------------------------------------------------

HRESULT GPLayerBase::get_NameString(BSTR* name) { return ReadProperty(name, name_); }
HRESULT GPLayerBase::put_NameString(BSTR name)
{
    // Must run before the write. With the name "Roads" and a tied display name, setting "Streets"
    // first saves "Roads" as the display name; in the other order the display name would change
    // along.
    RETURN_IF_FAILED(SeparateDisplayName());
    return WriteProperty(name_, name);
}
HRESULT GPLayerBase::get_LayerID(LONG* id) { return ReadProperty(id, layerId_); }
HRESULT GPLayerBase::put_LayerID(LONG id) { return WriteProperty(layerId_, id); }
HRESULT GPLayerBase::get_MapName(BSTR* name) { return ReadProperty(name, mapName_); }
HRESULT GPLayerBase::put_MapName(BSTR name) { return WriteProperty(mapName_, name); }
HRESULT GPLayerBase::get_DataElement(IDataElement** element) { return ReadProperty(element, element_); }
HRESULT GPLayerBase::putref_DataElement(IDataElement* element) { return WriteProperty(element_, element); }
HRESULT GPLayerBase::get_AreaOfInterest(IEnvelope** area) { return ReadProperty(area, areaOfInterest_); }
HRESULT GPLayerBase::putref_AreaOfInterest(IEnvelope* area) { return WriteProperty(areaOfInterest_, area); }
HRESULT GPLayerBase::get_FIDSet(IFIDSet** fids) { return ReadProperty(fids, fids_); }
HRESULT GPLayerBase::putref_FIDSet(IFIDSet* fids) { return WriteProperty(fids_, fids); }
HRESULT GPLayerBase::get_DisplayName(BSTR* name) { return ReadProperty(name, DisplayNameText()); }
HRESULT GPLayerBase::put_DisplayName(BSTR name)
{
    RETURN_IF_FAILED(WriteProperty(displayName_, name));
    // Dropped only after the write has succeeded, so a failed one leaves the display name tied and
    // readable.
    displayNameIsName_ = false;
    return S_OK;
}

HRESULT GPLayerBase::SeparateDisplayName() noexcept
{
    if (!displayNameIsName_)
        return S_OK;
    RETURN_IF_FAILED(kavo::Boundary([&] {
        // A null name is copied as null and not as an empty string, so the separated display name
        // is the same as the tied one was.
        displayName_ = name_.get() ? BString(name_.view()) : BString();
        return S_OK;
    }));
    // Only now does displayName_ hold the text; dropping the mark before the copy would show an
    // outdated display name if the copy failed.
    displayNameIsName_ = false;
    return S_OK;
}

HRESULT GPLayerBase::FillLayerOf(BSTR* name, ICIMDefinition* definition, IDataElement* element) noexcept
{
    // The old name may still serve as the display name, so it is saved before being replaced. This
    // is the one step that can fail, and until then the caller keeps its string.
    RETURN_IF_FAILED(SeparateDisplayName());
    // The string is taken over without a copy, and null is left in the caller's variable so that
    // it is not freed twice.
    name_ = BString::attach(std::exchange(*name, nullptr));
    definition_ = ComPtr<ICIMDefinition>(definition);
    // A null element is stored too: filling the layer without one removes the element it had.
    element_ = ComPtr<IDataElement>(element);
    SetModified();
    return S_OK;
}

void GPLayerBase::FinishLayerOf(std::optional<BString> displayName, IUnknown* connection, ICIMDefinition* definition,
                                const LONG* layerId) noexcept
{
    // With no display name given, the layer shows its name and stores no second string. A given
    // but empty one counts as given and does not tie.
    displayNameIsName_ = !displayName;
    if (displayName)
        displayName_ = std::move(*displayName);
    else
        displayName_.reset();
    connection_ = ComPtr<IUnknown>(connection);
    // Takes the place of the definition set by FillLayerOf, also when it is null; the connection
    // is replaced in the same way.
    definition_ = ComPtr<ICIMDefinition>(definition);
    // Null keeps the id the layer has, so a caller without an id does not have to invent one.
    if (layerId)
        layerId_ = *layerId;
    SetModified();
}
HRESULT GPLayerBase::get_LayerDefinition(ICIMDefinition** definition) { return ReadProperty(definition, definition_); }
HRESULT GPLayerBase::putref_LayerDefinition(ICIMDefinition* definition)
{
    return WriteProperty(definition_, definition);
}
HRESULT GPLayerBase::get_LayerDataConnection(IUnknown** connection) { return ReadProperty(connection, connection_); }
HRESULT GPLayerBase::putref_LayerDataConnection(IUnknown* connection)
{
    return WriteProperty(connection_, connection);
}
HRESULT GPLayerBase::get_RepID(LONG* id) { return ReadProperty(id, repId_); }
HRESULT GPLayerBase::put_RepID(LONG id)
{
    repId_ = id;
    return S_OK;
}

HRESULT GPLayerBase::get_Variables(IArray** variables) { return ReadProperty(variables, variables_); }

// Only variables make a list.
HRESULT GPLayerBase::putref_Variables(IArray* variables)
{
    // The collected items are thrown away; gathering them is the check. A list with a foreign
    // object is refused before the held one is replaced, and a null list passes.
    std::vector<ComPtr<IUnknown>> items;
    RETURN_IF_FAILED(kavo::Boundary([&] { return VariablesOf(variables, items); }));
    return WriteProperty(variables_, variables);
}

// --- IDEGeoDataset --------------------------------------------------------------------------

HRESULT GPLayerBase::get_Extent(IEnvelope** extent)
{
    CLEAR_OUT_OR_RETURN(extent);
    // An extent set on the layer hides that of its element. With neither, the answer is S_OK and a
    // null pointer.
    if (extent_)
        return ReadProperty(extent, extent_);
    auto geo = QueryAs<IDEGeoDataset>(element_.get());
    return geo ? geo->get_Extent(extent) : S_OK;
}

HRESULT GPLayerBase::putref_Extent(IEnvelope* extent) { return WriteProperty(extent_, extent); }

HRESULT GPLayerBase::get_SpatialReference(ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    // Same order as for the extent: the layer's own first, then that of a geographic element, else
    // none.
    if (spatialReference_)
        return ReadProperty(spatialReference, spatialReference_);
    auto geo = QueryAs<IDEGeoDataset>(element_.get());
    return geo ? geo->get_SpatialReference(spatialReference) : S_OK;
}

HRESULT GPLayerBase::putref_SpatialReference(ISpatialReference* spatialReference)
{
    return WriteProperty(spatialReference_, spatialReference);
}

// --- GPLayerTypeBase ------------------------------------------------------------------------

GPLayerTypeBase::GPLayerTypeBase() noexcept = default;
GPLayerTypeBase::~GPLayerTypeBase() = default;

HRESULT GPLayerTypeBase::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    // Without utilities or text there is nothing to look up, and the plain data type makes the
    // value.
    if (auto utilities = ThreadUtilities(); utilities && SysStringLen(text) > 0) {
        ComPtr<IGPLayer> member;
        // The member found is returned as it came, where SetAsText would copy it into an existing
        // value.
        if (SUCCEEDED(utilities->QueryMapMemberFromPath(text, nullptr, member.put())) && member)
            return QueryTo<IGPValue>(member, value);
        ComPtr<IDataElement> element;
        ComPtr<IGPLayer> made;
        // Creating by the descriptor's class gives a derived type its own kind of value. If either
        // step fails, no error is returned and the fallback below gets its turn.
        if (SUCCEEDED(utilities->MakeDataElement(text, this, nullptr, element.put())) && element &&
            SUCCEEDED(OxCreateInstance(descriptor_.valueClass, made)) && made) {
            // Set through the interface, so an override runs; a feature layer notes its original
            // element there. No name string is set, and the value's text then comes from the
            // element's catalog path.
            RETURN_IF_FAILED(made->putref_DataElement(element.get()));
            return QueryTo<IGPValue>(made, value);
        }
    }
    return GPDataType::CreateValue(text, value);
}

HRESULT GPLayerTypeBase::get_OpenGxObjectFilters(IArray** filters)
{
    // Opening and saving offer the same layer filter, each time in a newly requested array.
    return NewFilterArray(CLSID_GxFilterLayers, filters);
}

HRESULT GPLayerTypeBase::get_SaveGxObjectFilters(IArray** filters)
{
    return NewFilterArray(CLSID_GxFilterLayers, filters);
}
