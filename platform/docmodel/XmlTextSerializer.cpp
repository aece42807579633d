// The document model's data connection and its text reader, as far as data
// connections go: the element with "WorkspacePath" and "Dataset" becomes a
// data connection, which writes itself back in that form and persists,
// copies and compares itself. The XML goes
// through the platform's element reader, which refuses document type
// declarations and entities.
#include "docmodel/DataConnection.h"

#include "WriteToText.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "docmodel/CIMLayerDefinition.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"

#include <string>

namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"DataConnection";
constexpr wchar_t kWorkspacePath[] = L"WorkspacePath";
constexpr wchar_t kDataset[] = L"Dataset";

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
bool Whole(const BString& workspace, const BString& dataset) { return workspace.empty() == dataset.empty(); }

class DataConnection final
    : public platform::PersistentObject<
          platform::PlatformObject<ICIMDataConnection, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_CIMDataConnection>, platform::DirtyAnswer::Always,
          platform::SizeAnswer::Measured> {
public:
    DataConnection() = default;
    DataConnection(BString workspace, BString dataset)
        : workspace_(std::move(workspace)), dataset_(std::move(dataset))
    {
    }

    HRESULT get_WorkspacePath(BSTR* path) override { return workspace_.copy_to(path); }
    HRESULT get_Dataset(BSTR* name) override { return dataset_.copy_to(name); }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
        RETURN_IF_FAILED(data->AddText(BString(kWorkspacePath).get(), workspace_.get()));
        return data->AddText(BString(kDataset).get(), dataset_.get());
    }
    // A connection with one of its two texts refuses the element
    // (E_INVALIDARG) and is left as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        BString workspace;
        BString dataset;
        RETURN_IF_FAILED(ChildText(data, kWorkspacePath, workspace));
        RETURN_IF_FAILED(ChildText(data, kDataset, dataset));
        RETURN_HR_IF(E_INVALIDARG, !Whole(workspace, dataset));
        workspace_ = std::move(workspace);
        dataset_ = std::move(dataset);
        return S_OK;
    }
    // The text reader's rule: both texts there.
    HRESULT DeserializeNamed(IXMLSerializeData* data)
    {
        RETURN_IF_FAILED(Deserialize(data));
        RETURN_HR_IF(E_INVALIDARG, workspace_.empty());
        return S_OK;
    }

    // IPersistStream: version, workspace path, dataset name.
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
            std::wstring workspace, dataset;
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, workspace)) ||
                                     FAILED(OxStreamReadText(stream, dataset)));
            BString readWorkspace(workspace), readDataset(dataset);
            RETURN_HR_IF(E_FAIL, !Whole(readWorkspace, readDataset));
            workspace_ = std::move(readWorkspace);
            dataset_ = std::move(readDataset);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
        RETURN_IF_FAILED(OxStreamWriteText(stream, workspace_.view()));
        return OxStreamWriteText(stream, dataset_.view());
    }

    // IClone: the same workspace path and dataset name, exactly.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            *copy = static_cast<IClone*>(new DataConnection(workspace_, dataset_));
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        BString workspace, dataset;
        RETURN_IF_FAILED(TextsOf(source, workspace, dataset));
        workspace_ = std::move(workspace);
        dataset_ = std::move(dataset);
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        BString workspace, dataset;
        if (!other || TextsOf(other, workspace, dataset) == E_INVALIDARG)
            return S_OK;
        *equal = workspace.view() == workspace_.view() && dataset.view() == dataset_.view() ? VARIANT_TRUE
                                                                                           : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<ICIMDataConnection*>(this), other) ? VARIANT_TRUE
                                                                                          : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~DataConnection() override = default;

    static HRESULT TextsOf(IUnknown* object, BString& workspace, BString& dataset)
    {
        auto connection = QueryAs<ICIMDataConnection>(object);
        RETURN_HR_IF_NULL(E_INVALIDARG, connection);
        RETURN_IF_FAILED(connection->get_WorkspacePath(workspace.put()));
        return connection->get_Dataset(dataset.put());
    }

    BString workspace_;
    BString dataset_;
};

class XmlTextSerializer final : public platform::PlatformObject<IXmlTextSerializer> {
public:
    HRESULT ReadFromText(BSTR text, LONG, LONG, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        RETURN_HR_IF(E_INVALIDARG, SysStringLen(text) == 0);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IXMLSerializeData> data;
            RETURN_HR_IF(E_INVALIDARG, FAILED(CreateXmlReader(text, data.put())));
            BString type;
            if (SUCCEEDED(data->GetTypeName(type.put())) && type.view() == kCIMLayerDefinitionXmlType)
                return ReadLayerDefinition(data.get(), object);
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

    static HRESULT ReadLayerDefinition(IXMLSerializeData* data, IUnknown** object)
    {
        ComPtr<IXMLSerialize> definition;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMLayerDefinition, definition));
        RETURN_HR_IF(E_INVALIDARG, FAILED(definition->Deserialize(data)));
        auto cim = definition.query<ICIMObject>();
        RETURN_HR_IF_NULL(E_FAIL, cim);
        *object = cim.detach();
        return S_OK;
    }
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_XmlTextSerializer, &platform::CreatePlatformObject<XmlTextSerializer>)) &&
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
