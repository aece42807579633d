/*
 * Keeps a chart as a name, an ordered list of series, an optional title, an optional axes element
 * and a list of notes. Each element has a role that fixes its fields, and callers add elements
 * first and then fill the field slots, by index or as one array per series. The values belong to
 * others: copies of a graph share them, and the stored form leaves them out. Assign, Load and
 * LoadFromFile build the replacement completely before touching the graph, so a failure leaves it
 * as it was. WriteChartFile produces the form that LoadFromFile reads.
 */
#include "charting/GraphObjects.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/files.h"
#include "com/readfile.h"
#include "com/safearray.h"
#include "com/stream.h"
#include "com/utf8.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/IGPValue.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Opens the stored record of a graph and also that of each element. Its type is part of the
// format, since Load reads it back into a SHORT.
constexpr SHORT kStreamVersion = 1;
// The longest kind word a series takes.
constexpr std::size_t kMaxKindLength = 64;

// The elements' fields: name, data type name, data source, optional.
struct FieldSpec {
    // Returned by get_FieldName; it plays no part in looking a field up, which goes by index.
    const wchar_t* name;
    // The name under which the data type factory is asked for the field's type.
    const wchar_t* typeName;
    // Decides which kind object get_FieldKind makes.
    bool dataSource;
    bool optional;
};

// The position is the field index that callers use, and also the place in the array of
// get_SeriesData: 0 is data, 1 is x, 2 is y and 3 is label.
constexpr FieldSpec kSeriesFields[] = {{L"data", L"GPTableView", true, false},
                                       {L"x", L"GPString", false, false},
                                       {L"y", L"GPString", false, false},
                                       {L"label", L"GPString", false, true}};
constexpr FieldSpec kTitleFields[] = {{L"text", L"GPString", false, false}};
constexpr FieldSpec kAxesFields[] = {{L"xtitle", L"GPString", false, true}, {L"ytitle", L"GPString", false, true}};
constexpr FieldSpec kNoteFields[] = {{L"text", L"GPString", false, false}};

// The element roles, in the order of Role: the tag that opens the record
// and the fields.
enum class Role : SHORT { Series, Title, Axes, Note };
// The fields are a view of one of the constant arrays above, so the spec owns nothing.
struct RoleSpec {
    const wchar_t* tag;
    std::span<const FieldSpec> fields;
};
// Indexed by the number of the role, so a new role needs an entry here at the same place. The
// numbers are also written to streams, a title as 1 and a note as 3; reordering the roles would
// change the meaning of stored charts.
constexpr RoleSpec kRoles[] = {
    {L"series", kSeriesFields}, {L"title", kTitleFields}, {L"axes", kAxesFields}, {L"note", kNoteFields}};
// The tag value of the auxiliary elements.
constexpr wchar_t kAuxiliaryTagValue[] = L"main";

// Does no range check: a role number read from a stream has to be checked before it is cast to
// Role.
const RoleSpec& SpecOf(Role role) { return kRoles[static_cast<std::size_t>(role)]; }

// Guards the tag value of a series both when it is added and when it is loaded. A word of 64
// characters passes and one of 65 does not; an empty word is refused too.
bool IsKindWord(std::wstring_view word)
{
    if (word.empty() || word.size() > kMaxKindLength)
        return false;
    // Refuses separators, white space and the null character, so "a=b" and "a b" are not kind
    // words while "line" is.
    for (wchar_t c : word)
        if (c == L'=' || c == L';' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0)
            return false;
    return true;
}

// A kind object of a field: the data-source kind answers its marker.
class PlainFieldKind final : public platform::PlatformObject<IGraphFieldKind> {};
// Adds only a second interface to the plain kind: a caller tells the two apart by querying for
// IGraphDataSourceKind.
class DataSourceFieldKind final : public platform::PlatformObject<IGraphFieldKind, IGraphDataSourceKind> {};

// One element of a chart: a role, a tag value and one value slot per field of the role. Once Setup
// has run, the number of slots equals the number of fields in the role's spec, and the index
// checks depend on that.
class GraphElement final
    : public platform::PersistentObject<
          platform::PlatformObject<IGraphElement, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>>,
          platform::FixedClass<CLSID_GraphElement>, platform::DirtyAnswer::Always, platform::SizeAnswer::Measured> {
public:
    // Gets from an interface to the implementation, or to null for an object of another class. The
    // reference taken by the query is dropped before the return, so the pointer is borrowed and
    // lasts only as long as the caller's own reference.
    static GraphElement* Of(IUnknown* object) noexcept
    {
        return dynamic_cast<GraphElement*>(QueryAs<IGraphElement>(object).get());
    }

    void Setup(Role role, std::wstring_view tagValue)
    {
        role_ = role;
        tagValue_ = tagValue;
        // Empties the slots and sizes them to the role: four for a series, two for the axes, one
        // for a title or a note.
        values_.assign(SpecOf(role).fields.size(), nullptr);
    }
    Role ElementRole() const noexcept { return role_; }

    // Field values shared with the other element (the values are the
    // table's business; the graph only lends them).
    void CopyFrom(const GraphElement& other)
    {
        role_ = other.role_;
        tagValue_ = other.tagValue_;
        values_ = other.values_;
    }
    bool SameAs(const GraphElement& other) const
    {
        // The slot counts are compared first because the loop below indexes both lists with one
        // counter.
        if (role_ != other.role_ || tagValue_ != other.tagValue_ || values_.size() != other.values_.size())
            return false;
        for (std::size_t i = 0; i < values_.size(); ++i)
            if (!ClonesEqual(values_[i].get(), other.values_[i].get()))
                return false;
        return true;
    }
    void ClearValues() noexcept
    {
        // Resets the slots one by one and keeps the vector's size; clearing the vector would make
        // the element look as if it had no fields.
        for (auto& value : values_)
            value.reset();
    }
    // Gives write access to the slots. Whoever assigns to the vector has to keep its size, as
    // put_SeriesData does by checking the count first.
    std::vector<ComPtr<IGPValue>>& Values() noexcept { return values_; }

    // IGraphElement
    HRESULT get_FieldCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(values_.size());
        return S_OK;
    }
    HRESULT get_FieldName(LONG index, BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        RETURN_HR_IF(E_INVALIDARG, !Has(index));
        return CopyToBstr(Field(index).name, name);
    }
    HRESULT get_FieldDataType(LONG index, IGPDataType** type) override
    {
        CLEAR_OUT_OR_RETURN(type);
        RETURN_HR_IF(E_INVALIDARG, !Has(index));
        ComPtr<IGPDataTypeFactory> factory;
        // A type that cannot be had is not an error here: the caller gets S_OK with a null type,
        // and has to test the pointer.
        if (FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, factory)) || !factory)
            return S_OK;
        BString name(Field(index).typeName);
        if (FAILED(factory->GetDataType(name.get(), type)))
            *type = nullptr;
        return S_OK;
    }
    HRESULT get_FieldKind(LONG index, IUnknown** kind) override
    {
        CLEAR_OUT_OR_RETURN(kind);
        RETURN_HR_IF(E_INVALIDARG, !Has(index));
        // The kind object is made anew on each call, so callers should compare kinds by interface
        // and not by pointer.
        if (Field(index).dataSource)
            return platform::CreatePlatformObject<DataSourceFieldKind>(nullptr, IUnknown::iid,
                                                                         reinterpret_cast<void**>(kind));
        return platform::CreatePlatformObject<PlainFieldKind>(nullptr, IUnknown::iid, reinterpret_cast<void**>(kind));
    }
    HRESULT get_FieldOptional(LONG index, VARIANT_BOOL* optional) override
    {
        RETURN_IF_NULL_OUT(optional);
        RETURN_HR_IF(E_INVALIDARG, !Has(index));
        *optional = Field(index).optional ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_FieldValue(LONG index, IGPValue** value) override
    {
        CLEAR_OUT_OR_RETURN(value);
        RETURN_HR_IF(E_INVALIDARG, !Has(index));
        return values_[static_cast<std::size_t>(index)].copy_to(value);
    }
    HRESULT putref_FieldValue(LONG index, IGPValue* value) override
    {
        RETURN_HR_IF(E_INVALIDARG, !Has(index));
        // The slot refers to the caller's value object, not to a clone of it, and the previous
        // value is given up.
        values_[static_cast<std::size_t>(index)] = ComPtr<IGPValue>(value);
        return S_OK;
    }
    HRESULT get_RecordTagName(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return CopyToBstr(SpecOf(role_).tag, name);
    }
    HRESULT get_RecordTagValue(BSTR* value) override
    {
        CLEAR_OUT_OR_RETURN(value);
        return CopyToBstr(tagValue_.view(), value);
    }

    // The stored form holds the role and the tag value; field values stay
    // out of it.
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        SHORT role = 0;
        String tagValue;
        // Everything is read into locals and checked before Setup, so a bad record leaves the
        // element unchanged.
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, role)) || FAILED(tagValue.Read(stream)));
        // The range check comes before the cast to Role, because SpecOf indexes with it. With four
        // roles, 0 to 3 are accepted and 4 fails.
        RETURN_HR_IF(E_FAIL, role < 0 || static_cast<std::size_t>(role) >= std::size(kRoles));
        // A stored series has to meet the same rule as one made by AddSeries; the tag values of
        // the other roles are not checked.
        RETURN_HR_IF(E_FAIL, static_cast<Role>(role) == Role::Series && !IsKindWord(tagValue.view()));
        return kavo::Boundary([&] {
            // Also empties the field slots, as the stream carries no values for them.
            Setup(static_cast<Role>(role), tagValue.view());
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        // The order of version, role and tag value has to match Load.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, kStreamVersion)) ||
                                 FAILED(OxStreamWrite(stream, static_cast<SHORT>(role_))) ||
                                 FAILED(tagValue_.Write(stream)));
        return S_OK;
    }

private:
    bool Has(LONG index) const noexcept { return index >= 0 && static_cast<std::size_t>(index) < values_.size(); }
    // Has must have accepted the index first. It tests against the slots while this reads the
    // spec, which works because both have the same length.
    const FieldSpec& Field(LONG index) const noexcept { return SpecOf(role_).fields[static_cast<std::size_t>(index)]; }

    // An element starts as a series with no slots, and so reports no fields until Setup, CopyFrom
    // or Load gives it its shape.
    Role role_ = Role::Series;
    String tagValue_;
    std::vector<ComPtr<IGPValue>> values_;
};

// Makes an element of the given role with empty slots. Setup allocates and may throw, so callers
// run this inside Boundary.
HRESULT NewElement(Role role, std::wstring_view tagValue, ComPtr<IGraphElement>& element)
{
    element.reset();
    RETURN_IF_FAILED(platform::CreatePlatformObject<GraphElement>(nullptr, IGraphElement::iid, element.put_void()));
    // The object was made as a GraphElement on the line before, so the pointer needs no test.
    GraphElement::Of(element.get())->Setup(role, tagValue);
    return S_OK;
}

// A null out pointer means that the caller does not want the element, which is fine. For an empty
// slot the out pointer is not written, so callers clear it beforehand.
HRESULT HandOut(const ComPtr<IGraphElement>& element, IUnknown** out)
{
    if (!out)
        return S_OK;
    return element ? element->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(out)) : S_OK;
}

// The bytes of the local regular file a chart path names.
HRESULT ReadChartFile(BSTR path, std::string& bytes)
{
    // The length comes from the BSTR's own count, zero for a null BSTR, so characters after an
    // embedded null are seen by the check below.
    const std::wstring_view text(path ? path : L"", SysStringLen(path));
    // Functions that take null-terminated text would stop at an embedded null and open a
    // different, shorter path.
    RETURN_HR_IF(E_INVALIDARG, text.empty() || text.find(L'\0') != std::wstring_view::npos);
    // Addresses and shares of other machines are not read.
    RETURN_HR_IF(E_INVALIDARG, PathIsURLW(path) || text.starts_with(L"\\\\") || text.starts_with(L"//"));
    return kavo::Boundary([&] {
        return platform::ReadWholeFile(platform::SystemPathFromWide(text), kMaxChartFileBytes, bytes);
    });
}

// A graph: the chart classes differ by class alone.
template <const CLSID& Class>
class Graph final
    : public platform::PersistentObject<
          platform::PlatformObject<IGraphContent, IGraphName, IGraphSeriesData, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>>,
          platform::FixedClass<Class>, platform::DirtyAnswer::Always, platform::SizeAnswer::Measured> {
public:
    // IGraphContent
    HRESULT get_SeriesCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(series_.size());
        return S_OK;
    }
    HRESULT get_Series(LONG index, IUnknown** element) override { return ElementAt(series_, index, element); }
    HRESULT get_FirstAuxiliaryElement(IUnknown** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        return HandOut(title_, element);
    }
    HRESULT get_SecondAuxiliaryElement(IUnknown** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        return HandOut(axes_, element);
    }
    HRESULT get_FurtherElementCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(notes_.size());
        return S_OK;
    }
    HRESULT get_FurtherElement(LONG index, IUnknown** element) override { return ElementAt(notes_, index, element); }
    HRESULT AddSeries(BSTR kind, IUnknown** element) override
    {
        // The out pointer is optional, but when given it is cleared before the checks, so it is
        // null on failure.
        if (element)
            *element = nullptr;
        const std::wstring_view word(kind ? kind : L"", SysStringLen(kind));
        RETURN_HR_IF(E_INVALIDARG, !IsKindWord(word));
        return kavo::Boundary([&] {
            ComPtr<IGraphElement> made;
            RETURN_IF_FAILED(NewElement(Role::Series, word, made));
            // The graph keeps its own reference and the caller gets another to the same element,
            // so fields set through it afterwards change the chart.
            series_.push_back(made);
            return HandOut(made, element);
        });
    }
    HRESULT SetTitle(IUnknown** element) override { return SetAuxiliary(Role::Title, title_, element); }
    HRESULT SetAxes(IUnknown** element) override { return SetAuxiliary(Role::Axes, axes_, element); }
    HRESULT AddNote(IUnknown** element) override
    {
        if (element)
            *element = nullptr;
        return kavo::Boundary([&] {
            ComPtr<IGraphElement> made;
            // A note's tag value is its number counted from one: with no notes yet the size is 0
            // and the first becomes "1", the next "2".
            RETURN_IF_FAILED(NewElement(Role::Note, std::to_wstring(notes_.size() + 1), made));
            notes_.push_back(made);
            return HandOut(made, element);
        });
    }

    HRESULT LoadTeeFile(BSTR path) override { return LoadFromFile(path); }

    // IGraphName
    HRESULT get_Name(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return CopyToBstr(name_.view(), name);
    }
    HRESULT put_Name(BSTR name) override
    {
        return kavo::Boundary([&] {
            name_ = String::FromBSTR(name);
            return S_OK;
        });
    }

    HRESULT LoadFromFile(BSTR path) override
    {
        std::string bytes;
        RETURN_IF_FAILED(ReadChartFile(path, bytes));
        // Keeps the size within the limit before it is cast to ULONG for the stream.
        RETURN_HR_IF(E_FAIL, bytes.size() > kMaxChartFileBytes);
        ComPtr<IStream> stream;
        // The bytes are declared ahead of the stream and so outlive it on every way out.
        RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()));
        // Only a file of this class is read; the graph changes once it has
        // read whole.
        static constexpr CLSID kOwnClass[] = {Class};
        ComPtr<IClone> read;
        // The accepted list holds this chart's own class alone, so a file saved from the other
        // chart class is not read into this one.
        const HRESULT loaded = LoadObject(stream.get(), std::span<const CLSID>(kOwnClass), read);
        // A refused class and a missing object both come back as E_FAIL; other failures pass
        // through unchanged.
        RETURN_HR_IF(E_FAIL, loaded == E_ACCESSDENIED || (SUCCEEDED(loaded) && !read));
        RETURN_IF_FAILED(loaded);
        // Takes over the name and copies of the elements from the graph just read. Their field
        // slots are empty, since a chart file holds no values.
        return Assign(read.get());
    }

    // IGraphSeriesData
    HRESULT get_SeriesData(LONG index, VARIANT* data) override
    {
        RETURN_IF_NULL_OUT(data);
        // The variant is empty from here on, so that is what the caller finds if a later step
        // fails.
        VariantInit(data);
        GraphElement* series = SeriesAt(index);
        RETURN_HR_IF_NULL(E_INVALIDARG, series);
        auto& values = series->Values();
        SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(values.size()));
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, array);
        for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
            IUnknown* item = values[static_cast<std::size_t>(i)].get();
            const HRESULT put = SafeArrayPutElement(array, &i, &item);
            if (FAILED(put)) {
                // Until the array is placed in the variant nobody else owns it, so it is destroyed
                // here.
                SafeArrayDestroy(array);
                return put;
            }
        }
        // From here the array belongs to the variant, and the caller frees it by clearing that.
        data->vt = VT_ARRAY | VT_UNKNOWN;
        data->parray = array;
        return S_OK;
    }
    HRESULT put_SeriesData(LONG index, VARIANT data) override
    {
        GraphElement* series = SeriesAt(index);
        RETURN_HR_IF_NULL(E_INVALIDARG, series);
        // An empty variant is the way to drop the values of one series without supplying an array.
        if (data.vt == VT_EMPTY) {
            series->ClearValues();
            return S_OK;
        }
        RETURN_HR_IF(E_INVALIDARG, data.vt != (VT_ARRAY | VT_UNKNOWN) || !data.parray);
        auto& values = series->Values();
        LONG lower = 0;
        LONG upper = -1;
        RETURN_IF_FAILED(SafeArrayGetLBound(data.parray, 1, &lower));
        RETURN_IF_FAILED(SafeArrayGetUBound(data.parray, 1, &upper));
        // Computed in 64 bits so that extreme bounds cannot overflow. The lower bound need not be
        // zero: bounds 1 and 4 give 4 - 1 + 1 = 4, which fits the four fields of a series.
        RETURN_HR_IF(E_INVALIDARG, static_cast<LONGLONG>(upper) - lower + 1 != static_cast<LONGLONG>(values.size()));
        std::vector<ComPtr<IGPValue>> taken;
        for (LONG i = lower; i <= upper; ++i) {
            IUnknown* item = nullptr;
            RETURN_IF_FAILED(SafeArrayGetElement(data.parray, &i, &item));
            ComPtr<IUnknown> held = ComPtr<IUnknown>::attach(item);
            auto value = QueryAs<IGPValue>(held.get());
            // A null item is allowed and leaves its slot empty; an object that is not a value
            // refuses the whole array.
            RETURN_HR_IF(E_INVALIDARG, held && !value);
            taken.push_back(std::move(value));
        }
        // Replaced in one step after all items have been accepted, so a refused array leaves the
        // old values in place.
        values = std::move(taken);
        return S_OK;
    }
    HRESULT ExecuteCommand(BSTR command) override
    {
        // Only the clear-data command is known, in upper or lower case; other text is an invalid
        // argument.
        RETURN_HR_IF(E_INVALIDARG, !String::FromBSTR(command).EqualsNoCase(kGraphClearDataCommand));
        // Reaches the title, axes and notes as well as the series. The elements themselves stay,
        // with empty slots.
        ForEachElement([](GraphElement& element) { element.ClearValues(); });
        return S_OK;
    }

    // IClone: the elements are copied, their field values shared.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        ComPtr<IClone> made;
        RETURN_IF_FAILED(platform::CreatePlatformObject<Graph>(nullptr, IClone::iid, made.put_void()));
        // The copy is handed out only after Assign has succeeded; otherwise the half-made graph is
        // released on return.
        RETURN_IF_FAILED(made->Assign(this));
        *copy = made.detach();
        return S_OK;
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        // The cast is to this very instance of the template, so a graph of the other chart class
        // is refused although its contents have the same shape.
        auto* other = dynamic_cast<Graph*>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        if (other == this)
            return S_OK;
        return kavo::Boundary([&]() -> HRESULT {
            // The copies are collected in locals, so a failure halfway leaves this graph
            // untouched.
            std::vector<ComPtr<IGraphElement>> series;
            std::vector<ComPtr<IGraphElement>> notes;
            ComPtr<IGraphElement> title;
            ComPtr<IGraphElement> axes;
            for (const auto& element : other->series_)
                RETURN_IF_FAILED(CopyElement(element, series.emplace_back()));
            for (const auto& element : other->notes_)
                RETURN_IF_FAILED(CopyElement(element, notes.emplace_back()));
            RETURN_IF_FAILED(CopyElement(other->title_, title));
            RETURN_IF_FAILED(CopyElement(other->axes_, axes));
            // The name is copied first because that may still throw; the list moves that follow do
            // not allocate.
            name_ = other->name_;
            series_ = std::move(series);
            notes_ = std::move(notes);
            title_ = std::move(title);
            axes_ = std::move(axes);
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        // A null or a graph of the other class is simply not equal, reported with S_OK and not as
        // an error.
        auto* graph = dynamic_cast<Graph*>(other);
        if (!graph)
            return S_OK;
        const bool same = name_ == graph->name_ && SameList(series_, graph->series_) &&
                          SameList(notes_, graph->notes_) && SameElement(title_, graph->title_) &&
                          SameElement(axes_, graph->axes_);
        *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
        return kavo::Boundary([&]() -> HRESULT {
            String name;
            std::vector<ComPtr<IGraphElement>> series;
            std::vector<ComPtr<IGraphElement>> notes;
            ComPtr<IGraphElement> title;
            ComPtr<IGraphElement> axes;
            // The reading order of name, series, title, axes and notes has to match Save.
            RETURN_HR_IF(E_FAIL, FAILED(name.Read(stream)));
            RETURN_IF_FAILED(ReadList(stream, Role::Series, series));
            // A chart may lack a title or axes, so null is accepted in these two places but not
            // inside the lists.
            RETURN_IF_FAILED(ReadElement(stream, Role::Title, true, title));
            RETURN_IF_FAILED(ReadElement(stream, Role::Axes, true, axes));
            RETURN_IF_FAILED(ReadList(stream, Role::Note, notes));
            name_ = std::move(name);
            series_ = std::move(series);
            notes_ = std::move(notes);
            title_ = std::move(title);
            axes_ = std::move(axes);
            return S_OK;
        });
    }
    // Passes clearDirty on to the elements, and writes the parts in the order in which Load
    // expects them.
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, kStreamVersion)) || FAILED(name_.Write(stream)));
        RETURN_IF_FAILED(WriteList(stream, series_, clearDirty));
        RETURN_IF_FAILED(SaveObject(stream, title_.get(), clearDirty));
        RETURN_IF_FAILED(SaveObject(stream, axes_.get(), clearDirty));
        return WriteList(stream, notes_, clearDirty);
    }

private:
    static HRESULT ElementAt(const std::vector<ComPtr<IGraphElement>>& list, LONG index, IUnknown** element)
    {
        CLEAR_OUT_OR_RETURN(element);
        // An index outside the list answers S_OK with a null element, unlike the series data
        // methods, which report an invalid argument.
        if (index < 0 || static_cast<std::size_t>(index) >= list.size())
            return S_OK;
        return HandOut(list[static_cast<std::size_t>(index)], element);
    }
    static HRESULT SetAuxiliary(Role role, ComPtr<IGraphElement>& slot, IUnknown** element)
    {
        if (element)
            *element = nullptr;
        return kavo::Boundary([&] {
            ComPtr<IGraphElement> made;
            RETURN_IF_FAILED(NewElement(role, kAuxiliaryTagValue, made));
            // Replaces the earlier element: a caller that still holds the old title or axes keeps
            // an object that is no longer part of the chart.
            slot = made;
            return HandOut(made, element);
        });
    }
    static HRESULT CopyElement(const ComPtr<IGraphElement>& source, ComPtr<IGraphElement>& copy)
    {
        copy.reset();
        if (!source)
            return S_OK;
        const GraphElement* from = GraphElement::Of(source.get());
        RETURN_HR_IF_NULL(E_FAIL, from);
        // The empty tag value is a placeholder that CopyFrom overwrites together with the role and
        // the slots.
        RETURN_IF_FAILED(NewElement(from->ElementRole(), L"", copy));
        GraphElement::Of(copy.get())->CopyFrom(*from);
        return S_OK;
    }
    static bool SameElement(const ComPtr<IGraphElement>& a, const ComPtr<IGraphElement>& b)
    {
        // Two empty slots are equal; an empty one and a filled one are not.
        if (!a || !b)
            return !a && !b;
        const GraphElement* x = GraphElement::Of(a.get());
        const GraphElement* y = GraphElement::Of(b.get());
        return x && y && x->SameAs(*y);
    }
    static bool SameList(const std::vector<ComPtr<IGraphElement>>& a, const std::vector<ComPtr<IGraphElement>>& b)
    {
        if (a.size() != b.size())
            return false;
        // Compares by position, so the same series in another order make the graphs unequal.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!SameElement(a[i], b[i]))
                return false;
        return true;
    }
    template <class F>
    void ForEachElement(F&& f)
    {
        for (auto* list : {&series_, &notes_})
            for (auto& element : *list)
                if (GraphElement* e = GraphElement::Of(element.get()))
                    f(*e);
        for (auto* one : {&title_, &axes_})
            if (GraphElement* e = GraphElement::Of(one->get()))
                f(*e);
    }
    // The pointer is borrowed from the list and null for an index out of range, which the callers
    // turn into an invalid argument.
    GraphElement* SeriesAt(LONG index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= series_.size())
            return nullptr;
        return GraphElement::Of(series_[static_cast<std::size_t>(index)].get());
    }
    // Only the element class is read back, and only in its own role.
    static HRESULT ReadElement(IStream* stream, Role role, bool nullAllowed, ComPtr<IGraphElement>& element)
    {
        static constexpr CLSID kAccepted[] = {CLSID_GraphElement};
        RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kAccepted), element));
        if (!element)
            return nullAllowed ? S_OK : E_FAIL;
        const GraphElement* read = GraphElement::Of(element.get());
        // Without the role check a stored note, role 3, could end up in the series list, where its
        // single slot would not fit what callers expect of a series.
        RETURN_HR_IF(E_FAIL, !read || read->ElementRole() != role);
        return S_OK;
    }
    static HRESULT ReadList(IStream* stream, Role role, std::vector<ComPtr<IGraphElement>>& list)
    {
        // Every element takes at least its class identifier.
        LONG count = 0;
        RETURN_FAIL_IF_FAILED(OxStreamReadCount(stream, count, kOxStreamLeastObjectBytes));
        // The allocation follows the count, so it comes only after the count has been accepted
        // against the least size of an object.
        list.reserve(static_cast<std::size_t>(count));
        for (LONG i = 0; i < count; ++i)
            RETURN_IF_FAILED(ReadElement(stream, role, false, list.emplace_back()));
        return S_OK;
    }
    static HRESULT WriteList(IStream* stream, const std::vector<ComPtr<IGraphElement>>& list, BOOL clearDirty)
    {
        // The count is written as a LONG ahead of the elements, as ReadList takes it.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, static_cast<LONG>(list.size()))));
        for (const auto& element : list)
            RETURN_IF_FAILED(SaveObject(stream, element.get(), clearDirty));
        return S_OK;
    }

    String name_;
    // In the order of adding; the position is the index used by get_Series and by the series data
    // methods.
    std::vector<ComPtr<IGraphElement>> series_;
    ComPtr<IGraphElement> title_;
    ComPtr<IGraphElement> axes_;
    std::vector<ComPtr<IGraphElement>> notes_;
};

} // namespace

HRESULT WriteChartFile(IUnknown* graph, const wchar_t* path)
{
    RETURN_HR_IF(E_INVALIDARG, !graph || !path || !*path);
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStream(stream.put()));
    // Saves to memory first, so the target file is not opened, and an existing one not cut off,
    // unless the graph could be saved whole.
    RETURN_IF_FAILED(SaveObject(stream.get(), graph));
    return kavo::Boundary([&]() -> HRESULT {
        STATSTG stat{};
        RETURN_IF_FAILED(stream->Stat(&stat, STATFLAG_NONAME));
        std::vector<char> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
        // Saving leaves the position at the end of the stream, so it goes back to the start before
        // reading.
        RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr));
        ULONG read = 0;
        if (!bytes.empty())
            RETURN_IF_FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read));
        const std::string system = platform::SystemPathFromWide(path);
        // The deleter closes the file on every way out of the block, including the failed write
        // below.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(system.c_str(), "wb"), &std::fclose);
        RETURN_HR_IF(STG_E_ACCESSDENIED, !file);
        RETURN_HR_IF(STG_E_WRITEFAULT, std::fwrite(bytes.data(), 1, read, file.get()) != read);
        return S_OK;
    });
}

namespace {

// The chart classes and the element class are platform classes.
const bool g_registered = [] {
    // The calls are chained, so the first registration that fails keeps the later ones from being
    // tried.
    return SUCCEEDED(CoRegisterPlatformFunction(CLSID_GraphObject, &platform::CreatePlatformObject<Graph<CLSID_GraphObject>>)) &&
           SUCCEEDED(CoRegisterPlatformFunction(CLSID_SpmGraphObject,
                                                &platform::CreatePlatformObject<Graph<CLSID_SpmGraphObject>>)) &&
           SUCCEEDED(CoRegisterPlatformFunction(CLSID_GraphElement, &platform::CreatePlatformObject<GraphElement>));
}();

} // namespace
