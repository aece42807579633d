// The value table through its interfaces: its text form read cell by cell
// by the column types, printed so that every cell reads back, its records,
// its stream and XML forms, copies, and its data type's checks of types and
// values with one message per cell.
#include "tables/ValueTableClasses.h"

#include "oxbase/ArrayObject.h"
#include "oxbase/StringArrayObject.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/IGPCompositeDomain.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

using Cells = std::vector<std::vector<std::wstring>>;

// The member is built before each test body and destroyed after it, so the classes it provides are
// there for the whole test.
class ValueTableTest : public ::testing::Test {
protected:
    ScopedValueTableClasses classes_;
};

TEST_F(ValueTableTest, TextsReadCellByCellAndPrintBackToTheSameCells)
{
    // Two string columns; "" in the cells is an empty string value.
    const struct {
        const wchar_t* text;
        // Short records are filled up to the number of columns: the text a gives the cells a and
        // an empty one.
        Cells cells;
        // Printing uses quotes where a cell needs them: single ones first, double ones if the cell
        // holds a single quote, and single ones with an escape if it holds both. So it's is
        // printed in double quotes. A cell starting with # is quoted to keep it apart from the
        // empty cell, but a#b is not.
        const wchar_t* printed;
    } cases[] = {
        {L"a b;c d", {{L"a", L"b"}, {L"c", L"d"}}, L"a b;c d"},
        {L"  a   b  ;; c d ;", {{L"a", L"b"}, {L"c", L"d"}}, L"a b;c d"},
        {L"'a b' c", {{L"a b", L"c"}}, L"'a b' c"},
        {L"\"x;y\" #", {{L"x;y", L""}}, L"'x;y' #"},
        {L"\"it's\" 'say \"hi\"'", {{L"it's", L"say \"hi\""}}, L"\"it's\" 'say \"hi\"'"},
        {L"'both \\' and \"' a", {{L"both ' and \"", L"a"}}, L"'both \\' and \"' a"},
        {L"'#' '#x'", {{L"#", L"#x"}}, L"'#' '#x'"},
        {L"a", {{L"a", L""}}, L"a #"},
        {L"C:\\dir\\ 'C:\\a b\\\\'", {{L"C:\\dir\\", L"C:\\a b\\"}}, L"C:\\dir\\ 'C:\\a b\\\\'"},
        {L"a#b x\\y", {{L"a#b", L"x\\y"}}, L"a#b x\\y"},
        {L"#", {}, L""},
        {L"", {}, L""},
    };
    auto type = TypeOfColumns({CLSID_GPStringType, CLSID_GPStringType});
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
        auto table = TableOf(type.get(), c.text);
        ASSERT_TRUE(table);
        EXPECT_EQ(c.cells, CellsOf(table.get()));
        EXPECT_EQ(c.printed, TextOf(table.get()));
        // The printed form may differ from the text that was read, so it is read again and must
        // give the same cells.
        auto reread = TableOf(type.get(), c.printed);
        EXPECT_EQ(c.cells, CellsOf(reread.get()));
    }
}

TEST_F(ValueTableTest, EveryCellTextReadsBackAsPrinted)
{
    // Each text is hard for the printer in its own way: separators, both quotes, backslashes
    // before a quote or at the end, the empty cell sign and a tab.
    const wchar_t* texts[] = {L" ", L";", L"'", L"\"", L"'\"", L"\\", L"\\\\", L"a\\", L"a b\\", L"\\'",
                              L"#", L"# ", L"'a'", L"\"a\"", L"x\\\"y", L"tab\there", L";#;"};
    auto type = TypeOfColumns({CLSID_GPStringType, CLSID_GPStringType});
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(text)));
        auto table = TableOf(type.get(), L"");
        // The cells are put in as values and not read from text, so the reader cannot change them
        // before they are printed.
        auto record = Create<IArray>(CLSID_ArrayObject);
        // The second cell shows whether the first one ended where it should. If a closing quote
        // were taken as escaped, as could happen after a\, the z would be swallowed.
        for (const wchar_t* cell : {text, L"z"}) {
            auto value = Create<IGPValue>(CLSID_GPString);
            LONG code = 0;
            EXPECT_EQ(S_OK, SetText(value.get(), cell, code));
            EXPECT_EQ(S_OK, record->Add(value.get()));
        }
        ASSERT_EQ(S_OK, table->AddRecord(record.get()));
        // Adding the record twice puts a record separator after the cells, so the end of a record
        // is tested as well as the space between cells.
        ASSERT_EQ(S_OK, table->AddRecord(record.get()));
        const Cells expected{{text, L"z"}, {text, L"z"}};
        auto reread = TableOf(type.get(), TextOf(table.get()).c_str());
        EXPECT_EQ(expected, CellsOf(reread.get())) << TextOf(table.get());
    }
}

TEST_F(ValueTableTest, OneEmptyCellIsNotTheEmptyTable)
{
    auto type = TypeOfColumns({CLSID_GPStringType});
    auto table = TableOf(type.get(), L"''");
    EXPECT_EQ((Cells{{L""}}), CellsOf(table.get()));
    // In a table of two columns an empty cell prints as #. With one column that would make the
    // whole text #, which stands for the empty table, so a lone empty cell is printed as a pair of
    // quotes.
    EXPECT_EQ(L"''", TextOf(table.get()));
}

// A failed read must not leave some of its records behind. The table is filled first and compared
// after each refused text.
TEST_F(ValueTableTest, TextsThatCannotBeReadLeaveTheTableAsItWas)
{
    auto type = TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType});
    auto table = TableOf(type.get(), L"a 1;\"b c\" 2");
    ASSERT_EQ((Cells{{L"a", L"1"}, {L"b c", L"2"}}), CellsOf(table.get()));
    // The reasons differ: more cells than columns, a quote that is not closed, characters directly
    // after a closing quote, and a cell that its column type cannot read. In the last one the
    // first cell is fine, so the failure comes when part of the record has already been read.
    for (const wchar_t* text : {L"a 1 extra", L"'open 1", L"'a'b 1", L"a x"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(text)));
        LONG code = 0;
        // The refusal is the success code S_FALSE with the reason in the error code, so callers
        // have to look at more than FAILED.
        EXPECT_EQ(S_FALSE, SetText(table.get(), text, code));
        EXPECT_EQ(kMessageInvalidValueTableText, code);
        EXPECT_EQ((Cells{{L"a", L"1"}, {L"b c", L"2"}}), CellsOf(table.get()));
    }
    ComPtr<IGPValue> none;
    // Creating a value from the same kind of text is a real failure, unlike setting the text, and
    // the out pointer stays null.
    EXPECT_EQ(E_FAIL, QueryAs<IGPDataType>(type.get())->CreateValue(BString(L"a 1 extra").get(), none.put()));
    EXPECT_FALSE(none);
}

TEST_F(ValueTableTest, TooManyRecordsAndMemoryRunningOutAreToldAndChangeNothing)
{
    auto type = TypeOfColumns({CLSID_GPStringType});
    auto table = TableOf(type.get(), L"kept");
    // One item more than the largest permitted number of records, so this is the smallest text
    // that breaks the limit.
    const TextReading tooMany = ReadText(table.get(), RepeatedItems(kMaxValueTableRecords + 1, L";"));
    EXPECT_EQ(E_INVALIDARG, tooMany.status);
    EXPECT_EQ(E_INVALIDARG, tooMany.code);
    // The message must name the limit, so that the user learns how many records are possible.
    EXPECT_NE(std::wstring::npos, tooMany.description.find(std::to_wstring(kMaxValueTableRecords)));
    EXPECT_EQ((Cells{{L"kept"}}), CellsOf(table.get()));

    // From here to the end of the test string values cannot be created. The table was filled
    // before that, so its one cell can still be read in the last check.
    ScopedClass refusing(CLSID_GPString, ScopedClass::Refusing());
    const TextReading noMemory = ReadText(table.get(), L"a;b");
    // Memory running out is a failure code of its own, not the S_FALSE used for unreadable text,
    // so the user is not told that the text is wrong.
    EXPECT_EQ(E_OUTOFMEMORY, noMemory.status);
    EXPECT_EQ(E_OUTOFMEMORY, noMemory.code);
    EXPECT_FALSE(noMemory.description.empty());
    EXPECT_EQ((Cells{{L"kept"}}), CellsOf(table.get()));
}

// Runs one table through a chain of changes, where each expected text builds on the step before.
// Moving or removing a step changes all the later ones.
TEST_F(ValueTableTest, RecordsAndColumnsKeepTheirShape)
{
    auto type = TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType});
    auto table = TableOf(type.get(), L"a 1;b 2");
    ComPtr<IArray> record;
    ASSERT_EQ(S_OK, table->GetRecord(1, record.put()));
    // Record 1 is b 2, and inserting it at 0 puts it in front of a 1 while the last record stays.
    EXPECT_EQ(S_OK, table->InsertRecord(0, record.get()));
    EXPECT_EQ(L"b 2;a 1;b 2", TextOf(table.get()));
    ComPtr<IGPValue> cell;
    EXPECT_EQ(S_OK, table->GetValue(1, 0, cell.put()));
    // The value removed is the cell a in record 1, and the whole record goes with it. Removing one
    // cell would leave a record with fewer cells than columns.
    EXPECT_EQ(S_OK, table->RemoveValue(cell.get()));
    EXPECT_EQ(L"b 2;b 2", TextOf(table.get()));
    // A new column goes to the end, and the existing records get an empty cell for it, printed as
    // #.
    EXPECT_EQ(S_OK, table->AddDataType(Create<IGPDataType>(CLSID_GPStringType).get()));
    EXPECT_EQ(L"b 2 #;b 2 #", TextOf(table.get()));
    // Dropping column 0 takes the first cell out of every record, so b 2 # becomes 2 #.
    EXPECT_EQ(S_OK, table->RemoveDataType(0));
    EXPECT_EQ(L"2 #;2 #", TextOf(table.get()));
    // Indexes outside the table, and a record with more cells than columns.
    auto wide = Create<IArray>(CLSID_ArrayObject);
    // Three cells against two columns. The same value is used three times, as the number of cells
    // is what matters here.
    for (int i = 0; i < 3; ++i)
        wide->Add(cell.get());
    EXPECT_EQ(E_INVALIDARG, table->AddRecord(wide.get()));
    // There are two records, so 2 is the first index outside. The out pointer is cleared on
    // failure, which is why the cell that was held before is gone in the next check.
    EXPECT_EQ(E_INVALIDARG, table->GetValue(2, 0, cell.put()));
    EXPECT_FALSE(cell);
    EXPECT_EQ(E_INVALIDARG, table->SetValue(0, 2, nullptr));
    EXPECT_EQ(E_INVALIDARG, table->RemoveRecord(-1));
    EXPECT_EQ(E_INVALIDARG, table->InsertRecord(3, record.get()));
    EXPECT_EQ(E_POINTER, table->AddRecord(nullptr));
    EXPECT_EQ(S_OK, QueryAs<IGPValue>(table.get())->Empty());
    // Emptying takes the records away but not the columns: the count read below is still 2.
    EXPECT_TRUE(IsEmptyValue(table.get()));
    LONG columns = 0;
    EXPECT_EQ(S_OK, table->get_DataTypeCount(&columns));
    EXPECT_EQ(2, columns);
    // Without columns there are no records.
    EXPECT_EQ(S_OK, table->AddRecord(record.get()));
    EXPECT_EQ(S_OK, table->RemoveDataType(0));
    // With the last column gone the record added above must go too, so the row count is 0. The
    // count variable starts at -1 to show that it was written.
    EXPECT_EQ(S_OK, table->RemoveDataType(0));
    LONG rows = -1;
    EXPECT_EQ(S_OK, table->get_RecordCount(&rows));
    EXPECT_EQ(0, rows);
    // Even a record without cells is refused when there are no columns, otherwise the table could
    // count records that hold nothing.
    EXPECT_EQ(E_INVALIDARG, table->AddRecord(Create<IArray>(CLSID_ArrayObject).get()));
}

TEST_F(ValueTableTest, AnswersItsInterfacesButNotDescribe)
{
    auto table = TableOf(TypeOfColumns({CLSID_GPStringType}).get(), L"a");
    EXPECT_TRUE(QueryAs<IGPValueExpression>(table.get()));
    EXPECT_TRUE(QueryAs<IPersist>(table.get()));
    EXPECT_FALSE(QueryAs<IGPDescribe>(table.get()));
}

TEST_F(ValueTableTest, StreamAndXmlKeepColumnsAndCells)
{
    auto type = TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType});
    BString name(L"Count");
    // The third column has a name, a width and a read-only flag of its own, so the test can tell
    // what is kept of each.
    EXPECT_EQ(S_OK, type->AddDataType(Create<IGPDataType>(CLSID_GPLongType).get(), name.get(), 7, nullptr));
    EXPECT_EQ(S_OK, type->put_ReadOnly(2, VARIANT_TRUE));
    // The text has an empty cell at the end of the first record and at the start of the second, in
    // a long and a string column, so empty cells must keep their place in both stored forms.
    auto table = TableOf(type.get(), L"'a b' 1 #;# 2 3");

    auto fromStream = Create<IGPValueTable>(CLSID_GPValueTable);
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(table.get())));
    ComPtr<IGPValueTable> fromXml;
    ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(table.get(), L"Value").c_str(), L"GPValueTable", IGPValueTable::iid,
                                         fromXml.put_void()));
    for (IGPValueTable* copy : {fromStream.get(), fromXml.get()}) {
        EXPECT_EQ((Cells{{L"a b", L"1", L""}, {L"", L"2", L"3"}}), CellsOf(copy));
        EXPECT_TRUE(Equal(copy, table.get()));
        ComPtr<IGPDataType> copyType;
        // The columns are reached through the copy's own data type, since that is where names and
        // widths are held.
        ASSERT_EQ(S_OK, QueryAs<IGPValue>(copy)->get_DataType(copyType.put()));
        auto columns = QueryAs<IGPValueTableType>(copyType.get());
        BString displayName;
        EXPECT_EQ(S_OK, columns->get_DisplayName(2, displayName.put()));
        EXPECT_EQ(L"Count", displayName.str());
        LONG width = 0;
        EXPECT_EQ(S_OK, columns->get_Width(2, &width));
        EXPECT_EQ(7, width);
        // Starts as true, so the false expected below has to be written by the getter.
        VARIANT_BOOL readOnly = VARIANT_TRUE;
        // Read-only flags are not stored with the type's name.
        EXPECT_EQ(S_OK, columns->get_ReadOnly(2, &readOnly));
        EXPECT_EQ(VARIANT_FALSE, readOnly);
    }
    // The closing quote is part of the search, so a type whose name merely starts with
    // GPValueTable does not match.
    EXPECT_NE(std::wstring::npos, XmlOf(table.get(), L"Value").find(L"typens:GPValueTable\""));
    // The size it answers is the size it writes.
    ULARGE_INTEGER size{};
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(table.get())->GetSizeMax(&size));
    // The size must be exact, because it is compared with the bytes really written.
    EXPECT_EQ(SavedBytes(table.get()).size(), size.QuadPart);
}

// A record count beyond the cells the stream holds, up to the largest
// count, fails the load (room is never made for records that cannot be
// there).
TEST_F(ValueTableTest, RecordCountsBeyondTheStreamFail)
{
    auto type = TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType});
    // The table holds two records, so the stream has four cells, and the smallest false count
    // below is one record too many.
    const auto stored = SavedBytes(TableOf(type.get(), L"a 1;b 2").get());
    // The count stands where an empty table's stored form ends.
    const std::size_t countAt = SavedBytes(TableOf(type.get(), L"").get()).size() - 4;
    // The position of the count was taken from an empty table with the same columns. It holds for
    // the filled one because what comes before the count depends on the columns and not on the
    // records.
    for (const std::uint32_t count : {3u, 1000u, 0x7FFFFFFFu}) {
        auto bytes = stored;
        // Writes the count low byte first: 1000 is 0x3E8, so the bytes are E8, 03, 00 and 00.
        for (std::size_t k = 0; k < 4; ++k)
            bytes[countAt + k] = static_cast<unsigned char>(count >> (8 * k));
        EXPECT_EQ(E_FAIL, LoadFrom(Create<IGPValueTable>(CLSID_GPValueTable).get(), bytes)) << count;
    }
}

// A stored column whose type no longer opens would put every later cell in
// the wrong column and record: the load is refused, the table unchanged.
TEST_F(ValueTableTest, StoredColumnsThatNoLongerOpenAreRefused)
{
    const auto stored = SavedBytes(TableOf(TypeOfColumns({CLSID_GPDoubleType, CLSID_GPLongType}).get(), L"1.5 2;3.5 4").get());
    // This table has another column shape and its own record, so both a partial load and a cleared
    // table would show up.
    auto table = TableOf(TypeOfColumns({CLSID_GPLongType}).get(), L"7");
    {
        // The refusal lasts until the closing brace. After it the column type can be created
        // again.
        ScopedClass gone{CLSID_GPDoubleType, ScopedClass::Refusing()};
        EXPECT_EQ(E_FAIL, LoadFrom(table.get(), stored));
    }
    EXPECT_EQ((Cells{{L"7"}}), CellsOf(table.get()));
    // The same bytes now load, which shows that the earlier failure came from the type and not
    // from the data. The load replaces the one long column with the two stored ones.
    ASSERT_EQ(S_OK, LoadFrom(table.get(), stored));
    EXPECT_EQ((Cells{{L"1.5", L"2"}, {L"3.5", L"4"}}), CellsOf(table.get()));
}

TEST_F(ValueTableTest, CopiesAreDeepAndEqualCellByCell)
{
    auto type = TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType});
    auto table = TableOf(type.get(), L"a 1;b 2");
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(table.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), table.get()));
    auto copied = QueryAs<IGPValueTable>(copy.get());
    ComPtr<IGPValue> own;
    ComPtr<IGPValue> theirs;
    EXPECT_EQ(S_OK, table->GetValue(1, 1, own.put()));
    EXPECT_EQ(S_OK, copied->GetValue(1, 1, theirs.put()));
    // The copy must own its cells. With shared cells, the change below would show in both tables
    // and they would stay equal.
    EXPECT_FALSE(IsSameObject(own.get(), theirs.get()));
    LONG code = 0;
    EXPECT_EQ(S_OK, SetText(theirs.get(), L"3", code));
    // One changed cell, 2 to 3 in record 1, is enough to make the tables unequal.
    EXPECT_FALSE(Equal(copy.get(), table.get()));
    // Another column shape is another value.
    EXPECT_FALSE(Equal(TableOf(TypeOfColumns({CLSID_GPStringType, CLSID_GPStringType}).get(), L"a 1;b 2").get(),
                       table.get()));
}

// A different number of columns is answered at once with a single message. With equal numbers, the
// answer is a list with one message for each column.
TEST_F(ValueTableTest, TypesAreCheckedByCountThenColumnByColumn)
{
    auto type = QueryAs<IGPDataType>(TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType}).get());
    ComPtr<IGPMessage> message;
    // S_FALSE marks the mismatch in the number of columns, two against one, and the error code 1
    // is checked below.
    EXPECT_EQ(S_FALSE, type->ValidateDataType(QueryAs<IGPDataType>(TypeOfColumns({CLSID_GPStringType}).get()).get(),
                                              message.put()));
    LONG code = 0;
    EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
    EXPECT_EQ(1, code);
    EXPECT_EQ(S_OK, type->ValidateDataType(
                        QueryAs<IGPDataType>(TypeOfColumns({CLSID_GPStringType, CLSID_GPStringType}).get()).get(),
                        message.put()));
    auto list = QueryAs<IGPMessages>(message.get());
    // The message must also be a list here, and the count is read through it, so a null pointer
    // ends the test.
    ASSERT_TRUE(list);
    LONG count = 0;
    EXPECT_EQ(S_OK, list->get_Count(&count));
    // The first columns agree and the second do not, yet there are two messages. A column that
    // passes gets one as well, so a message's index is its column's index.
    EXPECT_EQ(2, count);
    VARIANT_BOOL hasErrors = VARIANT_FALSE;
    EXPECT_EQ(S_OK, message->get_HasErrors(&hasErrors));
    // The error of one column makes the whole list report errors, and the call itself still
    // returned S_OK.
    EXPECT_EQ(VARIANT_TRUE, hasErrors);
    // A type that is no value table type at all is also refused through the message and not
    // through the return code.
    EXPECT_EQ(S_OK, type->ValidateDataType(Create<IGPDataType>(CLSID_GPStringType).get(), message.put()));
    EXPECT_EQ(S_OK, message->get_HasErrors(&hasErrors));
    EXPECT_EQ(VARIANT_TRUE, hasErrors);
}

// A domain that refuses every value with its code; a composite domain double
// of two members.
class RefusingDomain final : public platform::PlatformObject<IGPDomain> {
public:
    HRESULT CheckValue(IGPValue*, IGPMessage** message) override
    {
        ComPtr<IGPMessageCode> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, made));
        // The code is an arbitrary number that can be recognised among the messages, so the test
        // can tell which cells this domain refused.
        made->SetCode(GPMessageTypeError, 4242);
        return QueryTo<IGPMessage>(made, message);
    }
};

class TwoMembers final : public platform::PlatformObject<IGPDomain, IGPCompositeDomain> {
public:
    // The composite itself must not be asked. If it were, this failure would show up in place of
    // the members' answers.
    HRESULT CheckValue(IGPValue*, IGPMessage**) override { return E_UNEXPECTED; }
    HRESULT get_DomainCount(LONG* count) override
    {
        *count = 2;
        return S_OK;
    }
    // The index stands for the column. Column 0 gets a null domain with S_OK, which means that
    // there is nothing to check against, and column 1 gets the refusing one.
    HRESULT get_Domain(LONG index, IGPDomain** domain) override
    {
        *domain = nullptr;
        if (index == 1)
            *domain = new RefusingDomain(); // the reference it starts with
        return S_OK;
    }
    HRESULT AddDomain(IGPDomain*) override { return E_NOTIMPL; }
    HRESULT RemoveDomain(LONG) override { return E_NOTIMPL; }
    HRESULT ReplaceDomain(LONG, IGPDomain*) override { return E_NOTIMPL; }
};

// Passes a composite domain whose members belong to the columns and reads one code for each cell.
TEST_F(ValueTableTest, ValuesAreCheckedCellByCellWithTheirColumnsDomain)
{
    auto columns = TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType});
    auto type = QueryAs<IGPDataType>(columns.get());
    auto table = TableOf(columns.get(), L"a 1;b 2");
    auto domain = ComPtr<IGPDomain>::attach(new TwoMembers());
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, type->ValidateValue(QueryAs<IGPValue>(table.get()).get(), domain.get(), message.put()));
    auto list = QueryAs<IGPMessages>(message.get());
    ASSERT_TRUE(list);
    std::vector<LONG> codes;
    LONG count = 0;
    EXPECT_EQ(S_OK, list->get_Count(&count));
    // The messages run record by record, so with two columns the message at index 3 belongs to
    // record 1, column 1, the cell 2.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPMessage> cellMessage;
        EXPECT_EQ(S_OK, list->GetMessage(i, cellMessage.put()));
        LONG code = 0;
        cellMessage->get_ErrorCode(&code);
        codes.push_back(code);
    }
    // Record by record: the string cell is valid, the long cell refused.
    EXPECT_EQ((std::vector<LONG>{0, 4242, 0, 4242}), codes);

    // A value of another kind, or of another column count, is not valid.
    for (ComPtr<IGPValue> other : {Create<IGPValue>(CLSID_GPString),
                                   QueryAs<IGPValue>(TableOf(TypeOfColumns({CLSID_GPStringType}).get(), L"a").get())}) {
        // No domain is passed here, so the refusal rests on the kind of value or its number of
        // columns alone.
        EXPECT_EQ(S_OK, type->ValidateValue(other.get(), nullptr, message.put()));
        VARIANT_BOOL error = VARIANT_FALSE;
        EXPECT_EQ(S_OK, message->IsError(&error));
        EXPECT_EQ(VARIANT_TRUE, error);
    }
}

// Goes from a type to its name and back by opening the name. The read-only flag survives this way
// because the name object is used directly, while the stored form drops it.
TEST_F(ValueTableTest, TypeNameCarriesEveryColumnWithItsReadOnlyFlag)
{
    auto columns = TypeOfColumns({CLSID_GPStringType, CLSID_GPLongType});
    EXPECT_EQ(S_OK, columns->put_ReadOnly(1, VARIANT_TRUE));
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(columns.get())->get_FullName(name.put()));
    ComPtr<IUnknown> opened;
    ASSERT_EQ(S_OK, name->Open(opened.put()));
    auto reopened = QueryAs<IGPValueTableType>(opened.get());
    ASSERT_TRUE(reopened);
    // Equality is checked before the columns are read one by one, so the whole type and its single
    // properties are both covered.
    EXPECT_TRUE(Equal(reopened.get(), columns.get()));
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    EXPECT_EQ(S_OK, reopened->get_ReadOnly(1, &readOnly));
    EXPECT_EQ(VARIANT_TRUE, readOnly);
    // Width 0 travels as 20; indexes outside the columns clear the out.
    LONG width = -1;
    EXPECT_EQ(S_OK, reopened->get_Width(0, &width));
    EXPECT_EQ(20, width);
    // Both columns are at 0 and 1, so 2 is the first index outside. The width of 20 read just
    // before must be replaced by 0.
    EXPECT_EQ(E_INVALIDARG, reopened->get_Width(2, &width));
    EXPECT_EQ(0, width);
    BString text(L"x");
    EXPECT_EQ(E_INVALIDARG, reopened->get_DisplayName(-1, text.put()));
    EXPECT_EQ(nullptr, text.get());
    EXPECT_EQ(L"GPValueTable", TextOf(QueryAs<IGPDataType>(reopened.get()).get(), &IGPDataType::get_Name));
}

TEST_F(ValueTableTest, VariablesAreWrittenByTheirNamesAndResolvedCellByCell)
{
    // The quotes are needed for the space in the text. The single cell holds the variable %x%
    // followed by plain text, so the name has to be found inside a longer cell.
    auto table = TableOf(TypeOfColumns({CLSID_GPStringType}).get(), L"'%x% y'");
    auto expression = QueryAs<IGPValueExpression>(table.get());
    ComPtr<IStringArray> names;
    ASSERT_EQ(S_OK, expression->GetVariableNames(names.put()));
    LONG count = 0;
    EXPECT_EQ(S_OK, names->get_Count(&count));
    // One variable is in use, so the list holds one name, without the plain text around it.
    EXPECT_EQ(1, count);
    ComPtr<IGPValue> resolved;
    ASSERT_EQ(S_OK, expression->ResolveValue(nullptr, resolved.put()));
    // With null passed for the first argument the text of the variable stays as it is, quotes
    // included.
    EXPECT_EQ(L"'%x% y'", TextOf(resolved.get()));
    VARIANT_BOOL isResolved = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IGPValueExpression>(resolved.get())->get_Resolved(&isResolved));
    // The result counts as resolved even though it still shows the variable's text, so this flag
    // does not tell a caller that something was replaced.
    EXPECT_EQ(VARIANT_TRUE, isResolved);
}

} // namespace
