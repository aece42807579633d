/*
 * Decides when a data file value is empty, which is by its data object alone, and supplies the
 * empty text that stands for it in text form and in the replacement given to older documents.
 */
#include "values/GPDataFile.h"

#include "com/errors.h"
#include "values/ValueFrame.h"

namespace kavo {
namespace {

constexpr kavoTerrixVersion kSupportedFrom = 2;

} // namespace

HRESULT GPDataFile::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = data_ ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT GPDataFile::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

HRESULT GPDataFile::SetAsText(BSTR, IGPMessage** message)
{
    // The message is made first, so a failure there returns before the content is dropped.
    RETURN_IF_FAILED(NewTextMessage(message));
    return Empty();
}

HRESULT GPDataFile::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPDataFile::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithText(this, replacement);
}

} // namespace kavo
