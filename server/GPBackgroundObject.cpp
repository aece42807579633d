/*
 * Stores and returns one VARIANT_BOOL unchanged; the setter accepts any value and does not fail.
 */
#include "server/GPBackgroundObject.h"

namespace kavo {

HRESULT GPBackgroundObject::get_Background(VARIANT_BOOL* background)
{
    RETURN_IF_NULL_OUT(background);
    *background = background_;
    return S_OK;
}

HRESULT GPBackgroundObject::put_Background(VARIANT_BOOL background)
{
    background_ = background;
    return S_OK;
}

} // namespace kavo
