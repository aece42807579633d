/*
 * Keeps a group layer's name, flag and ordered list of layer paths, and carries them through
 * property calls, cloning, comparison and XML. The paths live as plain strings; two helpers
 * convert them to and from string array objects wherever they cross an interface. Cloning and
 * comparison read the other object through its public interfaces, not its members. Assigning and
 * deserializing both gather the whole state in a temporary first and move it into the members only
 * once every read has succeeded.
 */
#include "docmodel/CIMGroupLayerDefinition.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/LayerDocument.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "oxbase/StringArrayObject.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kNameElement[] = L"Name";
constexpr wchar_t kFlagElement[] = L"LayerFlag";
constexpr wchar_t kLayersElement[] = L"Layers";
constexpr wchar_t kLayersType[] = L"ArrayOfString";

// A null array counts as an empty list and succeeds. A failure midway leaves the texts read so far
// in the output, so callers pass a temporary and drop it on error.
HRESULT TextsOf(IStringArray* array, std::vector<std::wstring>& texts)
{
    texts.clear();
    if (!array)
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(array->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString text;
        RETURN_IF_FAILED(array->get_Element(i, text.put()));
        texts.emplace_back(text.view());
    }
    return S_OK;
}

// Builds a fresh array object in the order of the vector; an empty vector gives an empty array,
// not null.
HRESULT ArrayOf(const std::vector<std::wstring>& texts, ComPtr<IStringArray>& array)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, array));
    // A creation that reports success but yields no object becomes E_FAIL here, before the loop
    // would call through a null pointer.
    RETURN_HR_IF_NULL(E_FAIL, array);
    for (const auto& text : texts)
        RETURN_IF_FAILED(array->Add(BString(text).get()));
    return S_OK;
}

class CIMGroupLayerDefinition final
    : public platform::PlatformObject<ICIMObject, ICIMDefinition, ICIMLayerDefinition, ICIMGroupLayerDefinition,
                                      IClone, IXMLSerialize> {
public:
    HRESULT get_Name(BSTR* name) override
    {
        RETURN_IF_NULL_OUT(name);
        return name_.CopyTo(name);
    }
    HRESULT put_Name(BSTR name) override
    {
        return kavo::Boundary([&] {
            name_ = String::FromBSTR(name);
            return S_OK;
        });
    }

    // A group names no data.
    HRESULT get_DataConnection(ICIMDataConnection** connection) override
    {
        // Success comes with a null connection, so callers must test the pointer and not just the
        // HRESULT.
        CLEAR_OUT_OR_RETURN(connection);
        return S_OK;
    }
    HRESULT putref_DataConnection(ICIMDataConnection*) override { return E_NOTIMPL; }
    HRESULT get_LayerFlag(VARIANT_BOOL* flag) override
    {
        RETURN_IF_NULL_OUT(flag);
        *flag = flag_;
        return S_OK;
    }
    HRESULT put_LayerFlag(VARIANT_BOOL flag) override
    {
        // Any nonzero input becomes VARIANT_TRUE (-1). IsEqual compares flags by value, so a
        // stored 1 would differ from a stored -1.
        flag_ = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // ICIMGroupLayerDefinition: a new list of the layer paths each time, so
    // a caller's changes stay its own until it puts the list back.
    HRESULT get_Layers(IStringArray** paths) override
    {
        CLEAR_OUT_OR_RETURN(paths);
        return kavo::Boundary([&]() -> HRESULT {
            // The array is filled in a local and detached only when complete, so a failure never
            // hands out a partly filled list.
            ComPtr<IStringArray> array;
            RETURN_IF_FAILED(ArrayOf(layers_, array));
            *paths = array.detach();
            return S_OK;
        });
    }
    HRESULT put_Layers(IStringArray* paths) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            // Reading into a local keeps the old list when an element fails. Putting null clears
            // the list, since TextsOf reads it as empty.
            std::vector<std::wstring> read;
            RETURN_IF_FAILED(TextsOf(paths, read));
            layers_ = std::move(read);
            return S_OK;
        });
    }

    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            // The smart pointer owns the new object until detach, so a failed Assign releases it
            // and the caller's pointer stays null.
            auto made = ComPtr<CIMGroupLayerDefinition>::attach(new CIMGroupLayerDefinition);
            RETURN_IF_FAILED(made->Assign(this));
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        // The source may be any class that offers both layer interfaces. Since Read fills a
        // separate copy, assigning an object to itself also works.
        Parts read;
        RETURN_IF_FAILED(Read(source, read));
        name_ = std::move(read.name);
        flag_ = read.flag;
        layers_ = std::move(read.layers);
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        // An object that is no group layer is simply unequal, not an error. One that passes here
        // but lacks ICIMLayerDefinition still fails in Read with E_INVALIDARG.
        if (!QueryAs<ICIMGroupLayerDefinition>(other))
            return S_OK;
        // The comparison is exact and ordered: paths {A, B} and {B, A} are unequal, as are texts
        // that differ only in case.
        Parts read;
        RETURN_IF_FAILED(Read(other, read));
        *equal = read.name.view() == name_.view() && read.flag == flag_ && read.layers == layers_ ? VARIANT_TRUE
                                                                                                  : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        // This tests for the same object, not the same content: a fresh clone is equal but not
        // identical. The cast picks one of the several interface bases.
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<ICIMObject*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            // The type name is the same constant that is registered with the class at the end, so
            // the two must change together.
            RETURN_IF_FAILED(data->SetTypeName(BString(kCIMGroupLayerDefinitionXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            RETURN_IF_FAILED(data->AddText(BString(kNameElement).get(), BString(name_.view()).get()));
            RETURN_IF_FAILED(data->AddBoolean(BString(kFlagElement).get(), flag_));
            // The list is written even when empty, as a child object holding the texts.
            ComPtr<IStringArray> layers;
            RETURN_IF_FAILED(ArrayOf(layers_, layers));
            return data->AddObject(BString(kLayersElement).get(), layers.get());
        });
    }
    // Every child is optional; a "Layers" child that is no list of texts
    // refuses the element (E_FAIL) and leaves the definition as it was.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            // Reading starts from defaults, not from the current members. An element with only a
            // "Name" child therefore resets the flag to false and empties the list.
            Parts read;
            LONG index = -1;
            // Only S_OK counts as found; any other result, even a failure, is treated as an absent
            // child.
            if (data->FindElement(BString(kNameElement).get(), &index) == S_OK) {
                BString name;
                RETURN_FAIL_IF_FAILED(data->ReadText(index, name.put()));
                read.name = String::FromBSTR(name.get());
            }
            if (data->FindElement(BString(kFlagElement).get(), &index) == S_OK)
                RETURN_FAIL_IF_FAILED(data->ReadBoolean(index, &read.flag));
            if (data->FindElement(BString(kLayersElement).get(), &index) == S_OK) {
                BString ns(c_xml_ns_kavo);
                BString type(kLayersType);
                ComPtr<IUnknown> object;
                RETURN_FAIL_IF_FAILED(data->ReadObject(index, ns.get(), type.get(), object.put()));
                const auto layers = QueryAs<IStringArray>(object.get());
                // This check must come before TextsOf, which would accept the null pointer as an
                // empty list and let a wrong child type pass.
                RETURN_HR_IF_NULL(E_FAIL, layers);
                RETURN_FAIL_IF_FAILED(TextsOf(layers.get(), read.layers));
            }
            // Nothing before this point touches the members, so each early return above leaves
            // them unchanged.
            name_ = std::move(read.name);
            flag_ = read.flag ? VARIANT_TRUE : VARIANT_FALSE;
            layers_ = std::move(read.layers);
            return S_OK;
        });
    }

private:
    // Staging copy of the full state. A new member of the class needs a place here too, and in
    // Read, to be cloned and compared.
    struct Parts {
        String name;
        VARIANT_BOOL flag = VARIANT_FALSE;
        std::vector<std::wstring> layers;
    };

    ~CIMGroupLayerDefinition() override = default;

    static HRESULT Read(IUnknown* source, Parts& read)
    {
        auto layer = QueryAs<ICIMLayerDefinition>(source);
        auto group = QueryAs<ICIMGroupLayerDefinition>(source);
        // Name and flag come from one interface and the paths from the other, so both are
        // required.
        RETURN_HR_IF(E_INVALIDARG, !layer || !group);
        return kavo::Boundary([&]() -> HRESULT {
            BString name;
            RETURN_IF_FAILED(layer->get_Name(name.put()));
            read.name = String::FromBSTR(name.get());
            RETURN_IF_FAILED(layer->get_LayerFlag(&read.flag));
            ComPtr<IStringArray> layers;
            RETURN_IF_FAILED(group->get_Layers(layers.put()));
            return TextsOf(layers.get(), read.layers);
        });
    }

    String name_;
    VARIANT_BOOL flag_ = VARIANT_FALSE;
    std::vector<std::wstring> layers_;
};

// The class is registered first, then its XML type name is tied to the same CLSID; if the first
// step fails, the second is skipped.
const bool g_registered = SUCCEEDED(CoRegisterPlatformFunction(
                              CLSID_CIMGroupLayerDefinition, &platform::CreatePlatformObject<CIMGroupLayerDefinition>)) &&
                          SUCCEEDED(RegisterXmlType(kCIMGroupLayerDefinitionXmlType, CLSID_CIMGroupLayerDefinition));

} // namespace
