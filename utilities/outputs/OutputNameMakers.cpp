// Name objects of outputs: feature class, raster catalog and table names
// from the thread's data element utilities, raster dataset and raster names
// from the raster core's name factory. A maker that fails leaves message
// 873 (the maker's name and the path, its secrets masked) as the thread's
// error information and answers the maker's own status.
#include "utilities/core/GPUtilities.h"

#include "com/errorinfo.h"
#include "com/errors.h"
#include "dataelements/CatalogPaths.h"
#include "gridfound/RasterErrors.h"
#include "gridfound/RasterNameFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "utilities/core/CreateMember.h"
#include "utilities/core/MaskSecrets.h"
#include "veltraxis/IDEUtilities.h"

#include <array>

namespace kavo {
namespace {

constexpr LONG kNameFailedMessage = 873;

// Message 873 for the maker and the path, as a user may see it.
std::wstring NameFailedText(const wchar_t* maker, BSTR path)
{
    const std::wstring shown = MaskSecrets(NormalizeCatalogPath(BstrView(path)));
    const std::array<std::wstring_view, 2> arguments = {maker, shown};
    return FormatNumberedMessage(kNameFailedMessage, arguments);
}

// Reports the text through the error object; the failure it answers is not
// the caller's.
void ReportNameFailure(const wchar_t* maker, BSTR path) noexcept
{
    (void)Boundary([&]() -> HRESULT {
        ComPtr<IErrorInfoBuilder> builder;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ErrorInfoBuilder, builder));
        return builder->RaiseError(E_FAIL, 0, BString(L"").get(), IGPUtilities4::iid,
                                   BString(NameFailedText(maker, path)).get());
    });
}

} // namespace

template <class Make>
HRESULT GPUtilities::MakeOutputName(const wchar_t* maker, BSTR path, Make&& make)
{
    const auto utilities = DataElementUtilitiesImpl();
    RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
    const HRESULT made = make(utilities.get());
    if (FAILED(made))
        ReportNameFailure(maker, path);
    return made;
}

HRESULT GPUtilities::CreateFeatureClassName(BSTR path, IName** name)
{
    return MakeOutputName(L"CreateFeatureClassName", path,
                          [&](IDEUtilitiesImpl* de) { return de->CreateFeatureClassName(path, name); });
}

HRESULT GPUtilities::CreateRasterCatalogName(BSTR path, IName** name)
{
    return MakeOutputName(L"CreateRasterCatalogName", path,
                          [&](IDEUtilitiesImpl* de) { return de->CreateDatasetName(path, name); });
}

HRESULT GPUtilities::CreateRasterDatasetName(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    auto factory = CreateMember<IRasterNameFactory>(CLSID_RasterNameFactory);
    const HRESULT made = factory ? factory->CreateRasterDatasetName(path, name) : E_FAIL;
    if (FAILED(made))
        (void)Boundary([&]() -> HRESULT {
            const std::wstring text = NameFailedText(L"CreateRasterDatasetName", path);
            const std::wstring shown = MaskSecrets(BstrView(path));
            return RasterUtil::ChainError(made, IGPUtilities4::iid, nullptr, text.c_str(), shown.c_str());
        });
    return made;
}

HRESULT GPUtilities::CreateRasterName(BSTR path, VARIANT_BOOL flag, IName** name)
{
    if (flag) {
        CLEAR_OUT_OR_RETURN(name);
        if (auto factory = CreateMember<IRasterNameFactory>(CLSID_RasterNameFactory))
            return factory->CreateRasterName(path, name);
    }
    return OpenDatasetFromDataElement(path, name);
}

} // namespace kavo
