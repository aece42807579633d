/*
 * Provides a value that is both a text and a field, with a single string behind both. Whatever is
 * read through the value interface or the field interface comes from that string, so the two
 * cannot disagree. Details of a field beyond its names, such as type or length, return E_NOTIMPL.
 */
#include "support/FieldValues.h"

#include "com/PlatformObject.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "storefound/IField.h"

namespace kavo::testing {
namespace {

class FieldNameValueDouble final : public platform::PlatformObject<IGPValue, IField> {
public:
    explicit FieldNameValueDouble(std::wstring name) : name_(std::move(name)) {}
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = name_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Changes both faces at once: after this call IsEmpty gives VARIANT_TRUE, and the text, the
    // name and the alias are all empty.
    HRESULT Empty() override
    {
        name_.clear();
        return S_OK;
    }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(name_, text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_AliasName(BSTR* alias) override { return CopyToBstr(name_, alias); }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_GeometryDef(IGeometryDef**) override { return E_NOTIMPL; }
    HRESULT get_Required(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Length(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Precision(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Scale(LONG*) override { return E_NOTIMPL; }
    HRESULT get_IsNullable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Editable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_DefaultValue(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_Domain(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_RasterDef(IUnknown**) override { return E_NOTIMPL; }

private:
    std::wstring name_;
};

} // namespace

ComPtr<IGPValue> FieldNameValue(std::wstring name)
{
    // The class derives from IGPValue directly, so the new object converts without a query, and
    // attach takes over its first reference. A caller reaches the field side by querying the
    // result for IField.
    return ComPtr<IGPValue>::attach(new FieldNameValueDouble(std::move(name)));
}

} // namespace kavo::testing
