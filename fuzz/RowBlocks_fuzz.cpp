// Drives the row blocks with any sequence of operations: blocks allocated
// and read with odd row counts, inserted into another table through any
// shape field index and row count up to the block's, written into a row
// buffer, and freed. Each byte picks an operation and the next ones its
// arguments; every block is freed with its own row count, at the latest at
// the end. Nothing may read or write outside a block, and a block read
// short frees cleanly.
#include "FuzzTarget.h"
#include "RowFuzzing.h"

#include "geometry/Geometry.h"
#include "oxbase/Variant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Block {
    VARIANT* values = nullptr;
    LONG rows = 0;
};

// The source table's rows: one of values (a polygon among them) and one of
// nulls.
void FillSource(ITable* table)
{
    ComPtr<IPointCollection> polygon;
    FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_Polygon, polygon)) && polygon);
    polygon->AddPointCoords(0, 0);
    polygon->AddPointCoords(1, 0);
    polygon->AddPointCoords(1, 1);
    for (int r = 0; r < 2; ++r) {
        ComPtr<IRow> row;
        FUZZ_CHECK(SUCCEEDED(table->CreateRow(row.put())));
        if (r == 0) {
            Variant shape;
            shape.get().vt = VT_UNKNOWN;
            shape.get().punkVal = polygon.query<IUnknown>().detach();
            row->put_Value(1, shape.get());
            row->put_Value(2, Variant::FromI2(5).get());
            row->put_Value(3, Variant::FromI4(-9).get());
            row->put_Value(6, Variant::FromString(L"text").get());
            row->put_Value(7, Variant::FromDate(44000.25).get());
        }
        FUZZ_CHECK(SUCCEEDED(row->Store()));
    }
}

ComPtr<ICursor> SearchOf(ITable* table)
{
    ComPtr<ICursor> cursor;
    FUZZ_CHECK(SUCCEEDED(table->Search(nullptr, VARIANT_FALSE, cursor.put())));
    return cursor;
}

} // namespace

// Operation sequences: allocate, read two and one, insert each through the
// shape field and none, free.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    seeds.Add(Bytes{0, 3, 1, 2, 2, 0, 3, 2, 2, 1, 2, 1, 3, 4, 0, 0, 3, 0, 3, 0});
    seeds.Add(Bytes{1, 5, 2, 0, 1, 5, 4, 0, 0, 3, 0});
    seeds.Add(Bytes{0, 0, 0, 255, 1, 0, 2, 0, 200, 200});
    // A read of three rows (more than the source holds), an insert through
    // the shape field of a block's first row, a free.
    seeds.Word(Bytes{1, 5});
    seeds.Word(Bytes{2, 0, 3, 3});
    seeds.Word(Bytes{3, 0});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IGPUtilities4* utilities = rowfuzzing::Utilities();
    ComPtr<ITable> source = rowfuzzing::EveryTypeTable();
    ComPtr<ITable> target = rowfuzzing::EveryTypeTable();
    FillSource(source.get());
    ComPtr<ICursor> insert;
    FUZZ_CHECK(SUCCEEDED(target->Insert(VARIANT_TRUE, insert.put())));
    ComPtr<IRowBuffer> buffer;
    FUZZ_CHECK(SUCCEEDED(target->CreateRowBuffer(buffer.put())));
    const ComPtr<ICursor> fields = SearchOf(source.get());

    std::vector<Block> blocks;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    // A count from -2 to 13: below one, short and beyond the source's rows.
    auto count = [&] { return static_cast<LONG>(next() % 16) - 2; };
    auto shapeField = [&] { return static_cast<LONG>(next() % (rowfuzzing::kFieldCount + 4)) - 2; };
    while (at < size) {
        switch (next() % 5) {
        case 0: {
            Block block;
            block.rows = count();
            const HRESULT hr = utilities->AllocRowBlock(fields.get(), block.rows, &block.values);
            FUZZ_CHECK(block.rows >= 1 ? hr == S_OK && block.values : hr == S_FALSE && !block.values);
            if (block.values)
                blocks.push_back(block);
            break;
        }
        case 1: {
            Block block;
            block.rows = count();
            LONG read = -1;
            const ComPtr<ICursor> cursor = SearchOf(source.get());
            const HRESULT hr = utilities->ReadRowBlock(cursor.get(), block.rows, &block.values, &read);
            FUZZ_CHECK(block.rows >= 1 ? hr == S_OK && block.values : hr == S_FALSE && !block.values);
            FUZZ_CHECK(read >= 0 && read <= 2 && read <= std::max<LONG>(block.rows, 0));
            if (block.values)
                blocks.push_back(block);
            break;
        }
        case 2: {
            if (blocks.empty())
                break;
            const Block& block = blocks[next() % blocks.size()];
            const LONG shape = shapeField();
            const LONG rows = static_cast<LONG>(next() % (block.rows + 3)) - 2;
            const HRESULT hr = utilities->InsertRowBlock(insert.get(), buffer.get(), shape, block.values, rows);
            FUZZ_CHECK(shape >= -1 && shape < rowfuzzing::kFieldCount ? hr != E_INVALIDARG || rows >= 1
                                                                      : rows < 1 || hr == E_INVALIDARG);
            break;
        }
        case 3: {
            if (blocks.empty())
                break;
            const std::size_t index = next() % blocks.size();
            FUZZ_CHECK(utilities->FreeRowBlock(fields.get(), blocks[index].values, blocks[index].rows) == S_OK);
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
            break;
        }
        default: {
            if (blocks.empty())
                break;
            const Block& block = blocks[next() % blocks.size()];
            const LONG shape = shapeField();
            const HRESULT hr =
                utilities->SetRowValues(QueryAs<IRow>(buffer.get()).get(), shape, block.values);
            FUZZ_CHECK(shape >= -1 && shape < rowfuzzing::kFieldCount ? hr != E_INVALIDARG : hr == E_INVALIDARG);
            break;
        }
        }
    }
    for (const Block& block : blocks)
        FUZZ_CHECK(utilities->FreeRowBlock(fields.get(), block.values, block.rows) == S_OK);
    insert->Flush();
    rowfuzzing::Drop(source.get());
    rowfuzzing::Drop(target.get());
    return 0;
}
