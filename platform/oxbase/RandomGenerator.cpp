/*
 * Draws pseudo-random numbers from a choice of distributions, all as doubles, over one of three
 * engines selected with the seed. Each draw checks its arguments, then hands Over a lambda that
 * builds a Boost distribution for that single use and runs it on the selected engine. The engine's
 * state is thus all that carries from one draw to the next, and the same seed, type and order of
 * calls repeat the same results. Arguments out of range give NaN.
 */
#include "oxbase/RandomGenerator.h"

#include <boost/random/binomial_distribution.hpp>
#include <boost/random/exponential_distribution.hpp>
#include <boost/random/gamma_distribution.hpp>
#include <boost/random/geometric_distribution.hpp>
#include <boost/random/negative_binomial_distribution.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/poisson_distribution.hpp>
#include <boost/random/uniform_01.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <cmath>
#include <limits>

namespace {

// The answer to refused arguments; it is returned before the engine is touched, so a refused call
// does not shift the later draws.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest mean a Poisson or negative binomial draw takes, so that its
// results stay well inside 64 bits.
constexpr double kMaxMean = 2147483647.0;

bool Finite(double a) { return std::isfinite(a); }
bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

RandomGenerator::StandardC::result_type RandomGenerator::StandardC::operator()() noexcept
{
    // The low bits of this recurrence repeat with short periods, so the division drops sixteen of
    // them. Results run from 0 to 32767: a state of 1 becomes 1103527590 and yields 16838.
    next = next * 1103515245u + 12345u;
    return (next / 65536u) % 32768u;
}

RandomGenerator::Acm599::result_type RandomGenerator::Acm599::operator()() noexcept
{
    // Multiplier and starting state are both 1 modulo 4, so the state stays so and can never fall
    // to zero, where it would stick.
    z *= 663608941u;
    return z;
}

RandomGenerator::RandomGenerator(ULONG seed, RandomGeneratorType type) noexcept { Initialize(seed, type); }

void RandomGenerator::Initialize(ULONG seed, RandomGeneratorType type) noexcept
{
    seed_ = seed;
    type_ = type;
    // All three engines restart, whichever is selected, so none keeps a state from an earlier
    // seed.
    standardC_.next = seed;
    acm599_.z = 4u * seed + 1u;
    twister_.seed(seed);
}

// Runs the draw over the kind's engine.
template <class Draw>
double RandomGenerator::Over(Draw&& draw)
{
    switch (type_) {
    case STANDARD_C:
        return static_cast<double>(draw(standardC_));
    case MERSENNE_TWISTER:
        return static_cast<double>(draw(twister_));
    // A type outside the enumerators listed here also draws from this engine.
    case ACM599:
    default:
        return static_cast<double>(draw(acm599_));
    }
}

std::uint32_t RandomGenerator::Next() noexcept
{
    // A double holds every 32-bit integer exactly, so the detour through Over loses nothing.
    return static_cast<std::uint32_t>(Over([](auto& engine) { return engine(); }));
}

double RandomGenerator::NextUnit() noexcept
{
    return Over([](auto& engine) { return boost::random::uniform_01<double>()(engine); });
}

double RandomGenerator::Uniform(double low, double high) noexcept
{
    // Two finite bounds can still lie too far apart: -1e308 and 1e308 differ by more than a double
    // holds.
    if (!Finite(low, high) || low > high || !Finite(high - low))
        return kNaN;
    // The distribution excludes its upper bound, so equal bounds would leave it nothing to draw;
    // the engine does not advance here.
    if (low == high)
        return low;
    return Over([&](auto& engine) { return boost::random::uniform_real_distribution<double>(low, high)(engine); });
}

double RandomGenerator::Normal(double mean, double deviation) noexcept
{
    if (!Finite(mean, deviation) || deviation < 0)
        return kNaN;
    return Over([&](auto& engine) { return boost::random::normal_distribution<double>(mean, deviation)(engine); });
}

double RandomGenerator::Exponential(double mean) noexcept
{
    // Boost takes the rate, so a mean of 4 becomes 0.25, and a mean as tiny as 1e-310 is refused
    // because its reciprocal overflows.
    if (!Finite(mean) || mean <= 0 || !Finite(1.0 / mean))
        return kNaN;
    return Over([&](auto& engine) { return boost::random::exponential_distribution<double>(1.0 / mean)(engine); });
}

double RandomGenerator::Gamma(double shape, double scale) noexcept
{
    if (!Finite(shape, scale) || shape <= 0 || scale <= 0)
        return kNaN;
    return Over([&](auto& engine) { return boost::random::gamma_distribution<double>(shape, scale)(engine); });
}

double RandomGenerator::Integer(LONG low, LONG high) noexcept
{
    if (low > high)
        return kNaN;
    // Both ends can be drawn, so equal bounds are valid.
    return Over([&](auto& engine) { return boost::random::uniform_int_distribution<LONG>(low, high)(engine); });
}

double RandomGenerator::Poisson(double mean) noexcept
{
    if (!Finite(mean) || mean <= 0 || mean > kMaxMean)
        return kNaN;
    return Over([&](auto& engine) { return boost::random::poisson_distribution<long long, double>(mean)(engine); });
}

double RandomGenerator::Binomial(LONG trials, double p) noexcept
{
    if (trials < 0 || !Finite(p) || p < 0 || p > 1)
        return kNaN;
    // The distribution counts past its trials, so the count is wider.
    return Over([&](auto& engine) {
        return boost::random::binomial_distribution<long long, double>(trials, p)(engine);
    });
}

double RandomGenerator::Geometric(double p) noexcept
{
    // 1 - p must differ from 1, or the failures before a success overflow.
    if (!Finite(p) || p <= 0 || p >= 1 || std::log(1 - p) >= 0)
        return kNaN;
    return Over([&](auto& engine) { return boost::random::geometric_distribution<long long, double>(p)(engine); });
}

double RandomGenerator::NegativeBinomial(double successes, double p) noexcept
{
    if (!Finite(successes, p) || successes < 1 || successes > kMaxMean || p <= 0 || p > 1)
        return kNaN;
    if (p == 1)
        return 0; // every trial succeeds: no failures
    // A fraction is dropped: 2.7 successes count as 2.
    const auto count = static_cast<long long>(successes);
    // Bounds the expected failures: 3 successes at p = 0.25 give 3 * 0.75 / 0.25 = 9, while a tiny
    // p passes the cap.
    if (static_cast<double>(count) * (1 - p) / p > kMaxMean)
        return kNaN;
    return Over([&](auto& engine) {
        return boost::random::negative_binomial_distribution<long long, double>(count, p)(engine);
    });
}
