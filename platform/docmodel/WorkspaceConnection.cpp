// The document model's workspace connection: three parts, their XML form
// and their copy and comparison.
#include "docmodel/WorkspaceConnection.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"

#include <string_view>
#include <utility>

namespace {

// Keeps three values together as one unit and moves them between COM properties, XML and other
// objects. Deserialize and Assign fill a local set of parts first and move it into the member
// last, so a failed read changes nothing. Assign and IsEqual read the other object through its
// interface, so it need not be of this class. Static initialisation registers the class by class
// id and by XML type name. Apart from the class, a free function turns a factory word into its
// numeric code.
constexpr wchar_t kConnectionText[] = L"WorkspaceConnectionString";
constexpr wchar_t kFactory[] = L"WorkspaceFactory";
constexpr wchar_t kCompanion[] = L"FactoryCompanion";

struct Parts {
    BString connectionText;
    LONG factory = -1;
    BString companion;

    bool operator==(const Parts& other) const
    {
        return connectionText.view() == other.connectionText.view() && factory == other.factory &&
               companion.view() == other.companion.view();
    }
    // Fills the parts one getter at a time, so a failure can leave them half filled; callers pass
    // a local and drop it on failure. An object without the interface gives E_INVALIDARG.
    static HRESULT Of(IUnknown* object, Parts& parts)
    {
        auto connection = QueryAs<ICIMWorkspaceConnection>(object);
        RETURN_HR_IF_NULL(E_INVALIDARG, connection);
        RETURN_IF_FAILED(connection->get_WorkspaceConnectionString(parts.connectionText.put()));
        RETURN_IF_FAILED(connection->get_WorkspaceFactory(&parts.factory));
        return connection->get_FactoryCompanion(parts.companion.put());
    }
};

// The text of a child; an absent one is the empty text.
HRESULT ChildText(IXMLSerializeData* data, const wchar_t* name, BString& text)
{
    LONG index = -1;
    // Any result but S_OK, failures included, counts as absent and leaves the text untouched.
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    RETURN_HR_IF(E_INVALIDARG, FAILED(data->ReadText(index, text.put())));
    return S_OK;
}

HRESULT Keep(BString& into, BSTR text)
{
    return kavo::Boundary([&] {
        // The length comes from the BSTR itself, so embedded null characters are kept and a null
        // BSTR counts as length 0.
        into = BString(text, SysStringLen(text));
        return S_OK;
    });
}

class WorkspaceConnection final
    : public platform::PlatformObject<ICIMWorkspaceConnection, IXMLSerialize, IClone> {
public:
    WorkspaceConnection() = default;
    explicit WorkspaceConnection(Parts parts) : parts_(std::move(parts)) {}

    HRESULT get_WorkspaceConnectionString(BSTR* text) override { return parts_.connectionText.copy_to(text); }
    HRESULT put_WorkspaceConnectionString(BSTR text) override { return Keep(parts_.connectionText, text); }
    HRESULT get_WorkspaceFactory(LONG* kind) override
    {
        RETURN_IF_NULL_OUT(kind);
        *kind = parts_.factory;
        return S_OK;
    }
    HRESULT put_WorkspaceFactory(LONG kind) override
    {
        // -1 is accepted and clears the kind; -2 is refused and the old kind stays.
        RETURN_HR_IF(E_INVALIDARG, kind < -1);
        parts_.factory = kind;
        return S_OK;
    }
    HRESULT get_FactoryCompanion(BSTR* text) override { return parts_.companion.copy_to(text); }
    HRESULT put_FactoryCompanion(BSTR text) override { return Keep(parts_.companion, text); }

    // Empty texts and the kind -1 are left out.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        RETURN_IF_FAILED(data->SetTypeName(BString(kCIMWorkspaceConnectionXmlType).get()));
        if (!parts_.connectionText.empty())
            RETURN_IF_FAILED(data->AddText(BString(kConnectionText).get(), parts_.connectionText.get()));
        // Kind 0 is written, since only -1 means none.
        if (parts_.factory != -1)
            RETURN_IF_FAILED(data->AddInteger(BString(kFactory).get(), parts_.factory));
        if (!parts_.companion.empty())
            RETURN_IF_FAILED(data->AddText(BString(kCompanion).get(), parts_.companion.get()));
        return S_OK;
    }
    // An element that does not read leaves the connection as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        // Starts from defaults, not the current parts, so an element left out by Serialize reads
        // back as empty or -1.
        Parts parts;
        RETURN_IF_FAILED(ChildText(data, kConnectionText, parts.connectionText));
        RETURN_IF_FAILED(ChildText(data, kCompanion, parts.companion));
        // A missing kind stays -1, while one that is present but unreadable or below -1 refuses
        // the whole element.
        if (LONG index = -1; data->FindElement(BString(kFactory).get(), &index) == S_OK)
            RETURN_HR_IF(E_INVALIDARG, FAILED(data->ReadInteger(index, &parts.factory)) || parts.factory < -1);
        parts_ = std::move(parts);
        return S_OK;
    }

    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            *copy = static_cast<IClone*>(new WorkspaceConnection(parts_));
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        Parts parts;
        RETURN_IF_FAILED(Parts::Of(source, parts));
        parts_ = std::move(parts);
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        // A null, foreign or unreadable object is simply unequal: the answer is false with S_OK,
        // not an error.
        Parts parts;
        *equal = other && SUCCEEDED(Parts::Of(other, parts)) && parts == parts_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Asks for the same COM object, so a fresh clone is equal but not identical.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical =
            other && IsSameObject(static_cast<ICIMWorkspaceConnection*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // Private, so the object cannot live on the stack and ends through its reference count.
    ~WorkspaceConnection() override = default;
    Parts parts_;
};

// The XML type is registered only if the class registration succeeded.
const bool g_registered = SUCCEEDED(CoRegisterPlatformFunction(
                              CLSID_CIMWorkspaceConnection, &platform::CreatePlatformObject<WorkspaceConnection>)) &&
                          SUCCEEDED(RegisterXmlType(kCIMWorkspaceConnectionXmlType, CLSID_CIMWorkspaceConnection));

} // namespace

LONG CIMWorkspaceFactoryCode(const wchar_t* word)
{
    // A null word is looked up as an empty one.
    const std::wstring_view text = word ? std::wstring_view(word) : std::wstring_view();
    // Letter case is ignored and the first match in table order wins; an unknown word gives -1,
    // the same value as no kind.
    for (const CIMWorkspaceFactoryKind& known : kCIMWorkspaceFactoryKinds)
        if (kavo::EqualsNoCase(text, known.word))
            return known.code;
    return -1;
}
