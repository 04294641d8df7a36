// The raster demo on the simulated PC: the gradient, the frame loop's
// writes against the retrace, and the run sequence from entry to end.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "raster/raster.h"
#include "sim_support.h"

namespace {

// The blue written on each pass of the frame loop, and whether the pass
// asked for a key; checks every DAC write is 3C8h <- 0, then 3C9h <- 0, 0,
// blue, followed by the one read of 3DAh.
struct Pass {
    int blue;
    bool key_test;
};

std::vector<Pass> passes_of(const Record& r)
{
    std::vector<Pass> passes;
    const auto& t = r.trace;
    size_t i = 0;
    while (i < t.size() && !(t[i].kind == Kind::PortOut && t[i].a == 0x3C8))
        ++i;
    for (; i + 4 < t.size(); ) {
        if (!(t[i].kind == Kind::PortOut && t[i].a == 0x3C8))
            break;
        EXPECT_EQ(t[i].b, 0) << "DAC index at op " << t[i].op;
        for (int k = 1; k <= 3; ++k)
            EXPECT_TRUE(t[i + k].kind == Kind::PortOut && t[i + k].a == 0x3C9)
                << "DAC data write " << k << " at op " << t[i + k].op;
        EXPECT_EQ(t[i + 1].b, 0) << "red";
        EXPECT_EQ(t[i + 2].b, 0) << "green";
        if (!(t[i + 4].kind == Kind::PortIn && t[i + 4].a == 0x3DA))
            break;  // the black of the end sequence
        Pass p{t[i + 3].b, false};
        i += 5;
        if (i < t.size() && t[i].kind == Kind::KeyWaiting) {
            p.key_test = true;
            ++i;
        }
        passes.push_back(p);
    }
    return passes;
}

// Entry n of the gradient as blue: up 1..63, down 62..0.
int entry_blue(int n) { return n <= 63 ? n : 126 - n; }

// The entries a walk from a restart writes: entry 1 six times, then each
// entry five times, entry 1 after entry 126 included.
std::vector<int> walk_from_restart(size_t passes)
{
    std::vector<int> out(6, entry_blue(1));
    for (int n = 2; out.size() < passes; n = n == 126 ? 1 : n + 1)
        out.insert(out.end(), 5, entry_blue(n));
    out.resize(passes);
    return out;
}

std::vector<int> blues(const std::vector<Pass>& passes, size_t from = 0, size_t count = SIZE_MAX)
{
    std::vector<int> out;
    for (size_t i = from; i < passes.size() && out.size() < count; ++i)
        out.push_back(passes[i].blue);
    return out;
}

Record run_bars(Machine m)
{
    return sim::run(m, [] {
        build_gradient();
        run_raster_bars();
    });
}

}  // namespace

TEST(Gradient, EntriesRiseToSixtyThreeAndFallToBlack)
{
    auto r = sim::run(Machine{}, [] {
        build_gradient();
        return std::vector<DacColour>(std::begin(GradientTable), std::end(GradientTable));
    });
    ASSERT_TRUE(r.ended) << r.failure;
    const std::vector<DacColour>& entries = r.value;
    ASSERT_EQ(entries.size(), 126u);
    for (int n = 1; n <= 126; ++n) {
        const DacColour& e = entries[n - 1];
        EXPECT_EQ(e.red, 0) << "red of entry " << n;
        EXPECT_EQ(e.green, 0) << "green of entry " << n;
        EXPECT_EQ(e.blue, entry_blue(n)) << "blue of entry " << n;
    }
    // The turning points, as the eye would check them.
    EXPECT_EQ(entries[0].blue, 1);
    EXPECT_EQ(entries[62].blue, 63);
    EXPECT_EQ(entries[63].blue, 62);
    EXPECT_EQ(entries[124].blue, 1);
    EXPECT_EQ(entries[125].blue, 0);
}

TEST(FrameLoop, WithoutRetraceWalksTheTableOverAndOverAndNeverAsksForAKey)
{
    Machine m;
    m.budget = 5 * 1400;  // about 1,400 passes, past two walks
    Record r = run_bars(m);
    EXPECT_FALSE(r.ended);
    auto passes = passes_of(r);
    ASSERT_GT(passes.size(), 1300u);
    EXPECT_EQ(blues(passes), walk_from_restart(passes.size()));
    for (size_t i = 0; i < passes.size(); ++i)
        ASSERT_FALSE(passes[i].key_test) << "pass " << i + 1;
    EXPECT_TRUE(r.of(Kind::KeyWaiting).empty());
}

TEST(FrameLoop, RetraceOnPassesTenToTwelveRestartsTheWalk)
{
    Machine m;
    m.vga.retrace = [](uint64_t n) { return n >= 10 && n <= 12; };
    m.budget = 5 * 40;
    Record r = run_bars(m);
    auto passes = passes_of(r);
    ASSERT_GE(passes.size(), 28u);
    std::vector<int> expected = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2,       // 1-10
                                 1, 1, 1, 1, 1, 1, 1, 1,             // 11-18
                                 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};      // 19-28
    EXPECT_EQ(blues(passes, 0, 28), expected);
    for (size_t i = 0; i < passes.size(); ++i)
        EXPECT_EQ(passes[i].key_test, i + 1 >= 10 && i + 1 <= 12) << "pass " << i + 1;
}

TEST(FrameLoop, RetraceOnEveryPassWritesEntryOneUntilAKeyWaits)
{
    Machine m;
    m.vga.retrace = [](uint64_t) { return true; };
    m.at_read(0x3DA, 7, [](Machine& mm) { mm.push_key(0x1E61); });
    Record r = run_bars(m);
    ASSERT_TRUE(r.ended) << r.failure;
    auto passes = passes_of(r);
    ASSERT_EQ(passes.size(), 7u);
    for (const Pass& p : passes) {
        EXPECT_EQ(p.blue, 1);
        EXPECT_TRUE(p.key_test);
    }
    EXPECT_EQ(r.keys, std::vector<uint16_t>{0x1E61});
}

TEST(FrameLoop, AKeyAlreadyWaitingEndsTheLoopAtTheFirstRetraceAndStaysWaiting)
{
    Machine m;
    m.push_key(0x3920);
    m.vga.retrace = [](uint64_t n) { return n == 300; };
    Record r = run_bars(m);
    ASSERT_TRUE(r.ended) << r.failure;
    auto passes = passes_of(r);
    EXPECT_EQ(passes.size(), 300u);
    EXPECT_EQ(blues(passes), walk_from_restart(300));
    EXPECT_EQ(r.of(Kind::KeyWaiting).size(), 1u);
    EXPECT_EQ(r.keys, std::vector<uint16_t>{0x3920});
    EXPECT_TRUE(r.of(Kind::KeyTake).empty());
}

TEST(FrameLoop, EveryFrameBeginsItsWalkAtEntryOne)
{
    Machine m;
    // Frames of 1,000 passes with a retrace of 3 passes, a key after four.
    m.vga.retrace = [](uint64_t n) { return n % 1000 >= 997; };
    m.at_read(0x3DA, 3999, [](Machine& mm) { mm.push_key(0x011B); });
    Record r = run_bars(m);
    ASSERT_TRUE(r.ended) << r.failure;
    auto passes = passes_of(r);
    ASSERT_EQ(passes.size(), 3999u);
    for (size_t frame = 1; frame < 4; ++frame) {
        size_t first = frame * 1000;  // the pass after the last retrace pass
        std::vector<int> walk = walk_from_restart(401);
        walk.erase(walk.begin());  // the last retrace pass wrote one of the six
        EXPECT_EQ(blues(passes, first, 400), walk) << "frame " << frame;
    }
}

namespace {

// The globals after passes passes from a restart, by the steps as written:
// the range test, the copy, the advance at a hold count of 6, the count.
struct Steps {
    int index, hold, blue;
};

Steps steps_after(int passes)
{
    Steps s{1, 1, -1};
    for (int k = 0; k < passes; ++k) {
        if (s.index > 126)
            s.index = 1;
        s.blue = entry_blue(s.index);
        if (s.hold == 6) {
            ++s.index;
            s.hold = 1;
        }
        ++s.hold;
    }
    return s;
}

}  // namespace

TEST(FrameLoop, TheGlobalsAtTheKeyTestAreThoseTheStepsLeave)
{
    // The loop keeps its state in registers; code outside it (the key test)
    // sees the globals. Retrace on pass n alone, a key waiting from the
    // start, so the loop ends there: around the first advance, within an
    // entry, at entry 126 and past it (index 127), and after the wrap.
    struct Case {
        uint64_t retrace_pass;
        bool always_retrace;  // key after that many passes, all in retrace
        int since_restart;
    } cases[] = {
        {1, false, 1},     {2, false, 2},     {5, false, 5},     {6, false, 6},
        {7, false, 7},     {11, false, 11},   {12, false, 12},   {626, false, 626},
        {627, false, 627}, {630, false, 630}, {631, false, 631}, {632, false, 632},
        {637, false, 637}, {1262, false, 1262},
        {3, true, 1},  // each retrace pass restarts: one pass since
    };
    struct Globals {
        uint8_t index, hold;
        DacColour colour;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("retrace on pass " + std::to_string(c.retrace_pass) +
                     (c.always_retrace ? " of all" : " alone"));
        Machine m;
        uint64_t n = c.retrace_pass;
        if (c.always_retrace) {
            m.vga.retrace = [](uint64_t) { return true; };
            m.at_read(0x3DA, n, [](Machine& mm) { mm.push_key(0x1C0D); });
        } else {
            m.vga.retrace = [n](uint64_t k) { return k == n; };
            m.push_key(0x1C0D);
        }
        // Nothing changes them between the key test and the return.
        auto r = sim::run(m, [] {
            build_gradient();
            run_raster_bars();
            return Globals{gradient_index, hold_count, current_colour};
        });
        ASSERT_TRUE(r.ended) << r.failure;
        ASSERT_EQ(passes_of(r).size(), n);
        Steps want = steps_after(c.since_restart);
        EXPECT_EQ(r.value.index, want.index) << "gradient_index";
        EXPECT_EQ(r.value.hold, want.hold) << "hold_count";
        EXPECT_EQ(r.value.colour.blue, want.blue) << "current_colour";
        EXPECT_EQ(r.value.colour.red, 0);
        EXPECT_EQ(r.value.colour.green, 0);
    }
}

// --- The whole program ------------------------------------------------------

namespace {

const char* const title_rows[] = {
    "                                 HI EVERYONE !           ",
    "                                 -------------           ",
    "         This is the example for the RASTER EFFECT wrote by VELDRANO",
};
const char* const prompt = "                            Press Any Key To Continue";

// A machine whose retrace comes every 1,000 reads of 3DAh, with a key
// arriving after the n-th read.
Machine machine_with_key_after(uint64_t n, uint8_t startup_attribute = 0x07)
{
    Machine m;
    m.fill_screen(startup_attribute, '#');
    m.video.cursor_column = 10;
    m.video.cursor_row = 12;
    m.vga.retrace = [](uint64_t k) { return k % 1000 == 0; };
    m.at_read(0x3DA, n, [](Machine& mm) { mm.push_key(0x1C0D); });
    return m;
}

}  // namespace

TEST(RasterProgram, TitleScreenInWhiteOnTheStartUpBackground)
{
    for (uint8_t startup : {uint8_t(0x07), uint8_t(0x17), uint8_t(0x9E)}) {
        SCOPED_TRACE("start-up attribute " + std::to_string(startup));
        Record r = sim::run(machine_with_key_after(10, startup));
        ASSERT_TRUE(r.ended) << r.failure;
        uint8_t background = startup & 0x70;
        for (int row = 1; row <= 25; ++row) {
            std::string expected(80, ' ');
            if (row <= 3)
                expected = padded(title_rows[row - 1]);
            if (row == 20)
                expected = padded(prompt);
            EXPECT_EQ(r.row_text(row), expected) << "row " << row;
            for (int col = 1; col <= 80; ++col) {
                // Cells the title wrote, blanks included, are white; the
                // rest kept the cleared screen's start-up attribute.
                size_t length = row <= 3 ? std::string(title_rows[row - 1]).size()
                                : row == 20 ? std::string(prompt).size() : 0;
                uint8_t want = size_t(col) <= length ? uint8_t(background | 0x0F)
                                                     : uint8_t(startup & 0x7F);
                ASSERT_EQ(r.attribute(col, row), want) << "column " << col << " row " << row;
            }
        }
        EXPECT_EQ(r.video.cursor_column, 0);
        EXPECT_EQ(r.video.cursor_row, 20);  // column 1, row 21
    }
}

TEST(RasterProgram, RunSequenceMasksTheTimerThenEndsWithAllLinesOnAndBlack)
{
    Record r = sim::run(machine_with_key_after(2500));
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.port_values(Kind::PortOut, 0x21), (std::vector<uint8_t>{0x01, 0x00}));

    // Order: clear, mask 01h, title, the bars, mask 00h, black, end.
    const auto& t = r.trace;
    auto first = [&](auto pred) {
        for (size_t i = 0; i < t.size(); ++i)
            if (pred(t[i]))
                return i;
        return t.size();
    };
    size_t clear = first([](auto& e) { return e.kind == Kind::Scroll && e.a == 0; });
    size_t mask_on = first([](auto& e) { return e.kind == Kind::PortOut && e.a == 0x21; });
    size_t title = first([](auto& e) { return e.kind == Kind::PutCell; });
    size_t bars = first([](auto& e) { return e.kind == Kind::PortIn && e.a == 0x3DA; });
    ASSERT_LT(clear, mask_on);
    ASSERT_LT(mask_on, title);
    ASSERT_LT(title, bars);
    for (size_t i = bars; i < t.size(); ++i)
        ASSERT_NE(t[i].kind, Kind::PutCell) << "title written during the bars";

    // The end: mask 00h, then 3C8h <- 0, 3C9h <- 0, 0, 0, then the end.
    ASSERT_GE(t.size(), 6u);
    size_t e = t.size() - 6;
    EXPECT_TRUE(t[e].kind == Kind::PortOut && t[e].a == 0x21 && t[e].b == 0x00);
    EXPECT_TRUE(t[e + 1].kind == Kind::PortOut && t[e + 1].a == 0x3C8 && t[e + 1].b == 0);
    for (int k = 2; k <= 4; ++k)
        EXPECT_TRUE(t[e + k].kind == Kind::PortOut && t[e + k].a == 0x3C9 && t[e + k].b == 0);
    EXPECT_EQ(t[e + 5].kind, Kind::Exit);
    EXPECT_EQ(r.dac0[2], 0);
    EXPECT_EQ(r.pic_mask, 0x00);
    EXPECT_EQ(r.keys, std::vector<uint16_t>{0x1C0D});
    EXPECT_FALSE(r.break_hooked) << "the break vector was not put back";
}

TEST(RasterProgram, CtrlBreakDuringTheTitleEndsAtTheNextLineEnd)
{
    // The rows the title's line ends bring the cursor to: 2, 3, 4, 5, 21.
    Record plain = sim::run(machine_with_key_after(10));
    ASSERT_TRUE(plain.ended);
    std::vector<uint64_t> line_end_ops;
    uint64_t bars_op = 0;
    for (const auto& e : plain.trace) {
        if (e.kind == Kind::SetCursor && e.a == 0 && e.b != 0 && e.b != 19)
            line_end_ops.push_back(e.op);
        if (e.kind == Kind::PortIn && e.a == 0x3DA) {
            bars_op = e.op;
            break;
        }
    }
    ASSERT_EQ(line_end_ops.size(), 5u);
    const int rows_after[] = {2, 3, 4, 5, 21};

    ASSERT_LT(line_end_ops.back(), bars_op);
    for (uint64_t op = 1; op <= line_end_ops.back(); ++op) {
        Machine m = machine_with_key_after(10);
        m.at_op(op, [](Machine& mm) { mm.press_ctrl_break(); });
        Record r = sim::run(m);
        ASSERT_TRUE(r.ended) << r.failure;
        SCOPED_TRACE("break at op " + std::to_string(op));
        int k = 0;
        while (k < 5 && line_end_ops[k] < op)
            ++k;
        ASSERT_LT(k, 5);
        int row = rows_after[k];
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_EQ(r.row_text(row).substr(0, 3), "^C ");
        EXPECT_EQ(r.attribute(1, row), 0x0F);
        EXPECT_EQ(r.video.cursor_column, 0);
        EXPECT_EQ(r.video.cursor_row, row);  // the line end after "^C"
        EXPECT_TRUE(r.keys.empty()) << "keyboard buffer not emptied";
        // The timer line is enabled again before the break is reported.
        EXPECT_EQ(r.port_values(Kind::PortOut, 0x21), (std::vector<uint8_t>{0x01, 0x00}));
        EXPECT_EQ(r.pic_mask, 0x00);
        uint64_t unmask = 0, caret = 0;
        for (const auto& e : r.trace) {
            if (e.kind == Kind::PortOut && e.a == 0x21 && e.b == 0x00)
                unmask = e.op;
            if (e.kind == Kind::PutCell && e.c == '^')
                caret = e.op;
        }
        EXPECT_LT(unmask, caret);
        EXPECT_TRUE(r.port_values(Kind::PortIn, 0x3DA).empty()) << "the bars ran";
        EXPECT_TRUE(r.port_values(Kind::PortOut, 0x3C8).empty());
        EXPECT_FALSE(r.break_hooked);
    }
}

TEST(RasterProgram, CtrlBreakDuringTheBarsEndsTheLoopAndReportsAtTheEnd)
{
    Machine m;
    m.vga.retrace = [](uint64_t k) { return k % 1000 == 0; };
    m.at_read(0x3DA, 1500, [](Machine& mm) { mm.press_ctrl_break(); });
    Record r = sim::run(m);
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.exit_code, 255);
    // The break's keystroke ends the loop at the next retrace, then the end
    // sequence runs before the break is reported.
    EXPECT_EQ(r.port_values(Kind::PortIn, 0x3DA).size(), 2000u);
    EXPECT_EQ(r.port_values(Kind::PortOut, 0x21), (std::vector<uint8_t>{0x01, 0x00}));
    EXPECT_EQ(r.dac0[2], 0);
    EXPECT_EQ(r.row_text(21).substr(0, 3), "^C ");
    EXPECT_EQ(r.row_text(20), padded(prompt));
    EXPECT_EQ(r.video.cursor_row, 21);
    EXPECT_EQ(r.of(Kind::KeyTake).size(), 1u) << "the 0000h keystroke is dropped";
    EXPECT_TRUE(r.keys.empty());
    EXPECT_FALSE(r.break_hooked);
}
