/*
 * Keeps an ordered set of key declarations and carries it between memory, a binary stream, XML and
 * a live key-value type. AddKey is the one way into the list, so Load and Deserialize both empty
 * it and refill it through AddKey, and both drop what AddKey refuses. In XML each declaration
 * travels as a pair object that writes and reads its own three parts. Open turns the stored type
 * names into types on demand and leaves the list as it was.
 */
#include "tables/GPKeyValueTypeName.h"

#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <string>

namespace kavo {
namespace {

// Save writes this number first and Load refuses a higher one, so a change to the stream layout
// needs a new number here and a branch in Load.
constexpr SHORT kStreamVersion = 1;

// Serialize and Deserialize must agree on the element name; the type name is needed only on
// reading.
constexpr wchar_t kPairsElement[] = L"KeyValueTypeNamePairs";
constexpr wchar_t kPairsType[] = L"ArrayOfGPKeyValueTypeNamePair";

} // namespace

// --- IName -------------------------------------------------------------------------

HRESULT GPKeyValueTypeName::put_NameString(BSTR) { return S_OK; }

HRESULT GPKeyValueTypeName::get_NameString(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

// Each stored type name is opened in list order and its type is declared on a fresh key-value
// type, so two calls give two separate objects.
HRESULT GPKeyValueTypeName::Open(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    ComPtr<IGPKeyValueType> type;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPKeyValueType, type)) || !type);
    for (const auto& [key, declaration] : keys_) {
        auto name = QueryAs<IName>(declaration.typeName.get());
        ComPtr<IUnknown> opened;
        // A failure costs only its own key: with declarations A, B and C where B does not open,
        // the type gets A and C and the call still succeeds.
        if (!name || FAILED(name->Open(opened.put())))
            continue;
        // An opened object that is no data type is left out in the same way.
        if (auto keyType = QueryAs<IGPDataType>(opened.get()))
            type->AddKey(BString(key).get(), keyType.get(), declaration.required ? VARIANT_TRUE : VARIANT_FALSE);
    }
    return QueryTo<IUnknown>(type, object);
}

// --- IGPKeyValueTypeName ----------------------------------------------------------------

HRESULT GPKeyValueTypeName::AddKey(BSTR key, IGPDataTypeName* typeName, VARIANT_BOOL required)
{
    // SysStringLen gives 0 for a null BSTR, so a null key and an empty one are refused alike. A
    // full list gives E_INVALIDARG too, while a repeated key gives E_FAIL.
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(key) == 0 || !typeName || keys_.Full());
    RETURN_HR_IF(E_FAIL, keys_.Find(BstrView(key)).has_value());
    return Boundary([&] {
        // The flag is narrowed to a bool: whatever is not VARIANT_FALSE counts as required and is
        // written back later as VARIANT_TRUE.
        keys_.Add(std::wstring(BstrView(key)), {ComPtr<IGPDataTypeName>(typeName), required != VARIANT_FALSE});
        return S_OK;
    });
}

// --- IPersistStream ------------------------------------------------------------------------

HRESULT GPKeyValueTypeName::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

// Reads the given number of declarations from the stream's present position and adds them in
// stream order.
HRESULT GPKeyValueTypeName::LoadDeclarations(IStream* stream, LONG count)
{
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPDataTypeName> typeName;
        SHORT required = 0;
        // All three parts are read, in the order Save writes them, before AddKey judges them. A
        // refused declaration therefore still leaves the stream at the start of the next one.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, key.put())) || FAILED(LoadObject(stream, typeName)) ||
                                 FAILED(OxStreamRead(stream, required)));
        AddKey(key.get(), typeName.get(), required); // a refused declaration is passed over
    }
    return S_OK;
}

HRESULT GPKeyValueTypeName::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, version));
    RETURN_HR_IF(E_FAIL, version > kStreamVersion);
    // A declaration takes its key, its type's name and a 16-bit flag. A
    // refused count leaves the declarations as they were.
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, kOxStreamLeastTextBytes + kOxStreamLeastObjectBytes + 2));
    // Without this the old keys would stay and make AddKey refuse the same keys from the stream. A
    // failure after this point leaves the declarations read so far.
    keys_.Clear();
    RETURN_IF_FAILED(Boundary([&] { return LoadDeclarations(stream, count); }));
    dirty_ = false;
    return S_OK;
}

HRESULT GPKeyValueTypeName::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    // The count goes before the declarations because Load takes its number of rounds from it.
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(keys_.size())));
    for (const auto& [key, declaration] : keys_) {
        // A SHORT, as LoadDeclarations reads it: -1 for a required key and 0 for an optional one.
        const SHORT required = declaration.required ? VARIANT_TRUE : VARIANT_FALSE;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWriteText(stream, key)) ||
                                 FAILED(SaveObject(stream, declaration.typeName.get(), clearDirty)) ||
                                 FAILED(OxStreamWrite(stream, required)));
    }
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

HRESULT GPKeyValueTypeName::GetSizeMax(ULARGE_INTEGER* size) { return OxMeasureSave(this, size); }

// --- IDocumentVersionSupport -----------------------------------------------------------------

HRESULT GPKeyValueTypeName::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kKeyValueSupportedFrom, version, supported);
}

// The result is S_OK even when the string type or its name cannot be had. The out pointer is then
// left cleared, so a caller has to test the pointer and not the status.
HRESULT GPKeyValueTypeName::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IGPDataType> stringType;
    ComPtr<IName> name;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPStringType, stringType)) && stringType &&
        SUCCEEDED(stringType->get_FullName(name.put())) && name)
        QueryTo<IUnknown>(name, replacement);
    return S_OK;
}

// --- IXMLSerialize, IXMLVersionSupport --------------------------------------------------------

HRESULT GPKeyValueTypeName::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        ComPtr<IArray> pairs;
        RETURN_IF_FAILED(NewXmlItemArray(GPKeyValueTypeNamePair::Identity.name, pairs));
        // Every declaration gets a pair object of its own, filled through the public setters.
        // put_Key refuses an empty key, but AddKey has kept such keys out of the list.
        for (const auto& [key, declaration] : keys_) {
            ComPtr<IGPKeyValueTypeNamePair> pair;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPKeyValueTypeNamePair, pair)) || !pair);
            RETURN_IF_FAILED(pair->put_Key(BString(key).get()));
            RETURN_IF_FAILED(pair->putref_Value(declaration.typeName.get()));
            RETURN_IF_FAILED(pair->put_Required(declaration.required ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(pairs->Add(pair.get()));
        }
        return XmlWriteObject(data, kPairsElement, pairs.get());
    });
}

HRESULT GPKeyValueTypeName::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // The list is emptied before anything is read, so a failing read leaves it empty. Load
    // differs: there a refused count keeps the old declarations.
    keys_.Clear();
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> pairs;
        const HRESULT read = XmlReadArray(data, kPairsElement, kPairsType, pairs);
        RETURN_IF_FAILED(read);
        // A success other than S_OK brings no pairs to read; the list stays empty and the call
        // succeeds.
        if (read != S_OK)
            return S_OK;
        return ForEachArrayItem<IGPKeyValueTypeNamePair>(pairs.get(), [&](IGPKeyValueTypeNamePair* pair) {
            BString key;
            ComPtr<IUnknown> typeName;
            VARIANT_BOOL required = VARIANT_FALSE;
            // A pair with an unreadable part is skipped. A value that is no data type name becomes
            // null in the query, and AddKey refuses it.
            if (SUCCEEDED(pair->get_Key(key.put())) && SUCCEEDED(pair->get_Value(typeName.put())) &&
                SUCCEEDED(pair->get_Required(&required)))
                AddKey(key.get(), QueryAs<IGPDataTypeName>(typeName.get()).get(), required); // refusals passed over
            // The result is S_OK whatever became of this pair, so that one bad pair does not end
            // the walk.
            return S_OK;
        });
    });
}

HRESULT GPKeyValueTypeName::get_MinNamespaceSupported(BSTR* xmlNamespace)
{
    RETURN_IF_NULL_OUT(xmlNamespace);
    return CopyToBstr(c_xml_ns_kavo_330, xmlNamespace);
}

// --- GPKeyValueTypeNamePair ------------------------------------------------------------------------

HRESULT GPKeyValueTypeNamePair::get_Key(BSTR* key)
{
    RETURN_IF_NULL_OUT(key);
    return key_.copy_to(key);
}

HRESULT GPKeyValueTypeNamePair::put_Key(BSTR key)
{
    // Null and empty keys are refused before the stored key is touched.
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(key) == 0);
    return Boundary([&] {
        key_ = BString(BstrView(key));
        return S_OK;
    });
}

HRESULT GPKeyValueTypeNamePair::get_Value(IUnknown** typeName)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, typeName);
    return typeName_.copy_to(typeName);
}

// Takes an object of any kind, or null, without asking whether it is a type name.
// GPKeyValueTypeName::Deserialize makes that query when it takes the value out.
HRESULT GPKeyValueTypeNamePair::putref_Value(IUnknown* typeName)
{
    typeName_ = ComPtr<IUnknown>(typeName);
    return S_OK;
}

HRESULT GPKeyValueTypeNamePair::get_Required(VARIANT_BOOL* required)
{
    RETURN_IF_NULL_OUT(required);
    *required = required_;
    return S_OK;
}

HRESULT GPKeyValueTypeNamePair::put_Required(VARIANT_BOOL required)
{
    required_ = required;
    return S_OK;
}

HRESULT GPKeyValueTypeNamePair::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        RETURN_IF_FAILED(XmlWriteBString(data, L"Key", key_));
        RETURN_IF_FAILED(XmlWriteObject(data, L"DataTypeName", typeName_.get()));
        return XmlWriteBool(data, L"Required", required_);
    });
}

// The parts are read into locals and stored together at the end, so a failing read leaves the pair
// as it was.
HRESULT GPKeyValueTypeNamePair::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        BString key;
        RETURN_IF_FAILED(XmlReadBString(data, L"Key", key));
        ComPtr<IUnknown> typeName;
        // An absent element fails here as well, since only S_OK is accepted.
        RETURN_HR_IF(E_FAIL, XmlReadObject(data, L"DataTypeName", L"GPDataTypeName", typeName) != S_OK);
        VARIANT_BOOL required = VARIANT_FALSE;
        RETURN_IF_FAILED(XmlReadBool(data, L"Required", required));
        key_ = std::move(key);
        // An object that is no data type name is stored as null and the read still succeeds; the
        // owning name then passes the pair over.
        typeName_ = ComPtr<IUnknown>(QueryAs<IGPDataTypeName>(typeName.get()).get());
        required_ = required;
        return S_OK;
    });
}

} // namespace kavo
