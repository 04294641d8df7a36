// The platform's random generator on the simulated PC: draws stay in their
// range and spread evenly, successive draws are independent, and the
// sequence is fixed by the time of day at the seeding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "sim_support.h"

namespace {

// Ticks since midnight at about 12:00, and the last tick before midnight.
constexpr uint32_t noon = 0x000C0058;
constexpr uint32_t last_tick = 0x001800AF;

// Chi-square against equal counts in every cell.
double chi_square(const std::vector<uint64_t>& counts)
{
    uint64_t total = 0;
    for (uint64_t n : counts)
        total += n;
    double expected = double(total) / double(counts.size());
    double sum = 0;
    for (uint64_t n : counts)
        sum += (double(n) - expected) * (double(n) - expected) / expected;
    return sum;
}

// A bound that an even spread passes with a chance of failing below one in
// a billion (Wilson-Hilferty, six standard deviations), for the degrees of
// freedom of this many cells.
double chi_square_bound(size_t cells)
{
    double df = double(cells - 1);
    double a = 2.0 / (9.0 * df);
    return df * std::pow(1.0 - a + 6.0 * std::sqrt(a), 3.0);
}

// The counts of draws falling in each cell, counted inside the run (the
// trace of every draw would be too long to send back) and handed back as
// its value: the count of each cell, then the count of results outside
// [0, cells). Runs that count keep nothing in the trace.
struct Counts {
    std::vector<uint64_t> cells;
    uint64_t outside = 0;
};

std::vector<uint32_t> counted(std::vector<uint32_t> cells, uint32_t outside)
{
    cells.push_back(outside);
    return cells;
}

Counts counts_of(const std::vector<uint32_t>& value, size_t cells)
{
    EXPECT_EQ(value.size(), cells + 1);
    Counts out;
    out.cells.assign(cells, 0);
    for (size_t i = 0; i < cells && i < value.size(); ++i)
        out.cells[i] = value[i];
    if (value.size() > cells)
        out.outside = value[cells];
    return out;
}

// Seeds at the time of day, then makes draws draws of the range and counts
// the results by value.
Counts draw_counts(uint32_t ticks, uint16_t range, uint32_t draws)
{
    Machine m;
    m.ticks = ticks;
    m.trace_only({});
    auto r = sim::run(m, [range, draws] {
        std::vector<uint32_t> cells(range, 0);
        uint32_t outside = 0;
        random_seed();
        for (uint32_t k = 1; k <= draws; ++k) {
            uint16_t v = random_draw(range);
            if (v < range)
                ++cells[v];
            else
                ++outside;
        }
        return counted(cells, outside);
    });
    EXPECT_TRUE(r.ended) << r.failure;
    return counts_of(r.value, range);
}

// The first draws after seeding at a time of day.
std::vector<uint16_t> sequence(uint32_t ticks, uint16_t range, size_t draws)
{
    Machine m;
    m.ticks = ticks;
    Record r = sim::run(m, [range, draws] {
        random_seed();
        for (size_t k = 0; k < draws; ++k)
            random_draw(range);
    });
    EXPECT_TRUE(r.ended) << r.failure;
    std::vector<uint16_t> out;
    for (const TraceEntry& e : r.of(Kind::Draw))
        out.push_back(e.b);
    return out;
}

}  // namespace

TEST(RandomDraw, StaysBelowTheRangeAndSpreadsEvenlyOverIt)
{
    // The farewell's three ranges, a power of two, and ranges that divide
    // 2^32 unevenly, down to 3 and up to 65,535; at 43,691 a draw reduced
    // from 16 bits would give the values below 21,845 twice as often.
    for (uint16_t range : {2, 3, 200, 256, 320, 43691, 65535}) {
        SCOPED_TRACE("range " + std::to_string(range));
        uint32_t draws = std::max<uint32_t>(300'000, 32u * range);
        Counts c = draw_counts(noon, range, draws);
        EXPECT_EQ(c.outside, 0u);
        for (size_t v = 0; v < c.cells.size(); ++v)
            ASSERT_GT(c.cells[v], 0u) << "never drew " << v;
        EXPECT_LT(chi_square(c.cells), chi_square_bound(range));
    }
}

TEST(RandomDraw, RangesOfZeroAndOneGiveZero)
{
    Record r = sim::run(Machine{}, [] {
        random_seed();
        for (int k = 0; k < 1000; ++k) {
            random_draw(0);
            random_draw(1);
        }
    });
    ASSERT_TRUE(r.ended) << r.failure;
    auto draws = r.of(Kind::Draw);
    ASSERT_EQ(draws.size(), 2000u);
    for (const auto& e : draws)
        ASSERT_EQ(e.b, 0) << "range " << e.a;
}

// Ranges for each path of a draw over a range the compiler knows: 0 and 1,
// powers of two, ranges that divide 2^32 unevenly.
constexpr uint16_t known_ranges[] = {0, 1, 2, 256, 3, 200, 320, 43691, 65535};

template <size_t... i> void draw_known_ranges(std::index_sequence<i...>)
{
    (random_draw(known_ranges[i]), ...);
}

TEST(RandomDraw, ARangeTheCompilerKnowsDrawsAsTheSameRangeGivenAtRunTime)
{
    // The same seed, the ranges once as constants (the inline draw's own
    // paths, as the programs draw) and once through a volatile: the same
    // results, the generator left alike after each.
    auto draws = [](bool known) {
        Machine m;
        m.ticks = noon;
        Record r = sim::run(m, [known] {
            random_seed();
            for (int k = 0; k < 100; ++k) {
                if (known) {
                    draw_known_ranges(std::make_index_sequence<std::size(known_ranges)>());
                } else {
                    for (uint16_t range : known_ranges) {
                        volatile uint16_t unknown = range;
                        random_draw(unknown);
                    }
                }
            }
        });
        EXPECT_TRUE(r.ended) << r.failure;
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const TraceEntry& e : r.of(Kind::Draw))
            out.emplace_back(uint16_t(e.a), uint16_t(e.b));
        return out;
    };
    auto known = draws(true);
    ASSERT_EQ(known.size(), 100 * std::size(known_ranges));
    EXPECT_EQ(known, draws(false));
}

TEST(RandomDraw, SuccessiveDrawsAreIndependent)
{
    // Pairs of successive draws (as x and y of a pixel are) over a grid of
    // 16 x 16 cells, and the draws of the farewell's pattern 320, 200, 256
    // in cells of 40 x 25 x 32, each cell as likely as any other.
    Machine m;
    m.ticks = noon;
    m.trace_only({});
    auto pairs = sim::run(m, [] {
        std::vector<uint32_t> cells(256, 0);
        random_seed();
        for (uint32_t k = 1; k <= 200'000; ++k) {
            uint16_t a = random_draw(16);
            uint16_t b = random_draw(16);
            ++cells[a * 16 + b];
        }
        return counted(cells, 0);
    });
    ASSERT_TRUE(pairs.ended) << pairs.failure;
    EXPECT_LT(chi_square(counts_of(pairs.value, 256).cells), chi_square_bound(256));

    auto triples = sim::run(m, [] {
        std::vector<uint32_t> cells(512, 0);
        random_seed();
        for (uint32_t k = 1; k <= 200'000; ++k) {
            uint16_t x = random_draw(320);
            uint16_t y = random_draw(200);
            uint16_t colour = random_draw(256);
            ++cells[(x / 40) * 64 + (y / 25) * 8 + colour / 32];
        }
        return counted(cells, 0);
    });
    ASSERT_TRUE(triples.ended) << triples.failure;
    EXPECT_LT(chi_square(counts_of(triples.value, 512).cells), chi_square_bound(512));
}

TEST(RandomSeed, TheTimeOfDayFixesTheSequenceAndAnotherTimeGivesAnother)
{
    // Midnight and the last tick of the day included: neither may leave the
    // generator stuck.
    const uint32_t times[] = {0, 1, 2, 0x10000, noon, noon + 1, last_tick};
    std::vector<std::vector<uint16_t>> seen;
    for (uint32_t ticks : times) {
        SCOPED_TRACE("ticks " + std::to_string(ticks));
        std::vector<uint16_t> s = sequence(ticks, 65535, 64);
        ASSERT_EQ(s.size(), 64u);
        EXPECT_EQ(sequence(ticks, 65535, 64), s) << "the same time gave another sequence";
        size_t distinct = 0;
        for (size_t k = 0; k < s.size(); ++k)
            distinct += std::find(s.begin(), s.begin() + k, s[k]) == s.begin() + k;
        EXPECT_GT(distinct, 60u) << "the generator is stuck";
        for (const auto& other : seen)
            EXPECT_NE(s, other) << "two times of day gave the same sequence";
        seen.push_back(s);
    }
}

TEST(RandomSeed, RunsStartedTicksApartBeginUnrelatedSequences)
{
    // The first draw of 8,192 runs started one tick after another from
    // midnight on, where a time of day taken as it is would give near
    // equal starts: as evenly spread as 8,192 draws of one sequence.
    auto r = sim::run(Machine{}, [] {
        std::vector<uint32_t> first(256, 0), second(256, 0);
        for (uint32_t ticks = 0; ticks < 8192; ++ticks) {
            sim::current().ticks = ticks;
            random_seed();
            ++first[random_draw(256)];
            ++second[random_draw(256)];
        }
        std::vector<uint32_t> both(first);
        both.insert(both.end(), second.begin(), second.end());
        return counted(both, 0);
    });
    ASSERT_TRUE(r.ended) << r.failure;
    Counts c = counts_of(r.value, 512);
    std::vector<uint64_t> first(c.cells.begin(), c.cells.begin() + 256);
    std::vector<uint64_t> second(c.cells.begin() + 256, c.cells.end());
    EXPECT_LT(chi_square(first), chi_square_bound(256)) << "first draws";
    EXPECT_LT(chi_square(second), chi_square_bound(256)) << "second draws";
}
