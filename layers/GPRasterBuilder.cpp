/*
 * Converts between a raster type's name and the raster builder that the name opens, and keeps only
 * the builder. Setting a text opens a builder through a name object, and reading the text asks the
 * builder for its name again, so no name is stored that could disagree with it. Whether the value
 * is empty follows from the builder pointer alone.
 */
#include "layers/GPRasterBuilder.h"

#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "values/ValueFrame.h"

namespace kavo {
namespace {

constexpr kavoTerrixVersion kSupportedFrom = 4;
// The newest stream an older build wrote: one more 16-bit item.
constexpr SHORT kNewestReadVersion = 2;

// The builder a raster type's name opens; none when it opens none.
HRESULT OpenBuilder(BSTR text, ComPtr<IRasterBuilder>& builder)
{
    builder.reset();
    ComPtr<IRasterTypeName> name;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_RasterTypeName, name)) || !name);
    RETURN_IF_FAILED(name->put_Name(text));
    const auto opener = QueryAs<IName>(name.get());
    ComPtr<IUnknown> opened;
    // A name that does not open is no failure here: the builder stays null and SetAsText turns
    // that into its message. Only a missing name object or a refused name returns an error.
    if (opener && SUCCEEDED(opener->Open(opened.put())))
        builder = QueryAs<IRasterBuilder>(opened.get());
    return S_OK;
}

} // namespace

HRESULT GPRasterBuilder::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = builder_ ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT GPRasterBuilder::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    if (!builder_)
        return CopyToBstr(L"", text);
    ComPtr<IRasterTypeName> name;
    RETURN_IF_FAILED(builder_->get_RasterTypeName(name.put()));
    if (!name)
        return CopyToBstr(L"", text);
    return name->get_Name(text);
}

HRESULT GPRasterBuilder::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    // Emptied before the name is tried, so a text that opens nothing cannot leave the former
    // builder behind.
    RETURN_IF_FAILED(Empty());
    ComPtr<IRasterBuilder> builder;
    RETURN_IF_FAILED(OpenBuilder(text, builder));
    if (!builder)
        return SetMessageError(*message, kMessageNoRasterType);
    // The setting is optional: a builder without the interface, or one that refuses the value, is
    // still taken.
    if (const auto setting = builder.query<IRasterBuilderSetting>())
        (void)setting->put_Setting(0);
    builder_ = std::move(builder);
    SetModified();
    return S_OK;
}

HRESULT GPRasterBuilder::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kNewestReadVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    builder_.reset();
    RETURN_IF_FAILED(members::ReadStream(stream, *this, Members(), version));
    // Left unread, these two bytes would be taken for the start of whatever follows in the stream.
    if (version == kNewestReadVersion) {
        SHORT dropped = 0;
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, dropped));
    }
    return LoadComplete();
}

HRESULT GPRasterBuilder::get_RasterBuilder(IRasterBuilder** builder)
{
    CLEAR_OUT_OR_RETURN(builder);
    return builder_ ? QueryTo<IRasterBuilder>(builder_.get(), builder) : S_OK;
}

HRESULT GPRasterBuilder::putref_RasterBuilder(IRasterBuilder* builder)
{
    if (!builder)
        RETURN_IF_FAILED(Empty());
    else if (builder != builder_.get())
        builder_ = ComPtr<IRasterBuilder>(builder);
    SetModified();
    return S_OK;
}

HRESULT GPRasterBuilder::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPRasterBuilder::ConvertToSupportedObject(kavoTerrixVersion, VARIANT* replacement)
{
    RETURN_IF_NULL_OUT(replacement);
    // Releases what the variant held, so the caller must pass an initialised one.
    VariantClear(replacement);
    replacement->vt = VT_NULL;
    return S_OK;
}

} // namespace kavo
