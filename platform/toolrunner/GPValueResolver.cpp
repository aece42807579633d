// The value resolver, a platform class created by class identifier. This
// platform knows no model variables, so every value and text stands for
// itself; the names of inline variables are read from the text.
#include "toolrunner/GPValueResolver.h"

#include "com/PlatformObject.h"
#include "com/casefold.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"

namespace {

// Every occurrence of find in text, found without regard to case, replaced;
// an empty find replaces nothing.
std::wstring ReplacedNoCase(std::wstring_view text, std::wstring_view find, std::wstring_view replacement)
{
    // An empty find would match at every position without moving from forward, so the loop below
    // would never end.
    if (find.empty())
        return std::wstring(text);
    // The folded copies serve only the search. Offsets found in them are applied to text, which
    // relies on folding keeping the length of a string.
    const std::wstring folded = kavo::FoldedText(text);
    const std::wstring foldedFind = kavo::FoldedText(find);
    std::wstring out;
    std::size_t from = 0;
    // With text "a%B%c", find "%b%" and replacement "x", the match is at 1, out becomes "ax", from
    // becomes 4 and the rest "c" gives "axc". The search goes on behind the match, so inserted
    // text is never searched itself.
    for (std::size_t at; (at = folded.find(foldedFind, from)) != std::wstring::npos; from = at + find.size()) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
    }
    out.append(text.substr(from));
    return out;
}

// Holds no fields: each method answers from its arguments alone, and the IUnknown arguments have
// no influence on a result.
class GPValueResolver final
    : public platform::PlatformObject<IGPValueExpressionHelper, IGPOutputService, IGPPathMapper> {
public:
    // Hands back the very object that came in, with one more reference for the caller, and not a
    // copy. A null value gives null with S_OK.
    HRESULT ResolveValue(IGPValue* value, IUnknown*, IGPValue** resolved) override
    {
        RETURN_IF_NULL_OUT(resolved);
        *resolved = value;
        if (value)
            value->AddRef();
        return S_OK;
    }

    HRESULT GetVariableNames(BSTR text, IStringArray** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        ComPtr<IStringArray> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, list));
        RETURN_HR_IF_NULL(E_FAIL, list);
        const std::wstring_view whole = BstrView(text);
        // Percent signs pair up from left to right, and a closing sign never opens the next name.
        // "%a%b%c%" therefore gives "a" and "c", while "b" lies between two pairs.
        for (std::size_t open = whole.find(L'%'); open != std::wstring_view::npos;) {
            const std::size_t close = whole.find(L'%', open + 1);
            // An opening sign without a partner names nothing, and the names found before it are
            // kept.
            if (close == std::wstring_view::npos)
                break;
            // Two signs side by side enclose no name, yet both are used up as a pair.
            if (close > open + 1) {
                RETURN_IF_FAILED(kavo::Boundary([&] {
                    BString name(whole.substr(open + 1, close - open - 1));
                    return list->Add(name.get());
                }));
            }
            open = whole.find(L'%', close + 1);
        }
        *names = list.detach();
        return S_OK;
    }

    HRESULT ResolveText(BSTR text, IUnknown*, BSTR* resolved) override
    {
        RETURN_IF_NULL_OUT(resolved);
        return CopyToBstr(BstrView(text), resolved);
    }

    // S_OK comes with a null value, so a caller must test the pointer and not just the result.
    HRESULT ResolveOutputValue(IGPValue*, IUnknown*, IGPValue** resolved) override
    {
        CLEAR_OUT_OR_RETURN(resolved);
        return S_OK;
    }

    HRESULT KeepText(BSTR, IUnknown*, VARIANT_BOOL* keep) override
    {
        RETURN_IF_NULL_OUT(keep);
        *keep = VARIANT_FALSE;
        return S_OK;
    }

    // No path stands for another here: S_FALSE with the path as it is.
    HRESULT MapPathText(BSTR path, IUnknown*, BSTR* mapped) override
    {
        RETURN_IF_NULL_OUT(mapped);
        RETURN_IF_FAILED(CopyToBstr(BstrView(path), mapped));
        // S_FALSE still counts as success, so the caller owns the string in mapped and has to free
        // it.
        return S_FALSE;
    }

    // IGPPathMapper
    HRESULT MapPath(BSTR path, IUnknown* held, BSTR* mapped) override { return MapPathText(path, held, mapped); }
    HRESULT ReplaceTextNoCase(BSTR text, BSTR find, BSTR replacement, BSTR* replaced) override
    {
        RETURN_IF_NULL_OUT(replaced);
        // The replacement builds several strings and may throw, so it runs inside Boundary like
        // other allocating work here.
        return kavo::Boundary([&] {
            return CopyToBstr(ReplacedNoCase(BstrView(text), BstrView(find), BstrView(replacement)), replaced);
        });
    }
    HRESULT IsMappedPath(BSTR, IUnknown*, VARIANT_BOOL* mapped) override
    {
        RETURN_IF_NULL_OUT(mapped);
        *mapped = VARIANT_FALSE;
        return S_OK;
    }

    HRESULT GetInlineVariableNames(BSTR text, IStringArray** names) override
    {
        return GetVariableNames(text, names);
    }

    HRESULT SubstituteValue(IGPValue*, LONG, IGPValue** substitute) override
    {
        CLEAR_OUT_OR_RETURN(substitute);
        return S_OK;
    }

    HRESULT ExpandText(BSTR text, IUnknown*, BSTR* expanded) override
    {
        RETURN_IF_NULL_OUT(expanded);
        return CopyToBstr(BstrView(text), expanded);
    }

    HRESULT ResolveOutputText(BSTR text, IUnknown*, LONG, BSTR* resolved) override
    {
        RETURN_IF_NULL_OUT(resolved);
        return CopyToBstr(BstrView(text), resolved);
    }

private:
    ~GPValueResolver() override = default;
};

// Makes the resolver a platform class when the platform is loaded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPValueResolver, &platform::CreatePlatformObject<GPValueResolver>));

} // namespace

// The names are taken from the text form of the value, so they are whatever stands between paired
// percent signs there. No variable object is asked for its name.
HRESULT VariableNamesOfValue(IGPValue* value, IStringArray** names)
{
    CLEAR_OUT_OR_RETURN(names);
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    BString text;
    RETURN_IF_FAILED(value->GetAsText(text.put()));
    return resolver->GetVariableNames(text.get(), names);
}

// Works on the text form of the value, which the resolver above copies unchanged.
HRESULT ResolvedTextOfValue(IGPValue* value, IUnknown* variables, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    // The value's own text is freed on return; the caller gets the separate string that
    // ResolveText makes.
    BString own;
    RETURN_IF_FAILED(value->GetAsText(own.put()));
    return resolver->ResolveText(own.get(), variables, text);
}
