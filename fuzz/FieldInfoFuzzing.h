// What the field info fuzz targets share: the field classes installed with
// the tokenizer they create, new field infos, and their entries compared.
#pragma once

#include "DomainFuzzing.h"

#include "fields/GPFieldInfo.h"
#include "fields/GPFieldInfoDomain.h"
#include "fields/GPFieldInfoProperty.h"
#include "oxbase/String.h"
#include "values/GPParseString.h"

#include <string>
#include <vector>

namespace fieldinfofuzzing {

// Has to run before NewFieldInfo, which creates by class id and so needs the factory registered
// here. Both the seed writers and the fuzz entry points call it first.
inline void InstallClasses()
{
    domainfuzzing::InstallClasses();
    // The initializer of a local static runs once per process, so calling this for each input
    // registers nothing twice.
    static const bool installed = [] {
        const auto install = [](const kavo::ClassIdentity& identity, IClassFactory* made) {
            auto factory = ComPtr<IClassFactory>::attach(made);
            VALUE_FUZZ_CHECK(CoRegisterPlatformClass(*identity.clsid, factory.get()) == S_OK);
            VALUE_FUZZ_CHECK(RegisterXmlType(identity.name, *identity.clsid) == S_OK);
        };
        install(kavo::GPFieldInfo::Identity, domainfuzzing::MakeFactory<kavo::GPFieldInfo>());
        install(kavo::GPFieldInfoProperty::Identity, domainfuzzing::MakeFactory<kavo::GPFieldInfoProperty>());
        install(kavo::GPParseString::Identity, domainfuzzing::MakeFactory<kavo::GPParseString>());
        return true;
    }();
    (void)installed;
}

// Creates through the registered factory, not with new, so activation is exercised too; a failed
// creation fails the check and no null is returned.
inline ComPtr<IGPFieldInfo> NewFieldInfo()
{
    ComPtr<IGPFieldInfo> info;
    VALUE_FUZZ_CHECK(CoCreateInstance(CLSID_GPFieldInfo, nullptr, CLSCTX_INPROC_SERVER, IGPFieldInfo::iid,
                                      info.put_void()) == S_OK);
    return info;
}

// One entry copied out as plain values, so that two field infos can be compared after a round
// trip. The text target expects an index of -1 in what it reads back, whatever the index was
// before.
struct Entry {
    LONG index = 0;
    std::wstring fieldName;
    std::wstring newName;
    VARIANT_BOOL visible = VARIANT_FALSE;
    LONG splitRule = 0;
};

// Reads the entries in order through the getters, each of which must succeed; a field info without
// entries gives an empty vector.
inline std::vector<Entry> EntriesOf(IGPFieldInfo* info)
{
    std::vector<Entry> entries;
    LONG count = 0;
    VALUE_FUZZ_CHECK(info->get_Count(&count) == S_OK);
    for (LONG i = 0; i < count; ++i) {
        Entry entry;
        BString fieldName;
        BString newName;
        VALUE_FUZZ_CHECK(info->get_FieldIndex(i, &entry.index) == S_OK);
        VALUE_FUZZ_CHECK(info->get_FieldName(i, fieldName.put()) == S_OK);
        VALUE_FUZZ_CHECK(info->get_NewFieldName(i, newName.put()) == S_OK);
        VALUE_FUZZ_CHECK(info->get_Visible(i, &entry.visible) == S_OK);
        VALUE_FUZZ_CHECK(info->get_SplitRule(i, &entry.splitRule) == S_OK);
        // Copied into the entry because the BString is gone at the end of this pass.
        entry.fieldName = fieldName.str();
        entry.newName = newName.str();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Field infos for seeds: new, and with entries of every visibility and a few
// split rules, names with blanks, quotes and separators.
inline std::vector<ComPtr<IGPFieldInfo>> SampleFieldInfos()
{
    auto entries = NewFieldInfo();
    // The temporary strings live until the end of the full expression, so their pointers hold for
    // the whole call.
    VALUE_FUZZ_CHECK(entries->AddField(0, BString(L"NAME").get(), BString(L"NEW_NAME").get(), VARIANT_TRUE, 0) == S_OK);
    VALUE_FUZZ_CHECK(entries->AddField(3, BString(L"POP 2020").get(), BString(L"POP").get(), VARIANT_FALSE, 2) == S_OK);
    VALUE_FUZZ_CHECK(entries->AddField(-1, BString(L"a;'b'").get(), BString(L"\"c\"").get(), VARIANT_TRUE, 1) == S_OK);
    return {NewFieldInfo(), entries};
}

// Cuts with String's own trims, so String decides what counts as blank. Blanks inside stay: " POP
// 2020 " gives "POP 2020".
inline std::wstring Trimmed(const std::wstring& text)
{
    String trimmed(text);
    trimmed.TrimLeft();
    trimmed.TrimRight();
    return trimmed.str();
}

} // namespace fieldinfofuzzing
