#include "framework/GPDataTypeFactory.h"

#include "framework/DataTypeDescriptors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "server/Enumerators.h"
#include "server/StringTable.h"

#include <cwctype>

namespace kavo {
namespace {

constexpr int kReservedSlots = 88;

// Whole texts compared without regard to case, as _wcsicmp does.
bool EqualsNoCase(const wchar_t* a, const wchar_t* b) noexcept
{
    for (;; ++a, ++b) {
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
        if (*a == L'\0')
            return true;
    }
}

// A row text from the string table for the name object.
HRESULT PutText(IGPName* name, HRESULT (IGPName::*put)(BSTR), LONG id)
{
    BString text(LoadResourceString(static_cast<UINT>(id)));
    return (name->*put)(text.get());
}

} // namespace

GPDataTypeFactory::GPDataTypeFactory(IUnknown* outer) : Unknown(outer), types_(kReservedSlots)
{
    for (std::size_t i = 0; i < DataTypeDescriptors().size(); ++i)
        types_.Add(nullptr);
    if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, utilities_)))
        utilitiesImpl_ = utilities_.query<IGPUtilitiesImpl>();
    if (SUCCEEDED(OxCreateInstance(CLSID_DEUtilities, dataElementUtilities_)))
        dataElementUtilitiesImpl_ = dataElementUtilities_.query<IDEUtilitiesImpl>();
}

GPDataTypeFactory::~GPDataTypeFactory()
{
    // The cached types go first; the utilities objects follow in reverse
    // order of their members.
    for (IGPDataType* type : types_)
        if (type)
            type->Release();
    types_.RemoveAll();
}

HRESULT GPDataTypeFactory::get_CLSID(IUID** clsid)
{
    RETURN_IF_NULL_OUT(clsid);
    *clsid = nullptr;
    ComPtr<IGPClassInfo> identifier;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_UID, identifier)) || !identifier);
    RETURN_IF_FAILED(identifier->SetGUID(&CLSID_GPDataTypeFactory, 0));
    return identifier->QueryInterface(IUID::iid, reinterpret_cast<void**>(clsid));
}

int GPDataTypeFactory::FindRow(BSTR name) noexcept
{
    if (!name)
        return -1;
    const auto rows = DataTypeDescriptors();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (EqualsNoCase(rows[i].name, name))
            return static_cast<int>(i);
    return -1;
}

HRESULT GPDataTypeFactory::GetDataType(BSTR name, IGPDataType** type)
{
    RETURN_IF_NULL_OUT(type);
    *type = nullptr;
    const int row = FindRow(name);
    RETURN_HR_IF(E_FAIL, row < 0 || row >= types_.GetCount());
    if (!types_[row]) {
        ComPtr<IUnknown> created;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(*DataTypeDescriptors()[static_cast<std::size_t>(row)].typeClassId,
                                                     created)));
        ComPtr<IGPDataType> asType = created.query<IGPDataType>();
        RETURN_HR_IF_NULL(E_FAIL, asType);
        types_[row] = asType.detach();
    }
    *type = types_[row];
    (*type)->AddRef();
    return S_OK;
}

HRESULT GPDataTypeFactory::BuildName(const DataTypeDescriptor& row, IUnknown* factory, IGPName** typeName) noexcept
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> created;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(*row.nameClassId, created)));
        ComPtr<IGPName> name = created.query<IGPName>();
        RETURN_HR_IF_NULL(E_FAIL, name);
        // What the name object makes of the five settings is its own affair.
        BString typeNameText(row.name);
        name->put_Name(typeNameText.get());
        PutText(name.get(), &IGPName::put_DisplayName, row.displayNameId);
        PutText(name.get(), &IGPName::put_Description, row.descriptionId);
        PutText(name.get(), &IGPName::put_Category, row.categoryId);
        name->putref_Factory(factory);
        return name->QueryInterface(IGPName::iid, reinterpret_cast<void**>(typeName));
    });
}

HRESULT GPDataTypeFactory::GetDataTypeName(BSTR name, IGPName** typeName)
{
    RETURN_IF_NULL_OUT(typeName);
    *typeName = nullptr;
    const int row = FindRow(name);
    RETURN_HR_IF(E_FAIL, row < 0);
    return BuildName(DataTypeDescriptors()[static_cast<std::size_t>(row)], ControllingUnknown(), typeName);
}

HRESULT GPDataTypeFactory::GetDataTypeNames(IEnumGPName** names)
{
    RETURN_IF_NULL_OUT(names);
    *names = nullptr;
    return Boundary([&]() -> HRESULT {
        const auto rows = DataTypeDescriptors();
        BaseArray<IGPName*> built(static_cast<int>(rows.size()));
        // The local array's references go when it does, whatever happens.
        struct ReleaseAll {
            BaseArray<IGPName*>& items;
            ~ReleaseAll()
            {
                for (IGPName* item : items)
                    if (item)
                        item->Release();
            }
        } releaseAll{built};
        IUnknown* self = ControllingUnknown();
        for (const DataTypeDescriptor& row : rows) {
            ComPtr<IGPName> name;
            RETURN_IF_FAILED(BuildName(row, self, name.put()));
            built.Add(name.get());
            static_cast<void>(name.detach()); // the array holds it now
        }
        return SimpleEnumerator<IEnumGPName, IGPName*>::Create(built, names);
    });
}

} // namespace kavo
