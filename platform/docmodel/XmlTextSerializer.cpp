// The document model's data connection and its text reader, as far as data
// connections go: the element with "WorkspacePath" and "Dataset" becomes a
// data connection, which writes itself back in that form. The XML goes
// through the platform's element reader, which refuses document type
// declarations and entities.
#include "docmodel/DataConnection.h"

#include "WriteToText.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"

namespace {

// The text of a child that must be there and not be empty.
HRESULT RequiredText(IXMLSerializeData* data, const wchar_t* name, BString& text)
{
    LONG index = -1;
    RETURN_HR_IF(E_INVALIDARG, data->FindElement(BString(name).get(), &index) != S_OK);
    RETURN_HR_IF(E_INVALIDARG, FAILED(data->ReadText(index, text.put())) || text.empty());
    return S_OK;
}

constexpr wchar_t kWorkspacePath[] = L"WorkspacePath";
constexpr wchar_t kDataset[] = L"Dataset";

class DataConnection final : public platform::PlatformObject<ICIMDataConnection, IXMLSerialize> {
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
        RETURN_IF_FAILED(data->SetTypeName(BString(L"DataConnection").get()));
        RETURN_IF_FAILED(data->AddText(BString(kWorkspacePath).get(), workspace_.get()));
        return data->AddText(BString(kDataset).get(), dataset_.get());
    }
    // Both children must be there and hold text; the connection is left as
    // it was otherwise.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        BString workspace;
        BString dataset;
        RETURN_IF_FAILED(RequiredText(data, kWorkspacePath, workspace));
        RETURN_IF_FAILED(RequiredText(data, kDataset, dataset));
        workspace_ = std::move(workspace);
        dataset_ = std::move(dataset);
        return S_OK;
    }

private:
    ~DataConnection() override = default;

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
            const auto made = ComPtr<DataConnection>::attach(new DataConnection());
            RETURN_IF_FAILED(made->Deserialize(data.get()));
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
};

const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_XmlTextSerializer, &platform::CreatePlatformObject<XmlTextSerializer>));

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
