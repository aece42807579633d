/*
 * Keeps a level and four on/off settings and hands them back; nothing here acts on them. The
 * switches share one pair of helpers, so they are normalized and null-checked alike. A new object
 * starts at level 0 with the switches off. Objects are made through the class registration at the
 * end.
 */
#include "elemfound/DERetrievalOptions.h"

#include "com/PlatformObject.h"
#include "com/activation.h"

namespace {

class DERetrievalOptions final : public platform::PlatformObject<IDEBrowseOptions> {
public:
    // Takes the level as given, negative values included, with no range check.
    HRESULT put_ExpandLevel(LONG level) override
    {
        level_ = level;
        return S_OK;
    }
    HRESULT put_RetrieveFullProperties(VARIANT_BOOL retrieve) override { return Put(full_, retrieve); }
    HRESULT put_RetrieveMetadata(VARIANT_BOOL retrieve) override { return Put(metadata_, retrieve); }
    HRESULT put_RetrieveExtendedProperties(VARIANT_BOOL retrieve) override { return Put(extended_, retrieve); }
    HRESULT put_RetrieveChildProperties(VARIANT_BOOL retrieve) override { return Put(children_, retrieve); }
    HRESULT get_ExpandLevel(LONG* level) override
    {
        RETURN_IF_NULL_OUT(level);
        *level = level_;
        return S_OK;
    }
    HRESULT get_RetrieveFullProperties(VARIANT_BOOL* retrieve) override { return Get(full_, retrieve); }
    HRESULT get_RetrieveMetadata(VARIANT_BOOL* retrieve) override { return Get(metadata_, retrieve); }
    HRESULT get_RetrieveExtendedProperties(VARIANT_BOOL* retrieve) override { return Get(extended_, retrieve); }
    HRESULT get_RetrieveChildProperties(VARIANT_BOOL* retrieve) override { return Get(children_, retrieve); }

private:
    ~DERetrievalOptions() override = default;

    // Folds any non-zero value into VARIANT_TRUE, so 1 is stored as -1 and Get can copy the
    // setting out unchanged.
    static HRESULT Put(VARIANT_BOOL& setting, VARIANT_BOOL retrieve)
    {
        setting = retrieve != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    static HRESULT Get(VARIANT_BOOL setting, VARIANT_BOOL* retrieve)
    {
        RETURN_IF_NULL_OUT(retrieve);
        *retrieve = setting;
        return S_OK;
    }

    LONG level_ = 0;
    VARIANT_BOOL full_ = VARIANT_FALSE;
    VARIANT_BOOL metadata_ = VARIANT_FALSE;
    VARIANT_BOOL extended_ = VARIANT_FALSE;
    VARIANT_BOOL children_ = VARIANT_FALSE;
};

// The flag exists so that the registration runs as part of static initialization.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_DERetrievalOptions, &platform::CreatePlatformObject<DERetrievalOptions>));

} // namespace
