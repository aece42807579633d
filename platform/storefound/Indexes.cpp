// Index objects and index lists of the geodatabase core.
#include "storefound/IIndexes.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <new>
#include <string>
#include <vector>

namespace storefound {
namespace {

// Keeps an index's name, fields and uniqueness flag in a small COM object, and wraps a fixed set
// of such objects in a list that can only be read. NewIndex creates an index through its
// registered class, fills it through the edit interface and hands out the reading one.
// NewIndexList copies the pointers it is given, so the list shares its index objects with the
// caller, and later edits to an index show through the list.
class Index final : public platform::PlatformObject<IIndex, IIndexEdit> {
public:
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_Fields(IFields** fields) override
    {
        CLEAR_OUT_OR_RETURN(fields);
        // An index without fields makes a fields object on the first request and keeps it, so
        // later calls return the same one.
        if (!fields_)
            RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFields::iid,
                                              fields_.put_void()));
        return fields_.copy_to(fields);
    }
    HRESULT get_IsUnique(VARIANT_BOOL* unique) override
    {
        RETURN_IF_NULL_OUT(unique);
        *unique = unique_;
        return S_OK;
    }
    HRESULT put_Name(BSTR name) override
    {
        return kavo::Boundary([&] {
            // A null name is stored as empty. The text is taken up to its first null character,
            // not by the BSTR's own length.
            name_.assign(name ? name : L"");
            return S_OK;
        });
    }
    HRESULT putref_Fields(IFields* fields) override
    {
        fields_ = ComPtr<IFields>(fields);
        return S_OK;
    }
    HRESULT put_IsUnique(VARIANT_BOOL unique) override
    {
        unique_ = unique ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~Index() override = default;

    std::wstring name_;
    ComPtr<IFields> fields_;
    VARIANT_BOOL unique_ = VARIANT_FALSE;
};

class IndexList final : public platform::PlatformObject<IIndexes> {
public:
    explicit IndexList(std::vector<ComPtr<IIndex>> indexes) : indexes_(std::move(indexes)) {}
    HRESULT get_IndexCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(indexes_.size());
        return S_OK;
    }
    HRESULT get_Index(LONG index, IIndex** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        // Valid indexes run from 0 to the count less one, so an empty list refuses each index.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= indexes_.size());
        return indexes_[static_cast<std::size_t>(index)].copy_to(item);
    }

private:
    ~IndexList() override = default;

    std::vector<ComPtr<IIndex>> indexes_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_Index, &platform::CreatePlatformObject<Index>));

} // namespace

// The pointer must lead to at least count elements, which are copied into the list's own vector.
HRESULT NewIndexList(const ComPtr<IIndex>* indexes, std::size_t count, IIndexes** list)
{
    CLEAR_OUT_OR_RETURN(list);
    return kavo::Boundary([&] {
        *list = new IndexList(std::vector<ComPtr<IIndex>>(indexes, indexes + count));
        return S_OK;
    });
}

HRESULT NewIndex(const wchar_t* name, IFields* fields, IIndex** index)
{
    CLEAR_OUT_OR_RETURN(index);
    ComPtr<IIndexEdit> edit;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_Index, nullptr, CLSCTX_INPROC_SERVER, IIndexEdit::iid, edit.put_void()));
    RETURN_IF_FAILED(edit->put_Name(BString(name).get()));
    // Null fields are accepted here; get_Fields then creates an object when asked.
    RETURN_IF_FAILED(edit->putref_Fields(fields));
    return QueryTo<IIndex>(edit, index);
}

} // namespace storefound
