// Any document-model path texts through the repository wrapper's operations
// that take a path first, on its in-memory inner repository, between
// definitions stored under those texts and re-initialisations: no crash, no
// leak, and a definition stored under a text is found by it again.
#include "FuzzTarget.h"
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

void Drive(ICIMRepository* repository, ICIMRepository2* second, IGPCIMRepository* own, const std::wstring& asText)
{
    // Each call takes a string of its own, as a caller hands one.
    const BString text(asText);
    ComPtr<IUnknown> object;
    VARIANT_BOOL has = VARIANT_FALSE;
    LONG number = 0;
    BString out;
    (void)repository->GetDefinition(text.get(), object.put());
    (void)repository->GetDefinitionSet(text.get(), object.put());
    (void)repository->GetMapEngineObject(text.get(), object.put());
    (void)repository->QueryDefinition(text.get(), ICIMDefinition::iid, object.put_void());
    (void)repository->HasDefinition(text.get(), &has);
    (void)repository->GetDefinitionName(text.get(), out.put());
    (void)second->TouchDefinitionPath(text.get());
    (void)second->GetObjectOfPath(text.get(), object.put());
    (void)second->GetBinaryReference(text.get(), object.put());
    (void)second->RemoveBinaryReference(text.get());
    (void)second->GetDefinitionVersion(text.get(), &number);
    (void)second->IsDefinitionChanged(text.get(), &has);
    (void)own->GetDefinition(text.get(), object.put());

    ComPtr<IUnknown> definition;
    if (FAILED(OxCreateInstance(CLSID_CIMMapDefinition, nullptr, CLSCTX_ALL, IUnknown::iid, definition.put_void())))
        return;
    ComPtr<IUnknown> stored;
    Check(SUCCEEDED(repository->AddDefinition(definition.get(), text.get(), stored.put())), "a definition is stored");
    BString path;
    Check(QueryAs<ICIMDefinition>(definition.get())->get_URI(path.put()) == S_OK, "the stored definition has a path");
    Check(repository->GetDefinition(path.get(), object.put()) == S_OK, "the stored definition is found by its path");
    (void)repository->RemoveDefinition(text.get());
}

} // namespace

// Document-model paths of the forms the repository keeps, one per zero unit.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using fuzztarget::Text;
    seeds.Add(Text::Utf16, L"CIMPATH=map/map.json");
    seeds.Add(Text::Utf16, std::wstring_view(L"CIMPATH=map/a.json\0map/b.json\0", 30));
    seeds.Add(Text::Utf16, L"CIMPATH=layers/Stra\u00dfen \"Nord\".json");
    seeds.Add(Text::Utf16, L"");
    seeds.Words(Text::Utf16, {L"CIMPATH=", L".json", L"map/", L"/", L"\\"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto* made = new kavo::GPCIMRepository(nullptr);
    ComPtr<IGPCIMRepository> own = ComPtr<IGPCIMRepository>::attach(static_cast<IGPCIMRepository*>(made));
    auto repository = QueryAs<ICIMRepository>(own.get());
    auto second = QueryAs<ICIMRepository2>(own.get());
    Check(repository && second, "the wrapper answers both repository faces");
    for (const std::wstring& text : fuzztarget::Utf16Texts(data, size)) {
        Drive(repository.get(), second.get(), own.get(), text);
        BString projectPath(text);
        (void)own->InitFromPath(projectPath.get());
        repository = QueryAs<ICIMRepository>(own.get());
    }
    (void)own->InitFromRepository(repository.get(), static_cast<ULONG>(size));
    return 0;
}
