/*
 * Base part of name objects: four texts, a factory and a dirty flag, kept in a stream or in XML.
 * The factory exists in two forms, the live object and the identifier of its class; only the
 * identifier is saved, and the object is created from it when first asked for. Setters mark the
 * name as modified after the store succeeds. Both readers collect everything in locals and hand it
 * over in one step through TakePart, so a failed read leaves the name as it was. Load and Save
 * leave the dirty flag to LoadComplete and SaveComplete, which must follow them.
 */
#include "elemfound/GPName.h"

#include "com/errors.h"
#include "com/guid.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"

namespace {

constexpr SHORT kBaseStreamVersion = 1;
constexpr wchar_t kFactoryElement[] = L"FactoryCLSID";

// The elements of the four texts, in stream and XML order.
constexpr const wchar_t* kTextElements[] = {L"Name", L"DisplayName", L"Description", L"Category"};

HRESULT StoreText(BSTR text, String& member) noexcept
{
    return kavo::Boundary([&] {
        member = String::FromBSTR(text);
        return S_OK;
    });
}

// The identifier an IUID holds.
HRESULT GuidOf(IUID* uid, GUID& guid)
{
    // The class info interface gives the GUID directly. Any other IUID is read through its value,
    // which must be a string that CLSIDFromString can parse.
    if (auto info = QueryAs<IGPClassInfo>(uid))
        return info->GetGUID(&guid, nullptr);
    Variant text;
    RETURN_IF_FAILED(uid->get_Value(text.put()));
    RETURN_HR_IF(E_FAIL, text.vt() != VT_BSTR);
    return CLSIDFromString(text.get().bstrVal, &guid);
}

HRESULT NewUid(const GUID& guid, ComPtr<IUID>& uid)
{
    ComPtr<IGPClassInfo> info;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_UID, info));
    // A creation that reports success but gives no object is caught here, before the pointer is
    // used.
    RETURN_HR_IF_NULL(E_FAIL, info);
    RETURN_IF_FAILED(info->SetGUID(&guid, 0));
    uid = info.query<IUID>();
    return uid ? S_OK : E_NOINTERFACE;
}

// A text child; an absent one is the empty text.
HRESULT ReadText(IXMLSerializeData* data, const wchar_t* element, String& text)
{
    // The text is left untouched when the element is absent, so callers pass a new, empty String.
    LONG index = -1;
    if (data->FindElement(BString(element).get(), &index) != S_OK)
        return S_OK;
    BString read;
    RETURN_IF_FAILED(data->ReadText(index, read.put()));
    text = String::FromBSTR(read.get());
    return S_OK;
}

} // namespace

GPName::GPName() noexcept = default;

GPName::~GPName() = default;

// The name string and the name are one and the same text, so setting either changes both.
HRESULT GPName::put_NameString(BSTR text) { return put_Name(text); }

HRESULT GPName::get_NameString(BSTR* text) { return get_Name(text); }

HRESULT GPName::get_Name(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return name_.CopyTo(name);
}

HRESULT GPName::put_Name(BSTR name)
{
    RETURN_IF_FAILED(StoreText(name, name_));
    SetModified();
    return S_OK;
}

HRESULT GPName::get_DisplayName(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return displayName_.CopyTo(name);
}

HRESULT GPName::put_DisplayName(BSTR name)
{
    RETURN_IF_FAILED(StoreText(name, displayName_));
    SetModified();
    return S_OK;
}

HRESULT GPName::get_Description(BSTR* description)
{
    RETURN_IF_NULL_OUT(description);
    return description_.CopyTo(description);
}

HRESULT GPName::put_Description(BSTR description)
{
    RETURN_IF_FAILED(StoreText(description, description_));
    SetModified();
    return S_OK;
}

HRESULT GPName::get_Category(BSTR* category)
{
    RETURN_IF_NULL_OUT(category);
    return category_.CopyTo(category);
}

HRESULT GPName::put_Category(BSTR category)
{
    RETURN_IF_FAILED(StoreText(category, category_));
    SetModified();
    return S_OK;
}

HRESULT GPName::get_Factory(IUnknown** factory)
{
    CLEAR_OUT_OR_RETURN(factory);
    // The result of ResolveFactory is passed on: S_OK with a factory, or S_FALSE with a null
    // pointer when neither an object nor a class is known.
    const HRESULT resolved = ResolveFactory();
    RETURN_IF_FAILED(resolved);
    if (!factory_)
        return S_FALSE;
    *factory = ComPtr<IUnknown>(factory_).detach();
    return resolved;
}

HRESULT GPName::putref_Factory(IUnknown* factory)
{
    factory_ = ComPtr<IUnknown>(factory);
    SetModified();
    // The object itself is not saved, so its class is noted now to let a reloaded name create the
    // factory again.
    return factory ? RecordFactoryClass() : S_OK;
}

// Creates the factory from its recorded class at first need and keeps it, so later calls give the
// same object. An object already held wins over the recorded class.
HRESULT GPName::ResolveFactory()
{
    if (factory_)
        return S_OK;
    if (!factoryClass_)
        return S_FALSE;
    GUID clsid{};
    RETURN_IF_FAILED(GuidOf(factoryClass_.get(), clsid));
    ComPtr<IUnknown> created;
    RETURN_IF_FAILED(OxCreateInstance(clsid, created));
    RETURN_HR_IF_NULL(E_FAIL, created);
    factory_ = std::move(created);
    return S_OK;
}

HRESULT GPName::RecordFactoryClass()
{
    CLSID clsid = GUID_NULL;
    // IClassID is preferred; IPersist is asked only when the factory does not offer it.
    if (auto classId = QueryAs<IClassID>(factory_.get())) {
        RETURN_IF_FAILED(classId->GetCLSID(&clsid));
    } else if (auto persist = QueryAs<IPersist>(factory_.get())) {
        RETURN_IF_FAILED(persist->GetClassID(&clsid));
    } else {
        return S_OK;
    }
    ComPtr<IUID> uid;
    RETURN_IF_FAILED(NewUid(clsid, uid));
    factoryClass_ = std::move(uid);
    return S_OK;
}

// Sets the order shared by Load, Save and both XML methods. It must match kTextElements index by
// index, and changing it changes the stream layout.
std::array<String*, 4> GPName::Texts() noexcept { return {&name_, &displayName_, &description_, &category_}; }

// Cannot fail, so the name never ends up half replaced. The live factory is dropped because it
// belongs to the former class; the next get_Factory creates one from the new identifier.
void GPName::TakePart(PartTexts& texts, ComPtr<IUID> factoryClass) noexcept
{
    const auto members = Texts();
    for (std::size_t i = 0; i < members.size(); ++i)
        *members[i] = std::move(texts[i]);
    factoryClass_ = std::move(factoryClass);
    factory_.reset();
}

HRESULT GPName::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return kavo::Boundary([&]() -> HRESULT {
        SHORT version = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kBaseStreamVersion));
        PartTexts texts;
        for (String& text : texts)
            RETURN_FAIL_IF_FAILED(text.Read(stream));
        ComPtr<IUID> factoryClass;
        // The factory identifier follows the four texts, just as Save writes it.
        RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_UID}, factoryClass));
        TakePart(texts, std::move(factoryClass));
        return S_OK;
    });
}

HRESULT GPName::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kBaseStreamVersion));
    for (const String* text : Texts())
        RETURN_FAIL_IF_FAILED(text->Write(stream));
    // Written even when no factory class is known, so the stream always has this last entry for
    // Load to read. The name's own dirty flag is not changed here.
    return SaveObject(stream, factoryClass_.get(), clearDirty);
}

HRESULT GPName::LoadComplete() noexcept
{
    dirty_ = false;
    return S_OK;
}

HRESULT GPName::SaveComplete(BOOL clearDirty) noexcept
{
    // Without clearDirty, as when saving a copy, the name still counts as modified.
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

HRESULT GPName::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        const auto texts = Texts();
        for (std::size_t i = 0; i < texts.size(); ++i)
            RETURN_IF_FAILED(data->AddText(BString(kTextElements[i]).get(), BString(texts[i]->view()).get()));
        // With no factory class the element is left out, and Deserialize takes its absence as no
        // class.
        if (!factoryClass_)
            return S_OK;
        GUID clsid{};
        RETURN_IF_FAILED(GuidOf(factoryClass_.get(), clsid));
        // The braced form of a GUID has 38 characters and a terminating null, 39 in all, so 40 is
        // enough.
        OLECHAR text[40];
        StringFromGUID2(clsid, text, 40);
        return data->AddText(BString(kFactoryElement).get(), BString(text).get());
    });
}

HRESULT GPName::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        PartTexts texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            RETURN_FAIL_IF_FAILED(ReadText(data, kTextElements[i], texts[i]));
        String factoryText;
        RETURN_FAIL_IF_FAILED(ReadText(data, kFactoryElement, factoryText));
        ComPtr<IUID> factoryClass;
        // CLSIDFromString is given only a non-empty text; otherwise the identifier stays null and
        // TakePart clears the old one.
        if (!factoryText.empty()) {
            GUID clsid{};
            RETURN_FAIL_IF_FAILED(CLSIDFromString(factoryText.c_str(), &clsid));
            RETURN_IF_FAILED(NewUid(clsid, factoryClass));
        }
        TakePart(texts, std::move(factoryClass));
        // Unlike a stream load, reading from XML leaves the name modified.
        SetModified();
        return S_OK;
    });
}
