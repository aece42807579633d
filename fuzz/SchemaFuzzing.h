// What the schema and report fuzz targets share: the classes installed so
// that their own creation by class identifier and the XML readers find
// them, the forms an input is read in, and the checks that what was read
// writes itself and reads back equal.
#pragma once

#include "DomainFuzzing.h"

#include "com/stream.h"
#include "fields/GPContainerSchema.h"
#include "layers/GPRasterSchema.h"
#include "fields/GPFeatureSchema.h"
#include "fields/GPTableSchema.h"
#include "tables/GPReport.h"
#include "values/GPString.h"

#include <cstdint>
#include <string>

namespace schemafuzzing {

inline void InstallClasses()
{
    static const bool installed = [] {
        const auto install = [](const kavo::ClassIdentity& identity, IClassFactory* made) {
            auto factory = ComPtr<IClassFactory>::attach(made);
            VALUE_FUZZ_CHECK(CoRegisterPlatformClass(*identity.clsid, factory.get()) == S_OK);
            VALUE_FUZZ_CHECK(RegisterXmlType(identity.name, *identity.clsid) == S_OK);
        };
        install(kavo::GPTableSchema::Identity, domainfuzzing::MakeFactory<kavo::GPTableSchema>());
        install(kavo::GPFeatureSchema::Identity, domainfuzzing::MakeFactory<kavo::GPFeatureSchema>());
        install(kavo::GPContainerSchema::Identity, domainfuzzing::MakeFactory<kavo::GPContainerSchema>());
        install(kavo::GPRasterSchema::Identity, domainfuzzing::MakeFactory<kavo::GPRasterSchema>());
        install(kavo::GPReport::Identity, domainfuzzing::MakeFactory<kavo::GPReport>());
        install(kavo::ClassIdentity{&kavo::CLSID_GPReportType, L"GPReportType"},
                domainfuzzing::MakeFactory<kavo::GPReportType>());
        install(kavo::GPString::Identity, domainfuzzing::MakeFactory<kavo::GPString>());
        return true;
    }();
    (void)installed;
}

inline ComPtr<IUnknown> New(REFCLSID clsid)
{
    ComPtr<IUnknown> made;
    VALUE_FUZZ_CHECK(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, made.put_void()) == S_OK);
    return made;
}

inline bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal != VARIANT_FALSE;
}

// The forms an input is read in.
enum class Form { Stream, Document, ElementContent };
inline constexpr int kFormCount = 3;

// Reads the bytes into object in the form: the stream form, a whole XML
// document, or the raw content of an element of the object's XML type. A
// documented status only (a stream that cannot be read gives E_FAIL, or
// with anyFailure any failure code); on success the object saves itself in
// the same form, that reads into a fresh object of its class, and the two
// are equal, or (an extent's coordinates may be NaN, which equals nothing)
// save the same bytes.
inline void ReadAndReadBack(Form form, REFCLSID clsid, const wchar_t* xmlType, bool anyFailure,
                            const std::uint8_t* data, std::size_t size)
{
    auto object = New(clsid);
    auto again = New(clsid);
    if (form == Form::Stream) {
        ComPtr<IStream> stream;
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data, static_cast<ULONG>(size), stream.put()) == S_OK);
        auto persist = QueryAs<IPersistStream>(object.get());
        const HRESULT hr = persist->Load(stream.get());
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY || (anyFailure && FAILED(hr)));
        if (hr != S_OK)
            return;
        VALUE_FUZZ_CHECK(persist->IsDirty() == S_FALSE);
        ComPtr<IStream> saved;
        VALUE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
        VALUE_FUZZ_CHECK(persist->Save(saved.get(), TRUE) == S_OK);
        VALUE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(saved.get()) == S_OK);
    } else {
        const std::wstring bytes = valuefuzzing::CharactersFromBytes(data, size);
        const std::wstring xml =
            form == Form::Document ? bytes : valuefuzzing::XmlElementAround(L"Value", xmlType, bytes);
        const HRESULT hr = XmlDeserializeInto(xml.c_str(), object.get());
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
        if (hr != S_OK)
            return;
        BString written;
        VALUE_FUZZ_CHECK(XmlSerializeObject(object.get(), L"Value", written.put()) == S_OK);
        VALUE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
    }
    VALUE_FUZZ_CHECK(Equal(object.get(), again.get()) ||
                     fuzztarget::SavedBytes(object.get()) == fuzztarget::SavedBytes(again.get()));
}

// Adds the object's stored form, XML document and its element's content,
// each after the first byte that picks the form (and what the byte also
// picks, from pick).
inline void AddForms(fuzztarget::Seeds& seeds, IUnknown* object, std::uint8_t pick, std::uint8_t formStep)
{
    const auto first = [&](Form form) { return static_cast<std::uint8_t>(pick + formStep * static_cast<int>(form)); };
    seeds.Add(first(Form::Stream), fuzztarget::SavedBytes(object));
    const std::wstring xml = fuzztarget::XmlOf(object, L"Value");
    seeds.Add(first(Form::Document), fuzztarget::Text::Characters, xml);
    seeds.Add(first(Form::ElementContent), fuzztarget::Text::Characters, fuzztarget::ElementContent(xml));
}

} // namespace schemafuzzing
