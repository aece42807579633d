/*
 * Keeps the description of one tool parameter in fields_ and serves it through getters, setters,
 * cloning, comparison, a binary stream and XML. Setters report through Changed, which sets dirty_
 * when the change succeeded. Assign, Load and Deserialize fill a separate Fields first and swap it
 * in once everything has been read, so a failure part way leaves the old state standing. The
 * stream form depends on the order of the members and the XML form on their names, so each
 * WriteFields must match its ReadFields. A new field needs a place in both of these pairs and also
 * in FieldsOf, SameFields and the getter calls inside IsEqual.
 */
#include "toolrunner/GPParameterBase.h"

#include "oxbase/CloneHelpers.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/stream.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPName.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPVariable.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "oxbase/VariantBytes.h"
#include "toolrunner/GPChoiceList.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/IGPSchema.h"

#include <utility>
#include <vector>

namespace {

// Written first by WriteFields and handed to ReadStreamVersion on loading. The stream holds no
// member names, so a changed layout can be told from the present one by this number alone.
constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"GPParameter";

// The enumerator of the dependency names: its own copies, one per call.
class TextEnumerator final : public platform::PlatformObject<IEnumBSTR> {
public:
    // Takes the list by value and moves it in, so the copy is made at the call in
    // get_ParameterDependencies. Later changes to the parameter's dependencies do not reach an
    // enumerator already given out.
    explicit TextEnumerator(std::vector<std::wstring> texts) : texts_(std::move(texts)) {}

    // Gives one text per call and S_FALSE once the list is used up. With two texts the first two
    // calls return S_OK and the third S_FALSE. S_FALSE is a success code, so callers have to
    // compare with S_OK to notice the end.
    HRESULT Next(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        if (position_ >= texts_.size())
            return S_FALSE;
        RETURN_IF_FAILED(CopyToBstr(texts_[position_], text));
        // The position moves on after the copy has succeeded, so a call that failed can be
        // repeated without losing a text.
        ++position_;
        return S_OK;
    }
    HRESULT Reset() override
    {
        position_ = 0;
        return S_OK;
    }

private:
    ~TextEnumerator() override = default;

    std::vector<std::wstring> texts_;
    std::size_t position_ = 0;
};

// Replaces texts with everything the enumerator yields, dropping empty entries; a null enumerator
// gives an empty list. On failure texts may hold part of the list, so callers pass a list they can
// throw away.
HRESULT TextsOf(IEnumBSTR* enumerator, std::vector<std::wstring>& texts)
{
    texts.clear();
    if (!enumerator)
        return S_OK;
    // The enumerator may have been partly read by someone else; without the reset the entries
    // before its position would be lost.
    RETURN_IF_FAILED(enumerator->Reset());
    for (;;) {
        BString text;
        const HRESULT hr = enumerator->Next(text.put());
        // Failures must be sorted out before the comparison with S_OK, or a failing enumerator
        // would look like one that had simply reached its end and a shortened list would be
        // accepted.
        RETURN_IF_FAILED(hr);
        if (hr != S_OK)
            return S_OK;
        if (!text.empty())
            texts.emplace_back(text.view());
    }
}

// The assignment may have to allocate, so it runs inside Boundary and its outcome reaches the
// setters as an HRESULT they can pass to Changed.
HRESULT StoreText(BSTR text, std::wstring& member)
{
    return kavo::Boundary([&] {
        member = BstrView(text);
        return S_OK;
    });
}

// The HandOut overloads let the getters share one form: the type of the field picks text, object
// or flag handling.
HRESULT HandOut(const std::wstring& text, BSTR* out) { return CopyToBstr(text, out); }

// Gives out the held object itself, not a clone. What a caller then changes inside that object
// does not pass through Changed, so dirty_ stays as it was.
template <class I>
HRESULT HandOut(const ComPtr<I>& object, I** out)
{
    RETURN_IF_NULL_OUT(out);
    return object.copy_to(out);
}

// Any nonzero flag leaves as VARIANT_TRUE, which is -1; a stored 1 would be given out as -1.
// SameFields compares flags with ==, so two different nonzero values for true would make equal
// parameters look different.
HRESULT HandOut(VARIANT_BOOL flag, VARIANT_BOOL* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Reads the identifier through IGPClassInfo. An object without that interface yields GUID_NULL,
// the same value that stands for a parameter with no control. NewUID is the opposite direction.
GUID GuidOf(IUID* control)
{
    GUID guid = GUID_NULL;
    if (auto info = QueryAs<IGPClassInfo>(control))
        info->GetGUID(&guid, nullptr);
    return guid;
}

// A new unique-identifier object holding the identifier; null and S_FALSE
// for the null identifier.
HRESULT NewUID(const GUID& guid, IUID** out)
{
    CLEAR_OUT_OR_RETURN(out);
    // S_FALSE passes RETURN_IF_FAILED, so callers carry on with a null object. WriteFields for XML
    // then leaves out the ControlCLSID child, and FieldsOf turns the null back into GUID_NULL
    // through GuidOf.
    if (guid == GUID_NULL)
        return S_FALSE;
    ComPtr<IGPClassInfo> info;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_UID, info)) || !info);
    RETURN_IF_FAILED(info->SetGUID(&guid, 0));
    return QueryTo<IUID>(info, out);
}

// The object's stored form: its class and data, as a stream holds it.
HRESULT SavedForm(IUnknown* object, std::vector<BYTE>& bytes)
{
    // The object is written to a stream in memory and the content taken out again as bytes, so
    // that SameObject can compare two objects with a plain vector comparison.
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStream(stream.put()));
    RETURN_IF_FAILED(SaveObject(stream.get(), object, FALSE));
    Variant saved;
    RETURN_IF_FAILED(OxVariantFromStream(stream.get(), saved.put()));
    return OxVariantBytes(saved.get(), bytes) ? S_OK : E_FAIL;
}

// Both absent, or equal by the first one's IClone. Objects that cannot
// compare themselves are equal when they are one object or store the same
// form, so that a parameter read back from its stream equals its source.
HRESULT SameObject(IUnknown* a, IUnknown* b, bool& same)
{
    same = false;
    // One null and one object are different; two nulls are equal. After this both pointers can be
    // used without further checks.
    if (!a || !b) {
        same = !a && !b;
        return S_OK;
    }
    auto own = QueryAs<IClone>(a);
    auto other = QueryAs<IClone>(b);
    // The fallback is taken as soon as either side lacks IClone, since IsEqual needs the interface
    // on both. Identity is tested first because it is cheap and saves writing out both objects.
    if (!own || !other) {
        same = IsSameObject(a, b);
        std::vector<BYTE> mine;
        std::vector<BYTE> theirs;
        // Saving is tried when both sides offer IPersistStream. If either save fails the objects
        // count as different and the call still returns S_OK; this differs from the IsEqual path
        // below, where a failure is returned to the caller.
        if (!same && QueryAs<IPersistStream>(a) && QueryAs<IPersistStream>(b) && SUCCEEDED(SavedForm(a, mine)) &&
            SUCCEEDED(SavedForm(b, theirs)))
            same = mine == theirs;
        return S_OK;
    }
    VARIANT_BOOL equal = VARIANT_FALSE;
    RETURN_IF_FAILED(own->IsEqual(other.get(), &equal));
    same = equal != VARIANT_FALSE;
    return S_OK;
}

// Compares two lists position by position with SameObject, so the same charts in another order are
// not equal. An absent list equals another absent list but not an empty one.
HRESULT SameCharts(IArray* a, IArray* b, bool& same)
{
    same = false;
    if (!a || !b) {
        same = !a && !b;
        return S_OK;
    }
    LONG count = 0;
    LONG otherCount = 0;
    RETURN_IF_FAILED(a->get_Count(&count));
    RETURN_IF_FAILED(b->get_Count(&otherCount));
    // same is still false here, so lists of different length are reported as different without
    // looking at their elements.
    if (count != otherCount)
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> own;
        ComPtr<IUnknown> other;
        RETURN_IF_FAILED(a->get_Element(i, own.put()));
        RETURN_IF_FAILED(b->get_Element(i, other.put()));
        RETURN_IF_FAILED(SameObject(own.get(), other.get(), same));
        if (!same)
            return S_OK;
    }
    // Needed for two empty lists: the loop does not run for a count of 0, and same would otherwise
    // keep the false set at the top.
    same = true;
    return S_OK;
}

// A new list holding the same objects.
HRESULT CopyCharts(IArray* charts, ComPtr<IArray>& copy)
{
    copy.reset();
    if (!charts)
        return S_OK;
    // The list is built in a local pointer and handed over at the end, so a failure while copying
    // leaves copy null rather than half filled. The elements are shared with the source list;
    // adding to one list does not change the other.
    ComPtr<IArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
    LONG count = 0;
    RETURN_IF_FAILED(charts->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(charts->get_Element(i, element.put()));
        RETURN_IF_FAILED(made->Add(element.get()));
    }
    copy = std::move(made);
    return S_OK;
}

// --- stream members ----------------------------------------------------------

HRESULT WriteText(IStream* stream, const std::wstring& text) { return OxStreamWriteText(stream, text); }
HRESULT ReadText(IStream* stream, std::wstring& text) { return OxStreamReadText(stream, text); }

// Stored as a SHORT holding VARIANT_TRUE or VARIANT_FALSE, so equal flags give equal bytes.
// SameObject's comparison of stored forms depends on such steady output.
HRESULT WriteFlag(IStream* stream, VARIANT_BOOL flag)
{
    return OxStreamWrite(stream, static_cast<SHORT>(flag ? VARIANT_TRUE : VARIANT_FALSE));
}
// Accepts any nonzero number as true and brings it back to VARIANT_TRUE; a stored 1 is read as -1.
// The target is left alone when the read fails.
HRESULT ReadFlag(IStream* stream, VARIANT_BOOL& flag)
{
    SHORT read = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, read));
    flag = read ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The data type kept by its name object.
HRESULT WriteDataType(IStream* stream, IGPDataType* type)
{
    // A parameter without a data type hands a null name to SaveObject, so the slot in the stream
    // is still written and the members after it stay in step with ReadFields.
    ComPtr<IName> name;
    if (type)
        RETURN_IF_FAILED(type->get_FullName(name.put()));
    return SaveObject(stream, name.get(), FALSE);
}
// Turns a stored name back into the data type by opening it. A null name means no data type and is
// a success with type null; a name that opens to something other than an IGPDataType gives E_FAIL,
// so a wrong object is not mistaken for an absent one.
HRESULT OpenDataType(IName* name, ComPtr<IGPDataType>& type)
{
    type.reset();
    if (!name)
        return S_OK;
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(name->Open(opened.put()));
    type = QueryAs<IGPDataType>(opened.get());
    return type ? S_OK : E_FAIL;
}
HRESULT ReadDataType(IStream* stream, ComPtr<IGPDataType>& type)
{
    ComPtr<IName> name;
    RETURN_IF_FAILED(LoadObject(stream, name));
    return OpenDataType(name.get(), type);
}

// --- XML members -------------------------------------------------------------

HRESULT Find(IXMLSerializeData* data, const wchar_t* name, LONG& index)
{
    index = -1;
    return data->FindElement(BString(name).get(), &index);
}

HRESULT AddText(IXMLSerializeData* data, const wchar_t* name, const std::wstring& text)
{
    return data->AddText(BString(name).get(), BString(text).get());
}
HRESULT AddFlag(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL flag)
{
    return data->AddBoolean(BString(name).get(), flag ? VARIANT_TRUE : VARIANT_FALSE);
}
HRESULT AddNumber(IXMLSerializeData* data, const wchar_t* name, LONG number)
{
    return data->AddInteger(BString(name).get(), number);
}
// Writes no child for a null object, and the matching reader then leaves its target as it was.
// Absent objects therefore need no marker in the XML.
HRESULT AddObjectIfHeld(IXMLSerializeData* data, const wchar_t* name, IUnknown* object)
{
    return object ? data->AddObject(BString(name).get(), object) : S_OK;
}

// Readers leave the target alone when the child is absent.
HRESULT ReadXmlText(IXMLSerializeData* data, const wchar_t* name, std::wstring& text)
{
    LONG index = -1;
    if (Find(data, name, index) != S_OK)
        return S_OK;
    BString read;
    RETURN_IF_FAILED(data->ReadText(index, read.put()));
    text = read.view();
    return S_OK;
}
HRESULT ReadXmlFlag(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL& flag)
{
    LONG index = -1;
    if (Find(data, name, index) != S_OK)
        return S_OK;
    // Read into a local first, so a failed read does not disturb the target and any nonzero value
    // is stored as VARIANT_TRUE.
    VARIANT_BOOL read = VARIANT_FALSE;
    RETURN_IF_FAILED(data->ReadBoolean(index, &read));
    flag = read ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT ReadXmlNumber(IXMLSerializeData* data, const wchar_t* name, LONG& number)
{
    LONG index = -1;
    if (Find(data, name, index) != S_OK)
        return S_OK;
    return data->ReadInteger(index, &number);
}
// Finds the child, reads it as the named type in the c_xml_ns_kavo namespace and asks the result
// for the interface I. typeName describes the expected kind, such as GPDomain, while name is the
// child element that holds it.
template <class I>
HRESULT ReadXmlObject(IXMLSerializeData* data, const wchar_t* name, const wchar_t* typeName, ComPtr<I>& object)
{
    LONG index = -1;
    if (Find(data, name, index) != S_OK)
        return S_OK;
    ComPtr<IUnknown> read;
    RETURN_IF_FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(), BString(typeName).get(), read.put()));
    object = QueryAs<I>(read.get());
    return !read || object ? S_OK : E_FAIL;
}

// Takes a LONG rather than the enumeration so that a number from a stream or XML can be checked
// before it is cast.
bool ValidDirection(LONG direction)
{
    return direction == kavoGPParameterDirectionInput || direction == kavoGPParameterDirectionOutput;
}
// A range test: it covers whatever lies between the two enumerators, so a new parameter type
// placed outside that range would be refused by the setter and by both readers.
bool ValidParameterType(LONG type)
{
    return type >= kavoGPParameterTypeRequired && type <= kavoGPParameterTypeDerived;
}

} // namespace

GPParameterBase::GPParameterBase() noexcept = default;
GPParameterBase::~GPParameterBase() = default;

// Passes the result through unchanged and sets dirty_ if it was a success, which lets a setter do
// both in its return statement. A failed change leaves dirty_ as it was.
HRESULT GPParameterBase::Changed(HRESULT hr) noexcept
{
    if (SUCCEEDED(hr))
        dirty_ = true;
    return hr;
}

// --- IGPParameter3 -------------------------------------------------------------

HRESULT GPParameterBase::get_Name(BSTR* name) { return HandOut(fields_.name, name); }
HRESULT GPParameterBase::get_DisplayName(BSTR* name) { return HandOut(fields_.displayName, name); }

HRESULT GPParameterBase::get_Direction(kavoGPParameterDirection* direction)
{
    RETURN_IF_NULL_OUT(direction);
    *direction = fields_.direction;
    return S_OK;
}

HRESULT GPParameterBase::get_DataType(IGPDataType** type) { return HandOut(fields_.dataType, type); }

HRESULT GPParameterBase::get_ParameterType(kavoGPParameterType* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = fields_.parameterType;
    return S_OK;
}

// Each call makes a fresh enumerator with its own copy and its own position, so two callers can
// walk the names without disturbing each other. The copying allocates, hence Boundary.
HRESULT GPParameterBase::get_ParameterDependencies(IEnumBSTR** dependencies)
{
    CLEAR_OUT_OR_RETURN(dependencies);
    return kavo::Boundary([&] {
        *dependencies = new TextEnumerator(fields_.dependencies);
        return S_OK;
    });
}

HRESULT GPParameterBase::get_Domain(IGPDomain** domain) { return HandOut(fields_.domain, domain); }
HRESULT GPParameterBase::get_Enabled(VARIANT_BOOL* enabled) { return HandOut(fields_.enabled, enabled); }
HRESULT GPParameterBase::get_Value(IGPValue** value) { return HandOut(fields_.value, value); }
// Makes a new identifier object on each call, so changing the returned object does not change the
// parameter. Without a control the result is S_FALSE and null.
HRESULT GPParameterBase::get_ControlCLSID(IUID** control) { return NewUID(fields_.control, control); }

HRESULT GPParameterBase::get_DefaultEnvironmentName(BSTR* name)
{
    return HandOut(fields_.defaultEnvironmentName, name);
}

HRESULT GPParameterBase::get_DisplayOrder(LONG* order)
{
    RETURN_IF_NULL_OUT(order);
    *order = fields_.displayOrder;
    return S_OK;
}

HRESULT GPParameterBase::get_Altered(VARIANT_BOOL* altered) { return HandOut(fields_.altered, altered); }

HRESULT GPParameterBase::get_HasBeenValidated(VARIANT_BOOL* validated)
{
    return HandOut(fields_.hasBeenValidated, validated);
}

HRESULT GPParameterBase::get_Category(BSTR* category) { return HandOut(fields_.category, category); }
HRESULT GPParameterBase::get_ChoiceList(IGPChoiceList** choices) { return HandOut(fields_.choiceList, choices); }
HRESULT GPParameterBase::get_Managed(VARIANT_BOOL* managed) { return HandOut(fields_.managed, managed); }
HRESULT GPParameterBase::get_Schema(IGPSchema** schema) { return HandOut(fields_.schema, schema); }
HRESULT GPParameterBase::get_SymbologyLayer(BSTR* layer) { return HandOut(fields_.symbologyLayer, layer); }
HRESULT GPParameterBase::get_ChartCIMs(IArray** charts) { return HandOut(fields_.chartCIMs, charts); }
HRESULT GPParameterBase::get_AddToMap(VARIANT_BOOL* addToMap) { return HandOut(fields_.addToMap, addToMap); }

// --- IGPParameterEdit3 -----------------------------------------------------------

HRESULT GPParameterBase::put_Name(BSTR name) { return Changed(StoreText(name, fields_.name)); }
HRESULT GPParameterBase::put_DisplayName(BSTR name) { return Changed(StoreText(name, fields_.displayName)); }

// Checked before storing, because WriteFields would save an odd number without complaint and
// ReadFields would then refuse to load it.
HRESULT GPParameterBase::put_Direction(kavoGPParameterDirection direction)
{
    RETURN_HR_IF(E_INVALIDARG, !ValidDirection(direction));
    fields_.direction = direction;
    return Changed(S_OK);
}

// Keeps the caller's object itself, as the other putref_ setters do; null clears the member. The
// old and new objects are not compared, so setting the same one again still marks the parameter as
// changed.
HRESULT GPParameterBase::putref_DataType(IGPDataType* type)
{
    fields_.dataType = ComPtr<IGPDataType>(type);
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_ParameterType(kavoGPParameterType type)
{
    RETURN_HR_IF(E_INVALIDARG, !ValidParameterType(type));
    fields_.parameterType = type;
    return Changed(S_OK);
}

// Replaces the whole list; null empties it. The names are gathered in a local list and swapped in
// at the end, so a failing enumerator leaves the old dependencies in place, and one obtained from
// this same parameter can be passed in.
HRESULT GPParameterBase::put_ParameterDependencies(IEnumBSTR* dependencies)
{
    return Changed(kavo::Boundary([&]() -> HRESULT {
        std::vector<std::wstring> texts;
        RETURN_IF_FAILED(TextsOf(dependencies, texts));
        fields_.dependencies.swap(texts);
        return S_OK;
    }));
}

HRESULT GPParameterBase::putref_Domain(IGPDomain* domain)
{
    fields_.domain = ComPtr<IGPDomain>(domain);
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_Enabled(VARIANT_BOOL enabled)
{
    fields_.enabled = enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return Changed(S_OK);
}

HRESULT GPParameterBase::putref_Value(IGPValue* value)
{
    fields_.value = ComPtr<IGPValue>(value);
    return Changed(S_OK);
}

// Keeps the identifier and not the object, so later changes to the caller's object have no effect
// here.
HRESULT GPParameterBase::put_ControlCLSID(IUID* control)
{
    fields_.control = GuidOf(control);
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_DefaultEnvironmentName(BSTR name)
{
    return Changed(StoreText(name, fields_.defaultEnvironmentName));
}

HRESULT GPParameterBase::put_DisplayOrder(LONG order)
{
    fields_.displayOrder = order;
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_Altered(VARIANT_BOOL altered)
{
    fields_.altered = altered ? VARIANT_TRUE : VARIANT_FALSE;
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_HasBeenValidated(VARIANT_BOOL validated)
{
    fields_.hasBeenValidated = validated ? VARIANT_TRUE : VARIANT_FALSE;
    return Changed(S_OK);
}

// Appends without looking for duplicates: adding the same name twice gives two entries. A null or
// empty name is ignored with S_OK and does not mark the parameter as changed, in line with TextsOf
// and both readers, which drop empty names.
HRESULT GPParameterBase::AddDependency(BSTR name)
{
    if (SysStringLen(name) == 0)
        return S_OK;
    return Changed(kavo::Boundary([&] {
        fields_.dependencies.emplace_back(BstrView(name));
        return S_OK;
    }));
}

HRESULT GPParameterBase::put_Category(BSTR category) { return Changed(StoreText(category, fields_.category)); }

HRESULT GPParameterBase::putref_ChoiceList(IGPChoiceList* choices)
{
    fields_.choiceList = ComPtr<IGPChoiceList>(choices);
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_Managed(VARIANT_BOOL managed)
{
    fields_.managed = managed ? VARIANT_TRUE : VARIANT_FALSE;
    return Changed(S_OK);
}

HRESULT GPParameterBase::putref_Schema(IGPSchema* schema)
{
    fields_.schema = ComPtr<IGPSchema>(schema);
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_SymbologyLayer(BSTR layer) { return Changed(StoreText(layer, fields_.symbologyLayer)); }

// Keeps the caller's list itself, so elements added to it later show up here as well. Assign
// differs in that it builds a list of its own through CopyCharts.
HRESULT GPParameterBase::put_ChartCIMs(IArray* charts)
{
    fields_.chartCIMs = ComPtr<IArray>(charts);
    return Changed(S_OK);
}

HRESULT GPParameterBase::put_AddToMap(VARIANT_BOOL addToMap)
{
    fields_.addToMap = addToMap ? VARIANT_TRUE : VARIANT_FALSE;
    return Changed(S_OK);
}

// --- IClone ----------------------------------------------------------------------

HRESULT GPParameterBase::Clone(IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    // The class is asked of the object itself, so a derived class gets a copy of its own kind and
    // the base needs no knowledge of it. That class must be creatable from its identifier and
    // offer IClone.
    CLSID clsid = GUID_NULL;
    RETURN_IF_FAILED(static_cast<IPersistStream*>(this)->GetClassID(&clsid));
    ComPtr<IClone> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(clsid, made)) || !made);
    // The new object stays in the local pointer until Assign has succeeded, so a failure releases
    // it and the caller receives no half-filled copy.
    RETURN_IF_FAILED(made->Assign(static_cast<IClone*>(this)));
    *copy = made.detach();
    return S_OK;
}

// Every field of another parameter through its getters, objects copied as
// Assign copies them.
HRESULT GPParameterBase::FieldsOf(IUnknown* source, Fields& read)
{
    // Reading through the interface and not through fields_ lets the source be any class that
    // implements IGPParameter3. On failure read may be partly filled, so the caller has to discard
    // it.
    auto getters = QueryAs<IGPParameter3>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, getters);
    return kavo::Boundary([&]() -> HRESULT {
        BString text;
        RETURN_IF_FAILED(getters->get_Name(text.put()));
        read.name = text.view();
        RETURN_IF_FAILED(getters->get_DisplayName(text.put()));
        read.displayName = text.view();
        RETURN_IF_FAILED(getters->get_Direction(&read.direction));
        ComPtr<IGPDataType> type;
        RETURN_IF_FAILED(getters->get_DataType(type.put()));
        RETURN_IF_FAILED(CopyOf(type.get(), read.dataType));
        RETURN_IF_FAILED(getters->get_ParameterType(&read.parameterType));
        ComPtr<IEnumBSTR> dependencies;
        RETURN_IF_FAILED(getters->get_ParameterDependencies(dependencies.put()));
        RETURN_IF_FAILED(TextsOf(dependencies.get(), read.dependencies));
        ComPtr<IGPDomain> domain;
        RETURN_IF_FAILED(getters->get_Domain(domain.put()));
        RETURN_IF_FAILED(CopyOf(domain.get(), read.domain));
        RETURN_IF_FAILED(getters->get_Enabled(&read.enabled));
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(getters->get_Value(value.put()));
        // A value that is a variable is shared, so source and copy go on referring to the same
        // variable object; cloning it would cut that tie. Other values are copied with CopyOf and
        // can then change independently.
        if (QueryAs<IGPVariable>(value.get()))
            read.value = value;
        else
            RETURN_IF_FAILED(CopyOf(value.get(), read.value));
        ComPtr<IUID> control;
        RETURN_IF_FAILED(getters->get_ControlCLSID(control.put()));
        read.control = GuidOf(control.get());
        RETURN_IF_FAILED(getters->get_DefaultEnvironmentName(text.put()));
        read.defaultEnvironmentName = text.view();
        RETURN_IF_FAILED(getters->get_DisplayOrder(&read.displayOrder));
        RETURN_IF_FAILED(getters->get_Altered(&read.altered));
        RETURN_IF_FAILED(getters->get_HasBeenValidated(&read.hasBeenValidated));
        RETURN_IF_FAILED(getters->get_Category(text.put()));
        read.category = text.view();
        ComPtr<IGPChoiceList> choices;
        RETURN_IF_FAILED(getters->get_ChoiceList(choices.put()));
        RETURN_IF_FAILED(CopyOf(choices.get(), read.choiceList));
        RETURN_IF_FAILED(getters->get_Managed(&read.managed));
        ComPtr<IGPSchema> schema;
        RETURN_IF_FAILED(getters->get_Schema(schema.put()));
        RETURN_IF_FAILED(CopyOf(schema.get(), read.schema));
        RETURN_IF_FAILED(getters->get_SymbologyLayer(text.put()));
        read.symbologyLayer = text.view();
        ComPtr<IArray> charts;
        RETURN_IF_FAILED(getters->get_ChartCIMs(charts.put()));
        RETURN_IF_FAILED(CopyCharts(charts.get(), read.chartCIMs));
        return getters->get_AddToMap(&read.addToMap);
    });
}

// The source must offer IGPParameterEdit3, although its fields are read through IGPParameter3.
// Assigning a parameter to itself works, because everything is read before anything is replaced;
// its cloned members are then swapped for copies.
HRESULT GPParameterBase::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    RETURN_HR_IF(E_INVALIDARG, !QueryAs<IGPParameterEdit3>(source));
    Fields read;
    RETURN_IF_FAILED(FieldsOf(source, read));
    // From here nothing can fail. The previous members move into read and are released when it
    // goes out of scope.
    std::swap(fields_, read);
    return Changed(S_OK);
}

HRESULT GPParameterBase::SameFields(const Fields& other, bool& same)
{
    const Fields& own = fields_;
    // Plain members are compared first, so most differences are found without calling into other
    // objects. Texts must match exactly, case included, and the dependencies in order: a, b is not
    // equal to b, a. The altered and validated flags count too, so two parameters with the same
    // definition but different state are unequal.
    same = own.name == other.name && own.displayName == other.displayName && own.direction == other.direction &&
           own.parameterType == other.parameterType && own.dependencies == other.dependencies &&
           own.enabled == other.enabled && own.control == other.control &&
           own.defaultEnvironmentName == other.defaultEnvironmentName && own.displayOrder == other.displayOrder &&
           own.altered == other.altered && own.hasBeenValidated == other.hasBeenValidated &&
           own.category == other.category && own.managed == other.managed &&
           own.symbologyLayer == other.symbologyLayer && own.addToMap == other.addToMap;
    if (!same)
        return S_OK;
    // These members go through SameObject in turn, and the first difference ends the comparison.
    // The chart list is left out because it is compared element by element in SameCharts.
    const std::pair<IUnknown*, IUnknown*> objects[] = {
        {own.dataType.get(), other.dataType.get()},     {own.domain.get(), other.domain.get()},
        {own.value.get(), other.value.get()},           {own.choiceList.get(), other.choiceList.get()},
        {own.schema.get(), other.schema.get()},
    };
    for (const auto& [a, b] : objects) {
        RETURN_IF_FAILED(SameObject(a, b, same));
        if (!same)
            return S_OK;
    }
    return SameCharts(own.chartCIMs.get(), other.chartCIMs.get(), same);
}

HRESULT GPParameterBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    // Something that is not a parameter is an ordinary unequal answer with S_OK, not an error.
    if (!QueryAs<IGPParameter3>(other))
        return S_OK;
    // A parameter always equals itself; deciding that here saves reading the fields and possibly
    // storing held objects just to compare them.
    if (IsSameObject(static_cast<IGPParameter3*>(this), other)) {
        *equal = VARIANT_TRUE;
        return S_OK;
    }
    // The other's fields as they stand, objects shared rather than copied.
    auto getters = QueryAs<IGPParameter3>(other);
    // FieldsOf would clone the objects for nothing. Holding the originals also keeps their
    // identity, which SameObject tests for objects without IClone.
    Fields theirs;
    RETURN_IF_FAILED(kavo::Boundary([&]() -> HRESULT {
        BString text;
        RETURN_IF_FAILED(getters->get_Name(text.put()));
        theirs.name = text.view();
        RETURN_IF_FAILED(getters->get_DisplayName(text.put()));
        theirs.displayName = text.view();
        RETURN_IF_FAILED(getters->get_Direction(&theirs.direction));
        RETURN_IF_FAILED(getters->get_DataType(theirs.dataType.put()));
        RETURN_IF_FAILED(getters->get_ParameterType(&theirs.parameterType));
        ComPtr<IEnumBSTR> dependencies;
        RETURN_IF_FAILED(getters->get_ParameterDependencies(dependencies.put()));
        RETURN_IF_FAILED(TextsOf(dependencies.get(), theirs.dependencies));
        RETURN_IF_FAILED(getters->get_Domain(theirs.domain.put()));
        RETURN_IF_FAILED(getters->get_Enabled(&theirs.enabled));
        RETURN_IF_FAILED(getters->get_Value(theirs.value.put()));
        ComPtr<IUID> control;
        RETURN_IF_FAILED(getters->get_ControlCLSID(control.put()));
        theirs.control = GuidOf(control.get());
        RETURN_IF_FAILED(getters->get_DefaultEnvironmentName(text.put()));
        theirs.defaultEnvironmentName = text.view();
        RETURN_IF_FAILED(getters->get_DisplayOrder(&theirs.displayOrder));
        RETURN_IF_FAILED(getters->get_Altered(&theirs.altered));
        RETURN_IF_FAILED(getters->get_HasBeenValidated(&theirs.hasBeenValidated));
        RETURN_IF_FAILED(getters->get_Category(text.put()));
        theirs.category = text.view();
        RETURN_IF_FAILED(getters->get_ChoiceList(theirs.choiceList.put()));
        RETURN_IF_FAILED(getters->get_Managed(&theirs.managed));
        RETURN_IF_FAILED(getters->get_Schema(theirs.schema.put()));
        RETURN_IF_FAILED(getters->get_SymbologyLayer(text.put()));
        theirs.symbologyLayer = text.view();
        RETURN_IF_FAILED(getters->get_ChartCIMs(theirs.chartCIMs.put()));
        return getters->get_AddToMap(&theirs.addToMap);
    }));
    bool same = false;
    RETURN_IF_FAILED(SameFields(theirs, same));
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// --- IPersistStream ---------------------------------------------------------------

HRESULT GPParameterBase::WriteFields(IStream* stream)
{
    const Fields& f = fields_;
    RETURN_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_IF_FAILED(WriteText(stream, f.name));
    RETURN_IF_FAILED(WriteText(stream, f.displayName));
    // Enumerations go out as LONG, which fixes their width in the stream and matches the LONG
    // variables they are read into.
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(f.direction)));
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(f.parameterType)));
    RETURN_IF_FAILED(WriteDataType(stream, f.dataType.get()));
    // The count comes before the names so that ReadFields knows how many texts to take before the
    // domain begins.
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(f.dependencies.size())));
    for (const auto& dependency : f.dependencies)
        RETURN_IF_FAILED(WriteText(stream, dependency));
    RETURN_IF_FAILED(SaveObject(stream, f.domain.get(), FALSE));
    RETURN_IF_FAILED(WriteFlag(stream, f.enabled));
    RETURN_IF_FAILED(SaveObject(stream, f.value.get(), FALSE));
    RETURN_IF_FAILED(OxStreamWrite(stream, f.control));
    RETURN_IF_FAILED(WriteText(stream, f.defaultEnvironmentName));
    RETURN_IF_FAILED(OxStreamWrite(stream, f.displayOrder));
    RETURN_IF_FAILED(WriteFlag(stream, f.altered));
    RETURN_IF_FAILED(WriteFlag(stream, f.hasBeenValidated));
    RETURN_IF_FAILED(WriteText(stream, f.category));
    RETURN_IF_FAILED(SaveObject(stream, f.choiceList.get(), FALSE));
    RETURN_IF_FAILED(WriteFlag(stream, f.managed));
    RETURN_IF_FAILED(SaveObject(stream, f.schema.get(), FALSE));
    RETURN_IF_FAILED(WriteText(stream, f.symbologyLayer));
    // The count also records whether there is a list: -1 means none, 0 an empty one. With no list
    // -1 is written and the loop does not run; with two charts 2 is written, followed by two
    // objects.
    LONG charts = -1;
    if (f.chartCIMs)
        RETURN_IF_FAILED(f.chartCIMs->get_Count(&charts));
    RETURN_IF_FAILED(OxStreamWrite(stream, charts));
    for (LONG i = 0; i < charts; ++i) {
        ComPtr<IUnknown> chart;
        RETURN_IF_FAILED(f.chartCIMs->get_Element(i, chart.put()));
        RETURN_IF_FAILED(SaveObject(stream, chart.get(), FALSE));
    }
    return WriteFlag(stream, f.addToMap);
}

// Expects a newly made Fields, since dependencies are appended and not replaced. On failure f may
// be partly filled; Load reads into a local one for that reason.
HRESULT GPParameterBase::ReadFields(IStream* stream, Fields& f)
{
    SHORT version = 0;
    RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
    RETURN_IF_FAILED(ReadText(stream, f.name));
    RETURN_IF_FAILED(ReadText(stream, f.displayName));
    LONG direction = 0;
    LONG parameterType = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, direction));
    RETURN_IF_FAILED(OxStreamRead(stream, parameterType));
    // Both numbers are checked before the casts, so damaged data is refused and does not end up as
    // an enumeration value that the setters would reject.
    RETURN_HR_IF(E_FAIL, !ValidDirection(direction) || !ValidParameterType(parameterType));
    f.direction = static_cast<kavoGPParameterDirection>(direction);
    f.parameterType = static_cast<kavoGPParameterType>(parameterType);
    RETURN_IF_FAILED(ReadDataType(stream, f.dataType));
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    // A negative count would skip the loop and let the rest be read as if there were no
    // dependencies.
    RETURN_HR_IF(E_FAIL, count < 0);
    // An empty name is no dependency, as in every other way one is given.
    for (LONG i = 0; i < count; ++i) {
        // The text is read even when it turns out empty, because its place in the stream has to be
        // passed. A count of 3 with a, an empty text and b gives the two dependencies a and b.
        std::wstring dependency;
        RETURN_IF_FAILED(ReadText(stream, dependency));
        if (!dependency.empty())
            f.dependencies.push_back(std::move(dependency));
    }
    RETURN_IF_FAILED(LoadObject(stream, f.domain));
    RETURN_IF_FAILED(ReadFlag(stream, f.enabled));
    RETURN_IF_FAILED(LoadObject(stream, f.value));
    RETURN_IF_FAILED(OxStreamRead(stream, f.control));
    RETURN_IF_FAILED(ReadText(stream, f.defaultEnvironmentName));
    RETURN_IF_FAILED(OxStreamRead(stream, f.displayOrder));
    RETURN_IF_FAILED(ReadFlag(stream, f.altered));
    RETURN_IF_FAILED(ReadFlag(stream, f.hasBeenValidated));
    RETURN_IF_FAILED(ReadText(stream, f.category));
    RETURN_IF_FAILED(LoadObject(stream, f.choiceList));
    RETURN_IF_FAILED(ReadFlag(stream, f.managed));
    RETURN_IF_FAILED(LoadObject(stream, f.schema));
    RETURN_IF_FAILED(ReadText(stream, f.symbologyLayer));
    LONG charts = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, charts));
    // -1 is the mark for no list, so it is let through and leaves chartCIMs null; anything lower
    // cannot come from WriteFields.
    RETURN_HR_IF(E_FAIL, charts < -1);
    // The array is created for a count of 0 as well, which keeps an empty list distinct from an
    // absent one. SameCharts would otherwise find a reloaded parameter different from its source.
    if (charts >= 0) {
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, f.chartCIMs)) || !f.chartCIMs);
        for (LONG i = 0; i < charts; ++i) {
            ComPtr<IUnknown> chart;
            RETURN_IF_FAILED(LoadObject(stream, chart));
            RETURN_IF_FAILED(f.chartCIMs->Add(chart.get()));
        }
    }
    return ReadFlag(stream, f.addToMap);
}

HRESULT GPParameterBase::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return kavo::Boundary([&]() -> HRESULT {
        Fields read;
        RETURN_FAIL_IF_FAILED(ReadFields(stream, read));
        // Reached once the last member has been read; a stream that ends early therefore leaves
        // the parameter as it was, with dirty_ untouched. Afterwards the fields match the stream,
        // so dirty_ is cleared.
        std::swap(fields_, read);
        dirty_ = false;
        return S_OK;
    });
}

// dirty_ is cleared after a successful write and if the caller asks for it. A caller writing a
// mere copy, as SavedForm does, passes FALSE.
HRESULT GPParameterBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(kavo::Boundary([&] { return WriteFields(stream); }));
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

// --- IXMLSerialize ------------------------------------------------------------------

HRESULT GPParameterBase::WriteFields(IXMLSerializeData* data)
{
    const Fields& f = fields_;
    RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
    RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
    RETURN_IF_FAILED(AddText(data, L"Name", f.name));
    RETURN_IF_FAILED(AddText(data, L"DisplayName", f.displayName));
    RETURN_IF_FAILED(AddNumber(data, L"Direction", f.direction));
    RETURN_IF_FAILED(AddNumber(data, L"ParameterType", f.parameterType));
    if (f.dataType) {
        // The data type is stored by its name object, as in the stream, and opened again through
        // OpenDataType on reading.
        ComPtr<IName> name;
        RETURN_IF_FAILED(f.dataType->get_FullName(name.put()));
        RETURN_IF_FAILED(AddObjectIfHeld(data, L"DataTypeName", name.get()));
    }
    // The names are packed into a string array because that can be added as one child. It is
    // written even with no dependencies, as an empty array.
    ComPtr<IStringArray> dependencies;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_StringArrayObject, dependencies)) || !dependencies);
    for (const auto& dependency : f.dependencies)
        RETURN_IF_FAILED(dependencies->Add(BString(dependency).get()));
    RETURN_IF_FAILED(AddObjectIfHeld(data, L"ParamDependencyArray", dependencies.get()));
    RETURN_IF_FAILED(AddObjectIfHeld(data, L"Domain", f.domain.get()));
    RETURN_IF_FAILED(AddFlag(data, L"Enabled", f.enabled));
    RETURN_IF_FAILED(AddObjectIfHeld(data, L"Value", f.value.get()));
    ComPtr<IUID> control;
    RETURN_IF_FAILED(NewUID(f.control, control.put()));
    RETURN_IF_FAILED(AddObjectIfHeld(data, L"ControlCLSID", control.get()));
    RETURN_IF_FAILED(AddText(data, L"DefaultEnvironmentName", f.defaultEnvironmentName));
    RETURN_IF_FAILED(AddNumber(data, L"DisplayOrder", f.displayOrder));
    RETURN_IF_FAILED(AddFlag(data, L"Altered", f.altered));
    RETURN_IF_FAILED(AddFlag(data, L"HasBeenValidated", f.hasBeenValidated));
    RETURN_IF_FAILED(AddText(data, L"Category", f.category));
    RETURN_IF_FAILED(AddObjectIfHeld(data, L"ChoiceList", f.choiceList.get()));
    RETURN_IF_FAILED(AddFlag(data, L"Managed", f.managed));
    RETURN_IF_FAILED(AddObjectIfHeld(data, L"Schema", f.schema.get()));
    RETURN_IF_FAILED(AddText(data, L"SymbologyLayer", f.symbologyLayer));
    // The list goes out as a single object, so no count is needed: an absent list has no child, an
    // empty one has a child without elements.
    RETURN_IF_FAILED(AddObjectIfHeld(data, L"ChartCIMs", f.chartCIMs.get()));
    return AddFlag(data, L"AddToMap", f.addToMap);
}

// Lenient about what is missing: an absent text, number or flag keeps the value f came with. Like
// the stream reader it appends dependencies, so f must be newly made.
HRESULT GPParameterBase::ReadFields(IXMLSerializeData* data, Fields& f)
{
    RETURN_IF_FAILED(ReadXmlText(data, L"Name", f.name));
    RETURN_IF_FAILED(ReadXmlText(data, L"DisplayName", f.displayName));
    // The variables start from the values in f, so when a child is absent the check below tests
    // that starting value and the same value is stored back.
    LONG direction = f.direction;
    LONG parameterType = f.parameterType;
    RETURN_IF_FAILED(ReadXmlNumber(data, L"Direction", direction));
    RETURN_IF_FAILED(ReadXmlNumber(data, L"ParameterType", parameterType));
    RETURN_HR_IF(E_FAIL, !ValidDirection(direction) || !ValidParameterType(parameterType));
    f.direction = static_cast<kavoGPParameterDirection>(direction);
    f.parameterType = static_cast<kavoGPParameterType>(parameterType);
    ComPtr<IName> typeName;
    RETURN_IF_FAILED(ReadXmlObject(data, L"DataTypeName", L"GPDataTypeName", typeName));
    // Called even when the child is absent; the null name then leaves the data type null.
    RETURN_IF_FAILED(OpenDataType(typeName.get(), f.dataType));
    ComPtr<IStringArray> dependencies;
    RETURN_IF_FAILED(ReadXmlObject(data, L"ParamDependencyArray", L"ArrayOfString", dependencies));
    // Stays 0 when the array is absent, so the loop does not run and the null pointer is not
    // touched.
    LONG count = 0;
    if (dependencies)
        RETURN_IF_FAILED(dependencies->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString dependency;
        RETURN_IF_FAILED(dependencies->get_Element(i, dependency.put()));
        if (!dependency.empty())
            f.dependencies.emplace_back(dependency.view());
    }
    RETURN_IF_FAILED(ReadXmlObject(data, L"Domain", L"GPDomain", f.domain));
    RETURN_IF_FAILED(ReadXmlFlag(data, L"Enabled", f.enabled));
    RETURN_IF_FAILED(ReadXmlObject(data, L"Value", L"GPValue", f.value));
    ComPtr<IUID> control;
    RETURN_IF_FAILED(ReadXmlObject(data, L"ControlCLSID", L"UID", control));
    // Assigned in every case, unlike the texts and flags: without the child the identifier becomes
    // GUID_NULL, which is what WriteFields expressed by leaving the child out.
    f.control = GuidOf(control.get());
    RETURN_IF_FAILED(ReadXmlText(data, L"DefaultEnvironmentName", f.defaultEnvironmentName));
    RETURN_IF_FAILED(ReadXmlNumber(data, L"DisplayOrder", f.displayOrder));
    RETURN_IF_FAILED(ReadXmlFlag(data, L"Altered", f.altered));
    RETURN_IF_FAILED(ReadXmlFlag(data, L"HasBeenValidated", f.hasBeenValidated));
    RETURN_IF_FAILED(ReadXmlText(data, L"Category", f.category));
    RETURN_IF_FAILED(ReadXmlObject(data, L"ChoiceList", L"GPChoiceList", f.choiceList));
    RETURN_IF_FAILED(ReadXmlFlag(data, L"Managed", f.managed));
    RETURN_IF_FAILED(ReadXmlObject(data, L"Schema", L"GPSchema", f.schema));
    RETURN_IF_FAILED(ReadXmlText(data, L"SymbologyLayer", f.symbologyLayer));
    RETURN_IF_FAILED(ReadXmlObject(data, L"ChartCIMs", L"ArrayOfObject", f.chartCIMs));
    return ReadXmlFlag(data, L"AddToMap", f.addToMap);
}

// Leaves dirty_ alone, since writing XML does not bring the stored stream up to date.
HRESULT GPParameterBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&] { return WriteFields(data); });
}

HRESULT GPParameterBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        Fields read;
        RETURN_IF_FAILED(ReadFields(data, read));
        std::swap(fields_, read);
        // Set to true where Load sets false: the fields now come from XML, so no stream is known
        // to hold them and a later save is still due.
        dirty_ = true;
        return S_OK;
    });
}
