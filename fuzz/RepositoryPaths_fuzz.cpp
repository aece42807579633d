// Any document-model path texts through the repository wrapper's operations
// that take a path first, on its in-memory inner repository, between
// definitions stored under those texts and re-initialisations: no crash, no
// leak, and a definition stored under a text is found by it again.
#include "utilities/core/GPCIMRepository.h"

#include "docmodel/CIMDefinitions.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "RepositoryPaths_fuzz: %s\n", what);
        std::abort();
    }
}

// The input as texts of UTF-16 code units, split at each zero unit.
std::vector<std::wstring> Texts(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::wstring> texts(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            texts.emplace_back();
        else
            texts.back() += unit;
    }
    return texts;
}

BSTR Plain(const std::wstring& text) { return const_cast<BSTR>(text.c_str()); }

void Drive(ICIMRepository* repository, ICIMRepository2* second, IGPCIMRepository* own, const std::wstring& text)
{
    ComPtr<IUnknown> object;
    VARIANT_BOOL has = VARIANT_FALSE;
    LONG number = 0;
    BString out;
    (void)repository->GetDefinition(Plain(text), object.put());
    (void)repository->GetDefinitionSet(Plain(text), object.put());
    (void)repository->GetMapEngineObject(Plain(text), object.put());
    (void)repository->QueryDefinition(Plain(text), ICIMDefinition::iid, object.put_void());
    (void)repository->HasDefinition(Plain(text), &has);
    (void)repository->GetDefinitionName(Plain(text), out.put());
    (void)second->TouchDefinitionPath(Plain(text));
    (void)second->GetObjectOfPath(Plain(text), object.put());
    (void)second->GetBinaryReference(Plain(text), object.put());
    (void)second->RemoveBinaryReference(Plain(text));
    (void)second->GetDefinitionVersion(Plain(text), &number);
    (void)second->IsDefinitionChanged(Plain(text), &has);
    (void)own->GetDefinition(Plain(text), object.put());

    ComPtr<IUnknown> definition;
    if (FAILED(OxCreateInstance(CLSID_CIMMapDefinition, nullptr, CLSCTX_ALL, IUnknown::iid, definition.put_void())))
        return;
    ComPtr<IUnknown> stored;
    Check(SUCCEEDED(repository->AddDefinition(definition.get(), Plain(text), stored.put())), "a definition is stored");
    BString path;
    Check(QueryAs<ICIMDefinition>(definition.get())->get_URI(path.put()) == S_OK, "the stored definition has a path");
    Check(repository->GetDefinition(path.get(), object.put()) == S_OK, "the stored definition is found by its path");
    (void)repository->RemoveDefinition(Plain(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto* made = new kavo::GPCIMRepository(nullptr);
    ComPtr<IGPCIMRepository> own = ComPtr<IGPCIMRepository>::attach(static_cast<IGPCIMRepository*>(made));
    auto repository = QueryAs<ICIMRepository>(own.get());
    auto second = QueryAs<ICIMRepository2>(own.get());
    Check(repository && second, "the wrapper answers both repository faces");
    for (const std::wstring& text : Texts(data, size)) {
        Drive(repository.get(), second.get(), own.get(), text);
        BString projectPath(text);
        (void)own->InitFromPath(projectPath.get());
        repository = QueryAs<ICIMRepository>(own.get());
    }
    (void)own->InitFromRepository(repository.get(), static_cast<ULONG>(size));
    return 0;
}
