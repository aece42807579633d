// The part that the values of project items (reports, maps, layouts) share:
// the item's name string (the value's text), its document-model path and
// the document-model thread whose project holds it. The value is empty
// while its path is empty; its text is looked up in the project through the
// utilities object, and a name the project does not know is kept as the
// name string (S_FALSE, no message).
//
// A class D derives from ProjectItemValue<D, Face>, Face being its own
// interface with the six accessors of the three members, and states
//
//   static constexpr projectitem::Finder FindInProject = &projectitem::FindWith<Face, &IGPUtilitiesImpl::...>;
//   static constexpr auto Members() { return std::tuple_cat(ItemMembers(), std::tuple{...}); }
//
// Forms (the record frame's, values/RecordValue.h):
//   stream   version 1, the base's part, name string, path, thread id, then
//            the class's own members; nothing for documents older than the
//            newer line
//   XML      the base's part, then "Namestring" and "Path" unless both
//            are empty and the value is; the thread id is not written, and
//            reading resets it to -1
//   IClone   name string and path compared without regard to case (no
//            string at all counts as the empty one); the thread id copied,
//            not compared
#pragma once

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "elemfound/DocumentVersionSupport.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "toolrunner/IGPValueExpression.h"
#include "values/RecordValue.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <array>
#include <span>
#include <string_view>

namespace kavo {

namespace projectitem {

// The calling thread's utilities object; none when it cannot be had.
ComPtr<IGPUtilities4> Utilities();

// The project item of the text through find (the utilities object's
// lookup); none when there is no utilities object or nothing is found.
using Finder = HRESULT (*)(IGPUtilitiesImpl* utilities, BSTR name, ComPtr<IUnknown>& item);
ComPtr<IUnknown> Find(Finder find, BSTR name);

// A Finder over one of the utilities object's lookups of a kind.
template <class Face, HRESULT (IGPUtilitiesImpl::*Lookup)(BSTR, IUnknown*, Face**)>
HRESULT FindWith(IGPUtilitiesImpl* utilities, BSTR name, ComPtr<IUnknown>& item)
{
    ComPtr<Face> found;
    RETURN_IF_FAILED((utilities->*Lookup)(name, nullptr, found.put()));
    item = ComPtr<IUnknown>(found.get());
    return S_OK;
}

// IGPValueExpression over the value's text.
HRESULT ResolveValue(IGPValue* self, std::wstring_view text, IGPValueExpression* expression,
                     IGPVariableManager* manager, IGPValue** resolved);
HRESULT GetVariableNames(std::wstring_view text, IStringArray** names);
HRESULT ResolveText(std::wstring_view text, IGPVariableManager* manager, BSTR* resolved);

// Whether a value is a file element whose catalog path names a file of one
// of the extensions (".vmnd", compared without regard to case), or an item
// inside a project file ("P.vmnd\Map1") when itemsIn is one of them. A
// folder whose name merely holds such a text does not count.
bool IsFileOf(IGPValue* value, std::span<const std::wstring_view> extensions, std::wstring_view itemsIn = {});

// The same test on a path.
bool PathNamesFileOf(std::wstring_view path, std::span<const std::wstring_view> extensions,
                     std::wstring_view itemsIn = {});

} // namespace projectitem

template <class D, class Face>
class ProjectItemValue : public RecordValue<D>, public Face, public IGPValueExpression, public IDocumentVersionSupport {
    using Base = RecordValue<D>;

public:
    static constexpr std::array<SaveVersionEntry, 1> kNewerLine{1};
    static constexpr std::span<const SaveVersionEntry> kSaveVersions1{kNewerLine};
    static constexpr bool kEmptyFormClears = true;
    static constexpr kavoTerrixVersion kFirstSupportedVersion = 101;

    // The three members, first in every project item's list.
    static constexpr auto ItemMembers()
    {
        return std::tuple{
            MemberOf(L"Namestring", &ProjectItemValue::nameString_, &Face::get_NameString)
                .ComparedBy(CompareRule::NoCase)
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"Path", &ProjectItemValue::path_, &Face::get_Path)
                .ComparedBy(CompareRule::NoCase)
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(nullptr, &ProjectItemValue::cimThreadId_, &Face::get_CIMThreadID).ComparedBy(CompareRule::Skip),
        };
    }

    // --- IGPValue ----------------------------------------------------------

    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        RETURN_IF_NULL_OUT(empty);
        *empty = path_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override
    {
        RETURN_IF_FAILED(Base::Empty());
        Self().ResetMembers();
        return S_OK;
    }
    HRESULT GetAsText(BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        return nameString_.CopyTo(text);
    }
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        CLEAR_OUT_OR_RETURN(message);
        return Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(Empty());
            if (auto item = projectitem::Find(D::FindInProject, text)) {
                if (auto source = QueryAs<IClone>(item.get()); source && SUCCEEDED(this->Assign(source.get()))) {
                    Self().TakeUncopied(item.get());
                    return S_OK;
                }
            }
            RETURN_IF_FAILED(Empty());
            RETURN_IF_FAILED(ProjectItemValue::put_NameString(text));
            return S_FALSE;
        });
    }

    // IGPDescribe: "NameString" and "Path" (any case), then the base's.
    HRESULT Describe(BSTR name, VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        const std::wstring_view asked = BstrView(name);
        if (EqualsNoCase(asked, L"NameString"))
            return GPValue::DescribeString(nameString_.c_str(), value);
        if (EqualsNoCase(asked, L"Path"))
            return GPValue::DescribeString(path_.c_str(), value);
        return GPValue::Describe(name, value);
    }

    // --- The item's face ---------------------------------------------------

    HRESULT put_CIMThreadID(LONG id) override { return this->Put(cimThreadId_, id); }
    HRESULT get_CIMThreadID(LONG* id) override { return Base::Get(cimThreadId_, id); }
    HRESULT put_Path(BSTR path) override { return this->Put(path_, path); }
    HRESULT get_Path(BSTR* path) override { return Base::Get(path_, path); }
    HRESULT put_NameString(BSTR name) override { return this->Put(nameString_, name); }
    HRESULT get_NameString(BSTR* name) override { return Base::Get(nameString_, name); }

    // --- IGPValueExpression ------------------------------------------------

    HRESULT get_Resolved(VARIANT_BOOL* resolved) override
    {
        RETURN_IF_NULL_OUT(resolved);
        *resolved = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Resolved(VARIANT_BOOL) override { return S_OK; }
    HRESULT ResolveValue(IGPVariableManager* manager, IGPValue** resolved) override
    {
        return projectitem::ResolveValue(this, nameString_.view(), this, manager, resolved);
    }
    HRESULT GetVariableNames(IStringArray** names) override
    {
        return projectitem::GetVariableNames(nameString_.view(), names);
    }
    HRESULT get_Variables(IArray** variables) override
    {
        CLEAR_OUT_OR_RETURN(variables);
        return S_OK;
    }
    HRESULT putref_Variables(IArray*) override { return S_OK; }
    HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) override
    {
        return projectitem::ResolveText(nameString_.view(), manager, text);
    }

    // --- XML form: reading into a used value leaves what a new one would ---

    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        Self().ResetMembers();
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        return members::ReadXml(data, Self(), D::Members());
    }

    // The members are written whenever they hold a text: a value that
    // keeps a name without a path is empty, and its copies carry that
    // emptiness, but its XML form still carries the name.
    bool WritesMembers() const noexcept { return !this->EmptyFlag() || !nameString_.empty() || !path_.empty(); }

    // --- IDocumentVersionSupport: from version 101; an empty GPString
    // stands in below it ----------------------------------------------------

    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override
    {
        return SupportedFromVersion(kFirstSupportedVersion, version, supported);
    }
    HRESULT ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement) override
    {
        RETURN_IF_NULL_OUT(replacement);
        *replacement = nullptr;
        (void)ReplaceWithEmptyString(replacement);
        return S_OK;
    }

    // What a value set from the project's item takes of it beyond a copy; a
    // class with members that copies leave out restates it.
    void TakeUncopied(IUnknown*) noexcept {}

    // Every member back to the value a new object holds; a class with
    // members of its own restates it.
    void ResetMembers() noexcept
    {
        this->ClearMembers();
        cimThreadId_ = -1;
    }

protected:
    explicit ProjectItemValue(IUnknown* outer) noexcept : Base(outer, D::Identity) {}
    ~ProjectItemValue() override = default;

    LONG cimThreadId_ = -1;
    String path_;
    String nameString_;

private:
    D& Self() noexcept { return static_cast<D&>(*this); }
};

} // namespace kavo
