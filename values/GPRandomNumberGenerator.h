// The random number generator value, a seed and a generator kind that is
// itself a working generator: it draws numbers from distributions named by
// short texts ("NORMAL 0 1") and random points inside envelopes and
// polygons or along polylines; and its data type.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "oxbase/RandomGenerator.h"
#include "oxbase/String.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "toolrunner/RandomPoints.h"
#include "values/DataType.h"
#include "values/MemberList.h"
#include "values/ValueKinds.h"
#include "veltraxis/IGPRandomNumberGenerator.h"

#include <memory>
#include <vector>

struct IGeometry;

namespace kavo {

// The error a text reader records for a generator kind it does not know.
inline constexpr LONG kMessageUnknownGenerator = 821;

// A buffer that grows by its own rule: only when it holds fewer elements
// than wanted; a positive step grows the capacity by whole steps until it
// exceeds the count, a step of 0 makes it the count, a negative step
// doubles it until it exceeds the count. Capacities above 2^31 - 1 are
// refused.
template <class T>
class GrowableBuffer {
public:
    explicit GrowableBuffer(long long step) noexcept : step_(step) {}

    // E_OUTOFMEMORY when the capacity would pass the limit or memory runs
    // out; the buffer is then as it was.
    HRESULT Hold(long long wanted) noexcept;
    void Free() noexcept { std::vector<T>().swap(data_); }
    T* Data() noexcept { return data_.data(); }
    long long Capacity() const noexcept { return static_cast<long long>(data_.size()); }

private:
    long long step_;
    std::vector<T> data_;
};

// Empty by the base's flag: SetSeed makes it non-empty, Empty empty again
// (seed 0, ACM599, uniform 0 to 1). Text form: the seed and the kind's name
// ("42 MERSENNE_TWISTER"). Stream form version 1: the base's part, the seed
// (32-bit), the kind (32-bit). XML form: type "GPRandomNumberGenerator",
// the seed as "Value" and the kind's name as "GPRandomNumberGenerator".
// The distribution, the buffers and the geometry are neither copied nor
// persisted. Seeds are kept as their absolute value, unsigned, so that the
// seed -2^31 is kept as 2^31 and survives every form.
class GPRandomNumberGenerator final : public Unknown,
                                      public GPValue,
                                      public IGPRandomNumberGenerator,
                                      public IGPRandomNumberGeneratorImpl,
                                      public IDocumentVersionSupport {
    KAVO_INTERFACES(GPRandomNumberGenerator, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPRandomNumberGenerator, IGPRandomNumberGeneratorImpl, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPRandomNumberGeneratorIdentity)

public:
    explicit GPRandomNumberGenerator(IUnknown* outer);

    // IGPValue. SetAsText reads the seed (none is 0) and the kind's name
    // (any case; none is ACM599): error 821 and S_FALSE, the value kept, for
    // another name or a seed that is no whole number within +-2^31.
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPRandomNumberGenerator. GetRandomValue parses a text only when it
    // differs from the last one; a draw whose parameters the distribution
    // cannot take gives NaN and E_INVALIDARG.
    HRESULT get_Seed(LONG* seed) override;
    HRESULT get_GeneratorType(LONG* type) override;
    HRESULT SetSeed(LONG seed, LONG type) override;
    HRESULT Reset() override;
    HRESULT GetRandomValue(BSTR distribution, double* value) override;

    // IGPRandomNumberGeneratorImpl. Point counts above 100000 are cut to
    // 100000; a negative count other than the release call (null geometry,
    // -1) gives E_INVALIDARG, a buffer that cannot grow E_OUTOFMEMORY before
    // anything is sampled.
    HRESULT GenerateRandomPoints(IGeometry* geometry, LONG count, double setup, VARIANT* points,
                                 LONG* made) override;
    HRESULT ParseDistribution(BSTR text, LONG* kind, double* first, double* second, VARIANT_BOOL* whole) override;
    HRESULT GetDistributionRange(LONG kind, double first, double second, double* minimum,
                                 double* maximum) override;

    // IPersistStream. A stream that ends early gives E_FAIL and leaves the
    // value empty; a kind above 2 is read as ACM599. A saved empty value
    // loads as a non-empty one.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IXMLSerialize. A missing seed reads as 0 and one that is no seed
    // fails with E_FAIL; a missing or unknown kind reads as ACM599; an empty
    // value reads as a new one.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the seed and the kind, then the base's part.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // IDocumentVersionSupport: from version 2; older documents receive a
    // GPString with the text.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPRandomNumberGenerator() override;

    // The seed and the kind as the stream form holds them and another
    // generator hands them out: the seed's 32 bits, the kind's number. Its
    // member list makes the stream form, the copy and the comparison.
    struct Seeding {
        LONG seed = 0;
        LONG type = 0;
    };
    static constexpr auto Members()
    {
        using Face = IGPRandomNumberGenerator;
        return std::tuple{
            MemberOf(nullptr, &Seeding::seed, &Face::get_Seed),
            MemberOf(nullptr, &Seeding::type, &Face::get_GeneratorType),
        };
    }
    Seeding Current() const noexcept
    {
        return {static_cast<LONG>(generator_.Seed()), static_cast<LONG>(generator_.Type())};
    }

    // Starts the kind's sequence from the seed's absolute value and makes
    // the value non-empty; E_FAIL for a kind other than 0 to 2.
    HRESULT Store(long long seed, LONG type);
    // The draw of the current distribution.
    double Draw();
    // The points of the sampler for the geometry of that kind.
    HRESULT Sample(LONG type, IGeometry* given, LONG n, double setup, LONG& made);

    String distributionText_;
    LONG distribution_ = 1;
    double first_ = 0.0;
    double second_ = 1.0;
    RandomGenerator generator_{1, RandomGenerator::ACM599};
    GrowableBuffer<WKSPoint> points_{10000};
    GrowableBuffer<BYTE> shape_{20000};
    long long shapeBytes_ = 0;
    ComPtr<IGeometry> geometry_;
    std::unique_ptr<RandomPoints> sampler_;
};

// From version 2; older documents receive a GPStringType.
class GPRandomNumberGeneratorType final
    : public DataType<kGPRandomNumberGeneratorTypeKind, IGPRandomNumberGeneratorType>,
      public IDocumentVersionSupport {
    KAVO_INTERFACES(GPRandomNumberGeneratorType, IGPDataType, IClone, IGPRandomNumberGeneratorType,
                    IDocumentVersionSupport)

public:
    using DataType::DataType;

    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPRandomNumberGeneratorType() override = default;
};

} // namespace kavo
