// The field mapping's text at 250 and 1,000 field maps of two input fields
// each: reading the text (SetAsText) and writing it again (GetAsText)
// against splitting the same text at ";" and "," and joining the pieces.
// Both tables resolve once; each map's fields are found in their tables. The
// ratio at the two sizes shows how the reading grows with the map count.
#include "com/activation.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "fields/GPFieldMap.h"
#include "fields/GPFieldMapping.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "storefound/IField.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::wstring FieldName(int i) { return L"Field_" + std::to_wstring(i); }

// Every path is a table holding the text fields Field_0 .. Field_<n-1>.
class TableResolver final : public kavo::Unknown, public IGPUtilities4Defaults {
    KAVO_INTERFACES(TableResolver, IGPUtilities4)

public:
    explicit TableResolver(IUnknown* outer) : Unknown(outer) {}

    // The class factory makes the resolver without arguments, so the number of fields comes
    // through this static. The reference lets TextLibrary set it, which has to happen before the
    // text is read.
    static int& FieldCount()
    {
        static int count = 0;
        return count;
    }

    // The data type and the number are ignored and the path is not checked. A call builds a new
    // table with its full set of fields, so its cost grows with the field count; on a failure the
    // ComPtrs release what was made so far and no table is handed out.
    HRESULT MakeDataElementFromValue(BSTR path, IGPDataType*, LONG, IGPValue** value) override
    {
        CLEAR_OUT_OR_RETURN(value);
        ComPtr<IDataElement> table;
        ComPtr<IFieldsEdit> fields;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DETable, table));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, fields));
        RETURN_IF_FAILED(table->put_CatalogPath(path));
        for (int i = 0; i < FieldCount(); ++i) {
            ComPtr<IFieldEdit> field;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_Field, field));
            RETURN_IF_FAILED(field->put_Name(BString(FieldName(i)).get()));
            RETURN_IF_FAILED(field->put_Type(4));
            // Agrees with the 50 and the 0,49 that MappingText writes for the same field.
            RETURN_IF_FAILED(field->put_Length(50));
            RETURN_IF_FAILED(fields->AddField(field.query<IField>().get()));
        }
        RETURN_IF_FAILED(table.query<IDETable>()->putref_Fields(fields.query<IFields>().get()));
        *value = table.query<IGPValue>().detach();
        return S_OK;
    }
    HRESULT GetReportDataSource(IUnknown* value, IUnknown** source) override
    {
        CLEAR_OUT_OR_RETURN(source);
        return value ? QueryTo<IUnknown>(value, source) : S_OK;
    }

private:
    // Private, so outside code can neither delete the object nor put it on the stack; its life
    // ends through its reference count.
    ~TableResolver() override = default;
};

void InstallClasses()
{
    static const bool installed = [] {
        const auto install = [](const CLSID& clsid, IClassFactory* factory) {
            CoRegisterPlatformClass(clsid, factory);
            factory->Release();
        };
        install(kavo::CLSID_GPFieldMapping, new kavo::ClassFactory<kavo::GPFieldMapping>());
        install(kavo::CLSID_GPFieldMap, new kavo::ClassFactory<kavo::GPFieldMap>());
        // From here on, code in this process that creates CLSID_GPUtilities gets the resolver, so
        // the paths in the text need not exist.
        install(CLSID_GPUtilities, new kavo::ClassFactory<TableResolver>());
        return true;
    }();
    (void)installed;
}

// n maps, each Field_i of both tables.
std::wstring MappingText(int maps)
{
    std::wstring text;
    for (int i = 0; i < maps; ++i) {
        const std::wstring name = FieldName(i);
        if (!text.empty())
            text += L';';
        // TextLibrary compares the written text with this one character by character, so the
        // spacing and order here have to be those of GetAsText. At the commas an item splits into
        // 11 pieces: the head up to "0 0", First, #, and then four for each table (path, field
        // name, 0, 49).
        text += name + L" \"" + name + L"\" true true false 50 Text 0 0,First,#,C:\\data\\a.gdb\\parcels," + name +
                L",0,49,C:\\data\\b.gdb\\owners," + name + L",0,49";
    }
    return text;
}

void TextLibrary(benchmark::State& state)
{
    InstallClasses();
    const int maps = static_cast<int>(state.range(0));
    // Set again on each run, as the static keeps the count of the size measured before. With 250
    // maps the text names Field_0 to Field_249, which the tables then hold.
    TableResolver::FieldCount() = maps;
    const BString text(MappingText(maps));
    ComPtr<IGPValue> value;
    if (FAILED(OxCreateInstance(kavo::CLSID_GPFieldMapping, value)) || !value) {
        state.SkipWithError("no field mapping");
        return;
    }
    for (auto _ : state) {
        ComPtr<IGPMessage> message;
        BString written;
        if (value->SetAsText(text.get(), message.put()) != S_OK || value->GetAsText(written.put()) != S_OK ||
            written.view() != text.view()) {
            state.SkipWithError("the text was not read and written back");
            break;
        }
        benchmark::DoNotOptimize(written.get());
    }
    // Counting maps makes the two sizes comparable: equal items per second mean that the time
    // grows in step with the map count.
    state.SetItemsProcessed(state.iterations() * maps);
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    // A text with n separators gives n + 1 pieces: "a,,b" gives "a", "" and "b", and an empty text
    // gives one empty piece.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        pieces.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return pieces;
}

void TextBaseline(benchmark::State& state)
{
    const int maps = static_cast<int>(state.range(0));
    const std::wstring text = MappingText(maps);
    for (auto _ : state) {
        std::wstring joined;
        for (const std::wstring& item : Split(text, L';')) {
            if (!joined.empty())
                joined += L';';
            // A flag is needed here: joined already holds the earlier items, so testing it for
            // emptiness would put a comma before the first piece of the second item.
            bool first = true;
            for (const std::wstring& piece : Split(item, L',')) {
                if (!first)
                    joined += L',';
                joined += piece;
                first = false;
            }
        }
        benchmark::DoNotOptimize(joined);
    }
    state.SetItemsProcessed(state.iterations() * maps);
}

const bool g_registered = [] {
    for (const int maps : {250, 1000}) {
        const std::string size = std::to_string(maps);
        // Arg supplies state.range(0) and is also appended to the reported name, giving
        // FieldMappingText/250/Library/250.
        benchmark::RegisterBenchmark(("FieldMappingText/" + size + "/Library").c_str(), TextLibrary)
            ->Arg(maps)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FieldMappingText/" + size + "/Baseline").c_str(), TextBaseline)
            ->Arg(maps)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
