// Reads the domains of the kind table from arbitrary XML through
// IXMLSerialize::Deserialize. The first byte picks the class and how the
// rest becomes XML: the whole document, or the raw content of the domain's
// element. No exception may escape and the status must be a documented
// one. A domain that was read must write itself, and its XML must read into
// a fresh domain of its class as an equal one.
#include "DomainFuzzing.h"

#include <cstdint>
#include <string>

namespace {

using namespace domainfuzzing;
using valuefuzzing::CharactersFromBytes;
using valuefuzzing::XmlElementAround;

enum class Shape { Document, ElementContent };
constexpr int kShapeCount = 2;

bool DocumentedStatus(HRESULT hr)
{
    // Success, an unreadable member, a text that is no XML, and memory.
    return hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_OUTOFMEMORY;
}

} // namespace

// The XML of every domain kind, new and holding members: whole documents
// and their elements' content.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallClasses();
    for (const SampleDomain& sample : SampleDomains()) {
        const std::wstring xml = fuzztarget::XmlOf(sample.domain.get(), L"Domain");
        seeds.Add(sample.kind, fuzztarget::Text::Characters, xml);
        seeds.Add(static_cast<std::uint8_t>(sample.kind + kKindCount), fuzztarget::Text::Characters,
                  fuzztarget::ElementContent(xml));
    }
    AddDomainWords(seeds, fuzztarget::Text::Characters);
    valuefuzzing::AddXmlWords(seeds, fuzztarget::Text::Characters);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    InstallClasses();
    const DomainKind& kind = KindFromByte(data[0]);
    const auto shape = static_cast<Shape>((data[0] / kKindCount) % kShapeCount);
    const std::wstring bytes = CharactersFromBytes(data + 1, size - 1);
    const std::wstring xml = shape == Shape::Document ? bytes : XmlElementAround(L"Domain", kind.identity->name, bytes);

    try {
        ComPtr<IUnknown> domain = NewDomain(kind);
        const HRESULT hr = XmlDeserializeInto(xml.c_str(), domain.get());
        VALUE_FUZZ_CHECK(DocumentedStatus(hr));
        if (hr != S_OK)
            return 0;

        BString written;
        VALUE_FUZZ_CHECK(XmlSerializeObject(domain.get(), L"Domain", written.put()) == S_OK);
        ComPtr<IUnknown> again = NewDomain(kind);
        VALUE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
        CheckReadBack(kind, domain.get(), again.get());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
