/*
 * Gives data elements a common core on top of GPValue: a reference count, a fixed type text, a
 * catalog path and optional children. The path is the value's text, and it is what gets stored,
 * copied and compared. Each of those steps runs the GPValue part first and then handles the path,
 * so the stream order is the same for loading and saving. Children live in memory only and are
 * neither stored nor copied.
 */
#include "DataElementBase.h"

#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"

#include <string_view>

namespace platform::elemfound {
namespace {

constexpr wchar_t kPathElement[] = L"CatalogPath";

// The last name of a catalog path, after its last "\" or "/".
std::wstring_view LastName(std::wstring_view path) noexcept
{
    // Either slash ends a folder, so "C:\data/roads.shp" gives "roads.shp"; a path ending in a
    // slash gives an empty name.
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

} // namespace

DataElementBase::DataElementBase(REFCLSID elementClass, REFCLSID dataTypeClass, const wchar_t* typeText) noexcept
    : GPValue(elementClass, dataTypeClass), typeText_(typeText)
{
}

DataElementBase::~DataElementBase() = default;

ULONG DataElementBase::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG DataElementBase::Release()
{
    // The count is kept in a local because refs_ is gone once the object has deleted itself.
    const LONG count = InterlockedDecrement(&refs_);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT DataElementBase::GetAsText(BSTR* text) { return path_.CopyTo(text); }

// Any text is taken as a path without a check, so there is never a message to return and the
// output is just cleared.
HRESULT DataElementBase::SetAsText(BSTR text, IGPMessage** message)
{
    if (message)
        *message = nullptr;
    return put_CatalogPath(text);
}

HRESULT DataElementBase::get_Type(BSTR* type) { return CopyToBstr(typeText_, type); }

HRESULT DataElementBase::get_CatalogPath(BSTR* path) { return path_.CopyTo(path); }

HRESULT DataElementBase::put_CatalogPath(BSTR path)
{
    return kavo::Boundary([&] {
        path_ = String::FromBSTR(path);
        SetModified();
        return S_OK;
    });
}

HRESULT DataElementBase::get_Children(IArray** children) { return children_.copy_to(children); }

HRESULT DataElementBase::putref_Children(IArray* children)
{
    children_ = ComPtr<IArray>(children);
    return S_OK;
}

HRESULT DataElementBase::GetExtension(BSTR* extension)
{
    // The point is sought in the last name only, so "C:\data.v1\roads" has no extension, while
    // "a.tar.gz" gives "gz". Without a point the answer is empty text, not an error.
    const std::wstring_view file = LastName(path_.view());
    const std::size_t point = file.find_last_of(L'.');
    return CopyToBstr(point == std::wstring_view::npos ? std::wstring_view() : file.substr(point + 1), extension);
}

HRESULT DataElementBase::Load(IStream* stream)
{
    RETURN_IF_FAILED(GPValue::Load(stream));
    // Read into a local first, so a failed read keeps the old path even though the base part has
    // been loaded.
    String path;
    RETURN_HR_IF(E_FAIL, FAILED(path.Read(stream)));
    path_ = std::move(path);
    return S_OK;
}

HRESULT DataElementBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(path_.Write(stream)));
    return S_OK;
}

HRESULT DataElementBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(data->SetTypeName(BString(typeText_).get()));
        RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        return data->AddText(BString(kPathElement).get(), BString(path_.view()).get());
    });
}

HRESULT DataElementBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    return kavo::Boundary([&]() -> HRESULT {
        LONG index = -1;
        String path;
        // A missing path element is no error: the path becomes empty instead of keeping its old
        // value.
        if (data->FindElement(BString(kPathElement).get(), &index) == S_OK) {
            BString read;
            RETURN_IF_FAILED(data->ReadText(index, read.put()));
            path = read.view();
        }
        path_ = std::move(path);
        return S_OK;
    });
}

// Compares class ids, so a null object or one that cannot tell its class counts as different.
bool DataElementBase::SameClass(IUnknown* other) const
{
    auto persist = QueryAs<IPersist>(other);
    CLSID clsid = GUID_NULL;
    return persist && SUCCEEDED(persist->GetClassID(&clsid)) && clsid == valueClass_;
}

HRESULT DataElementBase::Assign(IClone* source)
{
    auto element = QueryAs<IDataElement>(source);
    // Null gives E_POINTER, an object that is no data element E_INVALIDARG. The source path is
    // read before the base is assigned, so a failure there leaves this element untouched.
    RETURN_HR_IF_NULL(source ? E_INVALIDARG : E_POINTER, element);
    BString path;
    RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
    RETURN_IF_FAILED(GPValue::Assign(source));
    return kavo::Boundary([&] {
        path_ = path.view();
        return S_OK;
    });
}

HRESULT DataElementBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
    if (!*equal)
        return S_OK;
    *equal = VARIANT_FALSE;
    // The answer was reset to false above, so an object that is no data element or fails to give
    // its path compares as unequal, not as an error.
    auto element = QueryAs<IDataElement>(other);
    BString path;
    if (element && SUCCEEDED(element->get_CatalogPath(path.put())) && path_ == path.view())
        *equal = VARIANT_TRUE;
    return S_OK;
}

// True only for the very same object; an equal copy is not identical.
HRESULT DataElementBase::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_IF_NULL_OUT(identical);
    *identical = IsSameObject(other, static_cast<IGPValue*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace platform::elemfound
