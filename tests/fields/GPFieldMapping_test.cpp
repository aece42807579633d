// The field mapping: its text form in both directions (the pieces that
// would break the split come back whole), its stream forms by document
// version, its copies, and default field maps from GeoPackage tables.
#include "fields/FieldMappingFixture.h"

#include "com/activation.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/StreamHelpers.h"
#include "elemfound/XmlSerialize.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace fieldmapping_test;

// Four different texts, made up of separators and placeholders or of nothing at all, must end in
// the same state: IsEmpty answers true and the text written back is empty, so "#" or ";;" does not
// survive a round trip.
TEST_F(FieldMappingTest, EmptyTextsReadAsAnEmptyMapping)
{
    for (const wchar_t* text : {L"", L"#", L"()", L";;"}) {
        auto mapping = Read(text);
        // Starts as the opposite of the expected answer, so a call that returned S_OK without
        // writing its result would still be caught by the next check.
        VARIANT_BOOL empty = VARIANT_FALSE;
        EXPECT_EQ(S_OK, mapping->IsEmpty(&empty));
        EXPECT_EQ(VARIANT_TRUE, empty);
        EXPECT_EQ(L"", TextOf(mapping.get()));
    }
    // No message to hand out: E_POINTER, as for every value.
    auto mapping = Create<IGPValue>(kavo::CLSID_GPFieldMapping);
    EXPECT_EQ(E_POINTER, mapping->SetAsText(BString(L"#").get(), nullptr));
}

TEST_F(FieldMappingTest, TextReadsBackToItselfExactly)
{
    Know(L"C:\\data\\a.gdb\\t1", {NewField(L"NAME", 4, 20)});
    Know(L"C:\\data\\b.gdb\\t2", {NewField(L"NAME", 4, 20)});
    // One item per output field, items parted by ";". An item holds the output part (name, quoted
    // alias, three flags, length, type word, two numbers), then the merge rule and the delimiter,
    // then groups of four pieces: table path, field name, start, end. The first item has two such
    // groups, the second none. The delimiter ", " holds a comma and so stands in quotes.
    const std::wstring text =
        L"NAME \"Name\" true true false 20 Text 0 0,Join,\", \",C:\\data\\a.gdb\\t1,NAME,0,19,"
        L"C:\\data\\b.gdb\\t2,NAME,0,19;POP \"POP\" true true false 0 Long 0 0,None,#";
    auto mapping = Read(text);
    EXPECT_EQ(text, TextOf(mapping.get()));
    // The tool tip has a line per map.
    BString tip;
    EXPECT_EQ(S_OK, mapping.query<IGPToolTip>()->get_ToolTip(tip.put()));
    std::wstring lines = text;
    // Replacing a single character is enough because the text holds exactly one ";", between its
    // two items. A third item, or a ";" inside a quoted piece, would need another way to build the
    // expected lines.
    lines[lines.find(L';')] = L'\n';
    EXPECT_EQ(lines, tip.view());
    LONG count = 0;
    EXPECT_EQ(S_OK, mapping.query<IGPFieldMapping>()->get_FieldMapCount(&count));
    EXPECT_EQ(2, count);
    // "None" reads back as None, not as First.
    ComPtr<IGPFieldMap> second;
    // Indexes count from 0, so 1 is the POP map, the one written with "None".
    ASSERT_EQ(S_OK, mapping.query<IGPFieldMapping>()->GetFieldMap(1, second.put()));
    LONG rule = -1;
    EXPECT_EQ(S_OK, second->get_MergeRule(&rule));
    // None is rule 0. ReaderQuirks expects 8 for a rule word that is not known, so a reader that
    // failed to recognise "None" would show up here as 8.
    EXPECT_EQ(0, rule);
}

// Pieces holding the split's own characters are quoted by the writer and
// come back whole.
TEST_F(FieldMappingTest, PiecesThatWouldBreakTheSplitComeBackWhole)
{
    // The four pieces of one field map that are free text. They travel through the written form
    // next to each other, so a quoting error in one can shift the pieces after it.
    struct Case {
        std::wstring path;
        std::wstring field;
        std::wstring alias;
        std::wstring delimiter;
    };
    // Each row puts awkward characters in several pieces at once. In the second row the path
    // "C:\a;b\t,1" holds both the item and the piece separator, the alias holds double quotes, and
    // the delimiter is the item separator itself.
    const Case cases[] = {
        {L"C:\\o'brien\\t.gdb\\t", L"NAME", L"it's", L"-"},
        {L"C:\\a;b\\t,1", L"F;1", L"a \"quoted\" alias", L";"},
        {L"C:\\folder\\", L"X", L"semi;colon,comma", L"#x"},
        {L"C:\\t", L"with blank", L"trailing\\", L"\""},
        // The words that stand for a quote, and for a bracket that would
        // begin them, as literal text.
        {L"C:\\t", L"Q", L"a [double_quote] b", L"[double_quote]"},
        {L"C:\\t", L"Q", L"[open_bracket]\"[[double_quote]", L"[[open_bracket]]"},
    };
    for (const Case& c : cases) {
        // Has to run before AddInputField, which takes its table from tables_ under this same
        // path. The field gets length 10, which the positions 0 to 9 below cover exactly.
        Know(c.path, {NewField(c.field.c_str(), 4, 10)});
        auto map = Create<IGPFieldMap>(kavo::CLSID_GPFieldMap);
        auto output = NewField(L"OUT", 4, 10);
        EXPECT_EQ(S_OK, output.query<IFieldEdit>()->put_AliasName(BString(c.alias).get()));
        EXPECT_EQ(S_OK, map->AddInputField(tables_[c.path].get(), NewField(c.field.c_str(), 4, 10).get(), 0, 9));
        // Set after the input on purpose or not, the order matters to the result: a map without an
        // output field takes one from its first input, and this call puts OUT with the test's
        // alias in its place.
        EXPECT_EQ(S_OK, map->putref_OutputField(output.get()));
        EXPECT_EQ(S_OK, map->put_JoinDelimiter(BString(c.delimiter).get()));
        auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
        EXPECT_EQ(S_OK, mapping->AddFieldMap(map.get()));
        const std::wstring text = TextOf(mapping.query<IGPValue>().get());

        auto read = Read(text);
        // Equal texts alone would not prove much, since a piece damaged on the first write could
        // be written the same way again. That is why the path, field, alias and delimiter are also
        // compared one by one with the row further down.
        EXPECT_EQ(text, TextOf(read.get()));
        ComPtr<IGPFieldMap> back;
        // Stops the test here on failure, because back would be null and is used below.
        // PrintToString turns the wide text into something the test log can show.
        ASSERT_EQ(S_OK, read.query<IGPFieldMapping>()->GetFieldMap(0, back.put())) << testing::PrintToString(text);
        ComPtr<IField> field;
        ComPtr<IDEGdbTable7> table;
        BString alias;
        BString name;
        BString delimiter;
        ComPtr<IField> readOutput;
        ASSERT_EQ(S_OK, back->GetField(0, field.put()));
        ASSERT_EQ(S_OK, back->GetInputTable(0, table.put()));
        ASSERT_EQ(S_OK, back->get_OutputField(readOutput.put()));
        EXPECT_EQ(S_OK, readOutput->get_AliasName(alias.put()));
        EXPECT_EQ(S_OK, field->get_Name(name.put()));
        EXPECT_EQ(S_OK, back->get_JoinDelimiter(delimiter.put()));
        EXPECT_EQ(c.path, kavo::CatalogPathOf(table.get()));
        EXPECT_EQ(c.field, name.view());
        EXPECT_EQ(c.alias, alias.view());
        EXPECT_EQ(c.delimiter, delimiter.view());
    }
}

TEST_F(FieldMappingTest, ReaderQuirks)
{
    Know(L"C:\\t", {NewField(L"A", 4, 20)});
    // Unknown words: Long and First; end 0 of a text field: 254; a group
    // cut short adds nothing; a leading comma makes the rule the name.
    auto mapping = Read(L"X \"X\" true true false 4 Strange 0 0,Whatever,#,C:\\t,A,0,0,C:\\t,A,3;,Sum");
    auto maps = mapping.query<IGPFieldMapping>();
    ComPtr<IGPFieldMap> first;
    ASSERT_EQ(S_OK, maps->GetFieldMap(0, first.put()));
    ComPtr<IField> output;
    ASSERT_EQ(S_OK, first->get_OutputField(output.put()));
    LONG type = -1;
    LONG rule = -1;
    LONG count = 0;
    LONG start = 0;
    LONG end = 0;
    // The word "Strange" names no type. The field still gets one, type 1, and the item is not
    // refused.
    EXPECT_EQ(S_OK, output->get_Type(&type));
    EXPECT_EQ(S_OK, first->get_MergeRule(&rule));
    EXPECT_EQ(S_OK, first->get_FieldCount(&count));
    EXPECT_EQ(S_OK, first->GetStartEndPosition(0, &start, &end));
    EXPECT_EQ(1, type);
    EXPECT_EQ(8, rule);
    // The input pieces are "C:\t,A,0,0" and "C:\t,A,3". The first is a full group of four and
    // becomes an entry; the second has three pieces and is dropped without failing the read, which
    // leaves 1.
    EXPECT_EQ(1, count);
    EXPECT_EQ(254, end);
    LONG index = -1;
    // The second item is ",Sum". Its first piece is empty, so "Sum" moves up from the rule's place
    // and becomes the output field's name, and the map is found under it at index 1.
    EXPECT_EQ(S_OK, maps->FindFieldMapIndex(BString(L"Sum").get(), &index));
    EXPECT_EQ(1, index);
}

// The 254 that an end of 0 of a text field becomes is written so that it
// reads back as 254, not fitted to the field's length.
TEST_F(FieldMappingTest, TextFieldEndsReadBackAsTheSameMapping)
{
    // The two lengths lie on either side of 254. For SHORT, a plainly written end of 254 would be
    // cut to 19 on the second read, as an input field of length 20 is fitted; for WIDE, 254 fits
    // within 300 anyway. SHORT is therefore the field that can lose its value.
    Know(L"C:\\t", {NewField(L"SHORT", 4, 20), NewField(L"WIDE", 4, 300)});
    auto first = Read(L"X \"X\" true true false 20 Text 0 0,First,#,C:\\t,SHORT,0,0,C:\\t,WIDE,0,0");
    const std::wstring written = TextOf(first.get());
    auto second = Read(written);
    EXPECT_EQ(written, TextOf(second.get()));
    // Checks the mapping from the hand-written text and the one from the written text with the
    // same expectations, so a loss can be told apart: in the first it lies in the reader, in the
    // second alone in the round trip.
    for (const auto& mapping : {first, second}) {
        auto map = MapAt(mapping.query<IGPFieldMapping>().get(), 0);
        for (LONG i = 0; i < 2; ++i) {
            LONG start = -1;
            LONG end = -1;
            EXPECT_EQ(S_OK, map->GetStartEndPosition(i, &start, &end));
            EXPECT_EQ(254, end) << i;
        }
    }
    VARIANT_BOOL equal = VARIANT_FALSE;
    // Compares the mappings as objects, besides the texts compared above, so that a difference the
    // text form does not show would still be noticed.
    EXPECT_EQ(S_OK, first.query<IClone>()->IsEqual(second.query<IClone>().get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal) << written;
}

// An output part of the name alone keeps the flags a new output field has.
TEST_F(FieldMappingTest, AnOutputPartOfOneWordKeepsTheNewFieldsFlags)
{
    auto output = OutputOf(MapAt(Read(L"X,First,#").query<IGPFieldMapping>().get(), 0).get());
    // The starting values are the reverse of what is expected: editable and nullable begin false,
    // required begins true. A getter that leaves its argument untouched therefore fails the test.
    VARIANT_BOOL editable = VARIANT_FALSE;
    VARIANT_BOOL nullable = VARIANT_FALSE;
    VARIANT_BOOL required = VARIANT_TRUE;
    LONG type = -1;
    EXPECT_EQ(S_OK, output->get_Editable(&editable));
    EXPECT_EQ(S_OK, output->get_IsNullable(&nullable));
    EXPECT_EQ(S_OK, output->get_Required(&required));
    EXPECT_EQ(S_OK, output->get_Type(&type));
    EXPECT_EQ(VARIANT_TRUE, editable);
    EXPECT_EQ(VARIANT_TRUE, nullable);
    EXPECT_EQ(VARIANT_FALSE, required);
    EXPECT_EQ(1, type);
}

// The alias loses one pair of quotes of either kind and gets its quotes
// back from "[double_quote]"; "#" alone stands for no alias.
TEST_F(FieldMappingTest, AliasesComeBackAsWritten)
{
    // What stands in the alias place of the text, and the alias the output field must then answer.
    // In the third row the outer double quotes go and the inner single ones stay, which shows that
    // one pair is removed and not two. The "#1" row shows that "#" means no alias just when it
    // stands alone.
    const struct {
        const wchar_t* written;
        const wchar_t* alias;
    } cases[] = {
        {L"\"Owner\"", L"Owner"},
        {L"'Owner'", L"Owner"},
        {L"\"'Owner'\"", L"'Owner'"},
        {L"\"[double_quote]x[double_quote]\"", L"\"x\""},
        {L"\"#1\"", L"#1"},
        // No alias: the field answers its name.
        {L"#", L"A"},
    };
    for (const auto& c : cases) {
        // The alias sits between the name and the flags, so an alias read with the wrong extent
        // would also shift the flags, the length and the type behind it.
        auto mapping = Read(std::wstring(L"A ") + c.written + L" true true false 0 Long 0 0,First,#");
        BString alias;
        EXPECT_EQ(S_OK, OutputOf(MapAt(mapping.query<IGPFieldMapping>().get(), 0).get())->get_AliasName(alias.put()));
        EXPECT_EQ(c.alias, alias.view()) << ::testing::PrintToString(std::wstring(c.written));
    }
}

TEST_F(FieldMappingTest, RefusedItemLeavesTheMappingEmpty)
{
    // The same mapping is filled twice. It first takes a good text, so that the failing one below
    // has earlier content to clear.
    auto mapping = Create<IGPValue>(kavo::CLSID_GPFieldMapping);
    ComPtr<IGPMessage> message;
    // The second item's output field has no name.
    EXPECT_EQ(S_OK, mapping->SetAsText(BString(L"OK \"OK\" true true false 0 Long 0 0,First,#").get(), message.put()));
    message = nullptr;
    // The first item of this text is good and the second has an empty quoted name. The empty
    // result below shows that neither the map from the earlier text nor the good first item stays
    // behind: a failed read is all or nothing, and does not restore the old content.
    EXPECT_EQ(E_FAIL, mapping->SetAsText(
                          BString(L"OK \"OK\" true true false 0 Long 0 0,First,#;\"\" \"T\" true true false 5 Text 0 0,First,#")
                              .get(),
                          message.put()));
    EXPECT_EQ(L"", TextOf(mapping.get()));
}

TEST_F(FieldMappingTest, StreamVersionsFollowTheDocumentVersion)
{
    Know(L"C:\\data\\a.gdb\\t1", {NewField(L"NAME", 4, 20)});
    auto mapping = Read(L"NAME \"Name\" true true false 20 Text 0 0,First,#,C:\\data\\a.gdb\\t1,NAME,0,19")
                       .query<IGPFieldMapping>();
    auto target = NewTable(L"C:\\out.gdb\\target", {});
    // Set once, before the loop. The later rows still expect a target after SetAsText has run
    // again, so reading a text must leave the target table alone.
    EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->putref_TargetTable(target.get()));
    struct Case {
        kavoTerrixVersion document;
        SHORT version;
        bool keepsTarget;
        bool keepsEdited;
    };
    // Each row pairs a document version with the stream version it must be saved as and with what
    // survives. Stream version 1 drops the target table, 2 keeps it but drops the edited flag, and
    // 11 keeps both. Two document versions share stream version 2.
    const Case cases[] = {
        {kavoTerrixVersionDesktop0, 1, false, false},
        {kavoTerrixVersionDesktop3, 2, true, false},
        {kavoTerrixVersionVyn100, 2, true, false},
        {kavoTerrixVersionVyn370, 11, true, true},
    };
    for (const Case& c : cases) {
        // Gives the mapping its own text again, which leaves the maps the same. The last row
        // expects the edited flag to be set in the copy, so it must be set in this mapping when it
        // is saved. The temporary message lives until the end of the statement, long enough for
        // the call.
        EXPECT_EQ(S_OK, mapping.query<IGPValue>()->SetAsText(
                            BString(TextOf(mapping.query<IGPValue>().get())).get(), ComPtr<IGPMessage>().put()));
        teststreams::Bytes bytes;
        auto copy = StreamCopy(mapping.get(), c.document, &bytes);
        ASSERT_GE(bytes.size(), 2u);
        // The stream opens with its version as two bytes, low byte first: 11 and 0 give 11 | (0 <<
        // 8) = 11. The size check above must come before this, as the line indexes both bytes.
        EXPECT_EQ(c.version, static_cast<SHORT>(bytes[0] | (bytes[1] << 8))) << c.document;
        ComPtr<IDEGdbTable7> loadedTarget;
        VARIANT_BOOL edited = VARIANT_FALSE;
        EXPECT_EQ(S_OK, copy.query<IGPFieldMappingImpl>()->get_TargetTable(loadedTarget.put()));
        EXPECT_EQ(S_OK, copy.query<IGPFieldMappingImpl>()->get_Edited(&edited));
        // A missing target is not an error: get_TargetTable answers S_OK and leaves the pointer
        // null, so presence is judged by the pointer.
        EXPECT_EQ(c.keepsTarget, loadedTarget != nullptr) << c.document;
        EXPECT_EQ(c.keepsEdited, edited != VARIANT_FALSE) << c.document;
        // The stored maps keep light tables of the same paths: equal maps.
        EXPECT_EQ(TextOf(mapping.query<IGPValue>().get()), TextOf(copy.query<IGPValue>().get()));
        ComPtr<IGPFieldMap> map;
        ComPtr<IGPFieldMap> loaded;
        ASSERT_EQ(S_OK, mapping->GetFieldMap(0, map.put()));
        ASSERT_EQ(S_OK, copy->GetFieldMap(0, loaded.put()));
        VARIANT_BOOL equal = VARIANT_FALSE;
        EXPECT_EQ(S_OK, map.query<IClone>()->IsEqual(loaded.query<IClone>().get(), &equal));
        EXPECT_EQ(VARIANT_TRUE, equal);
    }
}

TEST_F(FieldMappingTest, LoadThatFailsLeavesTheMappingEmpty)
{
    Know(L"C:\\t", {NewField(L"A", 4, 20)});
    auto mapping = Read(L"A \"A\" true true false 20 Text 0 0,First,#,C:\\t,A,0,19").query<IGPFieldMapping>();
    teststreams::Bytes bytes;
    StreamCopy(mapping.get(), kavoTerrixVersionVyn370, &bytes);
    // Cutting three bytes off the end lets Load get through the greater part of the data before it
    // runs out, so there is something for the failing load to drop. Cutting near the start would
    // hardly test that.
    bytes.resize(bytes.size() - 3);
    auto stream = teststreams::StreamOn(bytes);
    auto copy = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
    EXPECT_TRUE(FAILED(copy.query<IPersistStream>()->Load(stream.get())));
    // Starts at -1 so that the 0 below has to come from the mapping itself.
    LONG count = -1;
    EXPECT_EQ(S_OK, copy->get_FieldMapCount(&count));
    EXPECT_EQ(0, count);
}

TEST_F(FieldMappingTest, ClonesHoldClonedFieldMaps)
{
    Know(L"C:\\t", {NewField(L"A", 4, 20)});
    auto mapping = Read(L"A \"A\" true true false 20 Text 0 0,First,#,C:\\t,A,0,19").query<IGPFieldMapping>();
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, mapping.query<IClone>()->Clone(copy.put()));
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, mapping.query<IClone>()->IsEqual(copy.get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);
    // Changing the copy's map leaves the original alone.
    auto copied = copy.query<IGPFieldMapping>();
    ComPtr<IGPFieldMap> map;
    ASSERT_EQ(S_OK, copied->GetFieldMap(0, map.put()));
    // The text gave the rule First, which is 8 in ReaderQuirks, so 6 is a real change that IsEqual
    // can see.
    EXPECT_EQ(S_OK, map->put_MergeRule(6));
    // Puts the changed map back explicitly. The test thus works whether GetFieldMap hands out the
    // map the mapping holds or a copy of it.
    EXPECT_EQ(S_OK, copied->ReplaceFieldMap(0, map.get()));
    // If the clone shared its field maps with the original, a change made in place would reach
    // both and they would still compare equal. The false answer shows that they are separate.
    EXPECT_EQ(S_OK, mapping.query<IClone>()->IsEqual(copy.get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
}

// Input fields: a text field's positions are fitted to its length, an
// unset end of 0 or less becoming 254; geometry and blob mismatches are
// refused.
TEST_F(FieldMappingTest, FieldMapFitsAndRefusesInputFields)
{
    const HRESULT refused = kavo::kIncompatibleFieldType;
    // The first row, -1 and -1 on length 20, gives the whole field, 0 to 19. With 3 and 0 the
    // start is kept and the end becomes 254; with 2 and 40 the end is cut to 19. A text field of
    // length 0 has nothing to fit to and gets 0 to 254. Fields that are not text keep their
    // numbers as given, even -1. For refused rows the stored values are not looked at.
    const struct {
        LONG outputType;
        LONG type;
        LONG length;
        LONG start;
        LONG end;
        HRESULT added;
        LONG storedStart;
        LONG storedEnd;
    } cases[] = {
        {4, 4, 20, -1, -1, S_OK, 0, 19},
        {4, 4, 20, 3, 0, S_OK, 3, 254},
        {4, 4, 20, 2, 40, S_OK, 2, 19},
        {4, 4, 0, -1, -1, S_OK, 0, 254},
        {1, 1, 0, -1, 7, S_OK, -1, 7},
        {4, 7, 0, -1, -1, refused, 0, 0},
        {8, 4, 20, -1, -1, refused, 0, 0},
        {4, 8, 0, -1, -1, refused, 0, 0},
        {8, 8, 0, -1, -1, S_OK, -1, -1},
    };
    auto table = NewTable(L"C:\\data\\a.gdb\\t", {});
    for (const auto& c : cases) {
        auto map = Create<IGPFieldMap>(kavo::CLSID_GPFieldMap);
        // The output field has to be in place before the input is added, because the refusal
        // depends on the pair of types: type 8 is refused for an output of type 4 but accepted for
        // one of type 8.
        ASSERT_EQ(S_OK, map->putref_OutputField(NewField(L"OUT", c.outputType).get()));
        EXPECT_EQ(c.added, map->AddInputField(table.get(), NewField(L"IN", c.type, c.length).get(), c.start, c.end));
        // A refused field must leave no half-added entry behind, so the count stays 0.
        EXPECT_EQ(c.added == S_OK ? 1 : 0, CountOf(map.get()));
        LONG start = 0;
        LONG end = 0;
        if (c.added == S_OK && SUCCEEDED(map->GetStartEndPosition(0, &start, &end))) {
            EXPECT_EQ(c.storedStart, start);
            EXPECT_EQ(c.storedEnd, end);
        }
    }
}

// Input entries are found by table path ("/" and "\" alike) and field name
// without regard to case, change places whole, and are listed as
// "<table path>.<field name>".
TEST_F(FieldMappingTest, FieldMapEntries)
{
    auto first = NewTable(L"C:\\data\\a.gdb\\t", {});
    auto second = NewTable(L"C:\\data\\b.gdb\\u", {});
    auto map = Create<IGPFieldMap>(kavo::CLSID_GPFieldMap);
    // No output field has been set, so this first input also supplies it. The last checks of the
    // test rely on that.
    ASSERT_EQ(S_OK, map->AddInputField(first.get(), NewField(L"NAME", 4, 10).get(), -1, -1));
    ASSERT_EQ(S_OK, map->AddInputField(second.get(), NewField(L"CODE", 1).get(), -1, -1));
    EXPECT_EQ(S_OK, map->SetTableNumber(1, 2));
    LONG index = -2;
    // A new table object with other slashes and other case is passed, so the entry can be found by
    // its path and not by the identity of the object.
    EXPECT_EQ(S_OK, map->FindInputField(NewTable(L"c:/DATA/b.gdb/u", {}).get(), BString(L"code").get(), &index));
    EXPECT_EQ(1, index);
    // CODE exists, but in the second table. The answer -1 with S_OK shows that path and name must
    // both match, and that finding nothing is not a failure.
    EXPECT_EQ(S_OK, map->FindInputField(first.get(), BString(L"CODE").get(), &index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(S_OK, map.query<IGPFieldMapImpl>()->SwapInputFields(0, 1));
    LONG number = 0;
    // Number 2 was given to entry 1. After the swap it is read at entry 0, so the table number
    // moved along with the table and the field.
    EXPECT_EQ(S_OK, map->GetTableNumber(0, &number));
    EXPECT_EQ(2, number);
    ComPtr<IFields> inputs;
    ASSERT_EQ(S_OK, map->GetInputFields(inputs.put()));
    ComPtr<IField> listed;
    ASSERT_EQ(S_OK, inputs->get_Field(0, listed.put()));
    EXPECT_EQ(L"C:\\data\\b.gdb\\u.CODE", NameOf(listed.get()));
    // Outside the entries.
    EXPECT_EQ(E_FAIL, map.query<IGPFieldMapImpl>()->SwapInputFields(0, 2));
    // With two entries the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside
    // on either side.
    EXPECT_EQ(E_FAIL, map->RemoveInputField(-1));
    EXPECT_EQ(E_FAIL, map->SetTableNumber(2, 1));
    // The output field came from the first input; a blank name is refused.
    EXPECT_EQ(L"NAME", NameOf(OutputOf(map.get()).get()));
    // Two blanks count as no name. LoadRefusesAMapTheCheckRefuses has to work around this same
    // refusal to get a nameless output field into a map.
    EXPECT_EQ(E_FAIL, map->putref_OutputField(NewField(L"  ", 1).get()));
}

// An empty mapping's stream form, byte by byte, in the newest and the
// oldest layout.
TEST_F(FieldMappingTest, EmptyMappingLayouts)
{
    struct Case {
        kavoTerrixVersion document;
        teststreams::Bytes bytes;
    };
    const teststreams::Bytes base{1, 0, 0xFF, 0xFF};
    // Round brackets make sixteen zero bytes; curly ones would make a list of the two values 16
    // and 0.
    const teststreams::Bytes noObject(16, 0);
    // Built up to 2 + 4 + 8 + 16 + 2 = 32 bytes. The leading 11 is the stream version that
    // StreamVersionsFollowTheDocumentVersion expects for the same document version.
    teststreams::Bytes newest{11, 0};
    newest.insert(newest.end(), base.begin(), base.end());
    newest.insert(newest.end(), 8, 0);
    newest.insert(newest.end(), noObject.begin(), noObject.end());
    newest.insert(newest.end(), 2, 0);
    // The same beginning with version 1, ending after the eight zero bytes: 2 + 4 + 8 = 14 bytes.
    // The later parts do not exist in this layout, not even as empty places.
    teststreams::Bytes oldest{1, 0};
    oldest.insert(oldest.end(), base.begin(), base.end());
    oldest.insert(oldest.end(), 8, 0);
    for (const Case& c : {Case{kavoTerrixVersionVyn370, newest}, Case{kavoTerrixVersionDesktop0, oldest}}) {
        auto mapping = Read(L"");
        teststreams::Bytes bytes;
        StreamCopy(mapping.query<IGPFieldMapping>().get(), c.document, &bytes);
        EXPECT_EQ(c.bytes, bytes) << c.document;
    }
}

// Tables stored with another path take the input entry path they stand
// for: the same path after its first character, or, for a path starting
// with ".", the entry path it ends at a separator.
TEST_F(FieldMappingTest, LoadRepairsTablePathsFromTheEntries)
{
    const std::wstring entry = L"C:\\data\\a.gdb\\t";
    Know(entry, {NewField(L"A", 4, 20)});
    // Path as stored and path expected after loading. "D:\data\a.gdb\t" without its first
    // character is ":\data\a.gdb\t", the same as the rest of the entry path, so it becomes the C:
    // path. ".\t" without its dot is "\t", which ends the entry path at a separator. ".a.gdb\t"
    // leaves "a.gdb\t", which does not begin with a separator, and stays as it is.
    const struct {
        const wchar_t* stored;
        const wchar_t* loaded;
    } cases[] = {
        {L"D:\\data\\a.gdb\\t", L"C:\\data\\a.gdb\\t"},
        {L"D:/data/a.gdb/t", L"C:\\data\\a.gdb\\t"},
        {L".\\a.gdb\\t", L"C:\\data\\a.gdb\\t"},
        {L".\\t", L"C:\\data\\a.gdb\\t"},
        // The entry path without its first character is only part of these.
        {L"D:\\data\\a.gdb\\t2", L"D:\\data\\a.gdb\\t2"},
        {L".a.gdb\\t", L".a.gdb\\t"},
    };
    for (const auto& c : cases) {
        auto mapping = Read(L"A \"A\" true true false 20 Text 0 0,First,#," + entry + L",A,0,19")
                           .query<IGPFieldMapping>();
        auto stored = NewTable(c.stored, {});
        // Replaces the mapping's table list while the field map's entry keeps the C: path. The two
        // now disagree, which is the state the load has to repair.
        EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->putref_Tables(ArrayOf({stored.get()}).get()));
        auto copy = StreamCopy(mapping.get(), kavoTerrixVersionVyn370);
        ComPtr<IArray> tables;
        ASSERT_EQ(S_OK, copy.query<IGPFieldMappingImpl>()->GetTableCopies(tables.put()));
        ComPtr<IUnknown> table;
        ASSERT_EQ(S_OK, tables->get_Element(0, table.put()));
        EXPECT_EQ(c.loaded, kavo::CatalogPathOf(table.get())) << ::testing::PrintToString(std::wstring(c.stored));
    }
}

// Stored maps hold light copies of their tables; the mapping's table list
// holds the tables whole.
TEST_F(FieldMappingTest, StoredMapsHoldLightTables)
{
    const std::wstring path = L"C:\\data\\a.gdb\\t";
    Know(path, {NewField(L"A", 4, 20), NewField(L"B", 1)});
    auto mapping = Read(L"A \"A\" true true false 20 Text 0 0,First,#," + path + L",A,0,19").query<IGPFieldMapping>();
    auto copy = StreamCopy(mapping.get(), kavoTerrixVersionVyn370);
    ComPtr<IDEGdbTable7> entryTable;
    ASSERT_EQ(S_OK, MapAt(copy.get(), 0)->GetInputTable(0, entryTable.put()));
    // The entry's table is recognised as light by the interface it answers. Its path and name are
    // kept, but its field list is there and empty, so code that needs the fields has to go to the
    // mapping's table list.
    EXPECT_TRUE(QueryAs<IDELightTable>(entryTable.get()));
    BString name;
    EXPECT_EQ(S_OK, QueryAs<IDataElement>(entryTable.get())->get_Name(name.put()));
    EXPECT_EQ(L"t", name.view());
    EXPECT_EQ(path, kavo::CatalogPathOf(entryTable.get()));
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, entryTable->get_Fields(fields.put()));
    LONG count = -1;
    EXPECT_EQ(S_OK, fields->get_FieldCount(&count));
    EXPECT_EQ(0, count);
    ComPtr<IArray> tables;
    ComPtr<IUnknown> whole;
    ASSERT_EQ(S_OK, copy.query<IGPFieldMappingImpl>()->GetTableCopies(tables.put()));
    ASSERT_EQ(S_OK, tables->get_Element(0, whole.put()));
    fields = nullptr;
    ASSERT_EQ(S_OK, QueryAs<IDEGdbTable7>(whole.get())->get_Fields(fields.put()));
    EXPECT_EQ(S_OK, fields->get_FieldCount(&count));
    // Both fields given to Know come back, though the map uses A alone: the table list is not
    // trimmed to the fields in use.
    EXPECT_EQ(2, count);
}

// A stored map whose output field lost its name is refused on load.
TEST_F(FieldMappingTest, LoadRefusesAMapTheCheckRefuses)
{
    auto output = NewField(L"OUT", 1);
    auto map = Create<IGPFieldMap>(kavo::CLSID_GPFieldMap);
    ASSERT_EQ(S_OK, map->putref_OutputField(output.get()));
    auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
    // The map is added while its output field still has a name. The name is blanked afterwards
    // through the field, since putref_OutputField would refuse a blank one.
    ASSERT_EQ(S_OK, mapping->AddFieldMap(map.get()));
    // The map holds the field itself.
    EXPECT_EQ(S_OK, output.query<IFieldEdit>()->put_Name(BString(L" ").get()));
    EXPECT_EQ(L"", TextOf(mapping.get()));
    ComPtr<IStream> stream = teststreams::NewStream();
    // Save does not apply the check and succeeds, although the mapping's text is already empty.
    // The refusal comes from Load.
    ASSERT_EQ(S_OK, mapping.query<IPersistStream>()->Save(stream.get(), TRUE));
    // After Save the stream stands at its end; without going back, Load would fail for lack of
    // data and not because of the map.
    teststreams::Rewind(stream.get());
    auto copy = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
    EXPECT_EQ(E_FAIL, copy.query<IPersistStream>()->Load(stream.get()));
    EXPECT_EQ(0, CountOf(copy.get()));
}

// The XML form carries the text as "Value"; an empty mapping none.
TEST_F(FieldMappingTest, XmlCarriesTheText)
{
    Know(L"C:\\t", {NewField(L"A", 4, 20)});
    const std::wstring text = L"A \"A\" true true false 20 Text 0 0,Sum,#,C:\\t,A,0,19";
    for (const std::wstring& written : {text, std::wstring()}) {
        auto mapping = Read(written);
        BString xml;
        ASSERT_EQ(S_OK, XmlSerializeObject(mapping.get(), L"Value", xml.put()));
        // Both sides are truth values: the piece must be found for the filled mapping and must be
        // absent for the empty one. The search ends at the blank after the name, before the first
        // quote, so it does not depend on how quotes are escaped in XML.
        EXPECT_EQ(!written.empty(), std::wstring(xml.view()).find(L"<Value>A ") != std::wstring::npos);
        // A fresh mapping, so that what is read below can come from nowhere but the XML.
        auto again = Create<IGPValue>(kavo::CLSID_GPFieldMapping);
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), again.get()));
        EXPECT_EQ(written, TextOf(again.get()));
        VARIANT_BOOL equal = VARIANT_FALSE;
        EXPECT_EQ(S_OK, mapping.query<IClone>()->IsEqual(again.query<IClone>().get(), &equal));
        EXPECT_EQ(VARIANT_TRUE, equal);
    }
}

// Gives each test a folder of its own on disk, where it creates real GeoPackage tables and wraps
// them as table elements for a mapping to build its default field maps from.
class GeoPackageFieldMapsTest : public FieldMappingTest {
protected:
    void SetUp() override
    {
        FieldMappingTest::SetUp();
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, and the counter keeps
        // tests within one process apart, as it is static and lives on between fixtures.
        folder_ = std::filesystem::temp_directory_path() /
                  ("fieldmapping-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code error;
        // The form with an error code does not throw, so a file that cannot be deleted neither
        // fails the test nor keeps the base class from its own TearDown.
        std::filesystem::remove_all(folder_, error);
        FieldMappingTest::TearDown();
    }

    // A GeoPackage table written through the geodatabase core, as a table
    // element with the fields it reads back.
    ComPtr<IDEGdbTable7> GeoPackageTable(const wchar_t* workspace, const wchar_t* name, LONG length)
    {
        auto factory = Create<IWorkspaceFactory>(CLSID_SqlWorkspaceFactory);
        ComPtr<IWorkspaceName> workspaceName;
        EXPECT_EQ(S_OK, factory->Create(BString(folder_.wstring()).get(), BString(workspace).get(), nullptr, 0,
                                        workspaceName.put()));
        BString path;
        EXPECT_EQ(S_OK, workspaceName->get_PathName(path.put()));
        ComPtr<IWorkspace> opened;
        // Opens the workspace by the path the factory answered, not by one put together here, so
        // the file name is the factory's to decide. The element's catalog path below is built from
        // the same answer.
        EXPECT_EQ(S_OK, factory->OpenFromFile(path.get(), 0, opened.put()));
        auto fields = Create<IFieldsEdit>(CLSID_Fields);
        EXPECT_EQ(S_OK, fields->AddField(NewField(L"NAME", 4, length).get()));
        ComPtr<ITable> table;
        EXPECT_EQ(S_OK, opened.query<IFeatureWorkspace>()->CreateTable(BString(name).get(),
                                                                       fields.query<IFields>().get(), table.put()));
        ComPtr<IFields> read;
        // The element gets the fields as the stored table reports them, which may differ from the
        // one field passed to CreateTable.
        EXPECT_EQ(S_OK, table->get_Fields(read.put()));
        auto element = Create<IDEGdbTable7>(CLSID_DETable);
        EXPECT_EQ(S_OK, element.query<IDataElement>()->put_CatalogPath(
                            BString(std::wstring(path.view()) + L"/" + name).get()));
        EXPECT_EQ(S_OK, element.query<IDataElement>()->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, element->putref_Fields(read.get()));
        return element;
    }

    std::filesystem::path folder_;
};

TEST_F(GeoPackageFieldMapsTest, SameNamedFieldsMergeAndDroppedTablesLeave)
{
    auto first = GeoPackageTable(L"one.gpkg", L"parcels", 20);
    auto second = GeoPackageTable(L"two.gpkg", L"owners", 50);
    // The same tables are mapped in two modes: 0 joins fields of the same name into one map, 3
    // gives them separate maps.
    for (const LONG mode : {0L, 3L}) {
        auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
        auto tables = Create<IArray>(CLSID_ArrayObject);
        EXPECT_EQ(S_OK, tables->Add(first.get()));
        EXPECT_EQ(S_OK, tables->Add(second.get()));
        EXPECT_EQ(S_OK, mapping->Initialize(mode, nullptr, tables.get()));
        LONG name = -1;
        ASSERT_EQ(S_OK, mapping->FindFieldMapIndex(BString(L"NAME").get(), &name));
        ComPtr<IGPFieldMap> map;
        ASSERT_EQ(S_OK, mapping->GetFieldMap(name, map.put()));
        LONG entries = 0;
        EXPECT_EQ(S_OK, map->get_FieldCount(&entries));
        if (mode == 3) {
            // Keep-all: the second table's NAME has a map of its own.
            EXPECT_EQ(1, entries);
            LONG count = 0;
            EXPECT_EQ(S_OK, mapping->get_FieldMapCount(&count));
            // The index found for NAME is not the last one, so at least one more map follows it.
            // The exact count is left open, as it depends on the fields the tables read back.
            EXPECT_GT(count, name + 1);
            continue;
        }
        ASSERT_EQ(2, entries);
        LONG number = 0;
        EXPECT_EQ(S_OK, map->GetTableNumber(1, &number));
        // Entry 1 comes from the second table in the array. Its table number is 2, so table
        // numbers here count from 1 while entry indexes count from 0.
        EXPECT_EQ(2, number);
        ComPtr<IField> output;
        LONG length = 0;
        ASSERT_EQ(S_OK, map->get_OutputField(output.put()));
        EXPECT_EQ(S_OK, output->get_Length(&length));
        // The inputs have lengths 20 and 50. The merged output field takes the longer one, though
        // the table with 20 came first, so that values from the second table fit.
        EXPECT_EQ(50, length);

        // Dropping the second table removes its entries; the same list
        // again changes nothing.
        auto fewer = Create<IArray>(CLSID_ArrayObject);
        EXPECT_EQ(S_OK, fewer->Add(first.get()));
        EXPECT_EQ(S_OK, mapping->UpdateTables(fewer.get(), nullptr));
        EXPECT_EQ(S_OK, mapping->UpdateTables(fewer.get(), nullptr));
        map = nullptr;
        // The index found before UpdateTables is used again: the NAME map still has an entry from
        // the first table, so it stays, and it keeps its place.
        ASSERT_EQ(S_OK, mapping->GetFieldMap(name, map.put()));
        EXPECT_EQ(S_OK, map->get_FieldCount(&entries));
        EXPECT_EQ(1, entries);
    }
}

} // namespace
