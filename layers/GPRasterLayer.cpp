/*
 * Turns text, data elements and map members into raster layer values, keeps those values in stream
 * and XML form, and judges which values a raster layer parameter accepts. The cached band count
 * and cell sizes come from the data element held by the layer base, so a step that brings in an
 * element lets the base take it first and refreshes the figures afterwards. Text is resolved in
 * two places, by the value's SetAsText and by the data type's CreateValue; both try the whole text
 * first and only then read its last point as the border between a raster and a field. The
 * utilities object and the raster service do the lookups.
 */
#include "layers/GPRasterLayer.h"

#include "com/casefold.h"
#include "docmodel/CIMDefinitions.h"
#include "oxbase/CloneHelpers.h"
#include "elemfound/DataElement.h"
#include "elemfound/RasterKinds.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "storefound/IField.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/RasterSupport.h"
#include "values/XmlMembers.h"

#include <span>

namespace kavo {

namespace {

// This name and the next serve both as XML element names and as the names Describe answers to, so
// changing one changes the stored form and the lookup together.
constexpr wchar_t kWhereClauseElement[] = L"WhereClause";
constexpr wchar_t kFieldElement[] = L"Field";
constexpr CLSID kFieldClasses[] = {CLSID_Field};

bool AnswersFace(IUnknown* object, REFIID iid)
{
    return layer_rules::Answers(object, iid);
}

// The text split at its last ".": the part before and the part after.
struct Split {
    // Both views point into the text that was split, so that text must outlive them; callers copy
    // a part into a BString before handing it on.
    std::wstring_view before;
    std::wstring_view after;
    bool found = false;
};
// "elev.tif.Value" gives "elev.tif" and "Value"; "elev." is found with an empty second part; a
// text without a point gives empty parts and found false.
Split SplitAtLastPoint(std::wstring_view text)
{
    const std::size_t point = text.rfind(L'.');
    if (point == std::wstring_view::npos)
        return {};
    return {text.substr(0, point), text.substr(point + 1), true};
}

// A data element's first band: the element itself when it is a band, else
// the first child of a raster dataset when that is a band.
ComPtr<IDERasterBand> FirstBand(IDataElement* element)
{
    if (auto band = QueryAs<IDERasterBand>(element))
        return band;
    ComPtr<IArray> children;
    LONG count = 0;
    // A successful call may still leave the array null, and element 0 may be asked for only once
    // the count is known to be at least 1.
    if (!QueryAs<IDERasterDataset>(element) || FAILED(element->get_Children(children.put())) || !children ||
        FAILED(children->get_Count(&count)) || count < 1)
        return {};
    ComPtr<IUnknown> first;
    if (FAILED(children->get_Element(0, first.put())))
        return {};
    return QueryAs<IDERasterBand>(first.get());
}

} // namespace

// --- GPRasterLayer ---------------------------------------------------------------------------

GPRasterLayer::GPRasterLayer(IUnknown* outer) : LayerValue(outer)
{
    (void)GPLayerBase::Empty();
}

// Created on first use and then kept. A failed creation leaves the pointer null, so the next call
// tries again. The returned pointer is borrowed from the member: callers must test it for null and
// must not release it.
IRasterService* GPRasterLayer::RasterService()
{
    if (!rasterService_ && FAILED(OxCreateInstance(CLSID_RasterService, rasterService_)))
        rasterService_.reset();
    return rasterService_.get();
}

// Fetched from the thread's utilities on first use and kept under the same rules as the raster
// service: borrowed, possibly null, asked for again while null.
IGPUtilities4* GPRasterLayer::Utilities()
{
    if (!utilities_)
        utilities_ = ThreadUtilities();
    return utilities_.get();
}

// The derived figures have to be cleared here by hand, because RefreshRasterProperties returns
// early when there is no element and would leave the old numbers standing.
HRESULT GPRasterLayer::Empty()
{
    field_.reset();
    whereClause_ = BString();
    bandCount_ = 0;
    isInteger_ = VARIANT_FALSE;
    unused_ = 0;
    cellWidth_ = 0;
    cellHeight_ = 0;
    return GPLayerBase::Empty();
}

// A raster dataset gives its band count and the largest cell size among its bands; a single band
// counts as 1 and gives its own size. With no element, or one of neither kind, the figures stay as
// they are.
void GPRasterLayer::RefreshRasterProperties()
{
    ComPtr<IDataElement> element;
    if (FAILED(GPLayerBase::get_DataElement(element.put())) || !element)
        return;
    if (auto raster = QueryAs<IDERasterDataset>(element.get())) {
        LONG count = 0;
        if (SUCCEEDED(raster->get_BandCount(&count)))
            bandCount_ = count;
        // Zeroed first because the loop below only ever raises the sizes; without this a coarser
        // raster held earlier would win over the new one.
        cellWidth_ = 0;
        cellHeight_ = 0;
        ComPtr<IArray> children;
        LONG childCount = 0;
        if (FAILED(element->get_Children(children.put())) || !children || FAILED(children->get_Count(&childCount)))
            return;
        for (LONG i = 0; i < childCount; ++i) {
            ComPtr<IUnknown> child;
            if (FAILED(children->get_Element(i, child.put())))
                continue;
            // A child counts only when it is a band and both of its sizes can be read; others are
            // passed over without failing the refresh.
            auto band = QueryAs<IDERasterBand>(child.get());
            double width = 0, height = 0;
            if (!band || FAILED(band->get_MeanCellWidth(&width)) || FAILED(band->get_MeanCellHeight(&height)))
                continue;
            // Width and height are raised separately: bands of 10 by 30 and 20 by 20 give 20 by
            // 30, a pair that no single band has.
            cellWidth_ = std::max(cellWidth_, width);
            cellHeight_ = std::max(cellHeight_, height);
        }
    } else if (auto band = QueryAs<IDERasterBand>(element.get())) {
        bandCount_ = 1;
        (void)band->get_MeanCellWidth(&cellWidth_);
        (void)band->get_MeanCellHeight(&cellHeight_);
    }
}

HRESULT GPRasterLayer::putref_DataElement(IDataElement* element)
{
    IRasterService* service = RasterService();
    RETURN_HR_IF_NULL(E_FAIL, service);
    // An image server element is taken without asking the raster service; every other element must
    // be confirmed by it, and this happens before the base stores anything.
    if (!AnswersFace(element, IDEImageServer::iid)) {
        VARIANT_BOOL raster = VARIANT_FALSE;
        RETURN_IF_FAILED(service->IsRasterDataset(QueryAs<IDEGeoDataset>(element).get(), &raster));
        RETURN_HR_IF(E_FAIL, !raster);
    }
    // The refresh reads the element back through the base, so it has to follow the base's store.
    RETURN_IF_FAILED(GPLayerBase::putref_DataElement(element));
    RefreshRasterProperties();
    return S_OK;
}

// A failed lookup is not an error here: the result is S_OK with an empty field, and the caller
// tells the two cases apart by the pointer.
HRESULT GPRasterLayer::FieldOf(IUnknown* member, std::wstring_view name, ComPtr<IField>& field)
{
    field.reset();
    IGPUtilities4* utilities = Utilities();
    if (!utilities)
        return S_OK;
    BString asked{std::wstring(name)};
    if (FAILED(utilities->FindField(member, asked.get(), field.put())))
        field.reset();
    return S_OK;
}

// The whole text is tried as a map member first, so a layer whose own name contains a point is
// found before the point is read as a field separator. For "elev.Value" with no such member,
// "elev" is looked up and "Value" sought among its fields. When no raster layer comes of this, the
// raster service sets the value from the full text.
HRESULT GPRasterLayer::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(Empty());
        RETURN_IF_FAILED(put_NameString(text));
        IGPUtilities4* utilities = Utilities();
        IRasterService* service = RasterService();
        RETURN_HR_IF(E_FAIL, !utilities || !service);

        ComPtr<IGPLayer> member;
        HRESULT found = utilities->QueryMapMemberFromPath(text, nullptr, member.put());
        ComPtr<IField> field;
        // Only S_OK together with an object counts as found; another success code such as S_FALSE
        // leads to the field reading as well.
        if (found != S_OK || !member) {
            const Split split = SplitAtLastPoint(BstrView(text));
            if (!split.found || split.after.empty())
                return service->SetValueFromText(this, message);
            member.reset();
            BString before{std::wstring(split.before)};
            found = utilities->QueryMapMemberFromPath(before.get(), nullptr, member.put());
            if (found != S_OK || !member)
                return service->SetValueFromText(this, message);
            RETURN_IF_FAILED(FieldOf(member.get(), split.after, field));
        }
        if (!AnswersFace(member.get(), IGPRasterLayer2::iid))
            return service->SetValueFromText(this, message);
        auto source = member.query<IClone>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, source);
        RETURN_IF_FAILED(Assign(source.get()));
        // The chosen field must be set after Assign, which replaces field_ with a copy of the
        // member's own field. The name is set again so that it carries the field part whatever the
        // copy brought.
        if (field) {
            RETURN_IF_FAILED(putref_Field(field.get()));
            RETURN_IF_FAILED(put_NameString(text));
        }
        // Set after the copy, so that the value counts as filled whatever Assign left in the flag.
        empty_ = 0;
        return service->MakeResultMessage(S_OK, 0, message);
    });
}

HRESULT GPRasterLayer::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    const std::wstring_view asked = BstrView(name);
    if (EqualsNoCase(asked, kWhereClauseElement))
        return DescribeString(whereClause_.c_str(), value);
    if (EqualsNoCase(asked, kFieldElement))
        return DescribeUnknown(field_.get(), value);
    return GPLayerBase::Describe(name, value);
}

// Having no field is a success with a null result, so callers must test the pointer as well as the
// HRESULT; Assign and IsEqual rely on this.
HRESULT GPRasterLayer::get_Field(IField** field)
{
    CLEAR_OUT_OR_RETURN(field);
    return field_ ? QueryTo<IField>(field_, field) : S_OK;
}

// The field is shared with the caller, not copied; only Assign makes a copy. The value is marked
// modified even when the same field is set again.
HRESULT GPRasterLayer::putref_Field(IField* field)
{
    if (field_.get() != field)
        field_ = ComPtr<IField>(field);
    SetModified();
    return S_OK;
}

HRESULT GPRasterLayer::get_WhereClause(BSTR* clause)
{
    CLEAR_OUT_OR_RETURN(clause);
    // An empty clause is handed out as a null BSTR with S_OK.
    if (whereClause_.empty())
        return S_OK;
    return CopyToBstr(whereClause_.view(), clause);
}

HRESULT GPRasterLayer::put_WhereClause(BSTR clause)
{
    return Boundary([&] {
        whereClause_ = BString(std::wstring(BstrView(clause)));
        SetModified();
        return S_OK;
    });
}

// A chosen field decides before the raster's first band does: type 2 or 3 gives false, any other
// type true. The answer overwrites the stored flag, so a flag set through put_IsInteger lasts only
// while neither a field nor a band answers. For instance, after setting true on a layer whose band
// reports false, the next read gives false.
HRESULT GPRasterLayer::get_IsInteger(VARIANT_BOOL* integer)
{
    RETURN_IF_NULL_OUT(integer);
    if (field_) {
        LONG type = -1;
        RETURN_IF_FAILED(field_->get_Type(&type));
        isInteger_ = type == 2 || type == 3 ? VARIANT_FALSE : VARIANT_TRUE;
    } else {
        ComPtr<IDataElement> element;
        if (SUCCEEDED(GPLayerBase::get_DataElement(element.put())) && element)
            if (auto band = FirstBand(element.get()))
                (void)band->get_IsInteger(&isInteger_);
    }
    *integer = isInteger_;
    return S_OK;
}

HRESULT GPRasterLayer::put_IsInteger(VARIANT_BOOL integer)
{
    isInteger_ = integer;
    SetModified();
    return S_OK;
}

HRESULT GPRasterLayer::get_BandCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = bandCount_;
    return S_OK;
}

HRESULT GPRasterLayer::put_BandCount(LONG count)
{
    bandCount_ = count;
    SetModified();
    return S_OK;
}

HRESULT GPRasterLayer::get_CellWidth(double* width)
{
    RETURN_IF_NULL_OUT(width);
    *width = cellWidth_;
    return S_OK;
}

HRESULT GPRasterLayer::put_CellWidth(double width)
{
    cellWidth_ = width;
    SetModified();
    return S_OK;
}

HRESULT GPRasterLayer::get_CellHeight(double* height)
{
    RETURN_IF_NULL_OUT(height);
    *height = cellHeight_;
    return S_OK;
}

HRESULT GPRasterLayer::put_CellHeight(double height)
{
    cellHeight_ = height;
    SetModified();
    return S_OK;
}

HRESULT GPRasterLayer::get_RowCount(LONG* rows)
{
    RETURN_IF_NULL_OUT(rows);
    *rows = 0;
    // Written as a negated comparison so that a cell size that is not a number is turned away
    // along with zero and negative ones. Adding 0.5 before the cut rounds to the nearest count: a
    // height of 96 with cells of 10 gives 10.1 and so 10 rows, 94 gives 9.9 and so 9.
    if (!(cellHeight_ > 0))
        return S_OK;
    ComPtr<IEnvelope> extent;
    double height = 0;
    if (FAILED(get_Extent(extent.put())) || !extent || FAILED(extent->get_Height(&height)))
        return S_OK;
    *rows = static_cast<LONG>(height / cellHeight_ + 0.5);
    return S_OK;
}

HRESULT GPRasterLayer::get_ColumnCount(LONG* columns)
{
    RETURN_IF_NULL_OUT(columns);
    *columns = 0;
    if (!(cellWidth_ > 0))
        return S_OK;
    ComPtr<IEnvelope> extent;
    double width = 0;
    if (FAILED(get_Extent(extent.put())) || !extent || FAILED(extent->get_Width(&width)))
        return S_OK;
    *columns = static_cast<LONG>(width / cellWidth_ + 0.5);
    return S_OK;
}

// The object is handed out through its attachment interface, while the setter takes any object;
// one that lacks the interface makes this call fail with its QueryInterface result.
HRESULT GPRasterLayer::get_AttachedObject(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return attached_ ? attached_->QueryInterface(IRasterLayerAttachment::iid, reinterpret_cast<void**>(object)) : S_OK;
}

HRESULT GPRasterLayer::putref_AttachedObject(IUnknown* object)
{
    if (attached_.get() != object)
        attached_ = ComPtr<IUnknown>(object);
    SetModified();
    return S_OK;
}

// --- persisted forms -------------------------------------------------------------------------

HRESULT GPRasterLayer::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return Boundary([&]() -> HRESULT {
        SHORT version = -1;
        // The first field read decides whether the rest can be understood, so an unknown version
        // stops here before the base has changed anything.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || (version != 0 && version != 1));
        RETURN_FAIL_IF_FAILED(GPLayerBase::Load(stream));
        // The where clause is also written as XML, so one holding a zero
        // character is refused.
        std::wstring where;
        RETURN_FAIL_IF_FAILED(OxStreamReadTextWithoutZero(stream, where));
        ComPtr<IField> field;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kFieldClasses), field));
        // Clause and field are taken over only after both have been read, so a stream that breaks
        // off between them leaves the former pair in place, although the base's part is already
        // loaded.
        whereClause_ = BString(where);
        field_ = std::move(field);
        RETURN_IF_FAILED(LoadComplete());
        // Band count and cell sizes are not in the stream and are worked out again from the loaded
        // element.
        RefreshRasterProperties();
        return S_OK;
    });
}

HRESULT GPRasterLayer::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return Boundary([&]() -> HRESULT {
        // The order of version, base, clause and field must match Load, which reads them by
        // position. SaveComplete is reached only when every part has been written.
        RETURN_IF_FAILED(layer_rules::SaveVersionAndBase(*this, stream, 1, clearDirty));
        RETURN_FAIL_IF_FAILED(String(std::wstring(whereClause_.view())).Write(stream));
        RETURN_FAIL_IF_FAILED(SaveObject(stream, field_.get(), clearDirty));
        return SaveComplete(clearDirty);
    });
}

HRESULT GPRasterLayer::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(LayerValue::Serialize(data));
        // An empty value ends after the base's part. Deserialize makes the same test, so the two
        // conditions must change together.
        if (EmptyFlag())
            return S_OK;
        RETURN_IF_FAILED(XmlWriteBString(data, kWhereClauseElement, whereClause_));
        return XmlWriteObject(data, kFieldElement, field_.get());
    });
}

// A value read empty keeps no field or where clause of its former state.
HRESULT GPRasterLayer::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        // The base's part is read first because it settles the empty flag, which decides whether
        // the clause and field are looked for at all.
        RETURN_IF_FAILED(GPLayerBase::Deserialize(data));
        if (EmptyFlag()) {
            field_.reset();
            whereClause_ = BString();
            return S_OK;
        }
        BString where;
        RETURN_FAIL_IF_FAILED(XmlReadBString(data, kWhereClauseElement, where));
        ComPtr<IUnknown> read;
        RETURN_FAIL_IF_FAILED(XmlReadObjectOfType(data, kFieldElement, kFieldElement, read));
        auto field = QueryAs<IField>(read.get());
        // A missing field is accepted, but an object that was read and is not a field is refused
        // before either member changes.
        RETURN_HR_IF(E_FAIL, read && !field);
        whereClause_ = std::move(where);
        field_ = std::move(field);
        RefreshRasterProperties();
        return S_OK;
    });
}

// --- copy and comparison ---------------------------------------------------------------------

// The field is copied, so that a copy's field changes alone.
HRESULT GPRasterLayer::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto raster = QueryAs<IGPRasterLayer2>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, raster);
    return Boundary([&]() -> HRESULT {
        // Everything is fetched and copied into locals first. A failure up to this point leaves
        // the value untouched, and assigning a value to itself does not lose the clause or field
        // halfway.
        BString where;
        ComPtr<IField> field;
        RETURN_IF_FAILED(raster->get_WhereClause(where.put()));
        RETURN_IF_FAILED(raster->get_Field(field.put()));
        ComPtr<IField> copy;
        if (field)
            RETURN_IF_FAILED(CopyOf(field.get(), copy));
        whereClause_ = std::move(where);
        field_ = std::move(copy);
        // The refresh runs even when the base's copy fails, so the figures follow whichever
        // element the base then holds; the base's result is still what the caller gets.
        const HRESULT assigned = GPLayerBase::Assign(source);
        RefreshRasterProperties();
        return assigned;
    });
}

// An object of another kind, or one whose clause or field cannot be read, is simply unequal, with
// S_OK. The cheap clause and field tests come first, and the layer base has the last word only
// when they all agree.
HRESULT GPRasterLayer::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto raster = QueryAs<IGPRasterLayer2>(other);
    if (!raster)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        BString where;
        ComPtr<IField> field;
        if (FAILED(raster->get_WhereClause(where.put())) || FAILED(raster->get_Field(field.put())))
            return S_OK;
        if (where.empty() != whereClause_.empty() || !EqualsNoCase(where.view(), whereClause_.view()))
            return S_OK;
        // True when exactly one side has a field; after this, field_ alone tells whether there are
        // two fields to compare.
        if (!field_ != !field)
            return S_OK;
        if (field_) {
            auto own = QueryAs<IClone>(field_.get());
            VARIANT_BOOL same = VARIANT_FALSE;
            // A field that cannot be compared through IClone counts as different.
            if (!own || FAILED(own->IsEqual(QueryAs<IClone>(field.get()).get(), &same)) || !same)
                return S_OK;
        }
        return GPLayerBase::IsEqual(other, equal);
    });
}

// --- GPRasterLayerType -----------------------------------------------------------------------

GPRasterLayerType::GPRasterLayerType(IUnknown* outer) : LayerType(outer)
{
    descriptor_.helpFile = L"SpatialDataTypes";
}

// The readings are tried from the most specific to the least, and the first that fits ends the
// search. The result need not be a layer: it can also be a data element or the base type's value,
// which ValidateValue judges later.
HRESULT GPRasterLayerType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    return Boundary([&]() -> HRESULT {
        auto utilities = ThreadUtilities();
        RETURN_HR_IF_NULL(E_FAIL, utilities);
        ComPtr<IGPLayer> member;
        // A member that is not a raster layer is passed over here, so the text still gets its
        // chance with the raster service and as a path.
        if (SUCCEEDED(utilities->QueryMapMemberFromPath(text, nullptr, member.put())) && member &&
            AnswersFace(member.get(), IGPRasterLayer2::iid))
            return QueryTo<IGPValue>(member, value);

        ComPtr<IRasterService> service;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_RasterService, service)) || !service);
        ComPtr<IUnknown> object;
        if (SUCCEEDED(service->DataElementFromText(text, object.put())) && object) {
            ComPtr<IGPLayer> layer;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPRasterLayer, layer));
            RETURN_IF_FAILED(layer->put_NameString(text));
            // Once the service has given an object, a refusal by putref_DataElement is returned as
            // the error; the later readings are not tried.
            RETURN_IF_FAILED(layer->putref_DataElement(QueryAs<IDataElement>(object.get()).get()));
            return QueryTo<IGPValue>(layer, value);
        }

        ComPtr<IDataElement> element;
        // Empty text never reaches MakeDataElement, and a mosaic dataset is held back although it
        // also answers as a raster dataset.
        if (SysStringLen(text) > 0 && SUCCEEDED(utilities->MakeDataElement(text, nullptr, nullptr, element.put())) &&
            element && AnswersFace(element.get(), IDERasterDataset::iid) &&
            !AnswersFace(element.get(), IDEMosaicDataset::iid))
            return QueryTo<IGPValue>(element, value);

        const Split split = SplitAtLastPoint(BstrView(text));
        // The search for "=" starts at the second character of the part after the point.
        // "elev.Value=3" has it at position 5 of "Value=3" and goes to the base type; in "elev.=x"
        // it stands at position 0 and does not count.
        if (!split.found || split.before.empty() || split.after.find(L'=', 1) != std::wstring_view::npos)
            return GPDataType::CreateValue(text, value);

        BString before{std::wstring(split.before)};
        BString after{std::wstring(split.after)};
        member.reset();
        if (utilities->QueryMapMemberFromPath(before.get(), nullptr, member.put()) == S_OK && member) {
            if (auto raster = member.query<IGPRasterLayer2>()) {
                ComPtr<IField> field;
                if (SUCCEEDED(utilities->FindField(member.get(), after.get(), field.put())) && field) {
                    RETURN_IF_FAILED(raster->putref_Field(field.get()));
                    RETURN_IF_FAILED(member->put_NameString(text));
                }
            }
            // A member found under the shorter name ends the search, with or without a matching
            // field; without one it keeps its own name and field.
            return QueryTo<IGPValue>(member, value);
        }

        element.reset();
        if (FAILED(utilities->MakeDataElement(before.get(), nullptr, nullptr, element.put())) || !element)
            return GPDataType::CreateValue(text, value);
        // An element that is no raster is returned as it is rather than wrapped, since the layer
        // would refuse it.
        if (!AnswersFace(element.get(), IDERasterDataset::iid) && !AnswersFace(element.get(), IDERasterBand::iid))
            return QueryTo<IGPValue>(element, value);
        ComPtr<IGPLayer> layer;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPRasterLayer, layer));
        // The element must be in place before FindField is asked, because the field is sought
        // through the layer itself.
        RETURN_IF_FAILED(layer->putref_DataElement(element.get()));
        auto raster = layer.query<IGPRasterLayer2>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, raster);
        ComPtr<IField> field;
        if (SUCCEEDED(utilities->FindField(layer.get(), after.get(), field.put())) && field) {
            RETURN_IF_FAILED(raster->putref_Field(field.get()));
            RETURN_IF_FAILED(layer->put_NameString(text));
        } else {
            // The part after the point named no field, so the layer takes the element's catalog
            // path as its name instead of the full text.
            BString path;
            RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
            RETURN_IF_FAILED(layer->put_NameString(path.get()));
        }
        return QueryTo<IGPValue>(layer, value);
    });
}

HRESULT GPRasterLayerType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, other);
    static constexpr IID kAccepted[] = {IGPRasterLayerType::iid, IDERasterDatasetType::iid, IDERasterBandType::iid,
                                        IDELayerType::iid, IGPElevationSurfaceLayerType::iid};
    bool valid = false;
    // Answering any one of the listed interfaces is enough; once one matches, the remaining ones
    // are no longer queried.
    for (const IID& kind : kAccepted)
        valid = valid || AnswersFace(other, kind);
    return MakeDataTypeErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

// The image service check ends validation with its own message when it
// fails inside a tool's context; a valid value then meets the domain.
HRESULT GPRasterLayerType::Check(IGPValue* value, IGPValue* unpacked, IGPDomain* domain, bool valid,
                                 IGPMessage** message)
{
    // The domain sees the unpacked value, while a message about the value itself is made for the
    // one the caller passed. A valid value without a domain also goes through the message call
    // below.
    if (valid && domain)
        return domain->CheckValue(unpacked, message);
    return MakeValueErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, value, message);
}

HRESULT GPRasterLayerType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    IGPValue* candidate = unpacked.get();

    // True means that the refusal message is already in place and the caller must return S_OK at
    // once: a refused value is reported through the message, not through the HRESULT. Outside an
    // enabled tool context the check is skipped and nothing is refused.
    const auto imageServiceRefuses = [&]() -> bool {
        if (!ScopedEnableInGPTContext::IsEnabled())
            return false;
        ComPtr<IGPMessage> checked;
        if (SUCCEEDED(GPCoreUtils::CheckValidateIfImageServiceAndAllowsAnalysis(candidate, checked.put())))
            return false;
        *message = checked.detach();
        return true;
    };

    if (AnswersFace(candidate, IGPRasterLayer2::iid)) {
        auto layer = QueryAs<IGPLayer>(candidate);
        if (!layer)
            return Check(value, candidate, domain, true, message);
        ComPtr<ICIMDefinition> definition;
        // A refused definition is decided before the image service check, so it gets the ordinary
        // value error. A layer whose definition cannot be read is not refused for that.
        if (SUCCEEDED(layer->get_LayerDefinition(definition.put())) && definition &&
            AnswersFace(definition.get(), ICIMRefusedRasterLayerDefinition::iid))
            return Check(value, candidate, domain, false, message);
        if (imageServiceRefuses())
            return S_OK;
        return Check(value, candidate, domain, true, message);
    }
    if (AnswersFace(candidate, IDEImageServer::iid) || AnswersFace(candidate, IDEImageServiceElement::iid) ||
        AnswersFace(candidate, IDERasterDataset::iid)) {
        if (imageServiceRefuses())
            return S_OK;
        return Check(value, candidate, domain, true, message);
    }
    // Bands, holders and surface layers skip the image service check. Whatever matches none of the
    // kinds below reaches the final Check as invalid.
    bool valid = AnswersFace(candidate, IDERasterBand::iid);
    if (!valid) {
        if (auto holder = QueryAs<IGPLayerHolder>(candidate)) {
            // A holder that cannot say what it holds holds none.
            ComPtr<IGPLayer> held;
            if (FAILED(holder->get_Layer(held.put())))
                held.reset();
            valid = !held || AnswersFace(held.get(), IGPRasterLayer2::iid);
        } else if (auto surface = QueryAs<IGPElevationSurfaceLayer>(candidate)) {
            LONG type = -1;
            // Only surface type 12 is accepted; a type that cannot be read makes the value
            // invalid.
            valid = SUCCEEDED(surface->get_SurfaceType(&type)) && type == 12;
        }
    }
    return Check(value, candidate, domain, valid, message);
}

} // namespace kavo
