// The mouse status viewer on the simulated PC: the four driver calls, the
// status rows pass after pass, the Esc test on port 60h, and the ways out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mousestat/mousestat.h"
#include "sim_support.h"

namespace {

constexpr uint8_t esc_make = 0x01;

// What the driver answers to function 3 on one pass: coordinates in its
// own units (8 a text cell) and the button word.
struct Answer {
    uint16_t cx, dx, bx;
};

// Esc typed: its make code comes in at the keyboard controller and the
// keyboard BIOS's interrupt handler reads it and records the keystroke.
void type_esc(Machine& m)
{
    m.controller_byte(esc_make);
    m.bios_reads_byte();
    m.push_key(0x011B);
}

// A machine on which pass k of the status loop reads answers[k - 1] and Esc
// is typed at the end of the last pass. Each pass ends with a look at the
// keyboard BIOS's last keystroke; the answers change before those looks.
// Until the Esc, port 60h shows Esc's release (81h).
Machine machine_for(const std::vector<Answer>& answers, Machine m = {})
{
    auto set = [](Machine& mm, const Answer& a) {
        mm.mouse.x = a.cx;
        mm.mouse.y = a.dx;
        mm.mouse.buttons = a.bx;
    };
    set(m, answers.front());
    m.keyboard.port60 = 0x81;
    for (size_t k = 1; k < answers.size(); ++k)
        m.at_keyboard_took(k, [set, a = answers[k]](Machine& mm) { set(mm, a); });
    m.at_keyboard_took(answers.size(), type_esc);
    return m;
}

// Passes of the status loop: each ends row 5 with the cursor at column 1,
// row 6, where nothing else puts it.
size_t passes(const Record& r)
{
    size_t n = 0;
    for (const auto& e : r.of(Kind::SetCursor))
        n += e.a == 0 && e.b == 5;
    return n;
}

// Function numbers (AX) of the driver calls, with a 'P' for each read of
// port 60h, in order: "0 1 3 3P 2" for two passes ended by Esc.
std::string call_order(const Record& r)
{
    std::string out;
    for (const auto& e : r.trace) {
        if (e.kind == Kind::MouseCall)
            out += (out.empty() ? "" : " ") + std::to_string(e.a);
        if (e.kind == Kind::PortIn && e.a == 0x60)
            out += "P";
    }
    return out;
}

std::string passes_order(size_t passes)
{
    std::string out = "0 1";
    for (size_t i = 0; i < passes; ++i)
        out += " 3";
    return out + "P 2";
}

}  // namespace

// --- The driver calls -------------------------------------------------------

TEST(MouseDriver, ResetReportsADriverWhenTheLowByteOfTheStatusIsNonzero)
{
    struct Case {
        uint16_t status;
        const char* row1;
    } cases[] = {
        {0xFFFF, "Mouse Installed !"},
        {0x0000, "Mouse Driver Not Installed !"},
        {0xFF00, "Mouse Driver Not Installed !"},
        {0x00FF, "Mouse Installed !"},
    };
    for (const Case& c : cases) {
        Machine m = machine_for({{0, 0, 0}});
        m.mouse.reset_status = c.status;
        Record r = sim::run(m);
        ASSERT_TRUE(r.ended) << r.failure;
        EXPECT_EQ(r.row_text(1), padded(c.row1)) << "status " << std::hex << c.status;
        // Whatever the status, the program goes on the same way.
        EXPECT_EQ(call_order(r), passes_order(1)) << "status " << std::hex << c.status;
        EXPECT_EQ(r.exit_code, 0);
    }
}

TEST(MouseDriver, PositionIsInCellsRoundedDownAndButtonsAreTheLowByte)
{
    struct Case {
        Answer in;
        uint16_t x, y, buttons;
    } cases[] = {
        {{639, 199, 0x0000}, 79, 24, 0},
        {{7, 7, 0x0001}, 0, 0, 1},
        {{8, 15, 0x0002}, 1, 1, 2},
        {{320, 96, 0x0103}, 40, 12, 3},    // bits 8-15 are dropped
        {{0, 0, 0x0004}, 0, 0, 4},         // a middle button, as the driver sets it
        {{0xFFFF, 0x8000, 0xFFFF}, 8191, 4096, 255},  // nothing clipped, shifts unsigned
    };
    for (const Case& c : cases) {
        Machine m;
        m.mouse.x = c.in.cx;
        m.mouse.y = c.in.dx;
        m.mouse.buttons = c.in.bx;
        auto r = sim::run(m, [] {
            MouseState s{0xAAAA, 0xAAAA, 0xAA};
            read_mouse_state(s);
            return s;
        });
        ASSERT_TRUE(r.ended) << r.failure;
        SCOPED_TRACE("CX " + std::to_string(c.in.cx) + " DX " + std::to_string(c.in.dx) +
                     " BX " + std::to_string(c.in.bx));
        EXPECT_EQ(r.value.X, c.x);
        EXPECT_EQ(r.value.Y, c.y);
        EXPECT_EQ(r.value.Buttons, c.buttons);
        // Function 3 goes in with every other register 0.
        auto calls = r.of(Kind::MouseCall);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, 3);
        EXPECT_EQ(calls[0].b | calls[0].c | calls[0].d, 0);
    }
}

TEST(MouseDriver, RegistersTheDriverDoesNotAnswerReadZeroNotLeftovers)
{
    // A driver that answers nothing: every field reads 0, whatever ran before.
    Machine m = machine_for({{0, 0, 0}, {0, 0, 0}});
    m.mouse.driver = [](MouseRegisters& regs) {
        if (regs.ax == 0)
            regs = {0xFFFF, 0x7777, 0x7777, 0x7777};  // the reset fills BX and more
    };
    Record r = sim::run(m);
    ASSERT_TRUE(r.ended) << r.failure;
    for (const auto& call : r.of(Kind::MouseCall))
        EXPECT_EQ(call.b | call.c | call.d, 0) << "function " << call.a;
    EXPECT_EQ(r.row_text(3), padded("X = 0"));
    EXPECT_EQ(r.row_text(4), padded("Y = 0"));
    EXPECT_EQ(r.row_text(5), padded("BUTTONS = NONE"));
}

TEST(MouseDriver, NoHandlerBehindTheVectorMeansNoCallAndTheAnswerOfNoDriver)
{
    struct Case {
        const char* what;
        uint32_t vector;
        uint8_t handler_byte;
    } cases[] = {
        {"null vector", 0x00000000, 0x55},
        {"vector at an IRET", 0xF000FF53, 0xCF},
        {"vector at a RETF", 0x0070016C, 0xCB},
        {"vector at a RETF 2", 0x0070016C, 0xCA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        m.mouse.vector = c.vector;
        m.mouse.handler_byte = c.handler_byte;
        // A driver model with a position that must not show.
        m = machine_for({{320, 96, 1}, {639, 199, 3}, {8, 8, 2}}, m);
        Record r = sim::run(m);
        ASSERT_TRUE(r.ended) << r.failure;
        EXPECT_TRUE(r.of(Kind::MouseCall).empty()) << "INT 33h raised";
        EXPECT_EQ(r.row_text(1), padded("Mouse Driver Not Installed !"));
        EXPECT_EQ(r.row_text(3), padded("X = 0"));
        EXPECT_EQ(r.row_text(4), padded("Y = 0"));
        EXPECT_EQ(r.row_text(5), padded("BUTTONS = NONE"));
        EXPECT_EQ(passes(r), 3u);
        EXPECT_EQ(r.exit_code, 0);
    }
}

// --- The status screen --------------------------------------------------------

TEST(StatusScreen, EscAlreadyDownDrawsOnePassAndEnds)
{
    Machine m;
    m.fill_screen(0x1E, '#');  // yellow on blue, the start-up attribute
    m.video.cursor_column = 30;
    m.video.cursor_row = 12;
    m.mouse.x = 320;
    m.mouse.y = 96;
    m.keyboard.port60 = esc_make;
    m.push_key(0x011B);
    Record r = sim::run(m);
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(call_order(r), passes_order(1));
    EXPECT_EQ(r.mouse_shown, 0) << "the mouse cursor is hidden at the end";

    const std::string rows[] = {
        "Mouse Installed !", "\"ESC\" To Exit..", "X = 40", "Y = 12", "BUTTONS = NONE",
    };
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(r.row_text(row), row <= 5 ? padded(rows[row - 1]) : blank_row) << "row " << row;
        for (int col = 1; col <= 80; ++col)
            ASSERT_EQ(r.attribute(col, row), 0x1E) << "column " << col << " row " << row;
    }
    EXPECT_EQ(r.video.cursor_column, 0);
    EXPECT_EQ(r.video.cursor_row, 5);  // column 1, row 6
    EXPECT_EQ(r.keys, std::vector<uint16_t>{0x011B});
    EXPECT_FALSE(r.break_hooked);
}

// The end test. Port 60h shows the PS/2 mouse's bytes too, and the last
// byte of a packet that moves the mouse one count up is 01h: an Esc code
// there counts only when the keyboard BIOS took Esc as its last keystroke,
// or could not take it (buffer full). And the port is read only when the
// controller's status (port 64h) says the byte there has been read: one
// still waiting is the BIOS's, keyboard's or mouse's, whatever it is.
TEST(StatusScreen, EscEndsItWhenTheBiosTookItAndTheStatusSaysTheByteAtThePortWasRead)
{
    const std::vector<uint16_t> full(15, 0x1E61);
    auto then = [](std::function<void(Machine&)> a, std::function<void(Machine&)> b) {
        return [a, b](Machine& m) {
            a(m);
            b(m);
        };
    };
    auto bios_reads = [](Machine& m) { m.bios_reads_byte(); };
    auto esc_repeat = [](Machine& m) {
        m.bios_reads_byte();
        m.push_key(0x011B);
    };
    struct Case {
        const char* what;
        std::vector<uint16_t> typed_before;  // keystrokes the BIOS recorded before the start
        bool read_out;                       // taken out of the buffer again before the start
        uint8_t port60;                      // at the start
        int waiting;                         // 0 read already, 1 the keyboard's byte waits, 2 the mouse's
        std::vector<std::pair<uint64_t, std::function<void(Machine&)>>> events;  // at the n-th end test
        size_t passes;
        std::vector<uint8_t> port60_reads;
        std::vector<uint16_t> keys;  // left in the buffer
    } cases[] = {
        // Waiting at the controller, not yet the BIOS's: the port is left.
        {"Esc's make code waiting, the BIOS takes it two passes on", {}, false, esc_make, 1,
         {{3, esc_repeat}}, 3, {esc_make}, {0x011B}},
        {"Esc held: its repeat waiting behind the Esc recorded", {0x011B}, false, esc_make, 1,
         {{3, esc_repeat}}, 3, {esc_make}, {0x011B, 0x011B}},
        {"a mouse byte 01h waiting behind Esc recorded, then read: it counts, as the port shows", {0x011B}, false, esc_make, 2,
         {{2, bios_reads}}, 2, {esc_make}, {0x011B}},
        {"a mouse byte waiting behind Esc recorded, read, then Esc", {0x011B}, false, 0x08, 2,
         {{2, bios_reads}, {4, type_esc}}, 4, {0x08, 0x08, esc_make}, {0x011B, 0x011B}},
        // Read already: the port shows the last byte, the keyboard's or the mouse's.
        {"Esc taken before the start, read out since", {0x011B}, true, esc_make, 0, {}, 1, {esc_make}, {}},
        {"a mouse byte 01h, nothing typed, then Esc", {}, false, esc_make, 0,
         {{4, type_esc}}, 4, {esc_make}, {0x011B}},
        {"a mouse byte 01h after a key, then Esc", {0x1E61}, false, esc_make, 0,
         {{3, type_esc}}, 3, {esc_make}, {0x1E61, 0x011B}},
        {"a mouse byte 01h after a key read out, then Esc", {0x1C0D}, true, esc_make, 0,
         {{2, type_esc}}, 2, {esc_make}, {0x011B}},
        {"Esc released (81h), Esc the last key, then Esc again", {0x011B}, false, 0x81, 0,
         {{3, type_esc}}, 3, {0x81, 0x81, esc_make}, {0x011B, 0x011B}},
        // Full: the BIOS records nothing, so the port alone decides.
        {"a mouse byte 01h with the buffer full", full, false, esc_make, 0, {}, 1, {esc_make}, full},
        {"Esc into a full buffer", full, false, 0x9E, 0,
         {{3, then([](Machine& m) { m.controller_byte(esc_make); }, bios_reads)}}, 3, {0x9E, 0x9E, esc_make}, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        for (uint16_t key : c.typed_before)
            m.push_key(key);
        if (c.read_out)
            m.keyboard.buffer.clear();
        m.keyboard.port60 = c.port60;
        if (c.waiting)
            m.controller_byte(c.port60, c.waiting == 2);
        for (const auto& [n, action] : c.events)
            m.at_keyboard_took(n, action);
        Record r = sim::run(m);
        ASSERT_TRUE(r.ended) << r.failure;
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(passes(r), c.passes);
        EXPECT_EQ(r.port_values(Kind::PortIn, 0x60), c.port60_reads);
        EXPECT_EQ(r.keyboard_bytes_taken, 0) << "a byte read at port 60h while it waited for the BIOS";
        EXPECT_EQ(r.keys, c.keys);
    }
}

TEST(StatusScreen, EveryPassRewritesRowsThreeToFiveOnlyAndKeysStayInTheBuffer)
{
    Machine m = machine_for({{0, 0, 0}, {8, 16, 1}, {632, 192, 2}, {320, 96, 3}, {16, 8, 0}});
    m.push_key(0x1E61);
    m.at_keyboard_took(2, [](Machine& mm) { mm.push_key(0x3062); });
    Record r = sim::run(m);
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(call_order(r), passes_order(5));

    // Rows 1 and 2 before the first pass; then each pass writes rows 3 to 5,
    // each from column 1 on, every blank behind a value included, and
    // nothing else.
    std::vector<std::vector<std::string>> written(6, std::vector<std::string>(25));
    int pass = 0;
    for (const auto& e : r.trace) {
        if (e.kind == Kind::MouseCall && e.a == 3)
            ++pass;
        if (e.kind != Kind::PutCell)
            continue;
        std::string& text = written[pass][e.b];
        ASSERT_EQ(e.a, text.size()) << "pass " << pass << " row " << e.b + 1 << ": a gap";
        text += char(e.c);
    }
    const std::vector<std::string> labels = {"NONE", "LEFT", "RIGHT", "LEFT AND RIGHT", "NONE"};
    const int xs[] = {0, 1, 79, 40, 2}, ys[] = {0, 2, 24, 12, 1};
    for (int p = 0; p <= 5; ++p) {
        std::vector<std::string> want(25);
        if (p == 0) {
            want[0] = "Mouse Installed !";
            want[1] = "\"ESC\" To Exit..";
        } else {
            want[2] = "X = " + std::to_string(xs[p - 1]) + "  ";
            want[3] = "Y = " + std::to_string(ys[p - 1]) + "  ";
            want[4] = "BUTTONS = " + labels[p - 1] + std::string(14, ' ');
        }
        EXPECT_EQ(written[p], want) << (p ? "pass " + std::to_string(p) : "before the loop");
    }
    EXPECT_EQ(r.of(Kind::Scroll).size(), 1u) << "only the clearing scrolls";
    EXPECT_EQ(r.video.cursor_column, 0);
    EXPECT_EQ(r.video.cursor_row, 5);

    // The keyboard is read only at the port: nothing taken, nothing asked.
    EXPECT_EQ(r.keys, (std::vector<uint16_t>{0x1E61, 0x3062, 0x011B}));
    EXPECT_TRUE(r.of(Kind::KeyTake).empty());
    EXPECT_TRUE(r.of(Kind::KeyWaiting).empty());
}

TEST(StatusScreen, LabelsAndTrailingBlanksAfterASequenceOfPasses)
{
    struct Case {
        const char* what;
        std::vector<Answer> passes;
        const char* row3;
        const char* row4;
        const char* row5;
    } cases[] = {
        {"no button", {{0, 0, 0}}, "X = 0", "Y = 0", "BUTTONS = NONE"},
        {"left", {{0, 0, 1}}, "X = 0", "Y = 0", "BUTTONS = LEFT"},
        {"right", {{0, 0, 2}}, "X = 0", "Y = 0", "BUTTONS = RIGHT"},
        {"both", {{0, 0, 3}}, "X = 0", "Y = 0", "BUTTONS = LEFT AND RIGHT"},
        {"left in the high byte too", {{0, 0, 0xFF01}}, "X = 0", "Y = 0", "BUTTONS = LEFT"},
        {"a first pass outside 0-3", {{0, 0, 4}}, "X = 0", "Y = 0", "BUTTONS = "},
        {"a first pass of 255", {{0, 0, 255}}, "X = 0", "Y = 0", "BUTTONS = "},
        {"1 then 5 keeps the label", {{0, 0, 1}, {0, 0, 5}}, "X = 0", "Y = 0", "BUTTONS = LEFT"},
        {"1, 5, then 0", {{0, 0, 1}, {0, 0, 5}, {0, 0, 0}}, "X = 0", "Y = 0", "BUTTONS = NONE"},
        {"both, then none", {{0, 0, 3}, {0, 0, 0}}, "X = 0", "Y = 0", "BUTTONS = NONE"},
        {"both, middle, left", {{0, 0, 3}, {0, 0, 4}, {0, 0, 1}}, "X = 0", "Y = 0",
         "BUTTONS = LEFT"},
        {"X 79 then 5", {{632, 0, 0}, {40, 0, 0}}, "X = 5", "Y = 0", "BUTTONS = NONE"},
        {"Y 24 then 9, X 10 then 0", {{80, 192, 0}, {0, 72, 0}}, "X = 0", "Y = 9",
         "BUTTONS = NONE"},
        {"bottom right", {{639, 199, 0}}, "X = 79", "Y = 24", "BUTTONS = NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r = sim::run(machine_for(c.passes));
        ASSERT_TRUE(r.ended) << r.failure;
        EXPECT_EQ(passes(r), c.passes.size());
        EXPECT_EQ(r.row_text(3), padded(c.row3));
        EXPECT_EQ(r.row_text(4), padded(c.row4));
        EXPECT_EQ(r.row_text(5), padded(c.row5));
    }
}

TEST(StatusScreen, CtrlBreakEndsAtTheNextLineEndWithTheMouseCursorShown)
{
    Machine m = machine_for({{0, 0, 1}, {80, 8, 2}, {0, 0, 0}});
    m.push_key(0x1E61);
    // At the end of the first pass.
    m.at_keyboard_took(1, [](Machine& mm) { mm.press_ctrl_break(); });
    Record r = sim::run(m);
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(call_order(r), "0 1 3 3") << "hidden, or the loop went on";
    EXPECT_EQ(r.mouse_shown, 1);
    // The line end of the second pass's row 3 reports the break on row 4.
    EXPECT_EQ(r.row_text(3), padded("X = 10"));
    EXPECT_EQ(r.row_text(4).substr(0, 3), "^C=");
    EXPECT_EQ(r.row_text(5), padded("BUTTONS = LEFT"));
    EXPECT_EQ(r.video.cursor_column, 0);
    EXPECT_EQ(r.video.cursor_row, 4);
    EXPECT_TRUE(r.keys.empty()) << "the break handling empties the buffer";
    EXPECT_FALSE(r.break_hooked);
}
