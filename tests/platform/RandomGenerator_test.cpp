/*
 * Checks a seeded random generator from three sides: its raw output against formulas worked out
 * beside it, its repeatability, and the limits of its distributions. Sequences are compared in
 * lockstep, so each comparison depends on the draws before it. Parameters outside a distribution's
 * domain are expected to come back as NaN.
 */
#include "oxbase/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(RandomGeneratorTest, FirstDrawsFollowTheKindsFormulas)
{
    RandomGenerator standardC(1, RandomGenerator::STANDARD_C);
    std::uint32_t next = 1;
    for (int i = 0; i < 5; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. From 1 the state
        // becomes 1103527590, and dividing by 65536 gives the 16838 checked below.
        next = next * 1103515245u + 12345u;
        EXPECT_EQ((next / 65536u) % 32768u, standardC.Next()) << i;
    }
    EXPECT_EQ(16838u, RandomGenerator(1, RandomGenerator::STANDARD_C).Next());

    RandomGenerator acm(1, RandomGenerator::ACM599);
    // Seed 1 corresponds to state 5 here; the first product, 3318044705, scaled by 2^32 gives
    // about 0.7725.
    std::uint32_t z = 5;
    for (int i = 0; i < 5; ++i) {
        z *= 663608941u;
        EXPECT_DOUBLE_EQ(z / 4294967296.0, acm.NextUnit()) << i;
    }

    RandomGenerator twister(1, RandomGenerator::MERSENNE_TWISTER);
    std::mt19937 reference(1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reference(), twister.Next()) << i;
}

TEST(RandomGeneratorTest, OneSeedAndKindGiveOneSequenceAndInitializeStartsOver)
{
    for (auto kind : {RandomGenerator::STANDARD_C, RandomGenerator::ACM599, RandomGenerator::MERSENNE_TWISTER}) {
        RandomGenerator a(77, kind);
        RandomGenerator b(77, kind);
        std::vector<double> first;
        for (int i = 0; i < 20; ++i) {
            // Both generators must make the same calls in the same order, since every draw
            // advances the state.
            first.push_back(a.Normal(0, 1));
            EXPECT_EQ(first.back(), b.Normal(0, 1));
            EXPECT_EQ(a.Poisson(4), b.Poisson(4));
        }
        a.Initialize(77, kind);
        EXPECT_EQ(first[0], a.Normal(0, 1));
        EXPECT_EQ(77u, a.Seed());
        EXPECT_EQ(kind, a.Type());
    }
}

TEST(RandomGeneratorTest, DrawsStayInsideTheirRanges)
{
    RandomGenerator g(5, RandomGenerator::STANDARD_C);
    for (int i = 0; i < 200; ++i) {
        const double u = g.Uniform(2, 3);
        EXPECT_TRUE(u >= 2 && u < 3) << u;
        const double n = g.Integer(-2, 2);
        EXPECT_TRUE(n >= -2 && n <= 2 && n == std::trunc(n)) << n;
        EXPECT_LE(g.Binomial(10, 0.5), 10);
        EXPECT_GE(g.Geometric(0.5), 0);
        EXPECT_GT(g.Exponential(2), 0);
        EXPECT_GE(g.NegativeBinomial(3, 0.5), 0);
    }
    // Equal bounds are accepted and give the bound itself, though the half-open range would be
    // empty.
    EXPECT_EQ(4.0, g.Uniform(4, 4));
    EXPECT_EQ(0.0, g.NegativeBinomial(3, 1));
    // The most trials a count holds: the draw's own counting goes past it.
    for (const double p : {0.0, 1e-9, 0.5, 1.0}) {
        const double b = g.Binomial(0x7FFFFFFF, p);
        EXPECT_TRUE(b >= 0 && b <= 0x7FFFFFFF && b == std::trunc(b)) << p << " " << b;
    }
    EXPECT_EQ(0x7FFFFFFF, g.Binomial(0x7FFFFFFF, 1.0));
}

TEST(RandomGeneratorTest, ParametersADrawCannotTakeGiveNaN)
{
    RandomGenerator g;
    const double inf = INFINITY;
    // Finite bounds can still fail: 1e308 - (-1e308) overflows a double to infinity.
    const double values[] = {
        g.Uniform(3, 2),     g.Uniform(-1e308, 1e308), g.Uniform(0, inf), g.Normal(0, -1),
        g.Normal(NAN, 1),    g.Exponential(0),         g.Gamma(0, 1),     g.Gamma(1, -1),
        g.Integer(5, 4),     g.Poisson(0),             g.Poisson(1e12),   g.Binomial(-1, 0.5),
        g.Binomial(4, 1.5),  g.Geometric(0),           g.Geometric(1),    g.Geometric(1e-300),
        g.NegativeBinomial(0, 0.5), g.NegativeBinomial(10, 1e-300),
    };
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_TRUE(std::isnan(values[i])) << i;
}

} // namespace
