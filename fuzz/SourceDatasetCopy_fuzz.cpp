// Fills the elements of TIN, drawing, point collection and building
// datasets from sources whose every answer comes from the input: each read
// takes a status byte, then its value (numbers of every width, NaN,
// infinities and huge doubles among them; texts; counts from -128 to 127).
// The first byte picks the dataset type code. No call may crash, leak or
// throw; the status is a documented one, every JSON list the element took
// reads back as a JSON array, and every number list is ";"-separated
// numbers.
#include "FuzzTarget.h"

#include "dataelements/DEUtilities.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/LayerElements.h"
#include "elemfound/SourceDatasets.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace {

using fuzztarget::Bytes;

// The input, taken apart in the order the copy asks.
class Answers {
public:
    Answers(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // T must be trivially copyable, because its bytes are copied straight from the input, so every
    // bit pattern can come out. Past the end the answer is zero, never an uninitialised value.
    template <class T>
    T Next()
    {
        T value{};
        if (at_ + sizeof(T) <= size_) {
            // The cursor can stand at an odd address, so the bytes are copied rather than read
            // through a cast pointer.
            std::memcpy(&value, data_ + at_, sizeof(T));
            at_ += sizeof(T);
        } else {
            // A value that does not fit uses up the rest. With three bytes left, a double comes
            // back as 0.0 and the three bytes are dropped, so each later Status() fails instead of
            // reading a stray tail.
            at_ = size_;
        }
        return value;
    }
    // One read's status: one answer in eight fails, and every read fails
    // once the input is spent.
    HRESULT Status() { return at_ >= size_ || Next<std::uint8_t>() % 8 == 0 ? E_FAIL : S_OK; }
    // Takes one length byte, then two bytes for each character, at most seven characters. Zero
    // characters and lone surrogates can occur. Once the input is spent the length reads as zero
    // and the text is empty.
    std::wstring Text()
    {
        std::wstring text(Next<std::uint8_t>() % 8, L'\0');
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(Next<std::uint16_t>());
        return text;
    }
    // One signed byte keeps a loop over the count short, where a full LONG could ask for two
    // billion rounds, and still gives negative counts.
    LONG Count() { return Next<std::int8_t>(); }

private:
    // Borrowed from the caller, so the buffer has to outlive this object.
    const std::uint8_t* data_;
    std::size_t size_;
    // Never passes size_, which Status() relies on to tell that the input is spent.
    std::size_t at_ = 0;
};

// Serves the fixed-width reads. The value is taken and stored even when the status is a failure,
// so a failed read uses as many bytes as a good one, and a caller that ignores the status sees a
// number it should not use. For a LONG, the bytes 8, 5, 0, 0, 0 give E_FAIL (8 % 8 is 0) with 5
// stored.
template <class T>
HRESULT Answer(Answers& in, T* out)
{
    const HRESULT hr = in.Status();
    *out = in.Next<T>();
    return hr;
}
// The text is taken from the input even on failure, but handed out only on success; otherwise the
// caller gets null and has nothing to free.
HRESULT AnswerText(Answers& in, BSTR* out)
{
    *out = nullptr;
    const HRESULT hr = in.Status();
    const std::wstring text = in.Text();
    return SUCCEEDED(hr) ? CopyToBstr(text, out) : hr;
}

class ColorEntryDouble final : public platform::PlatformObject<IDrawingColorEntry> {
public:
    explicit ColorEntryDouble(Answers& in) : in_(in) {}
    HRESULT get_Index(LONG* v) override { return Answer(in_, v); }
    HRESULT get_Red(LONG* v) override { return Answer(in_, v); }
    HRESULT get_Green(LONG* v) override { return Answer(in_, v); }
    HRESULT get_Blue(LONG* v) override { return Answer(in_, v); }

private:
    // A reference, not a copy: all doubles of one run draw from the same cursor. The Answers
    // object must therefore outlive every double, including those the copy still holds.
    Answers& in_;
};

// One object plays the dataset and the parts reached from it. Nothing is remembered between calls,
// so the same property read twice may answer differently, and the order in which the copy asks
// decides which bytes each read gets.
class DrawingDouble final
    : public platform::PlatformObject<IDrawingDataset, IDatasetPaths, IDrawingLayers, IDrawingLayerColors,
                                      IDrawingColorTableSource, IDrawingColorTable> {
public:
    explicit DrawingDouble(Answers& in) : in_(in) {}
    HRESULT get_Flag1(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Flag2(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Flag3(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Flag4(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Flag5(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Text1(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text2(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text3(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text4(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text5(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text6(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text7(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Number1(LONG* v) override { return Answer(in_, v); }
    HRESULT get_Number2(LONG* v) override { return Answer(in_, v); }
    HRESULT get_Text8(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text9(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text10(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text11(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text12(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_Text13(BSTR* v) override { return AnswerText(in_, v); }
    // The list is built in a local pointer and handed over only when complete, so a failure on the
    // way releases it and leaves the caller with null.
    HRESULT get_Paths(IStringArray** paths) override
    {
        *paths = nullptr;
        RETURN_IF_FAILED(in_.Status());
        ComPtr<IStringArray> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, list));
        // The number of texts is drawn once, before the first text: a byte of 7 gives 7 % 4 = 3
        // paths, a byte of 8 gives an empty list.
        for (LONG i = in_.Next<std::uint8_t>() % 4; i > 0; --i)
            RETURN_IF_FAILED(list->Add(BString(in_.Text()).get()));
        *paths = list.detach();
        return S_OK;
    }
    HRESULT get_Count(LONG* count) override
    {
        // The status has to be drawn before the count to keep the order that Answer uses. Answer
        // itself would draw four bytes here and could give a huge count.
        const HRESULT hr = in_.Status();
        *count = in_.Count();
        return hr;
    }
    // The index is ignored here and in the other indexed reads, so an index out of range is
    // answered like any other.
    HRESULT get_Name(LONG, BSTR* name) override { return AnswerText(in_, name); }
    HRESULT get_Visible(LONG, VARIANT_BOOL* v) override { return Answer(in_, v); }
    HRESULT get_Color(LONG, LONG* v) override { return Answer(in_, v); }
    HRESULT get_Transparency(LONG, double* v) override { return Answer(in_, v); }
    HRESULT get_ColorTable(IDrawingColorTable** table) override
    {
        *table = nullptr;
        RETURN_IF_FAILED(in_.Status());
        *table = static_cast<IDrawingColorTable*>(this);
        // The caller receives a counted reference to this same object. Without the extra count,
        // its release would destroy the double while the source pointer still holds it.
        AddRef();
        return S_OK;
    }
    HRESULT get_Entry(LONG, IUnknown** entry) override
    {
        *entry = nullptr;
        RETURN_IF_FAILED(in_.Status());
        // One answer in four succeeds with a null entry, so the copy must test the pointer as well
        // as the status. Otherwise the new object's first reference passes to the caller.
        if (in_.Next<std::uint8_t>() % 4 != 0)
            *entry = static_cast<IDrawingColorEntry*>(new ColorEntryDouble(in_));
        return S_OK;
    }

private:
    Answers& in_;
};

// A member is also its own range, so get_Range hands out the same object with one more reference.
class MemberDouble final : public platform::PlatformObject<IPointCollectionMember, IPointCollectionMemberRange> {
public:
    explicit MemberDouble(Answers& in) : in_(in) {}
    HRESULT get_X(double* v) override { return Answer(in_, v); }
    HRESULT get_Y(double* v) override { return Answer(in_, v); }
    HRESULT get_Z(double* v) override { return Answer(in_, v); }
    HRESULT get_Range(IPointCollectionMemberRange** range) override
    {
        *range = nullptr;
        RETURN_IF_FAILED(in_.Status());
        *range = static_cast<IPointCollectionMemberRange*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT get_Counts(LONG* first, LONG* second) override
    {
        // One status covers both counts, and both are stored whatever it says.
        const HRESULT hr = in_.Status();
        *first = in_.Next<LONG>();
        *second = in_.Next<LONG>();
        return hr;
    }
    HRESULT get_Low(double* v) override { return Answer(in_, v); }
    HRESULT get_High(double* v) override { return Answer(in_, v); }

private:
    Answers& in_;
};

class SummaryDouble final : public platform::PlatformObject<IPointCollectionSummary> {
public:
    explicit SummaryDouble(Answers& in) : in_(in) {}
    HRESULT get_Value(double* v) override { return Answer(in_, v); }

private:
    Answers& in_;
};

class PointCollectionDouble final
    : public platform::PlatformObject<IPointCollectionDataset, IPointCollectionContents, IPointCollectionList,
                                      IPointCollectionStatistics> {
public:
    explicit PointCollectionDouble(Answers& in) : in_(in) {}
    // Always fails and takes nothing from the input, so asking for it does not shift the answers
    // that follow.
    HRESULT get_SpatialReference(ISpatialReference** sr) override
    {
        *sr = nullptr;
        return E_FAIL;
    }
    HRESULT get_Flag3(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Number1(LONG* v) override { return Answer(in_, v); }
    HRESULT get_Number2(LONG* v) override { return Answer(in_, v); }
    HRESULT get_Total(double* v) override { return Answer(in_, v); }
    HRESULT get_Flag1(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Flag2(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Collection(IPointCollectionContents** c) override { return Self(c); }
    HRESULT GetStatistics(LONG, double* low, double* high, double* value) override
    {
        *low = *high = 0.0;
        // Only the value comes from the input, one status byte and eight more; low and high stay
        // zero.
        return Answer(in_, value);
    }
    HRESULT get_Value(double* v) override { return Answer(in_, v); }
    HRESULT get_List(IPointCollectionList** list) override { return Self(list); }
    HRESULT get_Summary(LONG, IUnknown** summary) override
    {
        *summary = nullptr;
        // The summary goes out as IUnknown, so the receiver has to query for the interface that
        // has get_Value.
        RETURN_IF_FAILED(in_.Status());
        *summary = static_cast<IPointCollectionSummary*>(new SummaryDouble(in_));
        return S_OK;
    }
    HRESULT get_Member(LONG, IPointCollectionMember** member) override
    {
        *member = nullptr;
        RETURN_IF_FAILED(in_.Status());
        *member = new MemberDouble(in_);
        return S_OK;
    }
    HRESULT get_Count(LONG* count) override
    {
        const HRESULT hr = in_.Status();
        *count = in_.Count();
        return hr;
    }
    HRESULT get_Identifier(LONG, LONG* identifier) override { return Answer(in_, identifier); }

private:
    template <class I>
    HRESULT Self(I** out)
    {
        *out = nullptr;
        RETURN_IF_FAILED(in_.Status());
        *out = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    Answers& in_;
};

class BuildingDouble final : public platform::PlatformObject<IBuildingDataset, IDatasetPaths> {
public:
    explicit BuildingDouble(Answers& in) : in_(in) {}
    HRESULT get_Paths(IStringArray** paths) override
    {
        *paths = nullptr;
        RETURN_IF_FAILED(in_.Status());
        ComPtr<IStringArray> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, list));
        RETURN_IF_FAILED(list->Add(BString(in_.Text()).get()));
        *paths = list.detach();
        return S_OK;
    }
    // Also answers for the entry and option counts. Each call draws afresh, so the three counts
    // are independent of each other.
    HRESULT get_FloorCount(LONG* count) override
    {
        const HRESULT hr = in_.Status();
        *count = in_.Count();
        return hr;
    }
    // Unlike the single reads, the numbers come first and have no status of their own: 8 + 4 + 2 +
    // 8 = 22 bytes go before the name's status byte. The two texts then carry a status each, so
    // the call can fail after the name was given.
    HRESULT GetFloor(LONG, BSTR* name, double* elevation, LONG* order, VARIANT_BOOL* story, double* offset,
                     BSTR* floorName) override
    {
        *elevation = in_.Next<double>();
        *order = in_.Next<LONG>();
        *story = in_.Next<VARIANT_BOOL>();
        *offset = in_.Next<double>();
        RETURN_IF_FAILED(AnswerText(in_, name));
        return AnswerText(in_, floorName);
    }
    HRESULT get_Flag1(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Flag2(SHORT* v) override { return Answer(in_, v); }
    HRESULT get_Text(BSTR* v) override { return AnswerText(in_, v); }
    HRESULT get_EntryCount(LONG* count) override { return get_FloorCount(count); }
    HRESULT GetEntry(LONG, BSTR* name, BSTR* description) override
    {
        RETURN_IF_FAILED(AnswerText(in_, name));
        return AnswerText(in_, description);
    }
    HRESULT get_OptionCount(LONG* count) override { return get_FloorCount(count); }
    // Takes the flag first, as any 16-bit value and not just VARIANT_TRUE or VARIANT_FALSE, then
    // each text with its own status.
    HRESULT GetOption(LONG, BSTR* set, BSTR* name, VARIANT_BOOL* primary) override
    {
        *primary = in_.Next<VARIANT_BOOL>();
        RETURN_IF_FAILED(AnswerText(in_, set));
        return AnswerText(in_, name);
    }
    HRESULT GetProperty(LONG, VARIANT* value) override
    {
        VariantInit(value);
        // Drawn before the kind of value, and returned only after the variant is filled.
        const HRESULT hr = in_.Status();
        switch (in_.Next<std::uint8_t>() % 3) {
        case 0: value->vt = VT_BSTR; value->bstrVal = BString(in_.Text()).detach(); break;
        // By COM convention a null BSTR is an empty string, so this is a valid text value that
        // must not be dereferenced.
        case 1: value->vt = VT_BSTR; value->bstrVal = nullptr; break;
        // A value that is no text at all, so the copy has to look at the type before it uses
        // bstrVal.
        default: value->vt = VT_I4; value->lVal = 1; break;
        }
        return hr;
    }
    HRESULT get_Object(IUnknown** object) override
    {
        *object = nullptr;
        return E_FAIL;
    }

private:
    Answers& in_;
};

void CheckJsonList(const std::wstring& text)
{
    // An empty text means the element holds no list, and it would not parse as JSON.
    if (text.empty())
        return;
    ComPtr<IJSONArray> array;
    FUZZ_CHECK(OxCreateInstance(CLSID_JSONListObject, array) == S_OK);
    FUZZ_CHECK(array->ParseString(BString(text).get()) == S_OK);
}

// Every item between separators needs a digit of its own: "1;-2.5" passes, while ";1", "1;;2" and
// "1;" fail.
void CheckNumberList(const std::wstring& text)
{
    bool digit = false;
    for (const wchar_t c : text) {
        if (c == L';') {
            FUZZ_CHECK(digit);
            digit = false;
        } else {
            // Leaves no room for an exponent, a plus sign, a decimal comma, or the words for NaN
            // and infinity, so 1e300 may not appear in that form.
            FUZZ_CHECK((c >= L'0' && c <= L'9') || c == L'-' || c == L'.');
            digit = digit || (c >= L'0' && c <= L'9');
        }
    }
    FUZZ_CHECK(text.empty() || digit);
}

// Reads one text property through a member pointer. The getter must return S_OK even if the copy
// took nothing, since the checks also run after a refused copy.
template <class Face>
std::wstring Taken(Face* face, HRESULT (Face::*get)(BSTR*))
{
    BString text;
    FUZZ_CHECK((face->*get)(text.put()) == S_OK);
    return std::wstring(text.view());
}

// The input's first byte modulo 4 indexes this table, so a byte of 6 picks 30. The modulus, the
// seed loop's bound and the cases of the switch have to change along with it.
constexpr LONG kCodes[] = {14, 15, 30, 41};

} // namespace

// One input per code: a status byte and a value for each read, as many as
// a small source needs; and the values that tend to break conversions.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (std::uint8_t code = 0; code < 4; ++code) {
        Bytes input{code};
        // The four-byte pattern drifts against the reads. A LONG read takes five bytes, so in a
        // run of them the status falls on 1, 2, 0x41 (65 % 8 is 1) and then 0, which makes every
        // fourth read fail.
        for (int i = 0; i < 96; ++i) {
            input.push_back(1);     // a status that succeeds
            input.push_back(2);     // a count, a length or a low byte
            input.push_back(0x41);  // a character
            input.push_back(0);
        }
        seeds.Add(std::move(input));
    }
    // Several sit just past an integer range: 2147483647.5 is above the largest LONG, -3e9 below
    // the smallest, and 9.3e18 above the largest 64-bit integer, about 9.22e18.
    for (const double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e300, -3e9, 2147483647.5, 9.3e18, 0.25}) {
        Bytes word(sizeof number);
        // Keeps the number's memory layout, the same one Next<double>() reads back.
        std::memcpy(word.data(), &number, sizeof number);
        seeds.Word(std::move(word));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no type code to pick.
    if (size == 0)
        return 0;
    try {
        // Declared before the pointers below so that it is destroyed after them, as the doubles
        // refer to it until their last release.
        Answers in(data + 1, size - 1);
        const LONG code = kCodes[data[0] % 4];
        auto* object = new kavo::DEUtilities(nullptr);
        ComPtr<IWorkspaceDataElementsExtension> extension(static_cast<IWorkspaceDataElementsExtension*>(object));
        // The new object starts with one reference and the ComPtr added its own. Dropping the
        // first leaves the extension pointer as sole owner.
        object->Release();
        ComPtr<IUnknown> source;
        ComPtr<IUnknown> target;
        switch (code) {
        case 15: {
            // Attaching takes over the reference that new gave; adding another would leak the
            // double. The cast names one interface because the class reaches IUnknown through
            // several bases.
            source = ComPtr<IUnknown>::attach(static_cast<IDrawingDataset*>(new DrawingDouble(in)));
            FUZZ_CHECK(OxCreateInstance(CLSID_DEDrawing, target) == S_OK);
            break;
        }
        case 30: {
            source = ComPtr<IUnknown>::attach(static_cast<IPointCollectionDataset*>(new PointCollectionDouble(in)));
            FUZZ_CHECK(OxCreateInstance(CLSID_DELasDataset, target) == S_OK);
            break;
        }
        case 41: {
            source = ComPtr<IUnknown>::attach(static_cast<IBuildingDataset*>(new BuildingDouble(in)));
            FUZZ_CHECK(OxCreateInstance(CLSID_DEBuilding, target) == S_OK);
            break;
        }
        // Only code 14 arrives here, since the table holds no other code without a case.
        default: {
            source = ComPtr<IUnknown>::attach(static_cast<IDrawingDataset*>(new DrawingDouble(in)));
            FUZZ_CHECK(OxCreateInstance(CLSID_DETin, target) == S_OK);
            break;
        }
        }
        const HRESULT hr = extension->FillDataElementForDatasetType(code, source.get(), target.get());
        // The TIN copy asks the source for a TIN, which no double is.
        FUZZ_CHECK(hr == S_OK || hr == S_FALSE || (code == 30 && hr == E_INVALIDARG) || (code == 14 && hr == E_POINTER));
        // The checks go by the interfaces the target has, not by the code or the status, so a
        // partly filled element is checked as well.
        if (auto drawing = QueryAs<IDEDrawing>(target.get())) {
            CheckJsonList(Taken(drawing.get(), &IDEDrawing::get_Paths));
            CheckJsonList(Taken(drawing.get(), &IDEDrawing::get_Layers));
            CheckJsonList(Taken(drawing.get(), &IDEDrawing::get_ColorTable));
        }
        if (auto building = QueryAs<IDEBuilding>(target.get())) {
            CheckJsonList(Taken(building.get(), &IDEBuilding::get_Paths));
            CheckJsonList(Taken(building.get(), &IDEBuilding::get_Floors));
            CheckJsonList(Taken(building.get(), &IDEBuilding::get_Entries));
            CheckJsonList(Taken(building.get(), &IDEBuilding::get_DesignOptions));
        }
        // All ten getters share one signature, which lets a single loop check them.
        if (auto points = QueryAs<IDEPointCollection2>(target.get()))
            for (auto get : {&IDEPointCollection2::get_Identifiers, &IDEPointCollection2::get_XValues,
                             &IDEPointCollection2::get_YValues, &IDEPointCollection2::get_ZValues,
                             &IDEPointCollection2::get_Summaries, &IDEPointCollection2::get_Values,
                             &IDEPointCollection2::get_Lows, &IDEPointCollection2::get_Highs,
                             &IDEPointCollection2::get_FirstCounts, &IDEPointCollection2::get_SecondCounts})
                CheckNumberList(Taken(points.get(), get));
    } catch (...) {
        // A negated string literal is always false, so reaching this line fails the check with the
        // words as its message.
        FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
