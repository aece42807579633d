// The data element utilities' elements of special dataset types: TIN,
// drawing, point collection and building datasets. The element of a
// dataset type code is made by class identifier; filling it copies the
// dataset's values, and writes its lists as JSON text or as ";"-separated
// number lists.
#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "com/variant.h"
#include "elemfound/DataElement.h"
#include "elemfound/LayerElements.h"
#include "elemfound/SourceDatasets.h"
#include "oxbase/BString.h"
#include "oxbase/DoubleArray.h"
#include "oxbase/JSONObject.h"
#include "oxbase/LongArray.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kavo {
namespace {

// The element class of a dataset type code 9: the text file element.
constexpr CLSID kCode9ElementClass = MakeGuid("{E98D0766-C13E-45CA-BA78-1DEF8B60CAB2}");
constexpr DWORD kElementClassContext = 23;

// Creating and filling cover different codes: 14, 15 and 30 can be both created and filled here, 9
// only created, and 41 only filled.
enum DatasetTypeCode : LONG { kCode9 = 9, kTinCode = 14, kDrawingCode = 15, kPointCollectionCode = 30, kBuildingCode = 41 };

struct ElementOfCode {
    LONG code;
    const CLSID* clsid;
};
// Searched from the top by CreateDataElementForDatasetType. The codes are distinct, so the order
// of rows has no effect.
constexpr ElementOfCode kElementsOfCodes[] = {
    {kCode9, &kCode9ElementClass},
    {kTinCode, &CLSID_DETin},
    {kDrawingCode, &CLSID_DEDrawing},
    {kPointCollectionCode, &CLSID_DELasDataset},
};

// ---- JSON lists ---------------------------------------------------------

HRESULT NewJsonObject(ComPtr<IJSONObject>& object)
{
    return OxCreateInstance(CLSID_JSONObject, object);
}
HRESULT NewJsonArray(ComPtr<IJSONArray>& array)
{
    return OxCreateInstance(CLSID_JSONListObject, array);
}

// The array's JSON text handed to one setter of the element.
template <class Setter>
HRESULT PutJsonText(IJSONArray* array, Setter&& put)
{
    BString text;
    RETURN_IF_FAILED(array->ToJSONString(nullptr, text.put()));
    // The text is owned by this function and freed on return, so the setter may use the pointer
    // only during the call.
    return put(text.get());
}

// ---- Number lists -------------------------------------------------------

// A double as "%f" writes it in the classic locale: six decimals, a point.
std::wstring FixedText(double value)
{
    // Large enough for any double: the longest has a sign, 309 digits, a point and six decimals,
    // 317 characters in all. That is why the conversion's error code is not looked at.
    char buffer[400];
    const auto made = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // The characters written are plain ASCII, so widening them one by one is exact; 2.5 becomes
    // 2.500000.
    return std::wstring(buffer, made.ptr);
}

// The values 3, -1 and 12 give "3;-1;12", and an empty list gives empty text. After a failed read
// the text holds the part joined so far, so callers must check the result before using it.
HRESULT JoinedLongs(ILongArray* list, std::wstring& text)
{
    LONG count = 0;
    RETURN_IF_FAILED(list->get_Count(&count));
    // Callers pass the same string for several lists in a row; without this the lists would run
    // together.
    text.clear();
    for (LONG i = 0; i < count; ++i) {
        LONG value = 0;
        RETURN_IF_FAILED(list->get_Element(i, &value));
        if (i > 0)
            text += L';';
        text += std::to_wstring(value);
    }
    return S_OK;
}

// Same layout as JoinedLongs, but with six decimals per number: 0.5 and 2 give
// "0.500000;2.000000".
HRESULT JoinedDoubles(IDoubleArray* list, std::wstring& text)
{
    LONG count = 0;
    RETURN_IF_FAILED(list->get_Count(&count));
    text.clear();
    for (LONG i = 0; i < count; ++i) {
        double value = 0.0;
        RETURN_IF_FAILED(list->get_Element(i, &value));
        if (i > 0)
            text += L';';
        text += FixedText(value);
    }
    return S_OK;
}

// A double read from a source counts only when it is a finite number, and,
// where it becomes an integer, when the integer is in range.
bool ReadableDouble(HRESULT hr, double value) noexcept
{
    // The call's result is tested first, since the value means something only after success.
    return SUCCEEDED(hr) && std::isfinite(value);
}
bool ReadableAs32(HRESULT hr, double value) noexcept
{
    // The range is tested on the truncated value, because that is what gets stored: 2147483647.9
    // passes as 2147483647, while 2147483648.0 is refused.
    return ReadableDouble(hr, value) && std::trunc(value) >= -2147483648.0 && std::trunc(value) <= 2147483647.0;
}
bool ReadableAs64(HRESULT hr, double value) noexcept
{
    // The upper bound is exclusive because the constant is 2 to the power 63, one more than the
    // largest 64-bit integer. That largest integer has no exact double to compare with.
    return ReadableDouble(hr, value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

// ---- The drawing copy ---------------------------------------------------

ComPtr<IDrawingDataset> DrawingOf(IUnknown* source)
{
    // The source may be the drawing itself. Otherwise it is taken as a dataset, and the drawing of
    // the same name is opened through its workspace. A failure on the way gives null, which
    // CopyDrawing reports as E_NOINTERFACE.
    if (auto drawing = QueryAs<IDrawingDataset>(source))
        return drawing;
    auto dataset = QueryAs<IDataset>(source);
    if (!dataset)
        return {};
    ComPtr<IWorkspace> workspace;
    BString name;
    if (FAILED(dataset->get_Workspace(workspace.put())) || FAILED(dataset->get_Name(name.put())))
        return {};
    auto drawings = QueryAs<IDrawingWorkspace>(workspace.get());
    ComPtr<IUnknown> opened;
    if (!drawings || FAILED(drawings->OpenDrawing(name.get(), opened.put())))
        return {};
    return QueryAs<IDrawingDataset>(opened.get());
}

// A failed read leaves the target's value as it was, and the setter's result is ignored, so one
// property cannot stop the rest. T is deduced from both getter and setter, so a pair with
// different types does not compile.
template <class T>
void CopyValue(HRESULT (IDrawingDataset::*get)(T*), HRESULT (IDEDrawing::*put)(T), IDrawingDataset* from,
               IDEDrawing* to)
{
    T value{};
    if (SUCCEEDED((from->*get)(&value)))
        (to->*put)(value);
}

// Text needs its own version because the getter hands over a string that must be freed; BString
// does that here, while the plain variable in CopyValue would leak it.
void CopyText(HRESULT (IDrawingDataset::*get)(BSTR*), HRESULT (IDEDrawing::*put)(BSTR), IDrawingDataset* from,
              IDEDrawing* to)
{
    BString value;
    if (SUCCEEDED((from->*get)(value.put())))
        (to->*put)(value.get());
}

void CopyDrawingValues(IDrawingDataset* from, IDEDrawing* to)
{
    CopyValue(&IDrawingDataset::get_Flag1, &IDEDrawing::put_Flag1, from, to);
    CopyValue(&IDrawingDataset::get_Flag2, &IDEDrawing::put_Flag2, from, to);
    CopyValue(&IDrawingDataset::get_Flag3, &IDEDrawing::put_Flag3, from, to);
    CopyValue(&IDrawingDataset::get_Flag4, &IDEDrawing::put_Flag4, from, to);
    CopyValue(&IDrawingDataset::get_Flag5, &IDEDrawing::put_Flag5, from, to);
    struct TextPair {
        HRESULT (IDrawingDataset::*get)(BSTR*);
        HRESULT (IDEDrawing::*put)(BSTR);
    };
    // The rows share one type, so the compiler cannot notice a getter paired with the wrong
    // setter. Check both halves of a row when editing.
    static constexpr TextPair kTexts[] = {
        {&IDrawingDataset::get_Text1, &IDEDrawing::put_Text1},   {&IDrawingDataset::get_Text2, &IDEDrawing::put_Text2},
        {&IDrawingDataset::get_Text3, &IDEDrawing::put_Text3},   {&IDrawingDataset::get_Text4, &IDEDrawing::put_Text4},
        {&IDrawingDataset::get_Text5, &IDEDrawing::put_Text5},   {&IDrawingDataset::get_Text6, &IDEDrawing::put_Text6},
        {&IDrawingDataset::get_Text7, &IDEDrawing::put_Text7},   {&IDrawingDataset::get_Text9, &IDEDrawing::put_Text9},
        {&IDrawingDataset::get_Text8, &IDEDrawing::put_Text8},   {&IDrawingDataset::get_Text10, &IDEDrawing::put_Text10},
        {&IDrawingDataset::get_Text11, &IDEDrawing::put_Text11}, {&IDrawingDataset::get_Text12, &IDEDrawing::put_Text12},
        {&IDrawingDataset::get_Text13, &IDEDrawing::put_Text13}, {&IDrawingDataset::get_Text1, &IDEDrawing::put_Text1},
    };
    for (const TextPair& pair : kTexts)
        CopyText(pair.get, pair.put, from, to);
    // Both numbers are read into one variable, preset once.
    LONG number = -1;
    if (SUCCEEDED(from->get_Number1(&number)))
        to->put_Number1(number);
    if (SUCCEEDED(from->get_Number2(&number)))
        to->put_Number2(number);
}

// The dataset's files as [{"path":...}]; nothing when it lists none.
template <class Setter>
void CopyPaths(IUnknown* source, Setter&& put)
{
    // Asks the source itself for its path list, so drawings and buildings can share this function.
    // If the list is missing or cannot be read, the target keeps its paths.
    auto listed = QueryAs<IDatasetPaths>(source);
    ComPtr<IStringArray> paths;
    if (!listed || FAILED(listed->get_Paths(paths.put())) || !paths)
        return;
    ComPtr<IJSONArray> array;
    if (FAILED(NewJsonArray(array)))
        return;
    // If the count cannot be read and stays at -1, the loop runs zero times and an empty array is
    // written.
    LONG count = -1;
    paths->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        // A path that cannot be read or wrapped is skipped, so the array may be shorter than the
        // list and its positions need not match the source's.
        BString path;
        ComPtr<IJSONObject> object;
        if (FAILED(paths->get_Element(i, path.put())) || FAILED(NewJsonObject(object)) ||
            FAILED(object->AddString(BString(L"path").get(), path.get())))
            continue;
        array->AddJSONObject(object.get());
    }
    // Also reached for a list with zero paths, which writes an empty array over the target's
    // former text. The result is dropped because paths are optional to both callers.
    PutJsonText(array.get(), put);
}

// One layer's {"RGB":[r,g,b(,a)]}: the alpha only for a transparency that
// is a number from 0 to 1.
HRESULT LayerColor(IDrawingLayerColors* colors, LONG index, ComPtr<IJSONObject>& color)
{
    LONG rgb = 0;
    RETURN_IF_FAILED(colors->get_Color(index, &rgb));
    ComPtr<IJSONArray> items;
    RETURN_IF_FAILED(NewJsonArray(items));
    // Red is in the lowest byte, then green, then blue: 0x00FF8040 gives 64, 128, 255. The
    // unsigned type keeps the shifts free of sign extension.
    const auto bits = static_cast<std::uint32_t>(rgb);
    RETURN_IF_FAILED(items->AddLong(static_cast<LONG>(bits & 0xFF)));
    RETURN_IF_FAILED(items->AddLong(static_cast<LONG>((bits >> 8) & 0xFF)));
    RETURN_IF_FAILED(items->AddLong(static_cast<LONG>((bits >> 16) & 0xFF)));
    double transparency = 0.0;
    const HRESULT read = colors->get_Transparency(index, &transparency);
    // Transparency is turned into opacity and cut to an integer: 0 gives 255, 0.25 gives 191 (from
    // 191.25) and 1 gives 0. An unreadable or out-of-range value leaves three items, which is
    // still a valid color.
    if (ReadableDouble(read, transparency) && transparency >= 0.0 && transparency <= 1.0)
        RETURN_IF_FAILED(items->AddLong(static_cast<LONG>((1.0 - transparency) * 255.0)));
    LONG count = 0;
    RETURN_IF_FAILED(items->get_Count(&count));
    if (count != 3 && count != 4)
        return S_FALSE;
    // Created last, so that an earlier failure leaves the caller's pointer null instead of
    // pointing at a color without its RGB list.
    RETURN_IF_FAILED(NewJsonObject(color));
    return color->AddJSONArray(BString(L"RGB").get(), items.get());
}

HRESULT CopyDrawingLayers(IUnknown* source, IDEDrawing* target)
{
    // The source may be the layer list itself or an object that holds one; the holder is asked
    // only when the direct query fails.
    auto layers = QueryAs<IDrawingLayers>(source);
    if (!layers) {
        ComPtr<IUnknown> held;
        if (auto holder = QueryAs<IDrawingLayersSource>(source); holder && SUCCEEDED(holder->get_DrawingLayers(held.put())))
            layers = QueryAs<IDrawingLayers>(held.get());
    }
    RETURN_HR_IF_NULL(E_NOINTERFACE, layers);
    LONG count = 0;
    RETURN_HR_IF(E_FAIL, FAILED(layers->get_Count(&count)));
    // Colors are an optional face of the layer list. Without it the layers are still written, just
    // without a color.
    auto colors = QueryAs<IDrawingLayerColors>(layers.get());
    ComPtr<IJSONArray> array;
    RETURN_IF_FAILED(NewJsonArray(array));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        VARIANT_BOOL visible = VARIANT_FALSE;
        ComPtr<IJSONObject> layer;
        // Name and visibility are required: a layer lacking either is left out, and the loop goes
        // on with the next.
        if (FAILED(layers->get_Name(i, name.put())) || FAILED(layers->get_Visible(i, &visible)) ||
            FAILED(NewJsonObject(layer)) || FAILED(layer->AddString(BString(L"name").get(), name.get())) ||
            FAILED(layer->AddBoolean(BString(L"isVisible").get(), visible)))
            continue;
        ComPtr<IJSONObject> color;
        // A color that cannot be read does not cost the layer its place. The layer is dropped only
        // when a finished color cannot be attached to it.
        if (colors && LayerColor(colors.get(), i, color) == S_OK && color &&
            FAILED(layer->AddJSONObject(BString(L"color").get(), color.get())))
            continue;
        array->AddJSONObject(layer.get());
    }
    return PutJsonText(array.get(), [&](BSTR text) { return target->put_Layers(text); });
}

// One entry as {"Index":i,"RGB":[r,g,b]}; S_FALSE for one that cannot be
// read.
HRESULT ColorEntry(IUnknown* given, ComPtr<IJSONObject>& object)
{
    // The caller skips an entry on S_FALSE and on a real failure alike, as it accepts nothing but
    // S_OK.
    auto entry = QueryAs<IDrawingColorEntry>(given);
    if (!entry)
        return S_FALSE;
    LONG index = 0, red = 0, green = 0, blue = 0;
    if (FAILED(entry->get_Index(&index)) || FAILED(entry->get_Red(&red)) || FAILED(entry->get_Green(&green)) ||
        FAILED(entry->get_Blue(&blue)))
        return S_FALSE;
    ComPtr<IJSONArray> rgb;
    RETURN_IF_FAILED(NewJsonArray(rgb));
    // The channels arrive as separate numbers and are written as read, without the masking that
    // LayerColor needs for its packed value.
    for (LONG channel : {red, green, blue})
        RETURN_IF_FAILED(rgb->AddLong(channel));
    RETURN_IF_FAILED(NewJsonObject(object));
    RETURN_IF_FAILED(object->AddLong(BString(L"Index").get(), index));
    return object->AddJSONArray(BString(L"RGB").get(), rgb.get());
}

HRESULT CopyColorTable(IUnknown* source, IDEDrawing* target)
{
    auto tables = QueryAs<IDrawingColorTableSource>(source);
    RETURN_HR_IF_NULL(E_NOINTERFACE, tables);
    ComPtr<IDrawingColorTable> table;
    RETURN_HR_IF(E_FAIL, FAILED(tables->get_ColorTable(table.put())) || !table);
    // Stays negative if the count cannot be read and is left unset, which makes the table an empty
    // array and not an error.
    LONG count = -1;
    table->get_Count(&count);
    ComPtr<IJSONArray> array;
    RETURN_IF_FAILED(NewJsonArray(array));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> entry;
        ComPtr<IJSONObject> object;
        // Skipping an entry does not shift the meaning of those after it, because each object
        // carries its own Index.
        if (FAILED(table->get_Entry(i, entry.put())) || ColorEntry(entry.get(), object) != S_OK)
            continue;
        array->AddJSONObject(object.get());
    }
    return PutJsonText(array.get(), [&](BSTR text) { return target->put_ColorTable(text); });
}

HRESULT CopyDrawing(IUnknown* source, IUnknown* target)
{
    RETURN_HR_IF(E_POINTER, !source || !target);
    // A source that leads to no drawing is an error, whereas a target without the drawing
    // element's face is accepted below and simply receives nothing.
    ComPtr<IDrawingDataset> drawing = DrawingOf(source);
    RETURN_HR_IF_NULL(E_NOINTERFACE, drawing);
    // Every list goes to the drawing element's face too.
    auto element = QueryAs<IDEDrawing>(target);
    if (!element)
        return S_OK;
    CopyDrawingValues(drawing.get(), element.get());
    // The lists are asked of the given source, not of the drawing that DrawingOf may have opened
    // for it. Their results are ignored, so a missing layer list or color table does not hold back
    // the others or fail the copy.
    CopyPaths(source, [&](BSTR text) { return element->put_Paths(text); });
    CopyDrawingLayers(source, element.get());
    CopyColorTable(source, element.get());
    return S_OK;
}

// ---- The point collection copy ------------------------------------------

struct PointRecord {
    // The value -1 throughout the record means that nothing has been read yet, and it is written
    // out as such.
    LONG identifier = -1;
    // These are doubles but end up in integer lists. They are stored through ReadInteger32 alone,
    // which keeps them within the range Truncated needs.
    double x = -1.0, y = -1.0, z = -1.0, fourth = -1.0, fifth = -1.0;
    LONG first = -1, second = -1;
    // Written with their decimals, so a finite value is enough here and no integer range applies.
    double low = -1.0, high = -1.0;
};

// Reads a double into value when it can become a 32-bit integer; else the
// value before stays.
void ReadInteger32(HRESULT hr, double read, double& value) noexcept
{
    // The fraction is kept at this point; Truncated removes it when the lists are written.
    if (ReadableAs32(hr, read))
        value = read;
}

// The records of the collection's members; none when the collection or its
// list is missing (nullopt).
std::optional<std::vector<PointRecord>> PointRecords(IPointCollectionDataset* dataset)
{
    // The two empty outcomes differ for the caller: nullopt lets CopyPointCollection succeed
    // without lists, while an empty vector makes it fail with E_INVALIDARG.
    ComPtr<IPointCollectionContents> collection;
    ComPtr<IPointCollectionList> list;
    if (FAILED(dataset->get_Collection(collection.put())) || !collection || FAILED(collection->get_List(list.put())) ||
        !list)
        return std::nullopt;
    LONG count = 0;
    // A count that cannot be read is treated as zero, and so leads to the empty vector and the
    // caller's E_INVALIDARG.
    if (FAILED(list->get_Count(&count)))
        count = 0;
    std::vector<PointRecord> records;
    // Declared outside the loop on purpose of the carry-over: a value that cannot be read repeats
    // the one of the record before. If the second member's Z fails, its record shows the first
    // member's Z; if the first fails, it shows -1.
    PointRecord current;
    for (LONG i = 0; i < count; ++i) {
        if (LONG identifier = 0; SUCCEEDED(list->get_Identifier(i, &identifier)))
            current.identifier = identifier;
        ComPtr<IPointCollectionMember> member;
        // Looks the member up by identifier, not by position. When the identifier could not be
        // read, the previous one is used again and the same member is asked for.
        if (SUCCEEDED(collection->get_Member(current.identifier, member.put())) && member) {
            double read = 0.0;
            HRESULT hr = member->get_X(&read);
            ReadInteger32(hr, read, current.x);
            hr = member->get_Y(&read);
            ReadInteger32(hr, read, current.y);
            hr = member->get_Z(&read);
            ReadInteger32(hr, read, current.z);
        }
        ComPtr<IUnknown> part;
        // The argument is -1 and not the member's identifier, so this request is the same on every
        // pass and does not depend on the member.
        if (SUCCEEDED(collection->get_Summary(-1, part.put())))
            if (auto summary = QueryAs<IPointCollectionSummary>(part.get())) {
                double read = 0.0;
                const HRESULT hr = summary->get_Value(&read);
                ReadInteger32(hr, read, current.fourth);
            }
        double fifth = 0.0;
        // Also a value of the whole collection, repeated in the records so that its list is as
        // long as the others.
        const HRESULT fifthRead = collection->get_Value(&fifth);
        ReadInteger32(fifthRead, fifth, current.fifth);
        if (member) {
            ComPtr<IPointCollectionMemberRange> range;
            if (SUCCEEDED(member->get_Range(range.put())) && range) {
                double read = 0.0;
                HRESULT hr = range->get_Low(&read);
                if (ReadableDouble(hr, read))
                    current.low = read;
                hr = range->get_High(&read);
                if (ReadableDouble(hr, read))
                    current.high = read;
            }
            // The call fills copies, so if it fails after writing just one of them the record
            // still keeps its former pair.
            LONG first = current.first, second = current.second;
            if (SUCCEEDED(member->get_Counts(&first, &second))) {
                current.first = first;
                current.second = second;
            }
        }
        // One record is added per index, even when its reads failed. This keeps the lists equally
        // long, with the same position meaning the same member.
        records.push_back(current);
    }
    return records;
}

// The field is given as a function, so that plain integers (Whole) and doubles cut to integers
// (Truncated) can share this path. The values pass through a LongArray object because JoinedLongs
// reads from one.
HRESULT JoinedRecordLongs(const std::vector<PointRecord>& records, LONG (*field)(const PointRecord&), std::wstring& text)
{
    ComPtr<ILongArray> list;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LongArray, list));
    for (const PointRecord& record : records)
        RETURN_IF_FAILED(list->Add(field(record)));
    return JoinedLongs(list.get(), text);
}

// A member pointer is enough here, since the doubles need no conversion before they are joined.
HRESULT JoinedRecordDoubles(const std::vector<PointRecord>& records, double PointRecord::*field, std::wstring& text)
{
    ComPtr<IDoubleArray> list;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DoubleArray, list));
    for (const PointRecord& record : records)
        RETURN_IF_FAILED(list->Add(record.*field));
    return JoinedDoubles(list.get(), text);
}

// Cuts toward zero, so -3.7 becomes -3. The cast is defined only for values that fit 32 bits, so
// use it just for fields filled through ReadInteger32 or still at their preset of -1.
template <double PointRecord::*Field>
LONG Truncated(const PointRecord& record)
{
    return static_cast<LONG>(record.*Field);
}
// Gives an integer field the same function signature as Truncated, so both fit in one table.
template <LONG PointRecord::*Field>
LONG Whole(const PointRecord& record)
{
    return record.*Field;
}

// Writes ten parallel lists, in which position i belongs to the same record. The first failure
// ends the function, and lists already put stay in the target, so a failed result can mean a
// partly updated element.
HRESULT WritePointLists(const std::vector<PointRecord>& records, IDEPointCollection2* target)
{
    struct IntegerList {
        LONG (*field)(const PointRecord&);
        HRESULT (IDEPointCollection2::*put)(BSTR);
    };
    static constexpr IntegerList kIntegerLists[] = {
        {&Whole<&PointRecord::identifier>, &IDEPointCollection2::put_Identifiers},
        {&Truncated<&PointRecord::x>, &IDEPointCollection2::put_XValues},
        {&Truncated<&PointRecord::y>, &IDEPointCollection2::put_YValues},
        {&Truncated<&PointRecord::z>, &IDEPointCollection2::put_ZValues},
        {&Truncated<&PointRecord::fourth>, &IDEPointCollection2::put_Summaries},
        {&Truncated<&PointRecord::fifth>, &IDEPointCollection2::put_Values},
    };
    // One buffer serves the lists in turn; the joining functions clear it before they fill it.
    std::wstring text;
    for (const IntegerList& list : kIntegerLists) {
        RETURN_IF_FAILED(JoinedRecordLongs(records, list.field, text));
        RETURN_IF_FAILED((target->*list.put)(BString(text).get()));
    }
    // The bounds keep six decimals, so a low of 1.5 is written as 1.500000.
    RETURN_IF_FAILED(JoinedRecordDoubles(records, &PointRecord::low, text));
    RETURN_IF_FAILED(target->put_Lows(BString(text).get()));
    RETURN_IF_FAILED(JoinedRecordDoubles(records, &PointRecord::high, text));
    RETURN_IF_FAILED(target->put_Highs(BString(text).get()));
    RETURN_IF_FAILED(JoinedRecordLongs(records, &Whole<&PointRecord::first>, text));
    RETURN_IF_FAILED(target->put_FirstCounts(BString(text).get()));
    RETURN_IF_FAILED(JoinedRecordLongs(records, &Whole<&PointRecord::second>, text));
    return target->put_SecondCounts(BString(text).get());
}

// The target is asked for three separate faces: one for lists, one for numbers and flags, one for
// a statistic. Each is filled if present, and lacking one is no error. A source that is not a
// point collection dataset gives E_POINTER.
HRESULT CopyPointCollection(IUnknown* source, IUnknown* target)
{
    auto dataset = QueryAs<IPointCollectionDataset>(source);
    RETURN_HR_IF(E_POINTER, !dataset || !target);
    // The records are gathered first, so that a collection without records
    // leaves the target as it was.
    auto lists = QueryAs<IDEPointCollection2>(target);
    std::optional<std::vector<PointRecord>> records;
    if (lists) {
        records = PointRecords(dataset.get());
        // Tests for a list that was read but has no records. This must come before the first put
        // below, or the target would be half changed when the error is returned.
        RETURN_HR_IF(E_INVALIDARG, records && records->empty());
    }
    if (auto element = QueryAs<IDEPointCollection3>(target)) {
        // Shared by both number reads; a put follows only after its own read succeeded.
        LONG number = 0;
        if (SUCCEEDED(dataset->get_Number1(&number)))
            element->put_Number1(number);
        double total = 0.0;
        const HRESULT read = dataset->get_Total(&total);
        // Rounded to an integer under the current rounding mode, not cut like the record values.
        // In the default mode 2.7 becomes 3. The range check comes first because the result of
        // llrint is unspecified outside 64 bits.
        if (ReadableAs64(read, total))
            element->put_Total(std::llrint(total));
        if (SUCCEEDED(dataset->get_Number2(&number)))
            element->put_Number2(number);
        SHORT flag = 0;
        if (SUCCEEDED(dataset->get_Flag1(&flag)))
            element->put_Flag1(flag);
        if (SUCCEEDED(dataset->get_Flag2(&flag)))
            element->put_Flag2(flag);
        if (SUCCEEDED(dataset->get_Flag3(&flag)))
            element->put_Flag3(flag);
    }
    // Needs the matching face on both sides. Of the three values returned, only the third is
    // copied.
    if (auto element = QueryAs<IDEPointCollection>(target))
        if (auto statistics = QueryAs<IPointCollectionStatistics>(source)) {
            double low = 0.0, high = 0.0, value = 0.0;
            if (SUCCEEDED(statistics->GetStatistics(0, &low, &high, &value)))
                element->put_Statistic(value);
        }
    // The numbers and the statistic have been copied by now, so a target without list support, or
    // a collection that cannot be reached, still counts as success.
    if (!lists || !records)
        return S_OK;
    return WritePointLists(*records, lists.get());
}

// ---- The building copy --------------------------------------------------

// A text property counts when it is answered with a BSTR that is not null.
bool TextProperty(IBuildingDataset* building, LONG code, BString& text)
{
    // On false the caller's text is unchanged, which lets the caller try another code with the
    // same variable. An empty string that is not null counts as an answer.
    Variant value;
    if (FAILED(building->GetProperty(code, value.put())) || value.vt() != VT_BSTR || !value.get().bstrVal)
        return false;
    // Copied because the variant owns its string and frees it when this function returns.
    text = BString(BstrView(value.get().bstrVal));
    return true;
}

void CopyBuildingProperties(IBuildingDataset* building, IDEBuilding* target)
{
    struct PropertyRow {
        LONG code;
        LONG otherwise;
        HRESULT (IDEBuilding::*put)(BSTR);
    };
    // Marks a row without a second choice; it must stay different from the property codes in use.
    constexpr LONG kNone = -1;
    // The second number is a fallback code: in the row {9, 2}, property 2 is asked only when
    // property 9 gives no text, and the answer goes to put_Property9 in both cases.
    static constexpr PropertyRow kProperties[] = {
        {5, kNone, &IDEBuilding::put_Property5},   {9, 2, &IDEBuilding::put_Property9},
        {0, kNone, &IDEBuilding::put_Property0},   {1, kNone, &IDEBuilding::put_Property1},
        {3, kNone, &IDEBuilding::put_Property3},   {8, kNone, &IDEBuilding::put_Property8},
        {7, kNone, &IDEBuilding::put_Property7},   {14, 11, &IDEBuilding::put_Property14},
        {15, 13, &IDEBuilding::put_Property15},    {17, 16, &IDEBuilding::put_Property17},
        {18, kNone, &IDEBuilding::put_Property18}, {19, kNone, &IDEBuilding::put_Property19},
        {6, kNone, &IDEBuilding::put_Property6},
    };
    for (const PropertyRow& row : kProperties) {
        BString text;
        // When neither code gives a text, the setter is not called and the target keeps its value.
        // An empty text from the first code is accepted and stops the fallback.
        if (TextProperty(building, row.code, text) || (row.otherwise != kNone && TextProperty(building, row.otherwise, text)))
            (target->*row.put)(text.get());
    }
    SHORT flag = 0;
    if (SUCCEEDED(building->get_Flag1(&flag)))
        target->put_Flag1(flag);
    if (SUCCEEDED(building->get_Flag2(&flag)))
        target->put_Flag2(flag);
    BString text;
    if (SUCCEEDED(building->get_Text(text.put())))
        target->put_Text(text.get());
    ComPtr<IUnknown> object;
    // Passed on whenever the read succeeds, so a null object from a successful read reaches the
    // target as null.
    if (SUCCEEDED(building->get_Object(object.put())))
        target->put_Object(object.get());
}

void CopyFloors(IBuildingDataset* building, IDEBuilding* target)
{
    LONG count = 0;
    ComPtr<IJSONArray> array;
    // A failed or negative count leaves the target's floors alone, while a count of zero writes an
    // empty array.
    if (FAILED(building->get_FloorCount(&count)) || count < 0 || FAILED(NewJsonArray(array)))
        return;
    for (LONG i = 0; i < count; ++i) {
        BString name, floorName;
        double elevation = 0.0, roomOffset = 0.0;
        LONG order = -1;
        VARIANT_BOOL story = VARIANT_FALSE;
        ComPtr<IJSONObject> floor;
        // A floor is written with its six values or not at all, so readers can rely on the keys
        // being present. The order value is stored explicitly, so it survives when a neighboring
        // floor is skipped.
        if (FAILED(building->GetFloor(i, name.put(), &elevation, &order, &story, &roomOffset, floorName.put())) ||
            FAILED(NewJsonObject(floor)) || FAILED(floor->AddString(BString(L"name").get(), name.get())) ||
            FAILED(floor->AddDouble(BString(L"elevation").get(), elevation)) ||
            FAILED(floor->AddLong(BString(L"order").get(), order)) ||
            FAILED(floor->AddBoolean(BString(L"isBuildingStory").get(), story)) ||
            FAILED(floor->AddDouble(BString(L"roomOffset").get(), roomOffset)) ||
            FAILED(floor->AddString(BString(L"floorName").get(), floorName.get())))
            continue;
        array->AddJSONObject(floor.get());
    }
    PutJsonText(array.get(), [&](BSTR text) { return target->put_Floors(text); });
}

void CopyEntries(IBuildingDataset* building, IDEBuilding* target)
{
    // Unlike the floors, a count that fails and stays at -1 does not end the copy: an empty array
    // replaces the target's entries.
    LONG count = -1;
    building->get_EntryCount(&count);
    ComPtr<IJSONArray> array;
    if (FAILED(NewJsonArray(array)))
        return;
    for (LONG i = 0; i < count; ++i) {
        BString name, description;
        ComPtr<IJSONObject> entry;
        // An entry needs both its name and its description; failing to get or add either leaves it
        // out.
        if (FAILED(building->GetEntry(i, name.put(), description.put())) || FAILED(NewJsonObject(entry)) ||
            FAILED(entry->AddString(BString(L"name").get(), name.get())) ||
            FAILED(entry->AddString(BString(L"description").get(), description.get())))
            continue;
        array->AddJSONObject(entry.get());
    }
    PutJsonText(array.get(), [&](BSTR text) { return target->put_Entries(text); });
}

void CopyDesignOptions(IBuildingDataset* building, IDEBuilding* target)
{
    LONG count = 0;
    ComPtr<IJSONArray> array;
    // A failed count leaves the target's options as they were. A negative one passes this test but
    // runs no loop, and so writes an empty array.
    if (FAILED(building->get_OptionCount(&count)) || FAILED(NewJsonArray(array)))
        return;
    for (LONG i = 0; i < count; ++i) {
        BString optionSet, name;
        VARIANT_BOOL primary = VARIANT_FALSE;
        ComPtr<IJSONObject> option;
        // GetOption returns the option set before the name, so keep the two arguments in this
        // order. The isPrimary key is written only for a primary option; readers must take its
        // absence as false.
        if (FAILED(building->GetOption(i, optionSet.put(), name.put(), &primary)) || FAILED(NewJsonObject(option)) ||
            FAILED(option->AddString(BString(L"name").get(), name.get())) ||
            FAILED(option->AddString(BString(L"optionSet").get(), optionSet.get())) ||
            (primary != VARIANT_FALSE && FAILED(option->AddBoolean(BString(L"isPrimary").get(), VARIANT_TRUE))))
            continue;
        array->AddJSONObject(option.get());
    }
    PutJsonText(array.get(), [&](BSTR text) { return target->put_DesignOptions(text); });
}

HRESULT CopyBuilding(IUnknown* source, IUnknown* target)
{
    RETURN_HR_IF(E_POINTER, !source || !target);
    auto element = QueryAs<IDEBuilding>(target);
    RETURN_HR_IF_NULL(E_NOINTERFACE, element);
    // Comes before the building query because paths need no building interface: a source that
    // offers just a path list still fills this part and gives S_OK.
    CopyPaths(source, [&](BSTR text) { return element->put_Paths(text); });
    if (auto building = QueryAs<IBuildingDataset>(source)) {
        CopyBuildingProperties(building.get(), element.get());
        CopyFloors(building.get(), element.get());
        CopyEntries(building.get(), element.get());
        CopyDesignOptions(building.get(), element.get());
    }
    return S_OK;
}

} // namespace

HRESULT DEUtilities::CreateDataElementForDatasetType(LONG datasetType, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    for (const ElementOfCode& row : kElementsOfCodes) {
        if (row.code != datasetType)
            continue;
        // Creation errors are not passed on. A failure and a success that delivers no object both
        // become E_FAIL, so S_OK guarantees a non-null element.
        const HRESULT hr =
            OxCreateInstance(*row.clsid, nullptr, kElementClassContext, IDataElement::iid, reinterpret_cast<void**>(element));
        return SUCCEEDED(hr) && *element ? S_OK : E_FAIL;
    }
    return E_FAIL;
}

// The code decides which copy runs, and source and target must suit it, since the interfaces are
// queried inside the copy functions. A code without a case, such as 9, gives E_FAIL and leaves the
// target untouched.
HRESULT DEUtilities::FillDataElementForDatasetType(LONG datasetType, IUnknown* source, IUnknown* target)
{
    return Boundary([&]() -> HRESULT {
        switch (datasetType) {
        case kTinCode: {
            ComPtr<IUnknown> tin;
            // The test avoids a call through a null source. If the source is null or lacks the
            // interface, tin stays null and is handed on that way, so CopyDataElementProperties
            // decides the result.
            if (source)
                source->QueryInterface(ITinProperties::iid, tin.put_void());
            return CopyDataElementProperties(tin.get(), target);
        }
        case kDrawingCode: return CopyDrawing(source, target);
        case kPointCollectionCode: return CopyPointCollection(source, target);
        case kBuildingCode: return CopyBuilding(source, target);
        default: return E_FAIL;
        }
    });
}

} // namespace kavo
