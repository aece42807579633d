// Reads the model variable from arbitrary bytes: the first byte picks its
// stream form (IPersistStream::Load) or its XML form (Deserialize); the
// rest is the stream or the document. The thread's data type factory and a
// few value and type classes are installed, so that stored type names and
// values resolve. No exception may escape, the status must be a documented
// one, a refused input leaves the variable as it was, and a variable that
// was read writes a form that reads back to the same name, flag, type and
// value (a variant value holding an object has no stored form: its Save
// fails).
#include "ValueFuzzing.h"

#include "com/activation.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "framework/GPDataTypeFactory.h"
#include "server/ClassFactory.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace valuefuzzing;

template <class T>
void Install(const CLSID& clsid, const wchar_t* xmlType, IClassFactory* factory = new kavo::ClassFactory<T>())
{
    auto owned = ComPtr<IClassFactory>::attach(factory);
    VALUE_FUZZ_CHECK(CoRegisterPlatformClass(clsid, owned.get()) == S_OK);
    if (xmlType)
        VALUE_FUZZ_CHECK(RegisterXmlType(xmlType, clsid) == S_OK);
}

const bool g_installed = [] {
    Install<kavo::GPDataTypeFactory>(CLSID_GPDataTypeFactory, nullptr,
                                     new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>());
    Install<kavo::GPString>(kavo::CLSID_GPString, L"GPString");
    Install<kavo::GPStringType>(kavo::CLSID_GPStringType, nullptr);
    Install<kavo::GPDouble>(kavo::CLSID_GPDouble, L"GPDouble");
    Install<kavo::GPDoubleType>(kavo::CLSID_GPDoubleType, nullptr);
    Install<kavo::GPDate>(kavo::CLSID_GPDate, L"GPDate");
    Install<kavo::GPDateType>(kavo::CLSID_GPDateType, nullptr);
    Install<kavo::GPVariant>(kavo::CLSID_GPVariant, L"GPVariant");
    Install<kavo::GPVariantType>(kavo::CLSID_GPVariantType, nullptr);
    return true;
}();

ComPtr<IGPVariable> NewVariable()
{
    auto* object = new kavo::GPVariable(nullptr);
    auto variable = QueryAs<IGPVariable>(object->NonDelegatingUnknown());
    object->Release();
    return variable;
}

bool IsVariant(IGPValue* value)
{
    CLSID clsid{};
    return SUCCEEDED(QueryAs<IPersistStream>(value)->GetClassID(&clsid)) && clsid == kavo::CLSID_GPVariant;
}

// What a variable holds, as text: name, flag, type name and value text.
std::wstring Reading(IGPVariable* variable)
{
    BString name;
    VALUE_FUZZ_CHECK(variable->get_Name(name.put()) == S_OK);
    VARIANT_BOOL derived = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(variable->get_Derived(&derived) == S_OK);
    std::wstring reading = name.str() + (derived ? L"|derived|" : L"|plain|");
    ComPtr<IGPDataType> type;
    VALUE_FUZZ_CHECK(variable->get_DataType(type.put()) == S_OK);
    if (type) {
        BString typeName;
        VALUE_FUZZ_CHECK(type->get_Name(typeName.put()) == S_OK);
        reading += typeName.str();
    }
    reading += L'|';
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(variable->get_Value(value.put()) == S_OK);
    if (value) {
        BString text;
        const HRESULT printed = value->GetAsText(text.put());
        // A variant holding what has no text answers E_FAIL.
        VALUE_FUZZ_CHECK(printed == S_OK || printed == E_OUTOFMEMORY || (IsVariant(value.get()) && printed == E_FAIL));
        reading += SUCCEEDED(printed) ? text.str() : L"(no text)";
    }
    return reading;
}

// How the variable's value XML keeps what it holds: in full; not at all,
// with no "Value" (a date or text under the empty flag, whose emptiness is
// its member's and the flag only stops the XML form, or a date member that
// is no date); or as a nil "Value" (a variant holding VT_EMPTY or VT_NULL),
// which leaves a reader's value as it was; or, for a variant holding what
// XML cannot write, a variant with no "Value", which no reader takes back;
// or, for a date member of another type (a stream may hold one), the date
// it converts to, which reads back as a date and so prints otherwise.
enum class ValueXml { Full, LeftOut, Nil, Unwritable, Converted };

ValueXml ValueXmlOf(IGPVariable* variable)
{
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(variable->get_Value(value.put()) == S_OK);
    if (!value)
        return ValueXml::Full;
    const std::wstring xml = fuzztarget::XmlOf(value.get(), L"V");
    if (xml.find(L"<Value") == std::wstring::npos) {
        VARIANT_BOOL empty = VARIANT_TRUE;
        VALUE_FUZZ_CHECK(value->IsEmpty(&empty) == S_OK);
        return IsVariant(value.get()) && !empty ? ValueXml::Unwritable : ValueXml::LeftOut;
    }
    if (IsVariant(value.get()) && xml.find(L"<Value xsi:nil=\"true\"/>") != std::wstring::npos)
        return ValueXml::Nil;
    Variant member;
    if (auto date = QueryAs<IGPDate>(value.get()); date && SUCCEEDED(date->get_Value(member.put())) &&
                                                     member.vt() != VT_DATE)
        return ValueXml::Converted;
    return ValueXml::Full;
}

// The variant that the variable's value holds, or, with fresh, that a new
// value of its class holds.
Variant HeldVariant(IGPVariable* variable, bool fresh)
{
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(variable->get_Value(value.put()) == S_OK);
    if (fresh) {
        CLSID clsid{};
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(value.get())->GetClassID(&clsid) == S_OK);
        value = nullptr;
        VALUE_FUZZ_CHECK(OxCreateInstance(clsid, value) == S_OK);
    }
    Variant held;
    VALUE_FUZZ_CHECK(QueryAs<IGPVariant>(value.get())->get_Value(held.put()) == S_OK);
    return held;
}

// Whether the variable's value is a variant holding an object (its XML
// reader takes a "Value" child of a class's type as one): such a value has
// no stored form, so the variable's Save fails.
bool HoldsAnObject(IGPVariable* variable)
{
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(variable->get_Value(value.put()) == S_OK);
    if (!value || !IsVariant(value.get()))
        return false;
    const VARTYPE vt = HeldVariant(variable, false).vt();
    return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

bool HoldsControlCharacters(const std::wstring& text)
{
    for (const wchar_t c : text)
        if (c < 0x20 || (c >= 0xD800 && c < 0xE000) || c == 0xFFFE || c == 0xFFFF)
            return true;
    return false;
}

// A date within half a second of day 0, but not day 0 itself, prints as
// an empty time; XML keeps dates to the second, and day 0 prints as the
// member's own text, so such values are compared only through the stream.
bool RoundsToDayZero(IGPVariable* variable)
{
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(variable->get_Value(value.put()) == S_OK);
    auto date = QueryAs<IGPDate>(value.get());
    Variant held;
    if (!date || FAILED(date->get_Value(held.put())) || held.vt() != VT_DATE)
        return false;
    const double day = held.get().date;
    return day != 0.0 && std::fabs(day) * 86400.0 < 0.5;
}

ComPtr<IGPVariable> StartingVariable()
{
    auto variable = NewVariable();
    BString name(L"start");
    VALUE_FUZZ_CHECK(variable->put_Name(name.get()) == S_OK);
    return variable;
}

} // namespace

// The stored form (first byte even) and XML (odd) of variables: the
// starting one, and ones of each installed type holding a value, derived
// or not.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::vector<ComPtr<IGPVariable>> variables{StartingVariable()};
    struct Sample {
        const CLSID* type;
        const wchar_t* text;
    };
    for (const Sample& sample : {Sample{&kavo::CLSID_GPStringType, L"a <b> & 'c'"},
                                 Sample{&kavo::CLSID_GPDoubleType, L"-2.5"},
                                 Sample{&kavo::CLSID_GPDateType, L"1/2/2003 4:05:06 AM"},
                                 Sample{&kavo::CLSID_GPVariantType, L"7"}}) {
        ComPtr<IGPDataType> type;
        VALUE_FUZZ_CHECK(OxCreateInstance(*sample.type, type) == S_OK);
        ComPtr<IGPValue> value;
        VALUE_FUZZ_CHECK(type->CreateValue(BString(sample.text).get(), value.put()) == S_OK);
        auto variable = StartingVariable();
        VALUE_FUZZ_CHECK(variable->putref_DataType(type.get()) == S_OK);
        VALUE_FUZZ_CHECK(variable->putref_Value(value.get()) == S_OK);
        VALUE_FUZZ_CHECK(variable->put_Derived(variables.size() % 2 ? VARIANT_TRUE : VARIANT_FALSE) == S_OK);
        variables.push_back(variable);
    }
    for (const ComPtr<IGPVariable>& variable : variables) {
        seeds.Add(0, SavedBytes(variable.get()));
        seeds.Add(1, fuzztarget::Text::Characters, fuzztarget::XmlOf(variable.get(), L"Variable"));
    }
    AddXmlWords(seeds, fuzztarget::Text::Characters);
    seeds.Words(fuzztarget::Text::Characters, {L"GPVariable", L"<Name>", L"<Derived>", L"<DataType", L"GPStringType",
                                               L"GPDoubleType", L"GPDateType", L"GPVariantType"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || !g_installed)
        return 0;
    const bool asXml = data[0] % 2 == 1;
    try {
        ComPtr<IGPVariable> variable = StartingVariable();
        const std::wstring before = Reading(variable.get());
        HRESULT hr = E_FAIL;
        if (asXml) {
            std::wstring xml;
            for (std::size_t i = 1; i < size; ++i)
                xml += static_cast<wchar_t>(data[i]);
            hr = XmlDeserializeInto(xml.c_str(), variable.get());
            VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_NOINTERFACE ||
                             hr == E_OUTOFMEMORY);
        } else {
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
            hr = QueryAs<IPersistStream>(variable.get())->Load(stream.get());
            VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_ACCESSDENIED || hr == E_OUTOFMEMORY);
        }
        if (hr != S_OK) {
            VALUE_FUZZ_CHECK(Reading(variable.get()) == before);
            return 0;
        }
        const std::wstring read = Reading(variable.get());

        ComPtr<IStream> saved;
        VALUE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
        if (HoldsAnObject(variable.get())) {
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(variable.get())->Save(saved.get(), TRUE) == E_FAIL);
        } else {
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(variable.get())->Save(saved.get(), TRUE) == S_OK);
            VALUE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
            auto loaded = NewVariable();
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(loaded.get())->Load(saved.get()) == S_OK);
            VALUE_FUZZ_CHECK(Reading(loaded.get()) == read);
        }

        // XML holds no control characters: texts that have some are compared
        // only through the stream.
        BString xml;
        VALUE_FUZZ_CHECK(XmlSerializeObject(variable.get(), L"Variable", xml.put()) == S_OK);
        if (!HoldsControlCharacters(read) && !RoundsToDayZero(variable.get())) {
            auto again = NewVariable();
            const ValueXml valueXml = ValueXmlOf(variable.get());
            if (valueXml == ValueXml::Unwritable) {
                // The variant's XML reader refuses a missing "Value" and
                // leaves the variable as it was.
                const std::wstring fresh = Reading(again.get());
                VALUE_FUZZ_CHECK(XmlDeserializeInto(xml.c_str(), again.get()) == E_FAIL);
                VALUE_FUZZ_CHECK(Reading(again.get()) == fresh);
                return 0;
            }
            VALUE_FUZZ_CHECK(XmlDeserializeInto(xml.c_str(), again.get()) == S_OK);
            switch (valueXml) {
            case ValueXml::Full:
                VALUE_FUZZ_CHECK(Reading(again.get()) == read);
                break;
            case ValueXml::LeftOut:
            case ValueXml::Converted: {
                BString rewritten;
                VALUE_FUZZ_CHECK(XmlSerializeObject(again.get(), L"Variable", rewritten.put()) == S_OK);
                VALUE_FUZZ_CHECK(rewritten.view() == xml.view());
                break;
            }
            case ValueXml::Nil: {
                const std::wstring kept = Reading(again.get());
                VALUE_FUZZ_CHECK(kept.substr(0, kept.rfind(L'|')) == read.substr(0, read.rfind(L'|')));
                VALUE_FUZZ_CHECK(HeldVariant(again.get(), false) == HeldVariant(again.get(), true));
                break;
            }
            case ValueXml::Unwritable:
                break;
            }
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
