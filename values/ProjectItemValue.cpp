/*
 * Looks project items up by name, resolves variables in a value's text and tests whether a path
 * names a file of given kinds. ResolveValue gets the replaced text through the expression it is
 * handed; for a project item that is the value itself, whose GetAsText comes back to ResolveText
 * here. The helper objects are asked for on each call, and nothing is kept here between calls.
 */
#include "values/ProjectItemValue.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPValueResolver.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo::projectitem {

ComPtr<IGPUtilities4> Utilities()
{
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
        return {};
    return utilities;
}

ComPtr<IUnknown> Find(Finder find, BSTR name)
{
    auto utilities = Utilities();
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities.get());
    ComPtr<IUnknown> item;
    // A missing utilities object, a missing interface and a failed lookup all end as null, on
    // which SetAsText falls back to keeping the name.
    if (!impl || FAILED(find(impl.get(), name, item)))
        return {};
    return item;
}

HRESULT ResolveValue(IGPValue* self, std::wstring_view text, IGPValueExpression* expression,
                     IGPVariableManager* manager, IGPValue** resolved)
{
    CLEAR_OUT_OR_RETURN(resolved);
    if (text.empty())
        return S_OK;
    BString replaced;
    RETURN_IF_FAILED(expression->GetAsText(manager, replaced.put()));
    // S_OK with a null result means nothing was replaced: the replaced text is empty or differs
    // from the old one at most in case.
    if (replaced.empty() || EqualsNoCase(text, replaced.view()))
        return S_OK;
    auto utilities = Utilities();
    RETURN_HR_IF(E_FAIL, !utilities);
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(self->get_DataType(type.put()));
    return utilities->MakeDataElementFromValue(replaced.get(), type.get(), 0, resolved);
}

HRESULT GetVariableNames(std::wstring_view text, IStringArray** names)
{
    CLEAR_OUT_OR_RETURN(names);
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    BString own(text);
    return resolver->GetVariableNames(own.get(), names);
}

HRESULT ResolveText(std::wstring_view text, IGPVariableManager* manager, BSTR* resolved)
{
    CLEAR_OUT_OR_RETURN(resolved);
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    BString own(text);
    return resolver->ResolveText(own.get(), reinterpret_cast<IUnknown*>(manager), resolved);
}

namespace {

bool HasExtension(std::wstring_view path, std::span<const std::wstring_view> extensions)
{
    const std::wstring extension = GPCatalogPath(path).GetExtension(true);
    for (const std::wstring_view wanted : extensions)
        if (!extension.empty() && EqualsNoCase(extension, wanted))
            return true;
    return false;
}

} // namespace

bool PathNamesFileOf(std::wstring_view path, std::span<const std::wstring_view> extensions, std::wstring_view itemsIn)
{
    // A closing separator marks a folder, so "P.vmnd\" is refused before its extension is looked
    // at.
    if (path.empty() || path.back() == L'\\' || path.back() == L'/')
        return false;
    if (HasExtension(path, extensions))
        return true;
    if (itemsIn.empty())
        return false;
    // For "P.vmnd\Map1" the item's own extension does not match, so that of the parent "P.vmnd" is
    // held against itemsIn.
    const std::wstring parent = GPCatalogPath(path).GetPath(false);
    return !parent.empty() && !GPCatalogPath(path).GetFile().empty() && HasExtension(parent, {&itemsIn, 1});
}

bool IsFileOf(IGPValue* value, std::span<const std::wstring_view> extensions, std::wstring_view itemsIn)
{
    auto element = QueryAs<IDataElement>(value);
    BString path;
    if (!QueryAs<IDEFile>(value) || !element || FAILED(element->get_CatalogPath(path.put())))
        return false;
    // S_FALSE carries the plain no, so a failure code from Boundary also reads as false.
    return Boundary([&] { return PathNamesFileOf(path.view(), extensions, itemsIn) ? S_OK : S_FALSE; }) == S_OK;
}

} // namespace kavo::projectitem
