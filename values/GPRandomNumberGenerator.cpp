/*
 * Implements a random number generator as a geoprocessing value: a seed and a generator kind that
 * can be read and written as text, stream and XML. New seeds and kinds go through Store, which
 * checks the kind, restarts the generator and marks the value changed. GetRandomValue parses a
 * distribution text, remembers it with its parameters, and lets Draw take one number from the
 * shared generator. GenerateRandomPoints places points in or along a geometry and remembers that
 * geometry, so later calls may pass null and sample it again. The remembered distribution and
 * geometry are working state: Load, Assign and IsEqual deal with seed and kind only, besides the
 * base's part.
 */
#include "values/GPRandomNumberGenerator.h"

#include "com/casefold.h"
#include "com/safearray.h"
#include "geometry/Geometry.h"
#include "geometry/ShapeExport.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPParseString.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr kavoTerrixVersion kSupportedFrom = 2;
constexpr wchar_t kSeedElement[] = L"Value";
constexpr wchar_t kKindElement[] = L"GPRandomNumberGenerator";
// The most points one call makes, for every kind of geometry.
constexpr LONG kMaxPoints = 100000;
// The largest 32-bit signed value. Hold computes in 64 bits and compares with this afterwards, so
// growth cannot overflow before it is refused.
constexpr long long kMaxCapacity = 2147483647;

// The generator kinds by their number.
constexpr std::array<const wchar_t*, 3> kGeneratorNames = {L"STANDARD_C", L"ACM599", L"MERSENNE_TWISTER"};

// One row per distribution. The kind is the number Draw and GetDistributionRange switch on, and it
// is unrelated to the row's position. "parameters" is how many numbers ParseDistribution tries to
// read from the text; "first" and "second" are the values used where the text gives none.
struct Distribution {
    LONG kind;
    const wchar_t* name;
    bool whole;
    int parameters;
    double first;
    double second;
};
// In the order their names are looked up: the whole-number kinds first.
constexpr Distribution kDistributions[] = {
    {2, L"INTEGER", true, 2, 1, 10},
    {7, L"BINOMIAL", true, 2, 10, 0.5},
    {5, L"POISSON", true, 1, 1, 0},
    {9, L"NEGATIVE_BINOMIAL", true, 2, 10, 0.5},
    {8, L"GEOMETRIC", true, 1, 0.5, 0},
    {1, L"UNIFORM", false, 2, 0, 1},
    {3, L"NORMAL", false, 2, 0, 1},
    {4, L"EXPONENTIAL", false, 1, 1, 0},
    {6, L"GAMMA", false, 2, 1, 1},
};

// lowest() is the most negative double; min() would be the smallest positive one and cut off the
// negative half.
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();
constexpr double kWholeMax = 2147483647.0;

// A quiet NaN with its lowest bit set, as the range of an unknown kind.
double RangeNaN()
{
    const std::uint64_t bits = 0x7FF8000000000001ull;
    double value = 0;
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The generator kind a name gives (any case); -1 for none.
LONG GeneratorKindOf(std::wstring_view name)
{
    for (std::size_t i = 0; i < kGeneratorNames.size(); ++i) {
        const std::wstring_view known = kGeneratorNames[i];
        // The lengths are compared first, so a mere beginning such as "ACM" does not match and the
        // comparison stays within both strings.
        if (known.size() == name.size() && wcsncasecmp(known.data(), name.data(), name.size()) == 0)
            return static_cast<LONG>(i);
    }
    // The position in the table is the generator kind, so the order of kGeneratorNames must stay
    // in step with the numbers Store accepts, 0 to 2.
    return -1;
}

// A double truncated to a 32-bit integer; false when it does not fit.
bool Truncated(double value, LONG& whole)
{
    const double t = std::trunc(value);
    // The test is written as a negated "inside" so that NaN, for which each comparison is false,
    // is refused too. Truncation comes first: 2147483647.9 becomes 2147483647 and fits.
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return false;
    whole = static_cast<LONG>(t);
    return true;
}

// A seed read from text or XML: a whole number whose absolute value fits
// the stored seed.
bool SeedFrom(double value, long long& seed)
{
    const double t = std::trunc(value);
    // The upper bound is one more than a LONG holds, because Store turns a seed of -2147483648
    // into 2147483648, and that printed seed must be readable again. NaN fails the test as in
    // Truncated.
    if (!(t >= -2147483648.0 && t <= 2147483648.0))
        return false;
    seed = static_cast<long long>(t);
    return true;
}

// Hands back a parser already loaded with the text and splitting at blanks. Callers then take the
// tokens from left to right, so the order of their reads is the order of the text.
HRESULT NewParser(BSTR text, ComPtr<IGPParseString2>& parser)
{
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPParseString, parser)) || !parser);
    BString blank(L" ");
    return parser->SetString(text, blank.get());
}

// Holds the array's elements open for the scope.
class ArrayAccess {
public:
    explicit ArrayAccess(SAFEARRAY* array) noexcept : array_(array)
    {
        // A failed access leaves a null pointer, which callers must check through Data(); the
        // destructor then skips the matching unaccess.
        if (FAILED(SafeArrayAccessData(array_, &data_)))
            data_ = nullptr;
    }
    ~ArrayAccess()
    {
        if (data_)
            SafeArrayUnaccessData(array_);
    }
    // A copy would release the same access a second time.
    ArrayAccess(const ArrayAccess&) = delete;
    ArrayAccess& operator=(const ArrayAccess&) = delete;
    void* Data() const noexcept { return data_; }

private:
    SAFEARRAY* array_;
    void* data_ = nullptr;
};

} // namespace

// Makes room for at least "wanted" elements and never shrinks. The sign of step_ picks the growth:
// positive adds whole steps, negative doubles, zero takes exactly what is wanted. Growing may move
// the elements, so pointers from Data() must be fetched after this call.
template <class T>
HRESULT GrowableBuffer<T>::Hold(long long wanted) noexcept
{
    const long long capacity = Capacity();
    if (wanted <= capacity)
        return S_OK;
    RETURN_HR_IF(E_OUTOFMEMORY, wanted > kMaxCapacity);
    long long grown = wanted;
    if (step_ > 0) {
        // Rounds up to whole steps beyond the present capacity. With capacity 0 and step 64,
        // wanting 100 gives (100 / 64 + 1) * 64 = 128.
        grown = capacity + ((wanted - capacity) / step_ + 1) * step_;
    } else if (step_ < 0) {
        grown = capacity > 0 ? capacity : 1;
        // Doubles until the size is above the wanted one: from capacity 0, wanting 4 runs through
        // 1, 2, 4 and ends at 8. The second condition ends the loop once the limit is passed,
        // which the check below then refuses.
        while (grown <= wanted && grown <= kMaxCapacity)
            grown *= 2;
    }
    RETURN_HR_IF(E_OUTOFMEMORY, grown > kMaxCapacity);
    return Boundary([&] {
        data_.resize(static_cast<std::size_t>(grown));
        return S_OK;
    });
}

GPRandomNumberGenerator::GPRandomNumberGenerator(IUnknown* outer)
    : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass)
{
    // Calls the generator directly and not Store, so a new value is not marked as changed.
    generator_.Initialize(0, RandomGenerator::ACM599);
}

GPRandomNumberGenerator::~GPRandomNumberGenerator() = default;

// The one place that sets a new seed and kind. The sign of the seed is dropped, so -5 and 5 give
// the same sequence. The absolute value is taken in 64 bits, since that of -2147483648 does not
// fit a LONG. A kind outside 0 to 2 fails before anything is touched.
HRESULT GPRandomNumberGenerator::Store(long long seed, LONG type)
{
    RETURN_HR_IF(E_FAIL, type < 0 || type > 2);
    generator_.Initialize(static_cast<ULONG>(std::llabs(seed)), static_cast<RandomGenerator::RandomGeneratorType>(type));
    SetModified();
    return S_OK;
}

// ---------------------------------------------------------------------------
// IGPValue

HRESULT GPRandomNumberGenerator::Empty()
{
    distributionText_.Empty();
    distribution_ = 1;
    first_ = 0.0;
    second_ = 1.0;
    // Store marks the value as changed, so the base's Empty has to come after it to settle the
    // final state.
    Store(0, RandomGenerator::ACM599);
    return GPValue::Empty();
}

// Prints the seed, a blank and the kind's name, the form SetAsText reads: after SetSeed(-5, 1) the
// text is "5 ACM599". An empty value gives an empty text.
HRESULT GPRandomNumberGenerator::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    if (EmptyFlag())
        return CopyToBstr(L"", text);
    return Boundary([&] {
        const std::wstring printed =
            std::to_wstring(generator_.Seed()) + L" " + kGeneratorNames[static_cast<std::size_t>(generator_.Type())];
        return CopyToBstr(printed, text);
    });
}

// Reads "seed kind", both optional from the right: "-7 mersenne_twister" stores seed 7 and kind 2,
// and "7" alone takes ACM599. Refused text returns S_FALSE, a success code, with the error in the
// message, so callers must look beyond SUCCEEDED. Store comes last, so a refused text leaves the
// former seed and kind in place.
HRESULT GPRandomNumberGenerator::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    if (SysStringLen(text) == 0)
        return Empty();
    ComPtr<IGPParseString2> parser;
    RETURN_IF_FAILED(NewParser(text, parser));
    // No seed is seed 0; a seed that is no number or does not fit is
    // refused as an unknown kind is.
    long long seed = 0;
    BString seedText;
    if (SUCCEEDED(parser->NextToken(seedText.put())) && !seedText.empty()) {
        double number = 0;
        if (FAILED(parser->StringToDouble(seedText.get(), &number)) || !SeedFrom(number, seed)) {
            RETURN_IF_FAILED(SetMessageError(*message, kMessageUnknownGenerator));
            return S_FALSE;
        }
    }
    BString name;
    LONG type = RandomGenerator::ACM599;
    if (SUCCEEDED(parser->NextToken(name.put())) && !name.empty()) {
        type = GeneratorKindOf(name.view());
        if (type < 0) {
            RETURN_IF_FAILED(SetMessageError(*message, kMessageUnknownGenerator));
            return S_FALSE;
        }
    }
    return Store(seed, type);
}

// ---------------------------------------------------------------------------
// IGPRandomNumberGenerator

HRESULT GPRandomNumberGenerator::get_Seed(LONG* seed)
{
    RETURN_IF_NULL_OUT(seed);
    *seed = static_cast<LONG>(generator_.Seed());
    return S_OK;
}

HRESULT GPRandomNumberGenerator::get_GeneratorType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = generator_.Type();
    return S_OK;
}

HRESULT GPRandomNumberGenerator::SetSeed(LONG seed, LONG type) { return Store(seed, type); }

// Starts the sequence over from the stored seed. Seed and kind stay the same, so the value is not
// marked as changed.
HRESULT GPRandomNumberGenerator::Reset()
{
    generator_.Initialize(generator_.Seed(), generator_.Type());
    return S_OK;
}

// Takes the next number of the remembered distribution, advancing the generator. NaN reports
// parameters that cannot be used, for example an INTEGER bound beyond 32 bits; GetRandomValue
// turns it into E_INVALIDARG. The case numbers must match the kinds in kDistributions.
double GPRandomNumberGenerator::Draw()
{
    LONG low = 0;
    LONG high = 0;
    switch (distribution_) {
    case 1:
        return generator_.Uniform(first_, second_);
    case 2:
        // Bounds lose their fraction toward zero: 1.9 and 10.9 draw between 1 and 10.
        if (!Truncated(first_, low) || !Truncated(second_, high))
            return std::numeric_limits<double>::quiet_NaN();
        return generator_.Integer(low, high);
    case 3:
        return generator_.Normal(first_, second_);
    case 4:
        return generator_.Exponential(first_);
    case 5:
        return generator_.Poisson(first_);
    case 6:
        return generator_.Gamma(first_, second_);
    case 7:
        if (!Truncated(first_, low))
            return std::numeric_limits<double>::quiet_NaN();
        return generator_.Binomial(low, second_);
    case 8:
        return generator_.Geometric(first_);
    case 9:
        return generator_.NegativeBinomial(first_, second_);
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// An empty or null text draws from the distribution in force, which is kind 1 from 0 to 1 after
// Empty. The same text as last time is not parsed again, which keeps repeated draws cheap.
HRESULT GPRandomNumberGenerator::GetRandomValue(BSTR distribution, double* value)
{
    RETURN_IF_NULL_OUT(value);
    HRESULT parsed = S_OK;
    if (SysStringLen(distribution) > 0 && BstrView(distribution) != distributionText_.view()) {
        LONG kind = 0;
        double first = 0;
        double second = 0;
        VARIANT_BOOL whole = VARIANT_FALSE;
        parsed = ParseDistribution(distribution, &kind, &first, &second, &whole);
        if (FAILED(parsed)) {
            // Forgetting the text forces the next non-empty one to be parsed. Kind and parameters
            // stay as they were, so an empty text still draws from the former distribution.
            distributionText_.Empty();
            return parsed;
        }
        // The text is copied before the kind and parameters are set. Should the copy run out of
        // memory, text and parameters still belong together.
        RETURN_IF_FAILED(Boundary([&] {
            distributionText_ = String::FromBSTR(distribution);
            return S_OK;
        }));
        distribution_ = kind;
        first_ = first;
        second_ = second;
    }
    *value = Draw();
    // Parameters the distribution cannot take draw nothing.
    RETURN_HR_IF(E_INVALIDARG, std::isnan(*value));
    return parsed;
}

// ---------------------------------------------------------------------------
// IGPRandomNumberGeneratorImpl

HRESULT GPRandomNumberGenerator::ParseDistribution(BSTR text, LONG* kind, double* first, double* second,
                                                   VARIANT_BOOL* whole)
{
    RETURN_HR_IF(E_POINTER, !kind || !first || !second || !whole);
    RETURN_HR_IF(E_FAIL, SysStringLen(text) == 0);
    ComPtr<IGPParseString2> parser;
    RETURN_IF_FAILED(NewParser(text, parser));
    BString name;
    RETURN_HR_IF(E_FAIL, FAILED(parser->NextToken(name.put())) || name.empty());
    const Distribution* found = nullptr;
    for (const Distribution& d : kDistributions) {
        if (EqualsNoCase(d.name, name.c_str())) {
            found = &d;
            break;
        }
    }
    *whole = found && found->whole ? VARIANT_TRUE : VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_FAIL, found);
    *kind = found->kind;
    *first = found->first;
    *second = found->second;
    double* parameters[] = {first, second};
    for (int i = 0; i < found->parameters; ++i) {
        double read = 0;
        // The first item that is missing or no number ends the reading, and the remaining
        // parameters keep their defaults.
        if (FAILED(parser->NextDouble(&read)))
            break;
        *parameters[i] = read;
    }
    return S_OK;
}

// Besides the bounds, the result tells the type of number: S_OK for the whole-number kinds,
// S_FALSE for the others, matching "whole" in kDistributions. Kind 7 with first 10 gives 0 to 10
// and S_OK. An unknown kind fails, yet still sets both bounds, to NaN.
HRESULT GPRandomNumberGenerator::GetDistributionRange(LONG kind, double first, double second, double* minimum,
                                                      double* maximum)
{
    RETURN_HR_IF(E_POINTER, !minimum || !maximum);
    auto range = [&](double low, double high, HRESULT result) {
        *minimum = low;
        *maximum = high;
        return result;
    };
    switch (kind) {
    case 1:
        return range(first, second, S_FALSE);
    case 2:
        return range(first, second, S_OK);
    case 3:
    case 6:
        return range(kLowest, kHighest, S_FALSE);
    case 4:
        return range(0, kHighest, S_FALSE);
    case 5:
    case 9:
        return range(1, kWholeMax, S_OK);
    case 7:
        return range(0, first, S_OK);
    case 8:
        return range(0, kWholeMax, S_OK);
    default:
        return range(RangeNaN(), RangeNaN(), E_FAIL);
    }
}

// With a geometry given, sets the sampler up for it and then samples; with null, samples from the
// earlier setup and the kept shape bytes, and "setup" is ignored. The caller must have made room
// for n points and created sampler_ beforehand.
HRESULT GPRandomNumberGenerator::Sample(LONG type, IGeometry* given, LONG n, double setup, LONG& made)
{
    WKSPoint* buffer = points_.Data();
    if (type == kavoGeometryEnvelope) {
        if (given) {
            auto envelope = QueryAs<IEnvelope>(given);
            RETURN_HR_IF_NULL(E_INVALIDARG, envelope);
            WKSEnvelope box{};
            RETURN_IF_FAILED(envelope->QueryCoords(&box.XMin, &box.YMin, &box.XMax, &box.YMax));
            sampler_->EnvelopeSetup(box, setup);
        }
        made = sampler_->CreateRandomEnvelopePoints(n, buffer);
        return S_OK;
    }
    if (given) {
        auto shape = QueryAs<IShapeExport>(given);
        RETURN_HR_IF_NULL(E_NOINTERFACE, shape);
        LONG size = 0;
        // The export takes two calls: the first asks for the size, the second fills the buffer.
        // shapeBytes_ keeps the real length, since the buffer may be larger than the shape.
        RETURN_IF_FAILED(shape->get_ExportSize(kShapeExportFlags, &size));
        RETURN_HR_IF(E_FAIL, size < 0);
        RETURN_IF_FAILED(shape_.Hold(size));
        RETURN_IF_FAILED(shape->ExportShape(kShapeExportFlags, size, shape_.Data(), nullptr));
        shapeBytes_ = size;
        if (type == kavoGeometryPolygon)
            sampler_->PolygonSetup(shape_.Data(), static_cast<std::size_t>(shapeBytes_), setup);
        else
            sampler_->PolylineSetup(setup);
    }
    if (type == kavoGeometryPolygon)
        made = sampler_->CreateRandomPolygonPoints(n, buffer);
    else
        made = sampler_->CreateRandomPolylinePoints(shape_.Data(), static_cast<std::size_t>(shapeBytes_), n, buffer);
    return S_OK;
}

// Returns the points as one array of doubles, x and y in turn, and their number in "made". A null
// geometry samples the remembered one again. A null geometry with count -1 instead frees the
// buffers and forgets the geometry; that call returns before the output pointers are checked, so
// they may be null.
HRESULT GPRandomNumberGenerator::GenerateRandomPoints(IGeometry* geometry, LONG count, double setup, VARIANT* points,
                                                      LONG* made)
{
    if (made)
        *made = 0;
    if (!geometry && count == -1) {
        points_.Free();
        shape_.Free();
        shapeBytes_ = 0;
        geometry_.reset();
        return S_OK;
    }
    // Everything is checked before a given geometry takes the remembered
    // one's place, so that a refused call leaves the next null-geometry call
    // sampling what it sampled before.
    IGeometry* const target = geometry ? geometry : geometry_.get();
    RETURN_HR_IF_NULL(E_INVALIDARG, target);
    RETURN_HR_IF(E_POINTER, !points || !made);
    // Clears what the caller's variant held, so it must be initialized on entry. From here on a
    // failing call leaves it empty.
    RETURN_IF_FAILED(VariantClear(points));
    RETURN_HR_IF(E_INVALIDARG, count < 0);
    kavoGeometryType type = kavoGeometryNull;
    RETURN_IF_FAILED(target->get_GeometryType(&type));
    RETURN_HR_IF(E_INVALIDARG,
                 type != kavoGeometryPolyline && type != kavoGeometryPolygon && type != kavoGeometryEnvelope);
    return Boundary([&]() -> HRESULT {
        if (!sampler_)
            sampler_ = std::make_unique<RandomPoints>(generator_);
        const LONG n = count > kMaxPoints ? kMaxPoints : count;
        // Must come before Sample, which fetches the buffer's address at its start.
        RETURN_IF_FAILED(points_.Hold(n));
        LONG sampled = 0;
        const HRESULT set = Sample(type, geometry, n, setup, sampled);
        if (geometry) {
            // A geometry whose setup failed leaves the sampler with nothing
            // sound to sample again.
            if (FAILED(set))
                geometry_.reset();
            else if (!IsSameObject(geometry, geometry_.get()))
                geometry_ = ComPtr<IGeometry>(geometry);
        }
        RETURN_IF_FAILED(set);
        // A negative number from the sampler is passed on as lack of memory, and no points at all
        // as a plain failure.
        RETURN_HR_IF(E_OUTOFMEMORY, sampled < 0);
        RETURN_HR_IF(E_FAIL, sampled == 0);
        // Two elements a point: 3 points give 6 doubles, x0 y0 x1 y1 x2 y2.
        SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 2 * static_cast<ULONG>(sampled));
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, array);
        {
            // The inner scope ends the access before the array is handed to the caller.
            ArrayAccess access(array);
            if (!access.Data()) {
                // The array is not yet in the variant, so it has to be destroyed here. The access
                // failed, so its destructor does nothing to the destroyed array afterwards.
                SafeArrayDestroy(array);
                return E_FAIL;
            }
            auto* coordinates = static_cast<double*>(access.Data());
            for (LONG i = 0; i < sampled; ++i) {
                coordinates[2 * i] = points_.Data()[i].X;
                coordinates[2 * i + 1] = points_.Data()[i].Y;
            }
        }
        points->vt = VT_ARRAY | VT_R8;
        points->parray = array;
        *made = sampled;
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// Stream and XML forms

HRESULT GPRandomNumberGenerator::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    Seeding read;
    if (FAILED(members::ReadStream(stream, read, Members(), version))) {
        Empty();
        return E_FAIL;
    }
    // The unsigned cast catches negative kinds as well: -1 becomes 4294967295. An unknown kind is
    // replaced by ACM599 here, as Store would refuse it.
    if (static_cast<ULONG>(read.type) > 2)
        read.type = RandomGenerator::ACM599;
    RETURN_IF_FAILED(Store(read.seed, read.type));
    return LoadComplete();
}

HRESULT GPRandomNumberGenerator::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_IF_FAILED(members::WriteStream(stream, Current(), Members(), kStreamVersion, clearDirty));
    return SaveComplete(clearDirty);
}

// An empty value writes its type and the base's part only. The seed goes out as a double, which
// holds each 32-bit seed exactly, 2147483648 included.
HRESULT GPRandomNumberGenerator::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, Identity.name);
    GPValue::Serialize(data);
    if (EmptyFlag())
        return S_OK;
    XmlWriteDouble(data, kSeedElement, static_cast<double>(generator_.Seed()));
    XmlWriteBString(data, kKindElement, BString(kGeneratorNames[static_cast<std::size_t>(generator_.Type())]));
    return S_OK;
}

HRESULT GPRandomNumberGenerator::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return Empty(); // an empty value keeps no seed from before
    // No "Value" is seed 0; one that is no seed fails the reading.
    double number = 0;
    long long seed = 0;
    const HRESULT seedRead = XmlReadDouble(data, kSeedElement, number);
    // S_FALSE stands for a missing element and is accepted; other results fail before Store,
    // leaving the former seed and kind in place.
    RETURN_HR_IF(E_FAIL, seedRead != S_OK && seedRead != S_FALSE);
    RETURN_HR_IF(E_FAIL, seedRead == S_OK && !SeedFrom(number, seed));
    LONG type = RandomGenerator::ACM599;
    BString name;
    // A missing or unknown kind name falls back to ACM599, while SetAsText refuses an unknown one.
    if (XmlReadBString(data, kKindElement, name) == S_OK && GeneratorKindOf(name.view()) >= 0)
        type = GeneratorKindOf(name.view());
    Store(seed, type);
    return S_OK;
}

// ---------------------------------------------------------------------------
// IClone and IDocumentVersionSupport

HRESULT GPRandomNumberGenerator::Assign(IClone* source)
{
    Seeding theirs;
    RETURN_IF_FAILED(members::CopyFrom(source, theirs, Members()));
    // The seed is handed out as 32 bits: 2^31 comes back as -2^31, whose
    // absolute value it is.
    RETURN_IF_FAILED(Store(theirs.seed, theirs.type));
    return GPValue::Assign(source);
}

// Seed and kind are compared first; only when they match does the base decide the answer.
HRESULT GPRandomNumberGenerator::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    bool same = false;
    RETURN_IF_FAILED(members::SameAs(other, Current(), Members(), same));
    if (!same)
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPRandomNumberGenerator::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPRandomNumberGenerator::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithText(this, replacement);
}

// The value and its data type share kSupportedFrom, so that both have the same oldest version.
HRESULT GPRandomNumberGeneratorType::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPRandomNumberGeneratorType::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithStringType(replacement);
}

} // namespace kavo
