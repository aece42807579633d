/*
 * Tests INFO items against a filter of types and flags, lists the passing items of a table, and
 * offers items as coded values. PassesItemFilter is the domain's one test: CheckValue applies it
 * to a single item, and GetItems, through ListItems, to the items of the table that InfoTableOf
 * finds. The choice list finds its table the same way from the first dependency, but judges items
 * through the CheckValue of whatever domain it is given. Finding no table, or no passing item, is
 * a success with a null result, so callers must test the pointer as well as the HRESULT.
 */
#include "domains/GPDramiqItemDomain.h"

#include "domains/DomainFlags.h"
#include "domains/ElementDomainSupport.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/InfoNameConverter.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {
namespace {

constexpr SHORT kDomainVersion = 1;

constexpr wchar_t kCoverageFeatureClassTypeElement[] = L"CoverageFeatureClassType";

} // namespace

HRESULT InfoTableOf(IUnknown* value, LONG coverageFeatureClassType, ComPtr<IDEInfoTable>& table) noexcept
{
    // A value that is itself a table is taken as it is, and the feature class type plays no part.
    // A value that is neither a table nor a coverage gives S_OK with a null table.
    table = QueryAs<IDEInfoTable>(value);
    if (table || !QueryAs<IDECoverage>(value))
        return S_OK;
    ComPtr<IArray> children;
    RETURN_IF_FAILED(ChildrenOf(value, children));
    if (!children)
        return S_OK;
    return ForEachElement(children.get(), [&](IUnknown* child) -> HRESULT {
        auto featureClass = QueryAs<IDECoverageFeatureClass>(child);
        LONG type = 0;
        if (!featureClass || FAILED(featureClass->get_FeatureClassType(&type)) || type != coverageFeatureClassType)
            return S_OK;
        // The first child of the wanted type decides, and S_FALSE ends the walk. For type 1 and
        // children of types 2, 1 and 1, the second child is taken; if it is no table, the result
        // stays null and the third is not tried.
        table = QueryAs<IDEInfoTable>(child);
        return S_FALSE;
    });
}

// ---------------------------------------------------------------------------
// GPDramiqItemDomain

void GPDramiqItemDomain::SetDefaults() noexcept
{
    // These values repeat the member initializers in the header, and the two must stay in step:
    // Load and Deserialize fall back on these, a new object on those. Together they let every item
    // type through, indexed or not, redefined or pseudo.
    itemTypes_.Clear();
    coverageFeatureClassType_ = kDefaultCoverageFeatureClassType;
    filterIndex_ = VARIANT_FALSE;
    filterIndexType_ = VARIANT_FALSE;
    showRedefined_ = VARIANT_TRUE;
    showPseudo_ = VARIANT_TRUE;
}

HRESULT GPDramiqItemDomain::get_CoverageFeatureClassType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = coverageFeatureClassType_;
    return S_OK;
}

HRESULT GPDramiqItemDomain::put_CoverageFeatureClassType(LONG type)
{
    // This type only steers which table of a coverage is searched, in GetItems and in the choice
    // list; CheckValue does not look at it.
    coverageFeatureClassType_ = type;
    SetChanged();
    return S_OK;
}

HRESULT GPDramiqItemDomain::SetFilterIndex(VARIANT_BOOL filter, VARIANT_BOOL type)
{
    filterIndex_ = Canonical(filter);
    filterIndexType_ = Canonical(type);
    SetChanged();
    return S_OK;
}

HRESULT GPDramiqItemDomain::get_FilterIndex(VARIANT_BOOL* filter)
{
    RETURN_IF_NULL_OUT(filter);
    *filter = filterIndex_;
    return S_OK;
}

HRESULT GPDramiqItemDomain::get_FilterIndexType(VARIANT_BOOL* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = filterIndexType_;
    return S_OK;
}

HRESULT GPDramiqItemDomain::get_ShowRedefined(VARIANT_BOOL* show)
{
    RETURN_IF_NULL_OUT(show);
    *show = showRedefined_;
    return S_OK;
}

HRESULT GPDramiqItemDomain::put_ShowRedefined(VARIANT_BOOL show)
{
    showRedefined_ = Canonical(show);
    SetChanged();
    return S_OK;
}

HRESULT GPDramiqItemDomain::get_ShowPseudo(VARIANT_BOOL* show)
{
    RETURN_IF_NULL_OUT(show);
    *show = showPseudo_;
    return S_OK;
}

HRESULT GPDramiqItemDomain::put_ShowPseudo(VARIANT_BOOL show)
{
    showPseudo_ = Canonical(show);
    SetChanged();
    return S_OK;
}

bool GPDramiqItemDomain::PassesItemFilter(IDEInfoItem* item) const noexcept
{
    // All four properties must be readable, even those whose filter is off: an item whose
    // get_Pseudo fails is refused although showPseudo_ is true.
    LONG type = 0;
    VARIANT_BOOL indexed = VARIANT_FALSE;
    VARIANT_BOOL redefined = VARIANT_FALSE;
    VARIANT_BOOL pseudo = VARIANT_FALSE;
    // An item that cannot say what it is does not pass.
    if (FAILED(item->get_ItemType(&type)) || FAILED(item->get_Indexed(&indexed)) ||
        FAILED(item->get_Redefined(&redefined)) || FAILED(item->get_Pseudo(&pseudo)))
        return false;
    if (itemTypes_.Count() > 0 && !itemTypes_.Contains(type))
        return false;
    // With the filter on and filterIndexType_ false, an indexed item fails and a non-indexed one
    // passes. The two show flags below work differently: while false they drop such items, but
    // while true they do not demand them.
    if (IsTrue(filterIndex_) && IsTrue(indexed) != IsTrue(filterIndexType_))
        return false;
    if (!IsTrue(showRedefined_) && IsTrue(redefined))
        return false;
    return IsTrue(showPseudo_) || !IsTrue(pseudo);
}

HRESULT GPDramiqItemDomain::ListItems(IDEInfoTable* table, IArray** items) const noexcept
{
    // Nothing is written to items unless an item passes, so the caller must have set it to null
    // first, as GetItems does.
    ComPtr<IArray> collection;
    RETURN_IF_FAILED(table->get_Items(collection.put()));
    if (!collection)
        return S_OK;
    ComPtr<IArray> passing;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, passing));
    RETURN_HR_IF_NULL(E_FAIL, passing);
    RETURN_IF_FAILED(ForEachElement(collection.get(), [&](IUnknown* element) -> HRESULT {
        auto item = QueryAs<IDEInfoItem>(element);
        // Elements that are no INFO item are skipped, while a failing Add is returned to the walk
        // as an error.
        return item && PassesItemFilter(item.get()) ? passing->Add(element) : S_OK;
    }));
    LONG count = 0;
    RETURN_IF_FAILED(passing->get_Count(&count));
    if (count > 0)
        *items = passing.detach();
    return S_OK;
}

HRESULT GPDramiqItemDomain::GetItems(IGPValue* value, IArray** items)
{
    RETURN_HR_IF(E_POINTER, !value || !items);
    *items = nullptr;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    ComPtr<IDEInfoTable> table;
    RETURN_IF_FAILED(InfoTableOf(unpacked.get(), coverageFeatureClassType_, table));
    return table ? ListItems(table.get(), items) : S_OK;
}

HRESULT GPDramiqItemDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    // The message is made before the value is tested because acceptance needs it as well as both
    // refusals.
    ComPtr<IGPMessageCode> code;
    RETURN_IF_FAILED(NewDomainMessage(message, code));
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    auto item = QueryAs<IDEInfoItem>(unpacked.get());
    if (!item)
        return RejectValueWithoutArgument(code.get(), kNotAnItemMessage);
    if (!PassesItemFilter(item.get()))
        return RejectValueWithoutArgument(code.get(), kItemFilteredOutMessage);
    return AcceptValue(*message);
}

HRESULT GPDramiqItemDomain::Save(IStream* stream, BOOL clearDirty)
{
    return SaveMembers(stream, clearDirty, kDomainVersion, *this, Members());
}

HRESULT GPDramiqItemDomain::Load(IStream* stream)
{
    // A stream cut off part-way keeps what was read before its end, the
    // rest at the defaults.
    return LoadMembers(stream, kDomainVersion, *this, Members(), Keep::EachRead, [&] { SetDefaults(); });
}

HRESULT GPDramiqItemDomain::Serialize(IXMLSerializeData* data)
{
    // The types and flags are written from their lists, with the feature class type by hand
    // between them. Members() would not do here, since it gives that member no XML name.
    RETURN_IF_FAILED(SerializeMembers(data, Identity, *this, Types()));
    // The coverage feature class type by its name; a type without one is
    // left out.
    ComPtr<IInfoNameConverter> converter;
    // Failing to get the converter fails the whole write; only a type without a name is tolerated.
    RETURN_IF_FAILED(NewInfoNameConverter(converter));
    BString typeName;
    if (SUCCEEDED(converter->CoverageFeatureClassTypeName(coverageFeatureClassType_, typeName.put())))
        RETURN_IF_FAILED(XmlWriteBString(data, kCoverageFeatureClassTypeElement, std::move(typeName)));
    return members::WriteXml(data, *this, Flags());
}

HRESULT GPDramiqItemDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    SetChanged();
    // The old settings are gone from here on: if a later step fails, the object holds the defaults
    // and whatever was read by then.
    SetDefaults();
    RETURN_IF_FAILED(members::ReadXml(data, *this, Types()));
    ComPtr<IInfoNameConverter> converter;
    RETURN_IF_FAILED(NewInfoNameConverter(converter));
    String typeName;
    // An element that is not read, or a name the converter does not know, leaves the default of 1
    // and does not fail the read.
    if (XmlReadString(data, kCoverageFeatureClassTypeElement, typeName) == S_OK) {
        LONG type = 0;
        if (SUCCEEDED(converter->CoverageFeatureClassTypeFromName(BString(typeName.view()).get(), &type)))
            coverageFeatureClassType_ = type;
    }
    // A flag left out keeps its default.
    return members::ReadXml(data, *this, Flags());
}

HRESULT GPDramiqItemDomain::Assign(IClone* source)
{
    return AssignMembers<IGPDramiqItemDomain>(source, *this, Members(), Marks::First);
}

HRESULT GPDramiqItemDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return EqualMembers<IGPDramiqItemDomain>(other, equal, *this, Members());
}

// ---------------------------------------------------------------------------
// GPDramiqItemChoiceList

HRESULT GPDramiqItemChoiceList::GetChoices(IArray* dependencies, IGPDomain* domain, IGPCodedValueDomain** choices)
{
    CLEAR_OUT_OR_RETURN(choices);
    LONG dependencyCount = 0;
    // S_FALSE means there is no dependency value to work from; a value without a table, or without
    // usable items, gives S_OK with null choices.
    if (!dependencies || FAILED(dependencies->get_Count(&dependencyCount)) || dependencyCount == 0)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> first;
        // Only the first dependency is used; later ones are ignored.
        RETURN_IF_FAILED(dependencies->get_Element(0, first.put()));
        ComPtr<IGPUtilities4> utilities;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, utilities));
        RETURN_HR_IF_NULL(E_FAIL, utilities);
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(utilities->UnpackGPValue(first.get(), value.put()));
        if (!value)
            return S_FALSE;

        // Matches the domain's own default, and stays in force when the given domain is not an
        // item domain.
        LONG wantedType = 1;
        if (auto itemDomain = QueryAs<IGPDramiqItemDomain>(domain))
            RETURN_IF_FAILED(itemDomain->get_CoverageFeatureClassType(&wantedType));
        ComPtr<IDEInfoTable> table;
        RETURN_IF_FAILED(InfoTableOf(value.get(), wantedType, table));
        if (!table)
            return S_OK;
        ComPtr<IArray> items;
        RETURN_IF_FAILED(table->get_Items(items.put()));
        ComPtr<IGPCodedValueDomain> codes;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPCodedValueDomain, codes));
        RETURN_HR_IF_NULL(E_FAIL, codes);
        if (items)
            RETURN_IF_FAILED(ForEachElement(items.get(), [&](IUnknown* element) -> HRESULT {
                auto item = QueryAs<IDEInfoItem>(element);
                // The element must be both an item, which supplies the name, and a value, which is
                // what gets checked and stored as the code.
                auto itemValue = QueryAs<IGPValue>(item.get());
                if (!itemValue)
                    return S_OK;
                if (domain) {
                    // A check that fails, or hands out no message, refuses
                    // the item.
                    ComPtr<IGPMessage> message;
                    // A refusal may come back as S_FALSE, as it does from GPDramiqItemDomain, and
                    // FAILED does not catch that, so the message has to be examined too. A failed
                    // check drops just this item, whereas a failed get_Name below is returned as
                    // an error.
                    if (FAILED(domain->CheckValue(itemValue.get(), message.put())) ||
                        !ReportsNoProblem(message.get()))
                        return S_OK;
                }
                BString name;
                RETURN_IF_FAILED(item->get_Name(name.put()));
                return codes->AddCode(itemValue.get(), name.get());
            }));
        // Of five items with two refused, three codes are handed out; with all five refused,
        // choices stays null instead of holding an empty domain.
        LONG count = 0;
        RETURN_IF_FAILED(codes->get_CodeCount(&count));
        if (count > 0)
            *choices = codes.detach();
        return S_OK;
    });
}

} // namespace kavo
