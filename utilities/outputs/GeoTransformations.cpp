// Geographic transformations: the "geographicTransformations" environment
// rebuilds the default transformation set; a transformation parameter is
// offered the transformations from the input's datum toward the output's
// and its chosen chain is checked step by step; a chain of names becomes
// one composite transformation.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/IGPMessage.h"
#include "geometry/CoordinateSystems.h"
#include "geometry/GeoTransformations.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/ValueInterfaces.h"

#include <string>
#include <vector>

namespace kavo {
namespace {

// The transformation that stands first in the default set.
constexpr LONG kFirstDefaultTransformation = 1241;
// GetGeoTransformations passes this number to MessageRequest05 for each way a chosen chain can
// fail its check: a value where none is needed, no readable list, or a member that is not offered
// or not known.
constexpr LONG kChainMessage = 365;

// The geographic system of a spatial reference: itself when geographic,
// else the one its projection rests on; none for any other.
ComPtr<ISpatialReference> GeographicSystemOf(ISpatialReference* spatialReference)
{
    // Null gives null, so callers pass on references they never got without testing them first.
    if (!spatialReference)
        return nullptr;
    if (QueryAs<IGeographicCoordinateSystem>(spatialReference))
        return ComPtr<ISpatialReference>(spatialReference);
    // A reference that is neither geographic nor projected, and a projected one whose base cannot
    // be read, both end as null here. Callers cannot tell the two apart.
    const auto projected = QueryAs<IProjectedCoordinateSystem>(spatialReference);
    ComPtr<IGeographicCoordinateSystem> geographic;
    if (!projected || FAILED(projected->get_GeographicCoordinateSystem(geographic.put())))
        return nullptr;
    return QueryAs<ISpatialReference>(geographic.get());
}

// The geographic systems at a transformation's two ends.
bool EndsOf(IGeoTransformation* transformation, ComPtr<ISpatialReference>& from, ComPtr<ISpatialReference>& to)
{
    // The ends are read into locals, so from and to keep their old contents when the call fails. A
    // true result says only that the ends were read: either one may still be null when its
    // reference rests on no geographic system.
    ComPtr<ISpatialReference> start, end;
    if (!transformation || FAILED(transformation->GetSpatialReferences(start.put(), end.put())))
        return false;
    from = GeographicSystemOf(start.get());
    to = GeographicSystemOf(end.get());
    return true;
}

std::wstring NameOf(IGeoTransformation* transformation)
{
    BString name;
    // An empty text stands for no transformation or an unreadable name. DomainOf leaves such
    // entries out, and FindTransformationByName cannot match them because it refuses an empty
    // name.
    if (!transformation || FAILED(transformation->get_Name(name.put())))
        return {};
    return std::wstring(name.view());
}

// Appends every transformation an enumeration gives.
void AppendAll(IEnumGeoTransformation* transformations, GPUtilities::TransformationList& list)
{
    if (!transformations)
        return;
    // The walk starts from the first item whatever position the enumeration was left in.
    transformations->Reset();
    for (;;) {
        ComPtr<IGeoTransformation> next;
        // The end of an enumeration is told with S_FALSE, which is a success code, so the test is
        // against S_OK and not with FAILED.
        if (transformations->Next(next.put()) != S_OK || !next)
            break;
        list.push_back(std::move(next));
    }
}

ComPtr<ISpatialReferenceFactory> Factory()
{
    // Null when the factory cannot be created. GetGeoTransformationsEnv turns that into E_FAIL,
    // while the two chain methods go on with an empty candidate list.
    ComPtr<ISpatialReferenceFactory> factory;
    if (FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory)))
        return nullptr;
    return factory;
}

// The predefined list of either form, and for the parameter method the
// custom transformations in front of it (the last of the array first).
GPUtilities::TransformationList Candidates(ISpatialReferenceFactory* factory, bool environmentForm, bool withCustom)
{
    GPUtilities::TransformationList list;
    if (!factory)
        return list;
    ComPtr<IEnumGeoTransformation> predefined;
    const HRESULT listed = environmentForm ? factory->GetPredefinedGeographicTransformations(predefined.put())
                                           : factory->GetPredefinedGeographicTransformationsEx(predefined.put());
    // A failed listing is not fatal: the list stays empty and the custom transformations can still
    // be added to it.
    if (SUCCEEDED(listed))
        AppendAll(predefined.get(), list);
    if (!withCustom)
        return list;
    ComPtr<IArray> custom;
    LONG count = 0;
    const auto customFace = QueryAs<ISpatialReferenceFactoryCustom>(factory);
    if (!customFace || FAILED(customFace->GetCustomTransformations(custom.put())) || !custom ||
        FAILED(custom->get_Count(&count)))
        return list;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        if (FAILED(custom->get_Element(i, element.put())))
            continue;
        // Putting each one at the front reverses the array: custom A and B before predefined P
        // give B, A, P. Since FindTransformationByName takes the first match, a custom
        // transformation is found before a predefined one of the same name.
        if (auto transformation = QueryAs<IGeoTransformation>(element.get()))
            list.insert(list.begin(), std::move(transformation));
    }
    return list;
}

// The text of a value, unpacked first; empty for none.
std::wstring TextOf(GPUtilities& utilities, IUnknown* element)
{
    ComPtr<IGPValue> value;
    BString text;
    // Any failure gives an empty text, which FindTransformationByName answers with null, so
    // callers need no separate check.
    if (FAILED(utilities.UnpackGPValue(element, value.put())) || !value || FAILED(value->GetAsText(text.put())))
        return {};
    return std::wstring(text.view());
}

bool IsEmptyValue(IGPValue* value)
{
    // The flag starts as true and a failed call counts as empty, so only a value that clearly says
    // it holds something is treated as filled.
    VARIANT_BOOL empty = VARIANT_TRUE;
    return !value || FAILED(value->IsEmpty(&empty)) || empty;
}

void ResetMessage(IGPMessage* message)
{
    if (!message)
        return;
    // Type, code and text are cleared together, so nothing of an earlier check remains. Code that
    // reports an error must do so after this call, or the error is wiped out.
    message->put_Type(0);
    message->put_ErrorCode(0);
    message->put_Description(BString(L"").get());
}

// A coded-value domain of the transformations' names, each once; none for
// an empty list.
ComPtr<IGPDomain> DomainOf(const GPUtilities::TransformationList& offered)
{
    ComPtr<IGPCodedValueDomain> domain;
    if (offered.empty() || FAILED(OxCreateInstance(CLSID_GPCodedValueDomain, domain)))
        return nullptr;
    std::vector<std::wstring> names;
    for (const auto& transformation : offered) {
        std::wstring name = NameOf(transformation.get());
        bool known = false;
        // Names are compared exactly here, case included, unlike in FindTransformationByName.
        for (const auto& taken : names)
            known = known || taken == name;
        if (known || name.empty())
            continue;
        // The name is both the code and its shown text, so the text a user picks is the one
        // GetGeoTransformations later looks up in this domain.
        domain->AddStringCode(BString(name).get(), BString(name).get());
        names.push_back(std::move(name));
    }
    if (names.empty())
        return nullptr;
    return QueryAs<IGPDomain>(domain.get());
}

// The transformations offered from a system toward the output's.
ComPtr<IGPDomain> OfferedFrom(ISpatialReference* from, ISpatialReference* to,
                              const GPUtilities::TransformationList& candidates)
{
    GPUtilities::TransformationList offered;
    // Transformations that join the two systems directly are offered alone. Only when there are
    // none does the offer widen to those with one end at the start system, so a chain can go
    // through a third: with no A to C but an A to B, the A to B is offered.
    if (!GPUtilities::CollectDirectTransformations(from, to, offered, candidates))
        GPUtilities::CollectTransformationsTouching(from, offered, candidates);
    return DomainOf(offered);
}

} // namespace

bool GPUtilities::IsSameGeographicSystem(ISpatialReference* first, ISpatialReference* second)
{
    const auto mine = QueryAs<ISpatialReferenceCompare>(first);
    const auto theirs = QueryAs<ISpatialReferenceCompare>(second);
    // Two null references count as the same system. GetGeoTransformations relies on this when
    // neither side has a geographic system: it then treats the parameter as needing no
    // transformation.
    if (mine.get() == theirs.get())
        return true;
    // COM gives one object the same IUnknown pointer each time it is asked, so this recognises one
    // object reached through different interface pointers.
    if (QueryAs<IUnknown>(first).get() == QueryAs<IUnknown>(second).get())
        return true;
    // With a comparison face on one side only, a null on the other side for instance, the systems
    // are different.
    if (!mine || !theirs)
        return false;
    VARIANT_BOOL equal = VARIANT_FALSE;
    return SUCCEEDED(mine->IsEqual(second, &equal)) && equal;
}

ComPtr<IGeoTransformation> GPUtilities::FindTransformationByName(std::wstring_view name, const TransformationList& list)
{
    if (name.empty())
        return nullptr;
    // The comparison ignores case and the first match wins, so the order that Candidates builds
    // decides between equal names.
    for (const auto& transformation : list)
        if (EqualsNoCase(NameOf(transformation.get()), name))
            return transformation;
    return nullptr;
}

bool GPUtilities::CollectDirectTransformations(ISpatialReference* a, ISpatialReference* b, TransformationList& found,
                                               const TransformationList& candidates)
{
    bool any = false;
    for (const auto& candidate : candidates) {
        ComPtr<ISpatialReference> from, to;
        if (!EndsOf(candidate.get(), from, to))
            continue;
        // Both orders of the ends are accepted, because a transformation can also be applied in
        // reverse: one defined from B to A serves a step from A to B. Matches are appended, and
        // what found already holds stays.
        if ((IsSameGeographicSystem(from.get(), a) && IsSameGeographicSystem(to.get(), b)) ||
            (IsSameGeographicSystem(from.get(), b) && IsSameGeographicSystem(to.get(), a))) {
            found.push_back(candidate);
            any = true;
        }
    }
    return any;
}

bool GPUtilities::CollectTransformationsTouching(ISpatialReference* a, TransformationList& found,
                                                 const TransformationList& candidates)
{
    bool any = false;
    for (const auto& candidate : candidates) {
        ComPtr<ISpatialReference> from, to;
        if (!EndsOf(candidate.get(), from, to))
            continue;
        // One matching end is enough here. The far end may be any system, and it becomes the start
        // of the next step of a chain.
        if (IsSameGeographicSystem(from.get(), a) || IsSameGeographicSystem(to.get(), a)) {
            found.push_back(candidate);
            any = true;
        }
    }
    return any;
}

bool GPUtilities::GetOtherEndOfTransformation(ISpatialReference* a, IGeoTransformation* transformation,
                                              ComPtr<ISpatialReference>& other)
{
    other.reset();
    ComPtr<ISpatialReference> from, to;
    // A null start is refused before the ends are compared, since IsSameGeographicSystem calls two
    // nulls the same and would match it to an end that has no geographic system.
    if (!a || !EndsOf(transformation, from, to))
        return false;
    // The from end is tried first, so a transformation with the same system at both ends gives
    // back its to end. The caller finds out the direction separately, as GetGeoTransformationsEx
    // does.
    if (IsSameGeographicSystem(a, from.get()))
        other = std::move(to);
    else if (IsSameGeographicSystem(a, to.get()))
        other = std::move(from);
    else
        return false;
    return true;
}

HRESULT GPUtilities::GetGeoTransformationsEnv(IGPEnvironmentManager* environments, IStringArray** names)
{
    CLEAR_OUT_OR_RETURN(names);
    if (!environments)
        return S_OK;
    // The set is emptied and then filled in a fixed order: the first default, the application's
    // own set, then the names from the environment. The names handed out are null when the
    // environment holds no filled table or when the text has not changed.
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPEnvironment> environment;
        ComPtr<IGPValue> value;
        BString text;
        // A missing environment is no error: the text stays empty and the value null, and the
        // rebuild then leaves only the first default and the application's set.
        if (environments->FindEnvironment(BString(L"geographicTransformations").get(), environment.put()) == S_OK &&
            environment && SUCCEEDED(UnpackGPValue(environment.get(), value.put())) && value)
            value->GetAsText(text.put());

        // One rebuild per changed text, except in the desktop edition.
        if (!facts_.desktopEdition) {
            // Until a text has been remembered nothing counts as unchanged, so the first call does
            // the rebuild even for an empty text. Texts that differ only in case count as the
            // same.
            if (transformations_.lastTextValid && EqualsNoCase(transformations_.lastText.view(), text.view()))
                return S_OK;
            transformations_.lastText = String(text.view());
            transformations_.lastTextValid = true;
        }

        ComPtr<IStringArray> listed;
        const auto table = QueryAs<IGPValueTable>(value.get());
        // The list is created only for a filled table. Otherwise it stays null, the loop over
        // names further down runs zero times and the caller gets null.
        if (!IsEmptyValue(value.get()) && table) {
            RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, listed));
            LONG records = 0;
            table->get_RecordCount(&records);
            for (LONG row = 0; row < records; ++row) {
                ComPtr<IGPValue> first;
                BString name;
                // Only the first column of each row is read. A row whose first cell is no string
                // value, or an empty one, adds no name.
                const auto string = SUCCEEDED(table->GetValue(row, 0, first.put())) ? QueryAs<IGPString>(first.get())
                                                                                   : nullptr;
                if (string && SUCCEEDED(string->get_Value(name.put())) && !name.view().empty())
                    listed->Add(name.get());
            }
        }

        const auto factory = Factory();
        RETURN_HR_IF_NULL(E_FAIL, factory);
        ComPtr<IGeoTransformationOperationSet> defaults;
        RETURN_IF_FAILED(factory->GetGeoTransformationDefaults(defaults.put()));
        // The set the factory gave is changed in place and stored nowhere here. Emptying it first
        // keeps names of an earlier text from staying in force.
        defaults->RemoveAll();
        ComPtr<IGeoTransformation> first;
        if (SUCCEEDED(factory->CreateGeoTransformation(kFirstDefaultTransformation, first.put())) && first) {
            if (const auto prepare = QueryAs<IGeoTransformationPrepare>(first.get()))
                prepare->Prepare();
            defaults->Set(kGeoTransformationForward, first.get());
            defaults->Set(kGeoTransformationReverse, first.get());
        }

        // The application's own set, as it comes.
        ComPtr<IGeoTransformationOperationSet> application;
        // EnsureHostUI must come first, because the host pointer is used straight after it.
        // Without a host this step is skipped and the rebuild goes on.
        if (EnsureHostUI() && SUCCEEDED(services_.hostUI->GetAppGTSet(application.put())) && application) {
            application->Reset();
            for (;;) {
                LONG direction = 0;
                ComPtr<IGeoTransformation> next;
                if (application->Next(&direction, next.put()) != S_OK || !next)
                    break;
                // The direction comes from the application's own entry, whereas the other steps
                // enter each transformation in both directions.
                defaults->Set(direction, next.get());
            }
        }

        // The named transformations, and chains of names joined by "+".
        LONG count = 0;
        if (listed)
            listed->get_Count(&count);
        // The predefined list is fetched only when there are names to look up. Custom
        // transformations are left out here, unlike in GetGeoTransformations.
        const TransformationList candidates = count > 0 ? Candidates(factory.get(), true, false) : TransformationList();
        for (LONG i = 0; i < count; ++i) {
            BString name;
            if (FAILED(listed->get_Element(i, name.put())))
                continue;
            // The whole name is tried before it is split, so a transformation whose own name
            // contains a "+" is found as one and not taken for a chain.
            if (const auto found = FindTransformationByName(name.view(), candidates)) {
                defaults->Set(kGeoTransformationForward, found.get());
                defaults->Set(kGeoTransformationReverse, found.get());
                continue;
            }
            std::vector<std::wstring_view> parts;
            std::wstring_view rest = name.view();
            // For "A+B+C" the loop takes "A" and "B" and stops with "C" in rest, which is added
            // after it. The parts are views into name, so they hold only within this turn of the
            // outer loop.
            for (std::size_t plus; (plus = rest.find(L'+')) != std::wstring_view::npos; rest.remove_prefix(plus + 1))
                parts.push_back(rest.substr(0, plus));
            parts.push_back(rest);
            if (parts.size() < 2)
                continue;
            ComPtr<ICompositeGeoTransformation> forward, reverse;
            for (const auto part : parts) {
                const auto found = FindTransformationByName(part, candidates);
                if (!found)
                    continue;
                // The composites are made at the first part that is found, so a chain in which no
                // part is known leaves both null and adds nothing to the set.
                if (!forward) {
                    RETURN_IF_FAILED(OxCreateInstance(CLSID_CompositeGeoTransformation, forward));
                    RETURN_IF_FAILED(OxCreateInstance(CLSID_CompositeGeoTransformation, reverse));
                }
                forward->Add(kGeoTransformationForward, found.get());
                reverse->Add(kGeoTransformationReverse, found.get());
            }
            for (const auto& composite : {forward, reverse}) {
                if (const auto made = QueryAs<IGeoTransformation>(composite.get())) {
                    defaults->Set(kGeoTransformationForward, made.get());
                    defaults->Set(kGeoTransformationReverse, made.get());
                }
            }
        }
        *names = listed.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::GetGeoTransformations(IGPParameter* parameter, IUnknown*, ISpatialReference* input,
                                           ISpatialReference* output, IGPMessage* message)
{
    RETURN_HR_IF_NULL(E_POINTER, parameter);
    // Trouble with the chosen chain is not told by the status, which stays S_OK, but through the
    // message, the parameter's domain and, in one case, an emptied value.
    return Boundary([&]() -> HRESULT {
        const auto factory = Factory();
        const TransformationList candidates = Candidates(factory.get(), false, true);
        const auto gin = GeographicSystemOf(input);
        const auto gout = GeographicSystemOf(output);
        // The edit face is optional: without it the domain is left alone, but the checks and the
        // message still work.
        const auto edit = QueryAs<IGPParameterEdit3>(parameter);
        auto setDomain = [&](IGPDomain* domain) {
            if (edit)
                edit->putref_Domain(domain);
        };
        auto chainError = [&] { MessageRequest05(100, kChainMessage, message); };
        ComPtr<IGPValue> value;
        // The status is not needed, because a failure leaves the value null and IsEmptyValue
        // counts that as empty.
        UnpackGPValue(parameter, value.put());

        // Equal systems need no transformation, so the choice list is taken away and any value
        // still present is an error. The message is reset before that error is set, or it would be
        // lost.
        if (IsSameGeographicSystem(gin.get(), gout.get())) {
            setDomain(nullptr);
            ResetMessage(message);
            if (!IsEmptyValue(value.get()))
                chainError();
            return S_OK;
        }
        ComPtr<IGPDomain> domain = OfferedFrom(gin.get(), gout.get(), candidates);
        if (IsEmptyValue(value.get())) {
            setDomain(domain.get());
            ResetMessage(message);
            return S_OK;
        }
        const auto chain = QueryAs<IGPMultiValue>(value.get());
        LONG count = 0;
        if (!chain || FAILED(chain->get_Count(&count)) || count <= 0) {
            chainError();
            return S_OK;
        }
        // The walk keeps the system reached so far and the transformations offered from there. For
        // A to C by way of B, the first member is checked against the offers from A and moves the
        // walk to B, the second against those from B, and on reaching C the domain is cleared.
        ComPtr<ISpatialReference> current = gin;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPValue> member;
            chain->get_Value(i, member.put());
            const std::wstring text = TextOf(*this, member.get());
            const auto codes = QueryAs<IGPCodedValueDomain>(domain.get());
            ComPtr<IGPValue> code;
            // Without a domain this test is skipped and the name only has to be known. That is so
            // when nothing was offered, and for members that follow after the output's system has
            // been reached.
            if (codes && codes->FindValueByName(BString(text).get(), code.put()) != S_OK) {
                chainError();
                return S_OK;
            }
            const auto transformation = FindTransformationByName(text, candidates);
            if (!transformation) {
                chainError();
                return S_OK;
            }
            ComPtr<ISpatialReference> next;
            // A known transformation that does not start or end at the system reached breaks the
            // chain. The value is then emptied, so the user starts the choice again.
            if (!GetOtherEndOfTransformation(current.get(), transformation.get(), next)) {
                value->Empty();
                return S_OK;
            }
            if (IsSameGeographicSystem(next.get(), gout.get())) {
                domain.reset();
                setDomain(nullptr);
            } else {
                // When the members run out before the output's system is reached, this domain
                // remains on the parameter and holds the choices for the next step.
                domain = OfferedFrom(next.get(), gout.get(), candidates);
                setDomain(domain.get());
            }
            ResetMessage(message);
            current = std::move(next);
        }
        return S_OK;
    });
}

HRESULT GPUtilities::GetGeoTransformationsEx(IGPValue* value, ISpatialReference* input, ISpatialReference* output,
                                             IGeoTransformation** transformation)
{
    CLEAR_OUT_OR_RETURN(transformation);
    return Boundary([&]() -> HRESULT {
        // Only predefined transformations are looked up here, without the custom ones that
        // GetGeoTransformations also offers.
        const TransformationList candidates = Candidates(Factory().get(), false, false);
        const auto gin = GeographicSystemOf(input);
        const auto gout = GeographicSystemOf(output);
        ComPtr<ICompositeGeoTransformation> composite;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_CompositeGeoTransformation, composite));
        const auto chain = QueryAs<IGPMultiValue>(value);
        LONG count = 0;
        if (!chain || FAILED(chain->get_Count(&count)) || count <= 0)
            return S_FALSE;
        ComPtr<ISpatialReference> current = gin;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPValue> member;
            chain->get_Value(i, member.put());
            const auto step = FindTransformationByName(TextOf(*this, member.get()), candidates);
            // A name that matches nothing is passed over and the system reached stays as it is, so
            // the next known step must connect to that same system.
            if (!step)
                continue;
            ComPtr<ISpatialReference> next, from, to;
            if (!GetOtherEndOfTransformation(current.get(), step.get(), next) || !EndsOf(step.get(), from, to))
                return S_FALSE;
            // The step runs forward when the walk stands at its from end. With the walk at B and a
            // step defined from A to B, it is added in reverse and the walk moves to A.
            const LONG direction = IsSameGeographicSystem(current.get(), from.get()) ? kGeoTransformationForward
                                                                                    : kGeoTransformationReverse;
            RETURN_IF_FAILED(composite->Add(direction, step.get()));
            current = std::move(next);
        }
        // A chain that stops short of the output's system gives S_FALSE and no transformation,
        // even though each of its steps connected.
        if (!IsSameGeographicSystem(current.get(), gout.get()))
            return S_FALSE;
        return composite.query_to<IGeoTransformation>(transformation);
    });
}

} // namespace kavo
