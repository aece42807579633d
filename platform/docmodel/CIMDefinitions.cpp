// The document model's table definition and field description as platform
// classes.
#include "docmodel/CIMDefinitions.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/String.h"

namespace {

// The field descriptions are held as one shared reference: the getter hands out the array last
// put, so later changes to that array show through the definition.
class CIMTableDefinition final : public platform::PlatformObject<ICIMDefinition, ICIMDisplayTableDefinition> {
public:
    HRESULT get_FieldDescriptions(IArray** descriptions) override { return descriptions_.copy_to(descriptions); }
    HRESULT putref_FieldDescriptions(IArray* descriptions) override
    {
        descriptions_ = ComPtr<IArray>(descriptions);
        return S_OK;
    }

private:
    ~CIMTableDefinition() override = default;
    ComPtr<IArray> descriptions_;
};

// Both text setters go through Store, so they treat input and report errors alike.
class CIMFieldDescription final : public platform::PlatformObject<ICIMFieldDescription> {
public:
    HRESULT get_Alias(BSTR* alias) override { return alias_.CopyTo(alias); }
    HRESULT put_Alias(BSTR alias) override { return Store(alias_, alias); }
    HRESULT get_FieldName(BSTR* name) override { return name_.CopyTo(name); }
    HRESULT put_FieldName(BSTR name) override { return Store(name_, name); }
    HRESULT get_Visible(VARIANT_BOOL* visible) override
    {
        RETURN_IF_NULL_OUT(visible);
        *visible = visible_;
        return S_OK;
    }
    HRESULT put_Visible(VARIANT_BOOL visible) override
    {
        // Any nonzero input is stored as VARIANT_TRUE, so a caller that puts 1 reads back -1.
        visible_ = visible ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~CIMFieldDescription() override = default;
    static HRESULT Store(String& member, BSTR text)
    {
        // The conversion and assignment run inside the boundary call, whose result becomes the
        // setter's HRESULT.
        return kavo::Boundary([&] {
            member = String::FromBSTR(text);
            return S_OK;
        });
    }

    String alias_;
    String name_;
    // A new field is visible until a caller says otherwise.
    VARIANT_BOOL visible_ = VARIANT_TRUE;
};

// Initialising this constant performs the registration. The && stops at the first failure, so the
// field description is registered only after the table definition succeeded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMTableDefinition,
                                         &platform::CreatePlatformObject<CIMTableDefinition>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMFieldDescription,
                                         &platform::CreatePlatformObject<CIMFieldDescription>));

} // namespace
