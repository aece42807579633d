// The foundation library's random number generator: a seed and one of three
// engines, and nine distributions drawn over it. One seed and kind always
// give one sequence, on every platform: the engines are written out here
// (the Mersenne Twister is the standard one) and the distributions are
// Boost.Random's, whose algorithms do not change with the standard library.
//
//   STANDARD_C        the C standard's example generator: next = next *
//                     1103515245 + 12345 (mod 2^32), drawing (next / 65536)
//                     mod 32768, from next = seed
//   ACM599            the multiplicative congruential generator of ACM
//                     Algorithm 599: z = 663608941 * z (mod 2^32), from
//                     z = 4 * seed + 1, drawing z (u = z / 2^32)
//   MERSENNE_TWISTER  std::mt19937 seeded with the seed
//
// A draw whose parameters the distribution cannot take (not finite, out of
// its range, or giving results beyond what a draw can hold) gives a quiet
// NaN and leaves the engine as it was.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <random>

class RandomGenerator {
public:
    enum RandomGeneratorType : LONG { STANDARD_C = 0, ACM599 = 1, MERSENNE_TWISTER = 2 };

    RandomGenerator(ULONG seed = 1, RandomGeneratorType type = ACM599) noexcept;

    // Starts the kind's sequence from the seed.
    void Initialize(ULONG seed, RandomGeneratorType type) noexcept;
    ULONG Seed() const noexcept { return seed_; }
    RandomGeneratorType Type() const noexcept { return type_; }

    // The engine's next raw number, and the same as a double in [0, 1).
    std::uint32_t Next() noexcept;
    double NextUnit() noexcept;

    // Continuous: uniform in [low, high) (low itself when they are equal),
    // normal, exponential of the mean, gamma of shape and scale.
    double Uniform(double low, double high) noexcept;
    double Normal(double mean, double deviation) noexcept;
    double Exponential(double mean) noexcept;
    double Gamma(double shape, double scale) noexcept;
    // Whole numbers, as doubles: uniform in [low, high], Poisson of the
    // mean, successes of trials with probability p, failures before the
    // first success (geometric), failures before the successes' count-th
    // success (negative binomial).
    double Integer(LONG low, LONG high) noexcept;
    double Poisson(double mean) noexcept;
    double Binomial(LONG trials, double p) noexcept;
    double Geometric(double p) noexcept;
    double NegativeBinomial(double successes, double p) noexcept;

    // The engines, for the distributions: each gives 32-bit numbers in
    // [min(), max()].
    struct StandardC {
        using result_type = std::uint32_t;
        static constexpr result_type min() { return 0; }
        static constexpr result_type max() { return 32767; }
        result_type operator()() noexcept;
        std::uint32_t next = 1;
    };
    struct Acm599 {
        using result_type = std::uint32_t;
        static constexpr result_type min() { return 0; }
        static constexpr result_type max() { return 0xFFFFFFFFu; }
        result_type operator()() noexcept;
        std::uint32_t z = 5;
    };

private:
    template <class Draw>
    double Over(Draw&& draw);

    ULONG seed_ = 1;
    RandomGeneratorType type_ = ACM599;
    StandardC standardC_;
    Acm599 acm599_;
    std::mt19937 twister_;
};
