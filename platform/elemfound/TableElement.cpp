// The table element as a platform class, and its filling from the tables of
// the geodatabase core.
#include "elemfound/TableElement.h"

#include "DataElementBase.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/CloneHelpers.h"
#include "elemfound/IDETable.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <string>
#include <string_view>

namespace {

// The table element type (DETableType), the table element's data type; the
// project's name-based identifier.
constexpr CLSID kTableElementType = MakeGuid("{FC957BD6-2BE3-57B4-B969-CC71B0EDA8CA}");
constexpr wchar_t kXmlType[] = L"DETable";
constexpr SHORT kStreamVersion = 1;

HRESULT FindChild(IXMLSerializeData* data, const wchar_t* name, LONG& index)
{
    index = -1;
    return data->FindElement(BString(name).get(), &index);
}

class DETable final : public platform::elemfound::DataElementBase, public IDETable {
public:
    DETable() noexcept : DataElementBase(CLSID_DETable, kTableElementType, kXmlType) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        return Lookup<IGPValue, IGPDescribe, IClone, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>,
                      IXMLSerialize, IDataElement, IDETable>(this, riid, ppv);
    }
    ULONG AddRef() override { return DataElementBase::AddRef(); }
    ULONG Release() override { return DataElementBase::Release(); }

    // IDETable
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override
    {
        RETURN_IF_NULL_OUT(hasOID);
        *hasOID = hasOID_;
        return S_OK;
    }
    HRESULT put_HasOID(VARIANT_BOOL hasOID) override
    {
        hasOID_ = hasOID ? VARIANT_TRUE : VARIANT_FALSE;
        SetModified();
        return S_OK;
    }
    HRESULT get_OIDFieldName(BSTR* name) override { return oidFieldName_.copy_to(name); }
    HRESULT put_OIDFieldName(BSTR name) override
    {
        return kavo::Boundary([&] {
            oidFieldName_ = BString(name ? std::wstring_view(name, SysStringLen(name)) : std::wstring_view());
            SetModified();
            return S_OK;
        });
    }
    HRESULT get_Fields(IFields** fields) override { return fields_.copy_to(fields); }
    HRESULT putref_Fields(IFields* fields) override
    {
        fields_ = ComPtr<IFields>(fields);
        SetModified();
        return S_OK;
    }

    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_FAILED(DataElementBase::Load(stream));
        SHORT version = 0;
        SHORT hasOID = 0;
        std::wstring name;
        ComPtr<IFields> fields;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 1 || version > kStreamVersion);
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, hasOID)));
        RETURN_HR_IF(E_FAIL, FAILED(kavo::Boundary([&] { return OxStreamReadText(stream, name); })));
        RETURN_HR_IF(E_FAIL, FAILED(LoadObject(stream, {CLSID_Fields}, fields)));
        RETURN_IF_FAILED(kavo::Boundary([&] {
            oidFieldName_ = BString(name);
            return S_OK;
        }));
        hasOID_ = hasOID ? VARIANT_TRUE : VARIANT_FALSE;
        fields_ = std::move(fields);
        return LoadComplete();
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(DataElementBase::Save(stream, clearDirty));
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, kStreamVersion)));
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, static_cast<SHORT>(hasOID_))));
        RETURN_HR_IF(E_FAIL, FAILED(kavo::Boundary([&] { return OxStreamWriteText(stream, oidFieldName_.view()); })));
        RETURN_HR_IF(E_FAIL, FAILED(SaveObject(stream, fields_.get(), clearDirty)));
        return SaveComplete(clearDirty);
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(DataElementBase::Serialize(data));
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->AddBoolean(BString(L"HasOID").get(), hasOID_));
            RETURN_IF_FAILED(data->AddText(BString(L"OIDFieldName").get(), BString(oidFieldName_.view()).get()));
            return fields_ ? data->AddObject(BString(L"Fields").get(), fields_.get()) : S_OK;
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(DataElementBase::Deserialize(data));
        return kavo::Boundary([&]() -> HRESULT {
            LONG index = -1;
            VARIANT_BOOL hasOID = VARIANT_FALSE;
            BString name;
            ComPtr<IUnknown> fields;
            if (FindChild(data, L"HasOID", index) == S_OK)
                RETURN_IF_FAILED(data->ReadBoolean(index, &hasOID));
            if (FindChild(data, L"OIDFieldName", index) == S_OK)
                RETURN_IF_FAILED(data->ReadText(index, name.put()));
            if (FindChild(data, L"Fields", index) == S_OK)
                RETURN_IF_FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(), BString(L"Fields").get(),
                                                  fields.put()));
            hasOID_ = hasOID ? VARIANT_TRUE : VARIANT_FALSE;
            oidFieldName_ = std::move(name);
            fields_ = QueryAs<IFields>(fields.get());
            return S_OK;
        });
    }

    // IClone: the element's part, the object-id field and a copy of the
    // fields of another table element.
    HRESULT Assign(IClone* source) override
    {
        auto table = QueryAs<IDETable>(source);
        RETURN_HR_IF_NULL(source ? E_INVALIDARG : E_POINTER, table);
        VARIANT_BOOL hasOID = VARIANT_FALSE;
        BString name;
        ComPtr<IFields> fields;
        RETURN_IF_FAILED(table->get_HasOID(&hasOID));
        RETURN_IF_FAILED(table->get_OIDFieldName(name.put()));
        RETURN_IF_FAILED(table->get_Fields(fields.put()));
        ComPtr<IFields> copy;
        RETURN_IF_FAILED(CopyOf(fields.get(), copy));
        RETURN_IF_FAILED(DataElementBase::Assign(source));
        hasOID_ = hasOID;
        oidFieldName_ = std::move(name);
        fields_ = std::move(copy);
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_FAILED(DataElementBase::IsEqual(other, equal));
        auto table = QueryAs<IDETable>(other);
        BString name;
        VARIANT_BOOL hasOID = VARIANT_FALSE;
        if (!*equal || !table || FAILED(table->get_HasOID(&hasOID)) || FAILED(table->get_OIDFieldName(name.put())) ||
            (hasOID != 0) != (hasOID_ != 0) || name.view() != oidFieldName_.view())
            *equal = VARIANT_FALSE;
        return S_OK;
    }

private:
    ~DETable() override = default;

    VARIANT_BOOL hasOID_ = VARIANT_FALSE;
    BString oidFieldName_;
    ComPtr<IFields> fields_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DETable, &platform::CreatePlatformObject<DETable>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_DETable));

// Where a catalog path's table lives: the workspace factory, the
// workspace's path and the table's name in it.
struct TablePlace {
    const CLSID* factory = nullptr;
    std::wstring workspace;
    std::wstring table;
};

bool EndsWithNoCase(std::wstring_view text, std::wstring_view end)
{
    return text.size() >= end.size() && kavo::CompareNoCase(text.substr(text.size() - end.size()), end) == 0;
}

struct ExtensionFactory {
    std::wstring_view extension;
    const CLSID* factory;
};

// Workspaces that are files or folders of their own, then tables that are
// files in a folder.
constexpr ExtensionFactory kWorkspaceKinds[] = {
    {L".gpkg", &CLSID_SqlWorkspaceFactory},
    {L".gdb", &CLSID_FileGDBWorkspaceFactory},
};
constexpr ExtensionFactory kTableFileKinds[] = {
    {L".csv", &CLSID_TextFileWorkspaceFactory}, {L".txt", &CLSID_TextFileWorkspaceFactory},
    {L".tab", &CLSID_TextFileWorkspaceFactory}, {L".dbf", &CLSID_ShapefileWorkspaceFactory},
    {L".shp", &CLSID_ShapefileWorkspaceFactory},
};

bool PlaceOf(std::wstring_view path, TablePlace& place)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos || separator == 0 || separator + 1 == path.size())
        return false;
    place.workspace = path.substr(0, separator);
    place.table = path.substr(separator + 1);
    for (const auto& kind : kWorkspaceKinds)
        if (EndsWithNoCase(place.workspace, kind.extension))
            place.factory = kind.factory;
    for (const auto& kind : kTableFileKinds)
        if (!place.factory && EndsWithNoCase(place.table, kind.extension))
            place.factory = kind.factory;
    return place.factory != nullptr;
}

} // namespace

HRESULT CreateTableElement(const wchar_t* catalogPath, IDataElement** element)
{
    RETURN_IF_NULL_OUT(element);
    *element = nullptr;
    RETURN_HR_IF_NULL(E_INVALIDARG, catalogPath);
    return kavo::Boundary([&]() -> HRESULT {
        TablePlace place;
        RETURN_HR_IF(E_INVALIDARG, !PlaceOf(catalogPath, place));
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(*place.factory, factory));
        ComPtr<IWorkspace> workspace;
        RETURN_IF_FAILED(factory->OpenFromFile(BString(place.workspace).get(), 0, workspace.put()));
        auto tables = workspace.query<IFeatureWorkspace>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, tables);
        ComPtr<ITable> table;
        RETURN_IF_FAILED(tables->OpenTable(BString(place.table).get(), table.put()));
        VARIANT_BOOL hasOID = VARIANT_FALSE;
        BString oidName;
        ComPtr<IFields> fields;
        RETURN_IF_FAILED(table->get_HasOID(&hasOID));
        if (hasOID)
            RETURN_IF_FAILED(table->get_OIDFieldName(oidName.put()));
        RETURN_IF_FAILED(table->get_Fields(fields.put()));
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DETable, made));
        auto face = made.query<IDETable>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, face);
        RETURN_IF_FAILED(made->put_CatalogPath(BString(catalogPath).get()));
        RETURN_IF_FAILED(face->put_HasOID(hasOID));
        RETURN_IF_FAILED(face->put_OIDFieldName(oidName.get()));
        RETURN_IF_FAILED(face->putref_Fields(fields.get()));
        *element = made.detach();
        return S_OK;
    });
}
