/*
 * Holds one environment's settings (texts, value, domain, data type, control, dependencies),
 * either as its own state or as a live view of another environment it is linked to. While base_ is
 * set, the getters forward to it; a setter such as put_Name first calls TakeOver, which copies the
 * base's state into the members and drops the link. Save, Serialize and IsEqual read through the
 * same getters, so a linked environment is written and compared as its base. Load and Deserialize
 * fill the members directly, and Clone goes through Assign, which keeps a link as a link.
 */
#include "framework/GPEnvironment.h"

#include "com/errors.h"
#include "elemfound/GPName.h"
#include "elemfound/IGPVariable.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/UID.h"
#include "server/EnumBSTR.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <vector>

namespace kavo {
namespace {

// The highest stream version Load accepts. A new layout has to raise this, extend the table below
// and add its branch to both Load and Save.
constexpr SHORT kNewestVersion = 8;
// The layouts Save can pick, by document version. Only 7 and 8 are written, and they differ in one
// thing: 8 ends with the altered flag.
constexpr SaveVersionEntry kSaveVersions[] = {7, 7, 7, 7, 8};

// The identifier of a unique-identifier object; all zero for none.
GUID GuidOf(IUnknown* uid)
{
    GUID guid = GUID_NULL;
    // An object without IGPClassInfo and a failed read both answer the zero identifier, so callers
    // cannot tell them from an absent object.
    if (auto info = QueryAs<IGPClassInfo>(uid))
        if (FAILED(info->GetGUID(&guid, nullptr)))
            guid = GUID_NULL;
    return guid;
}

// No control is a normal answer here: get_ControlCLSID then gives S_FALSE with a null object,
// which passes the failure test and becomes GUID_NULL in GuidOf.
GUID ControlOf(IGPEnvironment* environment)
{
    ComPtr<IUID> control;
    if (FAILED(environment->get_ControlCLSID(control.put())))
        return GUID_NULL;
    return GuidOf(control.get());
}

// Both absent is equal, one absent unequal; both present are compared by
// the first one's IClone, and an object without it gives E_FAIL.
HRESULT SameMember(IUnknown* own, IUnknown* other, bool& same)
{
    same = false;
    if (!own || !other) {
        same = !own && !other;
        return S_OK;
    }
    auto clone = QueryAs<IClone>(own);
    auto theirs = QueryAs<IClone>(other);
    RETURN_HR_IF(E_FAIL, !clone || !theirs);
    VARIANT_BOOL equal = VARIANT_FALSE;
    RETURN_IF_FAILED(clone->IsEqual(theirs.get(), &equal));
    same = equal != VARIANT_FALSE;
    return S_OK;
}

// Whether both getters answer the same text, without regard to case.
bool SameText(IGPEnvironment* own, IGPEnvironment* other, HRESULT (IGPEnvironment::*get)(BSTR*), HRESULT& hr)
{
    BString mine;
    BString theirs;
    hr = (own->*get)(mine.put());
    if (SUCCEEDED(hr))
        hr = (other->*get)(theirs.put());
    return SUCCEEDED(hr) && String(mine.view()).EqualsNoCase(theirs.view());
}

// The texts the environment's dependency getter hands out, in order.
HRESULT DependenciesOf(IGPEnvironment* environment, std::vector<BString>& texts)
{
    texts.clear();
    ComPtr<IEnumBSTR> dependencies;
    RETURN_IF_FAILED(environment->get_ParameterDependencies(dependencies.put()));
    // Stops at the first answer other than S_OK, which includes the S_FALSE that ends an
    // enumeration. A null enumerator counts as an empty list.
    for (BString text; dependencies && dependencies->Next(text.put()) == S_OK;)
        texts.push_back(std::move(text));
    return S_OK;
}

// Any nonzero flag becomes VARIANT_TRUE, so two results can be compared directly; an environment
// without IGPEnvironmentImpl2 counts as not altered.
VARIANT_BOOL AlteredOf(IGPEnvironment* environment)
{
    VARIANT_BOOL altered = VARIANT_FALSE;
    if (auto flag = QueryAs<IGPEnvironmentImpl2>(environment))
        if (FAILED(flag->get_Altered(&altered)))
            altered = VARIANT_FALSE;
    return altered ? VARIANT_TRUE : VARIANT_FALSE;
}

// Only S_OK counts as read: a success code such as S_FALSE also becomes E_FAIL.
HRESULT ReadString(IStream* stream, String& text) { return text.Read(stream) == S_OK ? S_OK : E_FAIL; }

template <class I>
HRESULT ReadObject(IStream* stream, ComPtr<I>& object)
{
    return SUCCEEDED(LoadObject(stream, object)) ? S_OK : E_FAIL;
}

// The data type a name object opens into; E_FAIL when it cannot be opened.
HRESULT OpenDataType(IUnknown* nameObject, ComPtr<IGPDataType>& type)
{
    auto name = QueryAs<IName>(nameObject);
    RETURN_HR_IF_NULL(E_FAIL, name);
    ComPtr<IUnknown> opened;
    RETURN_FAIL_IF_FAILED(name->Open(opened.put()));
    // A name that opens into something other than a data type still succeeds, with type left null.
    type = QueryAs<IGPDataType>(opened.get());
    return S_OK;
}

} // namespace

// The dependency list holds bare BSTRs that AppendDependency detached from their owners, so it has
// to be cleared explicitly.
GPEnvironment::~GPEnvironment() { ClearDependencies(); }

HRESULT GPEnvironment::StoreText(BSTR text, String& member)
{
    // Has to come before the store, because TakeOver overwrites the members. With a base named
    // "A", put_Name("B") first copies "A" and the base's other state in, then replaces only the
    // name by "B".
    TakeOver();
    RETURN_IF_FAILED(Boundary([&] {
        member = BstrView(text);
        return S_OK;
    }));
    dirty_ = true;
    return S_OK;
}

// Turns a linked environment into an independent one with the base's present state; without a link
// it does nothing. Each item is fetched on its own, so a getter that fails leaves that member as
// it was and the rest is still copied. Exceptions end in Boundary and its status is dropped, which
// is what lets this be noexcept.
void GPEnvironment::TakeOver() noexcept
{
    if (!base_)
        return;
    // The link is moved out before anything is copied, so the environment is already unlinked if
    // the copying stops early, while the local pointer keeps the base alive until the end.
    ComPtr<IGPEnvironment> base = std::move(base_);
    (void)Boundary([&]() -> HRESULT {
        BString text;
        if (SUCCEEDED(base->get_Name(text.put())))
            name_ = text.view();
        if (SUCCEEDED(base->get_DisplayName(text.put())))
            displayName_ = text.view();
        if (SUCCEEDED(base->get_Category(text.put())))
            category_ = text.view();
        base->get_DisplayOrder(&displayOrder_);
        if (SUCCEEDED(base->get_MetadataFile(text.put())))
            metadataFile_ = text.view();
        control_ = ControlOf(base.get());
        ClearDependencies();
        ComPtr<IEnumBSTR> dependencies;
        if (SUCCEEDED(base->get_ParameterDependencies(dependencies.put())) && dependencies)
            (void)ReplaceDependencies(dependencies.get());
        // The domain and data type are copied, as their getters can hand out the very object the
        // base holds, and sharing it would let a change on one side show on the other. The value
        // needs no such step here: get_Value does its own cloning.
        ComPtr<IGPDomain> domain;
        base->get_Domain(domain.put());
        CopyOf(domain.get(), domain_); // none when it cannot be copied
        ComPtr<IGPValue> value;
        base->get_Value(value.put());
        value_ = std::move(value);
        ComPtr<IGPDataType> type;
        base->get_DataType(type.put());
        CopyOf(type.get(), dataType_);
        if (auto altered = QueryAs<IGPEnvironmentImpl2>(base.get()))
            altered->get_Altered(&altered_);
        return S_OK;
    });
}

// Replaces the list by the enumerator's texts (the empty ones left out).
HRESULT GPEnvironment::ReplaceDependencies(IEnumBSTR* dependencies)
{
    ClearDependencies();
    for (BString text; dependencies && dependencies->Next(text.put()) == S_OK;)
        RETURN_IF_FAILED(AppendDependency(text));
    return S_OK;
}

// Ownership moves only on success. If the list cannot grow, text still owns the string and frees
// it; detaching earlier would leak it. On success the caller's text is left empty.
HRESULT GPEnvironment::AppendDependency(BString& text)
{
    if (text.empty())
        return S_OK;
    RETURN_HR_IF(E_OUTOFMEMORY, !dependencies_.Add(text.get()));
    (void)text.detach(); // the list owns it now
    return S_OK;
}

// --- IGPEnvironment ------------------------------------------------------------

HRESULT GPEnvironment::get_Name(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return base_ ? base_->get_Name(name) : name_.CopyTo(name);
}

HRESULT GPEnvironment::put_Name(BSTR name) { return StoreText(name, name_); }

HRESULT GPEnvironment::get_DisplayName(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return base_ ? base_->get_DisplayName(name) : displayName_.CopyTo(name);
}

HRESULT GPEnvironment::put_DisplayName(BSTR name) { return StoreText(name, displayName_); }

HRESULT GPEnvironment::get_Category(BSTR* category)
{
    RETURN_IF_NULL_OUT(category);
    return base_ ? base_->get_Category(category) : category_.CopyTo(category);
}

HRESULT GPEnvironment::put_Category(BSTR category) { return StoreText(category, category_); }

// Hands out a clone, so the caller cannot change the held value through it. A model variable is
// the exception and is returned itself. A value that is neither a variable nor cloneable gives
// null with S_OK, the same answer as no value at all; get_StoredValue is the way to the held
// object.
HRESULT GPEnvironment::get_Value(IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    if (base_)
        return base_->get_Value(value);
    if (QueryAs<IGPVariable>(value_.get()))
        return value_.copy_to(value);
    auto clone = QueryAs<IClone>(value_.get());
    if (!clone)
        return S_OK;
    ComPtr<IClone> copy;
    RETURN_IF_FAILED(clone->Clone(copy.put()));
    *value = QueryAs<IGPValue>(copy.get()).detach();
    return S_OK;
}

// Keeps the caller's object itself, not a copy, so later changes the caller makes to that object
// show here.
HRESULT GPEnvironment::putref_Value(IGPValue* value)
{
    TakeOver();
    value_ = ComPtr<IGPValue>(value);
    dirty_ = true;
    return S_OK;
}

HRESULT GPEnvironment::get_Domain(IGPDomain** domain)
{
    RETURN_IF_NULL_OUT(domain);
    return base_ ? base_->get_Domain(domain) : domain_.copy_to(domain);
}

HRESULT GPEnvironment::putref_Domain(IGPDomain* domain)
{
    TakeOver();
    domain_ = ComPtr<IGPDomain>(domain);
    dirty_ = true;
    return S_OK;
}

HRESULT GPEnvironment::get_DataType(IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    if (base_)
        return base_->get_DataType(type);
    if (dataType_)
        return dataType_.copy_to(type);
    // Without a data type of its own, the environment answers its value's. Save, TakeOver and
    // Assign read through this getter, so the derived type becomes an explicit one in what they
    // produce.
    return value_ ? value_->get_DataType(type) : S_OK;
}

HRESULT GPEnvironment::putref_DataType(IGPDataType* type)
{
    TakeOver();
    dataType_ = ComPtr<IGPDataType>(type);
    dirty_ = true;
    return S_OK;
}

HRESULT GPEnvironment::get_DisplayOrder(LONG* order)
{
    RETURN_IF_NULL_OUT(order);
    if (base_)
        return base_->get_DisplayOrder(order);
    *order = displayOrder_;
    return S_OK;
}

HRESULT GPEnvironment::put_DisplayOrder(LONG order)
{
    TakeOver();
    displayOrder_ = order;
    dirty_ = true;
    return S_OK;
}

// Builds a new UID object for each call on an unlinked environment, so compare the identifiers,
// not the pointers. No control gives S_FALSE and null, which callers testing with FAILED treat as
// success.
HRESULT GPEnvironment::get_ControlCLSID(IUID** clsid)
{
    CLEAR_OUT_OR_RETURN(clsid);
    if (base_)
        return base_->get_ControlCLSID(clsid);
    if (control_ == GUID_NULL)
        return S_FALSE;
    ComPtr<IGPClassInfo> uid;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_UID, uid)) || !uid);
    RETURN_IF_FAILED(uid->SetGUID(&control_, 0));
    return QueryTo<IUID>(uid, clsid);
}

// A null object stores GUID_NULL, which get_ControlCLSID reports as no control.
HRESULT GPEnvironment::put_ControlCLSID(IUID* clsid)
{
    TakeOver();
    control_ = GuidOf(clsid);
    dirty_ = true;
    return S_OK;
}

HRESULT GPEnvironment::get_ParameterDependencies(IEnumBSTR** dependencies)
{
    CLEAR_OUT_OR_RETURN(dependencies);
    if (base_)
        return base_->get_ParameterDependencies(dependencies);
    return EnumBSTR::Create(dependencies_, dependencies);
}

// Replaces the whole list; a null enumerator just empties it. TakeOver runs first, since it would
// otherwise put the base's dependencies over the new ones.
HRESULT GPEnvironment::put_ParameterDependencies(IEnumBSTR* dependencies)
{
    TakeOver();
    RETURN_IF_FAILED(ReplaceDependencies(dependencies));
    dirty_ = true;
    return S_OK;
}

HRESULT GPEnvironment::AddDependency(BSTR name)
{
    // An empty or null name returns before TakeOver, so it neither breaks the link nor marks the
    // environment changed.
    if (SysStringLen(name) == 0)
        return S_OK;
    TakeOver();
    // Copied by length, so characters after an embedded null are kept; the list gets its own
    // string and the caller keeps the one passed in.
    BString copy = BString::attach(SysAllocStringLen(name, SysStringLen(name)));
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy.get());
    RETURN_IF_FAILED(AppendDependency(copy));
    dirty_ = true;
    return S_OK;
}

HRESULT GPEnvironment::get_MetadataFile(BSTR* file)
{
    RETURN_IF_NULL_OUT(file);
    return base_ ? base_->get_MetadataFile(file) : metadataFile_.CopyTo(file);
}

HRESULT GPEnvironment::put_MetadataFile(BSTR file) { return StoreText(file, metadataFile_); }

// --- IGPEnvironmentImpl, IGPEnvironmentImpl2 -------------------------------------------

HRESULT GPEnvironment::get_LinkedEnvironment(IGPEnvironment** base)
{
    RETURN_IF_NULL_OUT(base);
    return base_.copy_to(base);
}

// A null base unlinks but keeps what the environment showed, by taking the base's state over. A
// real base leaves the own members in place; they go unread behind the forwarding getters until
// TakeOver overwrites them.
HRESULT GPEnvironment::putref_LinkedEnvironment(IGPEnvironment* base)
{
    if (!base) {
        TakeOver();
        dirty_ = true;
        return S_OK;
    }
    // A link that leads back here would make every read forward for ever.
    ComPtr<IGPEnvironment> step(base);
    // Follows the links from the new base onwards and refuses when one of them is this
    // environment. If A is linked to B, linking B to A visits A, then B itself, and gives
    // E_INVALIDARG. Linking to itself is caught at depth 0. The depth limit ends the walk on a
    // loop that does not pass through this environment, which the identity test alone would never
    // leave.
    for (int depth = 0; step; ++depth) {
        RETURN_HR_IF(E_INVALIDARG, IsSameObject(step.get(), static_cast<IGPEnvironment*>(this)) || depth > 100000);
        auto link = QueryAs<IGPEnvironmentImpl>(step.get());
        ComPtr<IGPEnvironment> next;
        if (!link || FAILED(link->get_LinkedEnvironment(next.put())))
            break;
        step = std::move(next);
    }
    // Stored only after the whole walk, so a refused base leaves the present link as it was.
    base_ = ComPtr<IGPEnvironment>(base);
    dirty_ = true;
    return S_OK;
}

// The held object itself, without the clone get_Value makes. Through links it is passed down the
// chain to the environment that owns the value; a base without IGPEnvironmentImpl gives E_FAIL.
HRESULT GPEnvironment::get_StoredValue(IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    if (!base_)
        return value_.copy_to(value);
    auto link = QueryAs<IGPEnvironmentImpl>(base_.get());
    RETURN_HR_IF_NULL(E_FAIL, link);
    return link->get_StoredValue(value);
}

// Reads the value without the cost of a clone where the environment allows it, and falls back to
// get_Value otherwise. The result may be the environment's own object, so it is for reading only:
// changing it would change the environment without marking it changed.
HRESULT ReadEnvironmentValue(IGPEnvironment* environment, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_HR_IF_NULL(E_POINTER, environment);
    ComPtr<IGPValue> stored;
    const auto own = QueryAs<IGPEnvironmentImpl>(environment);
    if (!own || FAILED(own->get_StoredValue(stored.put())))
        return environment->get_Value(value);
    // get_Value hands out no value that can neither be copied nor is a
    // model variable.
    if (stored && (QueryAs<IGPVariable>(stored.get()) || QueryAs<IClone>(stored.get())))
        *value = stored.detach();
    return S_OK;
}

HRESULT GPEnvironment::get_Altered(VARIANT_BOOL* altered)
{
    RETURN_IF_NULL_OUT(altered);
    // Unlike the other getters, a link alone does not decide here: a base without
    // IGPEnvironmentImpl2 leaves the own flag as the answer.
    if (auto link = QueryAs<IGPEnvironmentImpl2>(base_.get()))
        return link->get_Altered(altered);
    *altered = altered_;
    return S_OK;
}

HRESULT GPEnvironment::put_Altered(VARIANT_BOOL altered)
{
    // Sets the flag alone: the link stays and the environment is not marked changed.
    altered_ = altered;
    return S_OK;
}

// --- IPersistStream ------------------------------------------------------------------

HRESULT GPEnvironment::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

// Reads the fields in the order Save writes them, each from the stream version that introduced it;
// the order and the version tests have to stay in step with Save. An unknown version, negative or
// above 8, gives E_FAIL before any field is read.
HRESULT GPEnvironment::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The link has to go first. The getters would otherwise keep answering the base's state, and
    // AddDependency below would call TakeOver and overwrite the fields just read.
    base_.reset();
    return Boundary([&]() -> HRESULT {
        SHORT version = 0;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 0 || version > kNewestVersion);
        RETURN_IF_FAILED(ReadString(stream, name_));
        RETURN_IF_FAILED(ReadString(stream, displayName_));
        RETURN_IF_FAILED(ReadObject(stream, value_));
        RETURN_IF_FAILED(ReadObject(stream, domain_));
        // Versions 0 to 2 carry a text here that is read only to move the stream past it. The
        // category starts at version 2, so version 1 reads one text, the discarded one, version 2
        // reads both, and version 3 reads the category alone.
        if (version <= 2) {
            String discarded;
            RETURN_IF_FAILED(ReadString(stream, discarded));
        }
        category_.Empty();
        if (version >= 2)
            RETURN_IF_FAILED(ReadString(stream, category_));
        if (version >= 4) {
            ComPtr<IName> name;
            RETURN_IF_FAILED(ReadObject(stream, name));
            if (name)
                RETURN_IF_FAILED(OpenDataType(name.get(), dataType_));
        }
        // Streams before version 5 have no display order and get -1, the same value Deserialize
        // and Assign start from.
        displayOrder_ = -1;
        if (version >= 5)
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, displayOrder_));
        ClearDependencies();
        control_ = GUID_NULL;
        if (version >= 6) {
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, control_));
            LONG count = 0;
            // A negative count is refused as a damaged stream; zero is valid and leaves the list
            // empty.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0);
            for (LONG i = 0; i < count; ++i) {
                String dependency;
                RETURN_IF_FAILED(ReadString(stream, dependency));
                BString text(dependency.view());
                RETURN_IF_FAILED(AddDependency(text.get()));
            }
        }
        metadataFile_.Empty();
        if (version >= 7)
            RETURN_IF_FAILED(ReadString(stream, metadataFile_));
        // Streams below version 8 carry no flag and read as altered. An environment whose flag is
        // false, saved in layout 7, therefore comes back with it true.
        altered_ = VARIANT_TRUE;
        if (version >= 8) {
            SHORT altered = 0;
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, altered));
            altered_ = altered ? VARIANT_TRUE : VARIANT_FALSE;
        }
        // Cleared last, because AddDependency has marked the environment changed along the way.
        dirty_ = false;
        return S_OK;
    });
}

HRESULT GPEnvironment::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSaveVersions);
    // No layout for this document version: nothing is written, and that counts as success.
    if (version == -1)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        BString text;
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, version));
        // One BString serves all the texts in turn, each written before the next getter refills
        // it.
        RETURN_HR_IF(E_FAIL, FAILED(get_Name(text.put())) || FAILED(OxStreamWriteText(stream, text.view())));
        RETURN_HR_IF(E_FAIL, FAILED(get_DisplayName(text.put())) || FAILED(OxStreamWriteText(stream, text.view())));
        ComPtr<IGPValue> value;
        // The getter's clone is what gets saved. A value that cannot be cloned arrives as null and
        // is saved as no object.
        RETURN_HR_IF(E_FAIL, FAILED(get_Value(value.put())) || FAILED(SaveObject(stream, value.get(), clearDirty)));
        ComPtr<IGPDomain> domain;
        RETURN_HR_IF(E_FAIL, FAILED(get_Domain(domain.put())) || FAILED(SaveObject(stream, domain.get(), clearDirty)));
        RETURN_HR_IF(E_FAIL, FAILED(get_Category(text.put())) || FAILED(OxStreamWriteText(stream, text.view())));
        // What the getters answer: a linked environment's base, the value's
        // data type when none is set.
        ComPtr<IGPDataType> type;
        RETURN_FAIL_IF_FAILED(get_DataType(type.put()));
        ComPtr<IName> name;
        if (type)
            RETURN_FAIL_IF_FAILED(type->get_FullName(name.put()));
        RETURN_FAIL_IF_FAILED(SaveObject(stream, name.get(), clearDirty));
        LONG order = -1;
        RETURN_HR_IF(E_FAIL, FAILED(get_DisplayOrder(&order)) || FAILED(OxStreamWrite(stream, order)));
        if (clearDirty)
            dirty_ = false;
        auto self = static_cast<IGPEnvironment*>(this);
        // Always written, as all zeros when there is no control, since Load reads the identifier
        // unconditionally from version 6 on.
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, ControlOf(self)));
        std::vector<BString> dependencies;
        RETURN_FAIL_IF_FAILED(DependenciesOf(self, dependencies));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(dependencies.size())));
        for (const BString& dependency : dependencies)
            RETURN_FAIL_IF_FAILED(OxStreamWriteText(stream, dependency.view()));
        RETURN_HR_IF(E_FAIL, FAILED(get_MetadataFile(text.put())) || FAILED(OxStreamWriteText(stream, text.view())));
        // Load looks for the flag only from version 8, so writing it in layout 7 would leave two
        // extra bytes in front of whatever follows in the stream.
        if (version >= 8)
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(AlteredOf(self))));
        return S_OK;
    });
}

// No upper bound is offered, so a caller cannot use this to size a buffer before Save.
HRESULT GPEnvironment::GetSizeMax(ULARGE_INTEGER*) { return E_NOTIMPL; }

// --- IXMLSerialize -------------------------------------------------------------------

HRESULT GPEnvironment::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // What the getters answer, so that a linked environment writes its
    // base's state; the namespace is the environment's own.
    return Boundary([&]() -> HRESULT {
        const auto text = [&](HRESULT (GPEnvironment::*get)(BSTR*)) {
            BString read;
            (this->*get)(read.put());
            return String(read.view());
        };
        SetXmlType(data, Identity.name);
        XmlWriteString(data, L"Namespace", namespace_);
        XmlWriteString(data, L"Name", text(&GPEnvironment::get_Name));
        XmlWriteString(data, L"DisplayName", text(&GPEnvironment::get_DisplayName));
        XmlWriteString(data, L"Category", text(&GPEnvironment::get_Category));
        ComPtr<IGPValue> value;
        if (SUCCEEDED(get_Value(value.put())) && value)
            XmlWriteObject(data, L"Value", value.get());
        ComPtr<IGPDomain> domain;
        if (SUCCEEDED(get_Domain(domain.put())) && domain)
            XmlWriteObject(data, L"Domain", domain.get());
        ComPtr<IGPDataType> type;
        ComPtr<IName> typeName;
        // The type's name object is stored, not the type; Deserialize opens it again through
        // OpenDataType. Without a type or a name the element is left out.
        if (SUCCEEDED(get_DataType(type.put())) && type && SUCCEEDED(type->get_FullName(typeName.put())) && typeName)
            XmlWriteObject(data, L"DataTypeName", typeName.get());
        LONG order = -1;
        get_DisplayOrder(&order);
        XmlWriteLongAsDouble(data, L"DisplayOrder", order);
        ComPtr<IUID> control;
        get_ControlCLSID(control.put());
        XmlWriteObject(data, L"ControlCLSID", control.get());
        auto self = static_cast<IGPEnvironment*>(this);
        std::vector<BString> texts;
        ComPtr<IStringArray> dependencies;
        if (SUCCEEDED(DependenciesOf(self, texts)) && SUCCEEDED(OxCreateInstance(CLSID_StringArrayObject, dependencies)) &&
            dependencies) {
            for (const BString& dependency : texts)
                dependencies->Add(dependency.get());
            // The array is written even when it is empty; it is left out only if the dependencies
            // cannot be read or the array object cannot be made.
            XmlWriteObject(data, L"ParamDependencyArray", dependencies.get());
        }
        XmlWriteString(data, L"MetadataFile", text(&GPEnvironment::get_MetadataFile));
        XmlWriteBool(data, L"Altered", AlteredOf(self));
        return S_OK;
    });
}

HRESULT GPEnvironment::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(XmlReadString(data, L"Namespace", namespace_));
        RETURN_IF_FAILED(XmlReadString(data, L"Name", name_));
        RETURN_IF_FAILED(XmlReadString(data, L"DisplayName", displayName_));
        RETURN_IF_FAILED(XmlReadString(data, L"Category", category_));
        ComPtr<IUnknown> object;
        // A value that cannot be read, or an object of another kind, leaves the environment
        // without a value instead of failing the whole read. The domain is treated the same way.
        value_ = SUCCEEDED(XmlReadObject(data, L"Value", L"GPValue", object)) ? QueryAs<IGPValue>(object.get()) : nullptr;
        object.reset();
        domain_ = SUCCEEDED(XmlReadObject(data, L"Domain", L"GPDomain", object)) ? QueryAs<IGPDomain>(object.get()) : nullptr;
        dataType_.reset();
        // Cleared before the next read, so that an object left from the previous element can never
        // be taken for this one.
        object.reset();
        // A data type that cannot be opened is simply left unset here, whereas Load gives E_FAIL
        // for it.
        if (XmlReadObject(data, L"DataTypeName", L"GPDataTypeName", object) == S_OK && object)
            (void)OpenDataType(object.get(), dataType_);
        // A missing display order is the stream form's: none, -1.
        LONG order = -1;
        RETURN_IF_FAILED(XmlReadLong(data, L"DisplayOrder", order));
        displayOrder_ = order;
        control_ = GUID_NULL;
        object.reset();
        if (XmlReadObject(data, L"ControlCLSID", L"UID", object) == S_OK && QueryAs<IUID>(object.get()))
            control_ = GuidOf(object.get());
        ClearDependencies();
        object.reset();
        if (XmlReadObject(data, L"ParamDependencyArray", L"ArrayOfString", object) == S_OK) {
            auto texts = QueryAs<IStringArray>(object.get());
            LONG count = 0;
            if (texts && SUCCEEDED(texts->get_Count(&count))) {
                for (LONG i = 0; i < count; ++i) {
                    BString text;
                    // An element that cannot be fetched is skipped, and AddDependency drops empty
                    // ones, so the list can end up shorter than the stored count.
                    if (SUCCEEDED(texts->get_Element(i, text.put())))
                        RETURN_IF_FAILED(AddDependency(text.get()));
                }
            }
        }
        RETURN_IF_FAILED(XmlReadString(data, L"MetadataFile", metadataFile_));
        RETURN_IF_FAILED(XmlReadBool(data, L"Altered", altered_));
        // An environment read from XML counts as changed, unlike one read by Load.
        dirty_ = true;
        return S_OK;
    });
}

// --- IClone ----------------------------------------------------------------------------

HRESULT GPEnvironment::Clone(IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    ComPtr<IGPEnvironment> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPEnvironment, made)) || !made);
    auto clone = QueryAs<IClone>(made.get());
    RETURN_HR_IF_NULL(E_FAIL, clone);
    // Assign does the copying, so a clone of a linked environment is linked to the same base, and
    // a fresh clone counts as changed.
    RETURN_IF_FAILED(clone->Assign(static_cast<IClone*>(this)));
    *copy = clone.detach();
    return S_OK;
}

// Reads everything from the source into locals first and stores it afterwards, so a getter that
// fails leaves this environment as it was. It also lets the source be this environment, whose
// dependencies are copied out before the list is cleared.
HRESULT GPEnvironment::Assign(IClone* source)
{
    auto other = QueryAs<IGPEnvironment>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPEnvironment> base;
        if (auto link = QueryAs<IGPEnvironmentImpl>(other.get()))
            link->get_LinkedEnvironment(base.put());
        BString name, displayName, category, metadataFile;
        ComPtr<IGPValue> value;
        ComPtr<IGPDomain> domain;
        ComPtr<IGPDataType> type;
        LONG order = -1;
        GUID control = GUID_NULL;
        std::vector<BString> dependencies;
        VARIANT_BOOL altered = VARIANT_FALSE;
        // A linked source passes on only its link. The locals then keep their defaults, so the
        // members become empty texts, no objects, order -1 and not altered, and reads are
        // forwarded to the base.
        if (!base) {
            RETURN_IF_FAILED(other->get_Name(name.put()));
            RETURN_IF_FAILED(other->get_DisplayName(displayName.put()));
            RETURN_IF_FAILED(other->get_Category(category.put()));
            RETURN_IF_FAILED(other->get_Value(value.put()));
            RETURN_IF_FAILED(other->get_Domain(domain.put()));
            RETURN_IF_FAILED(other->get_DataType(type.put()));
            RETURN_IF_FAILED(other->get_DisplayOrder(&order));
            ComPtr<IUID> uid;
            RETURN_IF_FAILED(other->get_ControlCLSID(uid.put()));
            control = GuidOf(uid.get());
            RETURN_IF_FAILED(DependenciesOf(other.get(), dependencies));
            RETURN_IF_FAILED(other->get_MetadataFile(metadataFile.put()));
            if (auto flag = QueryAs<IGPEnvironmentImpl2>(other.get()))
                RETURN_IF_FAILED(flag->get_Altered(&altered));
        }
        name_ = name.view();
        displayName_ = displayName.view();
        category_ = category.view();
        value_ = std::move(value);
        domain_ = std::move(domain);
        dataType_ = std::move(type);
        displayOrder_ = order;
        base_ = std::move(base);
        metadataFile_ = metadataFile.view();
        altered_ = altered;
        control_ = control;
        ClearDependencies();
        // The texts are already copies, so AppendDependency takes them over as they are;
        // AddDependency would copy each once more.
        for (BString& text : dependencies)
            RETURN_IF_FAILED(AppendDependency(text));
        dirty_ = true;
        return S_OK;
    });
}

// Both sides as their getters answer them, so that the comparison holds
// both ways: a linked environment compares as its base, one without a data
// type as its value's.
HRESULT GPEnvironment::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto theirs = QueryAs<IGPEnvironment>(other);
    if (!theirs)
        return S_OK;
    auto self = static_cast<IGPEnvironment*>(this);
    return Boundary([&]() -> HRESULT {
        // SameText reports through hr. The chain stops at the first text that differs or fails, so
        // hr belongs to that one: a failure is returned, a mere difference gives S_OK with equal
        // still false.
        HRESULT hr = S_OK;
        if (!SameText(self, theirs.get(), &IGPEnvironment::get_Name, hr) ||
            !SameText(self, theirs.get(), &IGPEnvironment::get_DisplayName, hr) ||
            !SameText(self, theirs.get(), &IGPEnvironment::get_Category, hr))
            return FAILED(hr) ? hr : S_OK;
        LONG own = 0;
        LONG order = 0;
        RETURN_IF_FAILED(get_DisplayOrder(&own));
        RETURN_IF_FAILED(theirs->get_DisplayOrder(&order));
        if (order != own)
            return S_OK;
        if (!SameText(self, theirs.get(), &IGPEnvironment::get_MetadataFile, hr))
            return FAILED(hr) ? hr : S_OK;
        bool same = false;
        ComPtr<IGPDomain> ownDomain, domain;
        RETURN_IF_FAILED(get_Domain(ownDomain.put()));
        RETURN_IF_FAILED(theirs->get_Domain(domain.put()));
        RETURN_IF_FAILED(SameMember(ownDomain.get(), domain.get(), same));
        if (!same)
            return S_OK;
        ComPtr<IGPDataType> ownType, type;
        RETURN_IF_FAILED(get_DataType(ownType.put()));
        RETURN_IF_FAILED(theirs->get_DataType(type.put()));
        RETURN_IF_FAILED(SameMember(ownType.get(), type.get(), same));
        if (!same)
            return S_OK;
        ComPtr<IGPValue> ownValue, value;
        RETURN_IF_FAILED(get_Value(ownValue.put()));
        RETURN_IF_FAILED(theirs->get_Value(value.put()));
        auto ownClone = QueryAs<IClone>(ownValue.get());
        auto otherClone = QueryAs<IClone>(value.get());
        // With no IClone on either side, as when both values are absent, the comparison goes on;
        // on one side only, it ends unequal. SameMember would answer E_FAIL for a present object
        // without IClone.
        if (ownClone || otherClone) {
            VARIANT_BOOL sameValue = VARIANT_FALSE;
            if (!ownClone || !otherClone)
                return S_OK;
            RETURN_IF_FAILED(ownClone->IsEqual(otherClone.get(), &sameValue));
            if (!sameValue)
                return S_OK;
        }
        // Compared as identifiers, because get_ControlCLSID can build a new object for each call.
        // Two environments without a control both give GUID_NULL and match.
        if (ControlOf(theirs.get()) != ControlOf(self))
            return S_OK;
        if (AlteredOf(theirs.get()) != AlteredOf(self))
            return S_OK;
        *equal = VARIANT_TRUE;
        return S_OK;
    });
}

// Asks whether both are the same object, where IsEqual compares contents: a fresh clone can be
// equal but is not identical.
HRESULT GPEnvironment::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_HR_IF_NULL(E_POINTER, other);
    return IsIdenticalObject(static_cast<IGPEnvironment*>(this), other, identical);
}

HRESULT GPEnvironment::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersionZero(version, supported);
}

HRESULT GPEnvironment::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplacementNotImplemented(replacement);
}

} // namespace kavo
