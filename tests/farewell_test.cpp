// The farewell screen on the simulated PC: the drawing loop's draws and
// stores, the key wait, the closing line, and Ctrl-Break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "farewell/farewell.h"
#include "platform.h"
#include "sim_support.h"

namespace {

constexpr size_t pixel_count = 65535;

struct Pixel {
    uint16_t x, y, colour;
    uint16_t offset, value;  // the store
    uint64_t op;             // and its operation
};

// A run cut into its phases. Checks on the way that the drawing is nothing
// but groups of three draws (320, 200, 256) each followed by the store they
// give, that the key polls follow it with nothing in between, and that mode
// 03h comes right after the last poll.
struct Phases {
    std::vector<Pixel> pixels;
    std::vector<TraceEntry> polls;
    uint64_t last_store_op = 0;
    size_t text_mode = 0;  // index of the mode 03h set in the trace
};

Phases phases_of(const Record& r)
{
    Phases p;
    const auto& t = r.trace;
    size_t i = 0;
    while (i < t.size() && !(t[i].kind == Kind::SetMode && t[i].a == 0x13))
        ++i;
    if (i == t.size()) {
        ADD_FAILURE() << "mode 13h never set";
        return p;
    }
    ++i;
    const uint16_t ranges[3] = {320, 200, 256};
    while (i < t.size() && t[i].kind == Kind::Draw) {
        if (i + 3 >= t.size()) {
            ADD_FAILURE() << "the trace ends inside pass " << p.pixels.size() + 1;
            return p;
        }
        for (int k = 0; k < 3; ++k) {
            if (t[i + k].kind != Kind::Draw || t[i + k].a != ranges[k]) {
                ADD_FAILURE() << "pass " << p.pixels.size() + 1 << ": draw " << k + 1
                              << " is not a draw in [0, " << ranges[k] << ")";
                return p;
            }
        }
        const TraceEntry& store = t[i + 3];
        if (store.kind != Kind::Store) {
            ADD_FAILURE() << "pass " << p.pixels.size() + 1 << ": no store after the draws";
            return p;
        }
        p.pixels.push_back({t[i].b, t[i + 1].b, t[i + 2].b, store.a, store.b, store.op});
        p.last_store_op = store.op;
        i += 4;
    }
    while (i < t.size() && t[i].kind == Kind::KeyWaiting)
        p.polls.push_back(t[i++]);
    if (i == t.size() || !(t[i].kind == Kind::SetMode && t[i].a == 0x03))
        ADD_FAILURE() << "mode 03h does not follow the key wait";
    p.text_mode = i;
    return p;
}

std::vector<uint8_t> modes_set(const Record& r)
{
    std::vector<uint8_t> out;
    for (const TraceEntry& e : r.of(Kind::SetMode))
        out.push_back(uint8_t(e.a));
    return out;
}

// The ops at which the drawing ends and the closing line begins, from a run
// with a key typed ahead: the program does the same operations up to there
// whatever else a test scripts later.
struct Landmarks {
    uint64_t last_store = 0;
    uint64_t first_cell = 0;
};

Landmarks landmarks()
{
    Machine m;
    m.push_key(0x1C0D);
    Record r = sim::run(m);
    EXPECT_TRUE(r.ended) << r.failure;
    Landmarks l;
    l.last_store = phases_of(r).last_store_op;
    auto cells = r.of(Kind::PutCell);
    if (!cells.empty())
        l.first_cell = cells.front().op;
    return l;
}

}  // namespace

TEST(FarewellProgram, DrawsExactly65535PixelsThreeDrawsEachThenAKeyTypedAheadEndsTheWait)
{
    Machine m;
    m.push_key(0x3920);  // typed before the program started
    Record r = sim::run(m);
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.exit_code, 0);
    Phases p = phases_of(r);
    ASSERT_EQ(p.pixels.size(), pixel_count) << "the waiting key cut the drawing short";
    EXPECT_EQ(r.of(Kind::Draw).size(), 3 * pixel_count);
    EXPECT_EQ(r.of(Kind::Store).size(), pixel_count);
    for (size_t n = 0; n < p.pixels.size(); ++n) {
        const Pixel& px = p.pixels[n];
        ASSERT_LT(px.x, 320) << "pass " << n + 1;
        ASSERT_LT(px.y, 200) << "pass " << n + 1;
        ASSERT_LT(px.colour, 256) << "pass " << n + 1;
        ASSERT_EQ(px.offset, 320 * px.y + px.x) << "pass " << n + 1;
        ASSERT_LT(px.offset, 64000) << "pass " << n + 1;
        ASSERT_EQ(px.value, px.colour) << "pass " << n + 1;
        // Nothing else reaches the machine between the stores.
        ASSERT_EQ(px.op, p.pixels[0].op + n) << "pass " << n + 1;
    }
    // The key was waiting: one poll, and it stays for whatever reads next.
    ASSERT_EQ(p.polls.size(), 1u);
    EXPECT_EQ(p.polls[0].b, 1);
    EXPECT_EQ(r.of(Kind::KeyWaiting).size(), 1u) << "polled outside the key wait";
    EXPECT_TRUE(r.of(Kind::KeyTake).empty());
    EXPECT_EQ(r.keys, std::vector<uint16_t>{0x3920});
    EXPECT_EQ(modes_set(r), (std::vector<uint8_t>{0x13, 0x03}));
    EXPECT_FALSE(r.break_hooked);
}

TEST(FarewellProgram, ThePixelsFollowOneSequenceSeededOnceFromTheTimeOfDay)
{
    auto field = [](uint32_t ticks) {
        Machine m;
        m.ticks = ticks;
        m.push_key(0x1C0D);
        Record r = sim::run(m);
        EXPECT_TRUE(r.ended) << r.failure;
        std::vector<uint16_t> draws;
        for (const TraceEntry& e : r.of(Kind::Draw))
            draws.push_back(e.b);
        return draws;
    };
    const uint32_t noon = 0x000C0058;  // ticks at about 12:00
    std::vector<uint16_t> program = field(noon);
    ASSERT_EQ(program.size(), 3 * pixel_count);

    // What one seeding and draws of 320, 200, 256 in turn give at that time.
    Machine m;
    m.ticks = noon;
    Record reference = sim::run(m, [] {
        random_seed();
        for (size_t n = 0; n < pixel_count; ++n) {
            random_draw(320);
            random_draw(200);
            random_draw(256);
        }
    });
    std::vector<uint16_t> expected;
    for (const TraceEntry& e : reference.of(Kind::Draw))
        expected.push_back(e.b);
    EXPECT_TRUE(program == expected) << "not the one sequence of a single seeding";

    EXPECT_TRUE(field(noon) == program) << "the same time of day drew another field";
    EXPECT_FALSE(field(noon + 1) == program) << "a tick later drew the same field";
    EXPECT_FALSE(field(0) == program);
}

TEST(FarewellProgram, KnownTimesOfDayDrawKnownFields)
{
    // Pixels and the generator's state after the field, pinned: a faster
    // generator that draws another field, or makes a step more or less,
    // fails here. At noon no draw is rejected; at the other two times one
    // x draw or one y draw is, and drawn again from the next step.
    struct Pin {
        size_t pass;
        uint16_t x, y, colour;
    };
    struct Case {
        uint32_t ticks;
        std::vector<Pin> pins;
        uint32_t state;  // after the 196,605 draws and the redraws
    } cases[] = {
        {0x000C0058, {{1, 168, 104, 77}, {2, 282, 35, 133}, {3, 128, 12, 160}, {65535, 234, 159, 20}},
         0x14B924DE},
        {0x000C027F,  // x of pass 37,918 drawn again: 196,606 steps
         {{1, 209, 150, 126}, {37917, 72, 143, 59}, {37918, 314, 146, 198}, {37919, 216, 186, 137},
          {65535, 4, 75, 105}},
         0x693F4610},
        {0x000C07D0,  // y of pass 31,413 drawn again
         {{1, 198, 72, 149}, {31412, 214, 46, 248}, {31413, 240, 53, 215}, {31414, 82, 173, 149},
          {65535, 59, 60, 135}},
         0x87B96693},
    };
    struct After {
        uint32_t state;
        uint16_t counter;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ticks " + std::to_string(c.ticks));
        Machine m;
        m.ticks = c.ticks;
        auto r = sim::run(m, [] {
            set_graphics_mode();
            random_seed();
            draw_field();
            return After{random_state, loop_counter};
        });
        ASSERT_TRUE(r.ended) << r.failure;
        auto draws = r.of(Kind::Draw);
        ASSERT_EQ(draws.size(), 3 * pixel_count);
        EXPECT_EQ(r.of(Kind::Store).size(), pixel_count);
        for (const Pin& pin : c.pins) {
            const TraceEntry* d = &draws[3 * (pin.pass - 1)];
            EXPECT_EQ(d[0].b, pin.x) << "pass " << pin.pass;
            EXPECT_EQ(d[1].b, pin.y) << "pass " << pin.pass;
            EXPECT_EQ(d[2].b, pin.colour) << "pass " << pin.pass;
        }
        EXPECT_EQ(r.value.state, c.state) << "random_state";
        EXPECT_EQ(r.value.counter, pixel_count) << "loop_counter";
    }
}

TEST(FarewellProgram, KeyWaitPollsBackToBackUntilAKeyArrivesAndLeavesItThere)
{
    Landmarks at = landmarks();
    ASSERT_GT(at.last_store, 65535u);
    for (uint64_t later : {1u, 2u, 500u}) {
        SCOPED_TRACE("key " + std::to_string(later) + " ops after the last store");
        Machine m;
        m.at_op(at.last_store + later, [](Machine& mm) { mm.push_key(0x1E61); });
        Record r = sim::run(m);
        ASSERT_TRUE(r.ended) << r.failure;
        Phases p = phases_of(r);
        ASSERT_EQ(p.pixels.size(), pixel_count);
        ASSERT_EQ(p.polls.size(), later);
        for (size_t k = 0; k < p.polls.size(); ++k) {
            EXPECT_EQ(p.polls[k].op, at.last_store + 1 + k) << "something between the polls";
            EXPECT_EQ(p.polls[k].b, k + 1 == p.polls.size()) << "poll " << k + 1;
        }
        EXPECT_EQ(r.trace[p.text_mode].op, at.last_store + later + 1);
        EXPECT_TRUE(r.of(Kind::KeyTake).empty());
        EXPECT_EQ(r.keys, std::vector<uint16_t>{0x1E61});
        EXPECT_EQ(r.exit_code, 0);
    }
}

TEST(FarewellProgram, ClosingLineOnTheFreshTextScreenInTheStartUpAttribute)
{
    const std::vector<std::string> one_line = {farewell_message};
    struct Case {
        const char* name;
        uint8_t start_mode;
        uint8_t fill;        // the start-up screen's attribute
        uint8_t attribute;   // the closing line's
        std::vector<uint8_t> modes;
        std::vector<std::string> rows;  // the final screen's from row 1 on
        uint8_t cursor_row;             // 0-based
    } cases[] = {
        {"80 columns", 0x03, 0x1E, 0x1E, {0x13, 0x03}, one_line, 2},
        {"blinking start-up attribute", 0x03, 0x9E, 0x1E, {0x13, 0x03}, one_line, 2},
        {"monochrome text", 0x07, 0x70, 0x70, {0x13, 0x03}, one_line, 2},
        {"started in graphics", 0x12, 0x00, 0x07, {0x03, 0x13, 0x03}, one_line, 2},
        // The console's window stays 40 columns wide back in mode 03h.
        {"40 columns", 0x01, 0x2F, 0x2F, {0x13, 0x03},
         {farewell_message.substr(0, 40), farewell_message.substr(40)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.set_mode(c.start_mode);
        if (!m.video.text.empty()) {
            m.fill_screen(c.fill, '#');
            m.video.cursor_column = 7;
            m.video.cursor_row = 11;
        }
        m.push_key(0x011B);
        Record r = sim::run(m);
        ASSERT_TRUE(r.ended) << r.failure;
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(modes_set(r), c.modes);
        EXPECT_EQ(r.video.mode, 0x03);
        ASSERT_EQ(r.video.columns, 80);
        std::vector<std::string> rows = c.rows;
        rows.resize(25);
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(r.row_text(row), padded(rows[row - 1])) << "row " << row;
            for (int col = 1; col <= 80; ++col) {
                // The message's cells take the start-up attribute; the rest
                // stay as the mode set blanked them.
                bool written = size_t(col) <= rows[row - 1].size();
                ASSERT_EQ(r.attribute(col, row), written ? c.attribute : 0x07)
                    << "column " << col << " row " << row;
            }
        }
        EXPECT_EQ(r.video.cursor_column, 0);
        EXPECT_EQ(r.video.cursor_row, c.cursor_row);
        EXPECT_EQ(r.keys, std::vector<uint16_t>{0x011B});
    }
}

TEST(FarewellProgram, CtrlBreakAnywhereTakesEffectAfterTheMessageAndItsLineEnd)
{
    Landmarks at = landmarks();
    ASSERT_GT(at.first_cell, at.last_store);
    struct Case {
        const char* name;
        uint64_t op;
        bool key_typed_ahead;
        size_t polls;
    } cases[] = {
        {"at the first store", at.last_store - pixel_count + 1, false, 1},
        {"in the middle of the drawing", at.last_store - 30000, false, 1},
        {"at the last store", at.last_store, false, 1},
        {"in the key wait", at.last_store + 200, false, 200},
        {"in the closing line", at.first_cell + 10, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.fill_screen(0x2F);
        if (c.key_typed_ahead)
            m.push_key(0x1C0D);
        m.at_op(c.op, [](Machine& mm) { mm.press_ctrl_break(); });
        Record r = sim::run(m);
        ASSERT_TRUE(r.ended) << r.failure;
        EXPECT_EQ(r.exit_code, 255);
        Phases p = phases_of(r);
        EXPECT_EQ(p.pixels.size(), pixel_count) << "the break cut the drawing short";
        // The break's 0000h keystroke ends the wait at once.
        ASSERT_EQ(p.polls.size(), c.polls);
        EXPECT_EQ(p.polls.back().b, 1);
        // The message and its line end, then "^C" and a line end on row 2;
        // the second line end of the message is never written.
        EXPECT_EQ(r.row_text(1), padded(farewell_message));
        EXPECT_EQ(r.row_text(2), padded("^C"));
        EXPECT_EQ(r.attribute(1, 2), 0x2F);
        EXPECT_EQ(r.attribute(2, 2), 0x2F);
        EXPECT_EQ(r.row_text(3), padded(""));
        EXPECT_EQ(r.video.cursor_column, 0);
        EXPECT_EQ(r.video.cursor_row, 2);
        auto taken = r.of(Kind::KeyTake);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].b, 0x0000);
        EXPECT_TRUE(r.keys.empty());
        EXPECT_FALSE(r.break_hooked);
    }
}
