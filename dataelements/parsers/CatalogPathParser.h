// The base of the catalog path parsers: the component base, then the path
// face and the data element face, with one lookup for both, the class name
// and identifier read from the parser's Identity, and the unsupported slot 3
// of the data element face. A parser derives from it with its own class and
// supplies CanParse, Parse and GetDataElements.
#pragma once

#include "elemfound/IParseNameString.h"
#include "elemfound/IWorkspaceDataElements.h"
#include "server/Unknown.h"

namespace kavo {

template <class Self>
class CatalogPathParser : public Unknown, public IParseNameString, public IWorkspaceDataElements {
public:
    explicit CatalogPathParser(IUnknown* outer) noexcept : Unknown(outer) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return Unknown::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return Unknown::AddRef(); }
    ULONG Release() override { return Unknown::Release(); }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        return detail::FindInterface<CatalogPathParser, IParseNameString, IWorkspaceDataElements>(this, riid, ppv);
    }
    const wchar_t* GetClassNameW() override { return Self::Identity.ClassNameText(); }
    HRESULT GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = *Self::Identity.clsid;
        return S_OK;
    }

    HRESULT GetWorkspaceElement(IDEBrowseOptions*, IDataElement**) override { return E_NOTIMPL; }

protected:
    ~CatalogPathParser() override = default;
};

} // namespace kavo
