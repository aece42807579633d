// The base of the data element stand-in's own element and type classes:
// the reference count, the lookup over a fixed list of interfaces with one
// hook for the faces an object answers by its state, and deletion at the
// last release; for elements also the name and catalog path accessors.
//
//     class FileElement final
//         : public platform::ElementBase<kFileNames, GPValue,
//                                        platform::Answers<IGPValue, IClone, IDataElement>, IDEFile> { ... };
//
// The first entry of the list answers IUnknown. The classes are not
// aggregated and do not stand in the class table (see com/PlatformObject.h
// for the entries, AnswerAs among them).
#pragma once

#include "com/PlatformObject.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPValue.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"

#include <string>
#include <string_view>
#include <utility>

namespace platform {

// An element's stored text (String form); one holding a zero character is
// refused (E_FAIL).
inline HRESULT ReadElementText(IStream* stream, std::wstring& text)
{
    RETURN_FAIL_IF_FAILED(OxStreamReadTextWithoutZero(stream, text));
    return S_OK;
}

template <class... Entries>
struct Answers {};

template <class Base, class List, class... Faces>
class CountedObject;

// Base: the class's value or type base; Faces: the interfaces it adds to
// those Base derives from; Answers<...>: the interfaces the object answers
// whatever its state, tried in order.
template <class Base, class First, class... Entries, class... Faces>
class CountedObject<Base, Answers<First, Entries...>, Faces...> : public Base, public Faces... {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        IUnknown* found = riid == IUnknown::iid ? static_cast<typename InterfaceEntry<First>::Part*>(this)
                                                : FindInterfaceEntry<First, Entries...>(this, riid);
        return HandOutInterface(found ? found : FaceByState(riid), ppv);
    }
    ULONG AddRef() override { return static_cast<ULONG>(platform::AtomicIncrement(&refs_)); }
    ULONG Release() override
    {
        const LONG count = platform::AtomicDecrement(&refs_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

protected:
    template <class... Args>
    explicit CountedObject(Args&&... args)
        : Base(std::forward<Args>(args)...)
    {
    }
    ~CountedObject() override = default;

    // The part of this object that answers riid when its state has the
    // face (a feature class element's feature class face, a band's band
    // face); null when it has not. Asked only for identifiers the fixed
    // list does not hold.
    virtual IUnknown* FaceByState(REFIID) noexcept { return nullptr; }

private:
    volatile LONG refs_ = 1;
};

// The last name of a catalog path, after its last "\" or "/"; with
// dropTrailing, separators that end the path are dropped first (the name of
// "C:\data\net\" is "net", not the empty name).
constexpr std::wstring_view LastNameOfPath(std::wstring_view path, bool dropTrailing = false) noexcept
{
    while (dropTrailing && !path.empty() && (path.back() == L'/' || path.back() == L'\\'))
        path.remove_suffix(1);
    return path.substr(path.find_last_of(L"\\/") + 1);
}

// The extension of a catalog path's last name, without its point; empty
// without one.
constexpr std::wstring_view ExtensionOfPath(std::wstring_view path) noexcept
{
    const std::wstring_view file = LastNameOfPath(path);
    const std::size_t point = file.find_last_of(L'.');
    return point == std::wstring_view::npos ? std::wstring_view() : file.substr(point + 1);
}

// How an element's name and catalog path answer.
struct ElementNameRules {
    // get_Name answers the catalog path's last name while no name is given.
    bool nameFromPath = false;
    // That last name is taken with the path's trailing separators dropped.
    bool nameDropsTrailing = false;
    // put_Name marks the value changed (put_CatalogPath always does).
    bool nameMarksChange = true;
    // GetExtension answers the last name's extension; else always empty.
    bool pathExtension = true;
};

// An element: a value on the GPValue base whose text is its catalog path.
// The class keeps the name and the path where its persisted state is and
// hands them to the base through ElementName and ElementPath; the base
// gives new ones through SetElementName and SetElementPath.
template <ElementNameRules Rules, class Base, class List, class... Faces>
class ElementBase : public CountedObject<Base, List, IDataElement, Faces...> {
public:
    // IGPValue: the text is the catalog path.
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(ElementPath(), text); }
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        if (message)
            *message = nullptr;
        return put_CatalogPath(text);
    }

    // IDataElement
    HRESULT get_Name(BSTR* name) override
    {
        const std::wstring& given = ElementName();
        return CopyToBstr(Rules.nameFromPath && given.empty() ? LastNameOfPath(ElementPath(), Rules.nameDropsTrailing)
                                                              : std::wstring_view(given),
                          name);
    }
    HRESULT put_Name(BSTR name) override
    {
        return kavo::Boundary([&] {
            SetElementName(BstrView(name));
            if constexpr (Rules.nameMarksChange)
                this->SetModified();
            return S_OK;
        });
    }
    HRESULT get_CatalogPath(BSTR* path) override { return CopyToBstr(ElementPath(), path); }
    HRESULT put_CatalogPath(BSTR path) override
    {
        return kavo::Boundary([&] {
            SetElementPath(BstrView(path));
            this->SetModified();
            return S_OK;
        });
    }
    HRESULT GetExtension(BSTR* extension) override
    {
        return CopyToBstr(Rules.pathExtension ? ExtensionOfPath(ElementPath()) : std::wstring_view(), extension);
    }

protected:
    using CountedObject<Base, List, IDataElement, Faces...>::CountedObject;
    ~ElementBase() override = default;

    virtual const std::wstring& ElementName() const noexcept = 0;
    virtual const std::wstring& ElementPath() const noexcept = 0;
    virtual void SetElementName(std::wstring_view name) = 0;
    virtual void SetElementPath(std::wstring_view path) = 0;
};

// An element's metadata face: the property set held as given, in memory
// only (neither stored nor compared).
class MetadataPart : public IMetadata {
public:
    HRESULT get_Metadata(IPropertySet** metadata) override
    {
        CLEAR_OUT_OR_RETURN(metadata);
        if (!metadata_)
            return S_FALSE;
        return metadata_.copy_to(metadata);
    }
    HRESULT put_Metadata(IPropertySet* metadata) override
    {
        metadata_ = ComPtr<IPropertySet>(metadata);
        return S_OK;
    }

protected:
    ~MetadataPart() = default;

    ComPtr<IPropertySet>& Metadata() noexcept { return metadata_; }

private:
    ComPtr<IPropertySet> metadata_;
};

} // namespace platform
