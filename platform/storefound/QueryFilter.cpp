// The query filter: a where clause and the sub-fields of a search.
#include "storefound/IQueryFilter.h"

#include "Persist.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "storefound/IFIDSet.h"

#include <string>
#include <vector>

namespace {

using storefound::Lit;

// Save writes this ahead of the texts and Load hands it to ReadStreamVersion, so a change to the
// stream layout concerns both.
constexpr SHORT kVersion = 1;
constexpr wchar_t kAllFields[] = L"*";

// A null BSTR reads as empty text. The view does not own its characters, so it must not outlive
// the BSTR.
std::wstring_view View(BSTR text) { return {text ? text : L"", text ? SysStringLen(text) : 0}; }

// Runs the split only for its result; the names are thrown away.
HRESULT CheckSubFields(std::wstring_view list)
{
    std::vector<std::wstring> names;
    return storefound::SplitSubFields(list, names);
}

// Holds the where clause and sub-field list as checked texts, plus a geometry, one output
// reference and an optional ID set. The setters check and then call Store; Load, Deserialize and
// Assign go through Take, which replaces both texts together. Only these two texts are streamed,
// written to XML, assigned and compared; Clone alone carries the rest.
class QueryFilter final
    : public platform::PersistentObject<
          platform::PlatformObject<IQueryFilter, ISpatialFilter, IFIDQueryFilter, IClone, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>,
                                   IXMLSerialize>,
          platform::FixedClass<CLSID_QueryFilter>, platform::DirtyAnswer::Always, platform::SizeAnswer::None> {
public:
    // IQueryFilter
    HRESULT put_WhereClause(BSTR clause) override
    {
        const std::wstring_view text = View(clause);
        // Checked before storing, so a refused clause leaves the previous one in force.
        RETURN_IF_FAILED(storefound::CheckWhereClause(text));
        return Store(where_, text);
    }
    HRESULT get_WhereClause(BSTR* clause) override { return BString(where_).copy_to(clause); }
    HRESULT get_SubFields(BSTR* subFields) override { return BString(subFields_).copy_to(subFields); }
    HRESULT put_SubFields(BSTR subFields) override
    {
        std::wstring_view text = View(subFields);
        // Null or empty means all fields, which keeps subFields_ from ever being set to an empty
        // list here.
        if (text.empty())
            text = kAllFields;
        RETURN_IF_FAILED(CheckSubFields(text));
        return Store(subFields_, text);
    }
    HRESULT AddField(BSTR name) override
    {
        const std::wstring_view text = View(name);
        // A comma would turn one name into two entries of the joined list.
        RETURN_HR_IF(E_INVALIDARG, !storefound::IsPlainName(text) || text.find(L',') != std::wstring_view::npos);
        return kavo::Boundary([&] {
            // The first name replaces the "*" instead of joining it: from "*", adding A gives "A",
            // then adding B gives "A,B".
            if (subFields_ == kAllFields)
                subFields_ = text;
            else
                subFields_.append(L",").append(text);
            return S_OK;
        });
    }

    // ISpatialFilter: the output spatial reference is kept for one field
    // name at a time.
    HRESULT putref_Geometry(IGeometry* geometry) override
    {
        // Null clears the geometry.
        geometry_ = ComPtr<IGeometry>(geometry);
        return S_OK;
    }
    HRESULT get_Geometry(IGeometry** geometry) override { return geometry_.copy_to(geometry); }
    HRESULT putref_OutputSpatialReference(BSTR fieldName, ISpatialReference* spatialReference) override
    {
        return kavo::Boundary([&] {
            // There is one slot, so a call for another field replaces the earlier pair. The name
            // is copied first because that can throw; the old pair then stays whole.
            outputField_ = View(fieldName);
            outputReference_ = ComPtr<ISpatialReference>(spatialReference);
            return S_OK;
        });
    }
    HRESULT get_OutputSpatialReference(BSTR fieldName, ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        // An unknown field is no error: the result is S_OK with a null reference, so callers must
        // test the pointer.
        if (!outputReference_ || !kavo::EqualsNoCase(View(fieldName), outputField_))
            return S_OK;
        return outputReference_.copy_to(spatialReference);
    }

    // IFIDQueryFilter
    HRESULT get_FIDSet(IFIDSet** ids) override
    {
        CLEAR_OUT_OR_RETURN(ids);
        // S_FALSE means no restriction was set. A filter given an empty set answers with an empty
        // set instead, which is why ids_.empty() can't stand in for this flag.
        if (!restricted_)
            return S_FALSE;
        return storefound::NewFIDSet(ids_, ids);
    }
    HRESULT putref_FIDSet(IFIDSet* ids) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<LONG> read;
            if (ids) {
                // Rewinds the caller's set, since its cursor may be anywhere; afterwards the
                // cursor is left where the reading stopped.
                RETURN_IF_FAILED(ids->Reset());
                LONG id = -1;
                while (ids->Next(&id) == S_OK)
                    read.push_back(id);
            }
            // The IDs are copied, so later changes to the caller's set don't reach this filter.
            // The members change only after the reading, so a failed Reset keeps the old
            // restriction.
            ids_ = std::move(read);
            restricted_ = ids != nullptr;
            return S_OK;
        });
    }

    // IPersistStream: version, where clause, sub-fields.
    // A stored clause or list that the setters would refuse is refused here.
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_NULL_OUT(stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kVersion));
            std::wstring where, subFields;
            // The order must match Save: where clause, then sub-fields. Either failure is reported
            // as E_FAIL, whatever the stream's own code was.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, where)) || FAILED(OxStreamReadText(stream, subFields)));
            return Take(std::move(where), std::move(subFields));
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_IF_NULL_OUT(stream);
        RETURN_IF_FAILED(OxStreamWrite(stream, kVersion));
        RETURN_IF_FAILED(OxStreamWriteText(stream, where_));
        return OxStreamWriteText(stream, subFields_);
    }

    // IXMLSerialize: type "QueryFilter" with "WhereClause" and "SubFields".
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        RETURN_IF_FAILED(storefound::XmlSetType(data, L"QueryFilter"));
        RETURN_IF_FAILED(storefound::XmlAddText(data, L"WhereClause", where_));
        return storefound::XmlAddText(data, L"SubFields", subFields_);
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            // These are the values for absent elements, as XmlReadTextIf leaves its argument
            // untouched then. XML without either element therefore resets the filter to no clause
            // and "*".
            std::wstring where, subFields = kAllFields;
            RETURN_IF_FAILED(storefound::XmlReadTextIf(data, L"WhereClause", where));
            RETURN_IF_FAILED(storefound::XmlReadTextIf(data, L"SubFields", subFields));
            return Take(std::move(where), std::move(subFields));
        });
    }

    // IClone
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            // Held by a smart pointer while the strings and IDs are copied, so a throw releases
            // the half-filled object; detach then passes the reference to the caller.
            ComPtr<QueryFilter> filter = ComPtr<QueryFilter>::attach(new QueryFilter);
            filter->where_ = where_;
            filter->subFields_ = subFields_;
            // The copy shares the geometry and the spatial reference objects with this filter,
            // while the texts and IDs are its own.
            filter->geometry_ = geometry_;
            filter->outputField_ = outputField_;
            filter->outputReference_ = outputReference_;
            filter->restricted_ = restricted_;
            filter->ids_ = ids_;
            *copy = static_cast<IClone*>(filter.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_IF_NULL_OUT(source);
        // The source is read through the public interface, so it may be another implementation of
        // IQueryFilter. Geometry, output reference and ID set of this filter keep their values.
        ComPtr<IQueryFilter> filter = QueryAs<IQueryFilter>(source);
        RETURN_HR_IF(E_INVALIDARG, !filter);
        BString where, subFields;
        RETURN_IF_FAILED(filter->get_WhereClause(where.put()));
        RETURN_IF_FAILED(filter->get_SubFields(subFields.put()));
        // Take checks the texts again, because another implementation may accept what this one
        // refuses.
        return kavo::Boundary([&] { return Take(std::wstring(where.view()), std::wstring(subFields.view())); });
    }
    // The same clause and the same sub-fields, as texts.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_IF_NULL_OUT(other);
        ComPtr<IQueryFilter> filter = QueryAs<IQueryFilter>(other);
        // An object that is no query filter is simply unequal, not an error.
        if (!filter)
            return S_OK;
        BString where, subFields;
        RETURN_IF_FAILED(filter->get_WhereClause(where.put()));
        // The comparison is exact in order and case: "A,B" differs from "B,A" and from "a,b".
        RETURN_IF_FAILED(filter->get_SubFields(subFields.put()));
        *equal = where.view() == where_ && subFields.view() == subFields_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // Private, so the object can't be put on the stack or deleted directly through this class; its
    // lifetime follows the reference count.
    ~QueryFilter() override = default;

    // Does no checking itself, so callers must have validated the text for the member they pass.
    static HRESULT Store(std::wstring& member, std::wstring_view text)
    {
        return kavo::Boundary([&] {
            member = text;
            return S_OK;
        });
    }
    // Sets both texts or neither. For example, a good clause with a refused list returns E_FAIL
    // and leaves the old clause and old list in place, because both checks come before the first
    // move.
    HRESULT Take(std::wstring where, std::wstring subFields)
    {
        if (subFields.empty())
            subFields = kAllFields;
        RETURN_HR_IF(E_FAIL, FAILED(storefound::CheckWhereClause(where)) || FAILED(CheckSubFields(subFields)));
        where_ = std::move(where);
        subFields_ = std::move(subFields);
        return S_OK;
    }

    std::wstring where_;
    std::wstring subFields_ = kAllFields;
    ComPtr<IGeometry> geometry_;
    // Has meaning only while outputReference_ is set; the getter tests the reference first.
    std::wstring outputField_;
    ComPtr<ISpatialReference> outputReference_;
    // Tells an empty ID set (true, no IDs) from no set at all (false); putref_FIDSet changes it
    // together with ids_.
    bool restricted_ = false;
    std::vector<LONG> ids_;
};

// Runs during static initialization, so the class is registered without an explicit call.
const bool g_registered = [] {
    const bool made = SUCCEEDED(CoRegisterPlatformFunction(CLSID_QueryFilter, &platform::CreatePlatformObject<QueryFilter>));
    // The XML type is registered even when the class registration failed, since made is tested
    // last. The name must equal the one Serialize sets, or the written type would not lead back to
    // this class.
    return SUCCEEDED(RegisterXmlType(L"QueryFilter", CLSID_QueryFilter)) && made;
}();

} // namespace
