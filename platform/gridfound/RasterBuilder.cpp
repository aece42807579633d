// Raster type names and their builders over GDAL's list of raster drivers.
#include "gridfound/RasterBuilder.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IName.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/XmlNamespaces.h"
#include "storefound/GdalSession.h"

#include <gdal.h>

#include <utility>

namespace gridfound {

// Looks a raster type up without regard to ASCII case and gives it back in the listed spelling, so
// "gtiff" becomes "GTiff". An unknown name is S_FALSE, which RETURN_IF_FAILED lets through:
// callers must compare with S_OK.
HRESULT ListedRasterType(std::wstring_view text, std::wstring& listed)
{
    // Emptied first, so S_FALSE leaves no old name behind; text must therefore not be a view into
    // listed.
    listed.clear();
    return kavo::Boundary([&]() -> HRESULT {
        constexpr std::wstring_view kRasterDataset = L"Raster Dataset";
        // Answered before GDAL is set up, as this name is matched here and not looked up among the
        // drivers.
        if (kavo::EqualsNoCaseAscii(text, kRasterDataset)) {
            listed = kRasterDataset;
            return S_OK;
        }
        // GDAL's names are zero-terminated and empty ones are skipped below, so such a text could
        // not match.
        if (text.empty() || text.find(L'\0') != std::wstring_view::npos)
            return S_FALSE;
        // Has to precede the loop, since GDAL counts only the drivers registered so far.
        storefound::EnsureGdal();
        for (int i = 0; i < GDALGetDriverCount(); ++i) {
            GDALDriverH driver = GDALGetDriver(i);
            // The item is null for a driver that does not declare raster support, which leaves out
            // the vector-only ones.
            const char* raster = driver ? GDALGetMetadataItem(driver, GDAL_DCAP_RASTER, nullptr) : nullptr;
            if (!raster || !EQUAL(raster, "YES"))
                continue;
            // Either name will do, "GTiff" or "GeoTIFF"; the first match in GDAL's driver order
            // wins, and the result is the name that matched.
            for (const char* name : {GDALGetDriverShortName(driver), GDALGetDriverLongName(driver)}) {
                if (!name || !*name)
                    continue;
                std::wstring wide = WideFromUtf8(name);
                if (kavo::EqualsNoCaseAscii(text, wide)) {
                    listed = std::move(wide);
                    return S_OK;
                }
            }
        }
        return S_FALSE;
    });
}

} // namespace gridfound

namespace {

// Save writes this at the head of the stream and Load checks against it, so a change of layout
// concerns both.
constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"RasterBuilder";
constexpr wchar_t kNameElement[] = L"Name";

// The name GDAL lists for a stored text; E_FAIL for one it does not.
HRESULT StoredRasterType(std::wstring_view text, std::wstring& listed)
{
    // Turns the lookup's S_FALSE into a failure, so that Load and Deserialize stop at an unknown
    // name.
    const HRESULT found = gridfound::ListedRasterType(text, listed);
    RETURN_IF_FAILED(found);
    return found == S_OK ? S_OK : E_FAIL;
}

// Takes a name as it comes, without checking it; only Open looks it up.
class RasterTypeName final : public platform::PlatformObject<IRasterTypeName, IName> {
public:
    RasterTypeName() = default;
    explicit RasterTypeName(std::wstring name) : name_(std::move(name)) {}

    HRESULT put_Name(BSTR name) override
    {
        return kavo::Boundary([&] {
            // The new text is built before it replaces the old, so a failed allocation leaves the
            // name as it was.
            name_ = std::wstring(BstrView(name));
            return S_OK;
        });
    }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }

    HRESULT put_NameString(BSTR text) override { return put_Name(text); }
    HRESULT get_NameString(BSTR* text) override { return get_Name(text); }
    // The builder of the raster type GDAL lists under the name; E_INVALIDARG
    // and none for a name it does not list.
    HRESULT Open(IUnknown** object) override;

private:
    ~RasterTypeName() override = default;
    std::wstring name_;
};

class RasterBuilder final
    : public platform::PersistentObject<
          platform::PlatformObject<IRasterBuilder, IRasterBuilderSetting, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_RasterBuilder>, platform::DirtyAnswer::Always, platform::SizeAnswer::Measured> {
public:
    RasterBuilder() = default;
    explicit RasterBuilder(std::wstring name) : name_(std::move(name)) {}

    // IRasterBuilder
    HRESULT get_RasterTypeName(IRasterTypeName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        // A separate object each time: renaming it does not change the builder.
        return kavo::Boundary([&] {
            *name = new RasterTypeName(name_);
            return S_OK;
        });
    }

    // IRasterBuilderSetting
    HRESULT put_Setting(LONG setting) override
    {
        setting_ = setting;
        return S_OK;
    }
    HRESULT get_Setting(LONG* setting) override
    {
        RETURN_IF_NULL_OUT(setting);
        *setting = setting_;
        return S_OK;
    }

    // IClone: builders of one raster type are equal.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            // The bare pointer is enough here, as nothing between the allocation and the hand-out
            // can throw.
            auto* made = new RasterBuilder(name_);
            made->setting_ = setting_;
            *copy = static_cast<IClone*>(made);
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        auto* other = BuilderOf(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        return kavo::Boundary([&] {
            // The name goes first because copying it can throw; a failure then leaves both members
            // unchanged.
            name_ = other->name_;
            setting_ = other->setting_;
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        // The setting does not count: builders of one name with settings 1 and 2 are equal. An
        // exact comparison is enough, because names from outside were already brought to the
        // listed spelling.
        const auto* builder = BuilderOf(other);
        *equal = builder && builder->name_ == name_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<IRasterBuilder*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
            String name;
            RETURN_FAIL_IF_FAILED(name.Read(stream));
            // Looked up into a local, so a stream with an unknown name leaves the builder's
            // present name alone.
            std::wstring listed;
            RETURN_IF_FAILED(StoredRasterType(name.view(), listed));
            name_ = std::move(listed);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            // Version, then name: the order in which Load reads them. The setting is not part of
            // the stream.
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
            RETURN_FAIL_IF_FAILED(String(name_).Write(stream));
            return S_OK;
        });
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            return data->AddText(BString(kNameElement).get(), BString(name_).get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            LONG index = -1;
            // Compared with S_OK, so a success code such as S_FALSE also counts as a missing
            // element.
            RETURN_HR_IF(E_FAIL, data->FindElement(BString(kNameElement).get(), &index) != S_OK);
            BString name;
            RETURN_FAIL_IF_FAILED(data->ReadText(index, name.put()));
            std::wstring listed;
            RETURN_IF_FAILED(StoredRasterType(name.view(), listed));
            name_ = std::move(listed);
            return S_OK;
        });
    }

private:
    ~RasterBuilder() override = default;

    static RasterBuilder* BuilderOf(IUnknown* object)
    {
        // This reference ends with the function; the returned pointer is good only while the
        // caller keeps its object alive. The cast gives null for another class's IRasterBuilder.
        const auto face = QueryAs<IRasterBuilder>(object);
        return dynamic_cast<RasterBuilder*>(face.get());
    }

    // Holds the default or a name ListedRasterType gave, since Open, Load and Deserialize look it
    // up first and Clone and Assign copy it from another builder.
    std::wstring name_{L"Raster Dataset"};
    LONG setting_ = 1;
};

HRESULT RasterTypeName::Open(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    std::wstring listed;
    const HRESULT found = gridfound::ListedRasterType(name_, listed);
    RETURN_IF_FAILED(found);
    // An unlisted name is the caller's bad argument here, where a stored one gives E_FAIL.
    RETURN_HR_IF(E_INVALIDARG, found != S_OK);
    // The builder has several interfaces derived from IUnknown, so the cast names the one to
    // convert through.
    return kavo::Boundary([&] {
        *object = static_cast<IRasterBuilder*>(new RasterBuilder(std::move(listed)));
        return S_OK;
    });
}

// Runs while static objects are initialised, which makes both classes creatable by CLSID. The
// chain stops at the first registration that fails, leaving out those after it.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterTypeName, &platform::CreatePlatformObject<RasterTypeName>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterBuilder, &platform::CreatePlatformObject<RasterBuilder>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_RasterBuilder));

} // namespace
