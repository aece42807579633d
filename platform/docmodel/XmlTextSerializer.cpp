// The document model's data connection and its text reader, as far as data
// connections go: the element with "WorkspacePath" and "Dataset" becomes a
// data connection, which writes itself back in that form and persists,
// copies and compares itself. The XML goes
// through the platform's element reader, which refuses document type
// declarations and entities. A text that is no XML is a connection text,
// "NAME=VALUE;NAME=VALUE", and becomes a property set.
#include "docmodel/DataConnection.h"

#include "WriteToText.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMGroupLayerDefinition.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/WorkspaceConnection.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "storefound/WorkspaceVersioning.h"

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr SHORT kStreamVersion = 1;
// The version written by a connection that carries parts.
constexpr SHORT kPartsStreamVersion = 2;
constexpr wchar_t kXmlType[] = L"DataConnection";
constexpr wchar_t kWorkspacePath[] = L"WorkspacePath";
constexpr wchar_t kDataset[] = L"Dataset";
constexpr wchar_t kFactoryType[] = L"WorkspaceFactory";
constexpr wchar_t kCompanion[] = L"FactoryCompanion";
constexpr wchar_t kConnectionText[] = L"WorkspaceConnectionString";
constexpr wchar_t kParent[] = L"ParentDataset";
constexpr wchar_t kDatasetType[] = L"DatasetType";

// The text of a child; an absent one is the empty text.
HRESULT ChildText(IXMLSerializeData* data, const wchar_t* name, BString& text)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    RETURN_HR_IF(E_INVALIDARG, FAILED(data->ReadText(index, text.put())));
    return S_OK;
}

// A connection names both a workspace and a dataset, or (a new one) neither.
bool Whole(const BString& workspace, const BString& dataset)
{
    return workspace.empty() == dataset.empty();
}

// What a connection tells beside its two texts.
struct ConnectionParts {
    BString factoryType;
    BString companion;
    BString connectionText;
    BString parent;
    LONG datasetType = -1;

    bool Empty() const
    {
        return factoryType.empty() && companion.empty() && connectionText.empty() && parent.empty() &&
               datasetType == -1;
    }
    bool operator==(const ConnectionParts& other) const
    {
        return factoryType.view() == other.factoryType.view() && companion.view() == other.companion.view() &&
               connectionText.view() == other.connectionText.view() && parent.view() == other.parent.view() &&
               datasetType == other.datasetType;
    }
    // The parts of any object; none for one that does not tell them.
    static HRESULT Of(IUnknown* object, ConnectionParts& parts)
    {
        parts = {};
        auto source = QueryAs<ICIMDataConnectionParts>(object);
        if (!source)
            return S_OK;
        RETURN_IF_FAILED(source->get_WorkspaceFactoryType(parts.factoryType.put(), parts.companion.put()));
        RETURN_IF_FAILED(source->get_WorkspaceConnectionString(parts.connectionText.put()));
        RETURN_IF_FAILED(source->get_ParentDatasetName(parts.parent.put()));
        return source->get_DatasetType(&parts.datasetType);
    }
};

// The parts and the standard face of a connection share two method names
// with different answers: the parts give the connection's own text and -1
// as a value, the standard face the text that stands for the workspace and
// -1 as "none" (S_FALSE). Each face passes the two on under names of its own.
struct PartsFace : ICIMDataConnectionParts {
    HRESULT get_WorkspaceConnectionString(BSTR* text) final { return get_OwnConnectionString(text); }
    HRESULT get_DatasetType(LONG* type) final { return get_PartsDatasetType(type); }
    virtual HRESULT get_OwnConnectionString(BSTR* text) = 0;
    virtual HRESULT get_PartsDatasetType(LONG* type) = 0;

protected:
    ~PartsFace() = default;
};

struct StandardFace : IStandardDataConnection {
    HRESULT get_WorkspaceConnectionString(BSTR* text) final { return get_StandardConnectionString(text); }
    HRESULT get_DatasetType(LONG* type) final { return get_StandardDatasetType(type); }
    virtual HRESULT get_StandardConnectionString(BSTR* text) = 0;
    virtual HRESULT get_StandardDatasetType(LONG* type) = 0;

protected:
    ~StandardFace() = default;
};

class DataConnection final
    : public platform::PersistentObject<
          platform::PlatformObject<ICIMDataConnection, PartsFace, ICIMStandardConnectionSource, StandardFace, IClone,
                                   IPersistStream, platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_CIMDataConnection>, platform::DirtyAnswer::Always,
          platform::SizeAnswer::Measured> {
public:
    DataConnection() : texts_(std::make_shared<const Texts>()) {}
    DataConnection(BString workspace, BString dataset, ConnectionParts parts = {})
        : texts_(std::make_shared<const Texts>(Texts{std::move(workspace), std::move(dataset), std::move(parts)}))
    {
    }

    HRESULT get_WorkspacePath(BSTR* path) override { return texts_->workspace.copy_to(path); }
    HRESULT get_Dataset(BSTR* name) override { return texts_->dataset.copy_to(name); }

    // ICIMDataConnectionParts
    HRESULT get_WorkspaceFactoryType(BSTR* type, BSTR* companion) override
    {
        RETURN_HR_IF(E_POINTER, !type || !companion);
        *type = nullptr;
        *companion = nullptr;
        RETURN_IF_FAILED(texts_->parts.factoryType.copy_to(type));
        return texts_->parts.companion.copy_to(companion);
    }
    HRESULT put_WorkspaceFactoryType(BSTR type, BSTR companion) override
    {
        return Change([&](Texts& texts) {
            texts.parts.factoryType = Kept(type);
            texts.parts.companion = Kept(companion);
        });
    }
    HRESULT get_OwnConnectionString(BSTR* text) override { return texts_->parts.connectionText.copy_to(text); }
    HRESULT put_WorkspaceConnectionString(BSTR text) override
    {
        return Change([&](Texts& texts) { texts.parts.connectionText = Kept(text); });
    }
    HRESULT get_ParentDatasetName(BSTR* name) override { return texts_->parts.parent.copy_to(name); }
    HRESULT put_ParentDatasetName(BSTR name) override
    {
        return Change([&](Texts& texts) { texts.parts.parent = Kept(name); });
    }
    HRESULT get_PartsDatasetType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = texts_->parts.datasetType;
        return S_OK;
    }
    HRESULT put_DatasetType(LONG type) override
    {
        return Change([&](Texts& texts) { texts.parts.datasetType = type < -1 ? -1 : type; });
    }

    // ICIMStandardConnectionSource: the connection is its own standard
    // connection.
    HRESULT get_StandardConnection(IUnknown** connection) override
    {
        CLEAR_OUT_OR_RETURN(connection);
        *connection = static_cast<StandardFace*>(this);
        (*connection)->AddRef();
        return S_OK;
    }

    // IStandardDataConnection: the connection text, or the workspace path
    // standing for it; the code of the factory type word (-1 for none); the
    // dataset name; the dataset type, S_FALSE for none.
    HRESULT get_StandardConnectionString(BSTR* text) override
    {
        const Texts& texts = *texts_;
        return (texts.parts.connectionText.empty() ? texts.workspace : texts.parts.connectionText).copy_to(text);
    }
    HRESULT get_WorkspaceFactory(LONG* code) override
    {
        RETURN_IF_NULL_OUT(code);
        *code = CIMWorkspaceFactoryCode(texts_->parts.factoryType.get());
        return S_OK;
    }
    HRESULT get_DatasetName(BSTR* name) override { return texts_->dataset.copy_to(name); }
    HRESULT get_StandardDatasetType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = texts_->parts.datasetType;
        return *type == -1 ? S_FALSE : S_OK;
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
        const Texts& held = *texts_;
        RETURN_IF_FAILED(data->AddText(BString(kWorkspacePath).get(), held.workspace.get()));
        RETURN_IF_FAILED(data->AddText(BString(kDataset).get(), held.dataset.get()));
        const ConnectionParts& parts = held.parts;
        const std::pair<const wchar_t*, const BString*> texts[] = {{kFactoryType, &parts.factoryType},
                                                                   {kCompanion, &parts.companion},
                                                                   {kConnectionText, &parts.connectionText},
                                                                   {kParent, &parts.parent}};
        for (const auto& [name, text] : texts)
            if (!text->empty())
                RETURN_IF_FAILED(data->AddText(BString(name).get(), text->get()));
        if (parts.datasetType != -1)
            RETURN_IF_FAILED(data->AddInteger(BString(kDatasetType).get(), parts.datasetType));
        return S_OK;
    }
    // A connection with one of its two texts refuses the element
    // (E_INVALIDARG) and is left as it was; parts the element does not
    // name are none afterwards.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        BString workspace;
        BString dataset;
        ConnectionParts parts;
        RETURN_IF_FAILED(ChildText(data, kWorkspacePath, workspace));
        RETURN_IF_FAILED(ChildText(data, kDataset, dataset));
        RETURN_IF_FAILED(ChildText(data, kFactoryType, parts.factoryType));
        RETURN_IF_FAILED(ChildText(data, kCompanion, parts.companion));
        RETURN_IF_FAILED(ChildText(data, kConnectionText, parts.connectionText));
        RETURN_IF_FAILED(ChildText(data, kParent, parts.parent));
        if (LONG index = -1; data->FindElement(BString(kDatasetType).get(), &index) == S_OK)
            RETURN_HR_IF(E_INVALIDARG, FAILED(data->ReadInteger(index, &parts.datasetType)) || parts.datasetType < -1);
        RETURN_HR_IF(E_INVALIDARG, !Whole(workspace, dataset));
        return Replace(std::move(workspace), std::move(dataset), std::move(parts));
    }
    // The text reader's rule: both texts there.
    HRESULT DeserializeNamed(IXMLSerializeData* data)
    {
        RETURN_IF_FAILED(Deserialize(data));
        RETURN_HR_IF(E_INVALIDARG, texts_->workspace.empty());
        return S_OK;
    }

    // IPersistStream: version, workspace path, dataset name; version 2 then
    // the factory type, its companion, the connection text, the parent
    // name and the dataset type.
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kPartsStreamVersion));
            std::wstring workspace, dataset;
            RETURN_HR_IF(E_FAIL,
                         FAILED(OxStreamReadText(stream, workspace)) || FAILED(OxStreamReadText(stream, dataset)));
            ConnectionParts parts;
            if (version >= kPartsStreamVersion) {
                std::wstring texts[4];
                for (std::wstring& text : texts)
                    RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, text)));
                RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, parts.datasetType)) || parts.datasetType < -1);
                parts.factoryType = BString(texts[0]);
                parts.companion = BString(texts[1]);
                parts.connectionText = BString(texts[2]);
                parts.parent = BString(texts[3]);
            }
            BString readWorkspace(workspace), readDataset(dataset);
            RETURN_HR_IF(E_FAIL, !Whole(readWorkspace, readDataset));
            return Replace(std::move(readWorkspace), std::move(readDataset), std::move(parts));
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        const Texts& held = *texts_;
        const ConnectionParts& parts = held.parts;
        const bool withParts = !parts.Empty();
        RETURN_IF_FAILED(OxStreamWrite(stream, withParts ? kPartsStreamVersion : kStreamVersion));
        RETURN_IF_FAILED(OxStreamWriteText(stream, held.workspace.view()));
        RETURN_IF_FAILED(OxStreamWriteText(stream, held.dataset.view()));
        if (!withParts)
            return S_OK;
        for (const BString* text : {&parts.factoryType, &parts.companion, &parts.connectionText, &parts.parent})
            RETURN_IF_FAILED(OxStreamWriteText(stream, text->view()));
        return OxStreamWrite(stream, parts.datasetType);
    }

    // IClone: the same workspace path, dataset name and parts, exactly;
    // the copy shares the texts until either one changes.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            *copy = static_cast<IClone*>(new DataConnection(texts_));
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        BString workspace, dataset;
        ConnectionParts parts;
        RETURN_IF_FAILED(TextsOf(source, workspace, dataset));
        RETURN_IF_FAILED(ConnectionParts::Of(source, parts));
        return Replace(std::move(workspace), std::move(dataset), std::move(parts));
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        BString workspace, dataset;
        ConnectionParts parts;
        if (!other || TextsOf(other, workspace, dataset) == E_INVALIDARG || FAILED(ConnectionParts::Of(other, parts)))
            return S_OK;
        const Texts& held = *texts_;
        *equal = workspace.view() == held.workspace.view() && dataset.view() == held.dataset.view() &&
                         parts == held.parts
                     ? VARIANT_TRUE
                     : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical =
            other && IsSameObject(static_cast<ICIMDataConnection*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // The connection's texts. Copies share them and nothing changes them in
    // place: a change makes the changed object a new set of its own.
    struct Texts {
        BString workspace;
        BString dataset;
        ConnectionParts parts;
    };

    explicit DataConnection(std::shared_ptr<const Texts> texts) : texts_(std::move(texts)) {}
    ~DataConnection() override = default;

    static BString Kept(BSTR text) { return BString(text, SysStringLen(text)); }
    template <class Edit>
    HRESULT Change(Edit&& edit)
    {
        return kavo::Boundary([&] {
            auto next = std::make_shared<Texts>(*texts_);
            edit(*next);
            texts_ = std::move(next);
            return S_OK;
        });
    }
    HRESULT Replace(BString workspace, BString dataset, ConnectionParts parts)
    {
        return kavo::Boundary([&] {
            texts_ = std::make_shared<const Texts>(Texts{std::move(workspace), std::move(dataset), std::move(parts)});
            return S_OK;
        });
    }

    static HRESULT TextsOf(IUnknown* object, BString& workspace, BString& dataset)
    {
        auto connection = QueryAs<ICIMDataConnection>(object);
        RETURN_HR_IF_NULL(E_INVALIDARG, connection);
        RETURN_IF_FAILED(connection->get_WorkspacePath(workspace.put()));
        return connection->get_Dataset(dataset.put());
    }

    std::shared_ptr<const Texts> texts_;
};

// Whether the text's first element has that name (after blanks and an XML
// declaration); the reader's element carries only its type.
bool RootIsNamed(std::wstring_view text, std::wstring_view name)
{
    const auto skipBlanks = [&] {
        while (!text.empty() && (text.front() == L' ' || text.front() == L'\t' || text.front() == L'\r' ||
                                 text.front() == L'\n'))
            text.remove_prefix(1);
    };
    skipBlanks();
    if (text.substr(0, 5) == L"<?xml") {
        const std::size_t end = text.find(L"?>");
        if (end == std::wstring_view::npos)
            return false;
        text.remove_prefix(end + 2);
        skipBlanks();
    }
    if (text.size() <= name.size() + 1 || text.front() != L'<' || text.substr(1, name.size()) != name)
        return false;
    const wchar_t after = text[name.size() + 1];
    return after == L'>' || after == L'/' || after == L' ' || after == L'\t' || after == L'\r' || after == L'\n';
}

// The text without white space at either end.
std::wstring Trimmed(std::wstring_view text)
{
    String trimmed(text);
    trimmed.TrimLeft();
    trimmed.TrimRight();
    return std::wstring(trimmed.view());
}

// Whether the text is XML, by its first character after blanks.
bool LooksLikeXml(std::wstring_view text) noexcept
{
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    return first != std::wstring_view::npos && text[first] == L'<';
}

// A connection text as a property set: its "NAME=VALUE" parts apart at
// ";", names and values trimmed, "TRUE" and "FALSE" (any letter case) as
// VT_BOOL and every other value as its text. Empty parts are skipped; a
// part without "=" or with an empty name, or a text of no part, refuses the
// text (E_INVALIDARG).
HRESULT ReadConnectionText(std::wstring_view text, IUnknown** object)
{
    ComPtr<IPropertySet> properties;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, properties));
    RETURN_HR_IF_NULL(E_FAIL, properties);
    bool any = false;
    while (!text.empty()) {
        const std::size_t end = text.find(L';');
        const std::wstring part = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 1);
        if (part.empty())
            continue;
        const std::size_t equals = part.find(L'=');
        RETURN_HR_IF(E_INVALIDARG, equals == std::wstring::npos);
        const std::wstring name = Trimmed(std::wstring_view(part).substr(0, equals));
        const std::wstring value = Trimmed(std::wstring_view(part).substr(equals + 1));
        RETURN_HR_IF(E_INVALIDARG, name.empty());
        const bool isTrue = kavo::EqualsNoCase(value, L"TRUE");
        const Variant held = isTrue || kavo::EqualsNoCase(value, L"FALSE") ? Variant::FromBool(isTrue)
                                                                           : Variant::FromString(value);
        RETURN_IF_FAILED(properties->SetProperty(BString(name).get(), held.get()));
        any = true;
    }
    RETURN_HR_IF(E_INVALIDARG, !any);
    *object = properties.detach();
    return S_OK;
}

// The document-model definitions the reader knows by their type name.
struct DefinitionType {
    const wchar_t* type;
    const CLSID* clsid;
};
constexpr DefinitionType kDefinitionTypes[] = {
    {kCIMLayerDefinitionXmlType, &CLSID_CIMLayerDefinition},
    {kCIMGroupLayerDefinitionXmlType, &CLSID_CIMGroupLayerDefinition},
};

class XmlTextSerializer final : public platform::PlatformObject<IXmlTextSerializer> {
public:
    HRESULT ReadFromText(BSTR text, LONG, LONG, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        RETURN_HR_IF(E_INVALIDARG, SysStringLen(text) == 0);
        return kavo::Boundary([&]() -> HRESULT {
            if (!LooksLikeXml(BstrView(text)))
                return ReadConnectionText(BstrView(text), object);
            ComPtr<IXMLSerializeData> data;
            RETURN_HR_IF(E_INVALIDARG, FAILED(CreateXmlReader(text, data.put())));
            BString type;
            if (SUCCEEDED(data->GetTypeName(type.put())))
                for (const DefinitionType& definition : kDefinitionTypes)
                    if (type.view() == definition.type)
                        return ReadDefinition(data.get(), *definition.clsid, object);
            if (type.view() == kCIMWorkspaceConnectionXmlType || RootIsNamed(BstrView(text), kCIMWorkspaceConnectionXmlType))
                return ReadWorkspaceConnection(data.get(), object);
            const auto made = ComPtr<DataConnection>::attach(new DataConnection());
            RETURN_IF_FAILED(made->DeserializeNamed(data.get()));
            *object = static_cast<ICIMDataConnection*>(made.get());
            (*object)->AddRef();
            return S_OK;
        });
    }

    HRESULT WriteToText(IXMLSerialize* object, IUnknown*, IUnknown*, BSTR* text) override
    {
        return WriteObjectToText(object, text);
    }

private:
    ~XmlTextSerializer() override = default;

    static HRESULT ReadWorkspaceConnection(IXMLSerializeData* data, IUnknown** object)
    {
        ComPtr<IXMLSerialize> connection;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMWorkspaceConnection, connection));
        RETURN_HR_IF(E_INVALIDARG, !connection || FAILED(connection->Deserialize(data)));
        auto face = connection.query<ICIMWorkspaceConnection>();
        RETURN_HR_IF_NULL(E_FAIL, face);
        *object = face.detach();
        return S_OK;
    }

    static HRESULT ReadDefinition(IXMLSerializeData* data, REFCLSID clsid, IUnknown** object)
    {
        ComPtr<IXMLSerialize> definition;
        RETURN_IF_FAILED(OxCreateInstance(clsid, definition));
        RETURN_HR_IF(E_INVALIDARG, FAILED(definition->Deserialize(data)));
        auto cim = definition.query<ICIMObject>();
        RETURN_HR_IF_NULL(E_FAIL, cim);
        *object = cim.detach();
        return S_OK;
    }
};

const bool g_registered =
    SUCCEEDED(
        CoRegisterPlatformFunction(CLSID_XmlTextSerializer, &platform::CreatePlatformObject<XmlTextSerializer>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMDataConnection, &platform::CreatePlatformObject<DataConnection>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_CIMDataConnection));

} // namespace

HRESULT CreateDataConnection(BSTR workspacePath, BSTR dataset, ICIMDataConnection** connection)
{
    CLEAR_OUT_OR_RETURN(connection);
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(workspacePath) == 0 || SysStringLen(dataset) == 0);
    return kavo::Boundary([&] {
        // A new object comes with its first reference.
        *connection = new DataConnection(BString(workspacePath, SysStringLen(workspacePath)),
                                         BString(dataset, SysStringLen(dataset)));
        return S_OK;
    });
}
