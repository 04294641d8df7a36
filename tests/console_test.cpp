// The text console and its break handling on the simulated PC, driven by
// small entries in place of a program.
#include <gtest/gtest.h>

#include <string>

#include "platform.h"
#include "sim_support.h"

namespace {

// The first n characters of a 1-based row; a blank at the end of an expected text also shows that
// the output stopped there.
std::string row_start(const Record& r, int row, size_t n) { return r.row_text(row).substr(0, n); }

}  // namespace

TEST(ConsoleStartUp, TextModeIsKeptAndTheAttributeComesFromTheCellUnderTheCursor)
{
    Machine m;
    m.fill_screen(0x9E, 'x');  // blinking yellow on blue
    // Cursor positions in the machine count from 0, while row_text and attribute count from 1:
    // column 5, row 7 here is attribute(6, 8) below, and the final column 7 is 5 plus the two
    // characters written.
    m.video.cursor_column = 5;
    m.video.cursor_row = 7;
    Record r = sim::run(m, [] { console_write("ab"); });
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_TRUE(r.of(Kind::SetMode).empty());
    // Columns 5 to 8: the two written cells with an untouched neighbour on each side.
    EXPECT_EQ(r.row_text(8).substr(4, 4), "xabx");
    EXPECT_EQ(r.attribute(6, 8), 0x1E) << "bit 7 of the start-up attribute is cleared";
    EXPECT_EQ(r.attribute(8, 8), 0x9E) << "cells not written keep theirs";
    EXPECT_EQ(r.video.cursor_column, 7);
}

TEST(ConsoleStartUp, GraphicsModesGetModeThreeBeforeTheProgramRuns)
{
    for (uint8_t mode : {uint8_t(0x13), uint8_t(0x04), uint8_t(0x12)}) {
        Machine m;
        m.set_mode(mode);
        Record r = sim::run(m, [] { console_write("hi"); });
        ASSERT_TRUE(r.ended) << r.failure;
        auto sets = r.of(Kind::SetMode);
        ASSERT_EQ(sets.size(), 1u) << "mode " << int(mode);
        EXPECT_EQ(sets[0].a, 0x03);
        EXPECT_EQ(r.video.columns, 80);
        EXPECT_EQ(row_start(r, 1, 3), "hi ");
        EXPECT_EQ(r.attribute(1, 1), 0x07);
    }
    for (uint8_t mode : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x02), uint8_t(0x07)}) {
        Machine m;
        m.set_mode(mode);
        // The entry does nothing, so a mode set in the trace could come only from start-up or
        // program end.
        Record r = sim::run(m, [] {});
        EXPECT_TRUE(r.of(Kind::SetMode).empty()) << "text mode " << int(mode);
    }
}

TEST(ConsoleStartUp, AnotherPageShownGivesWayToPageZeroBeforeTheFirstOutput)
{
    for (uint8_t page : {uint8_t(0), uint8_t(1), uint8_t(7)}) {
        SCOPED_TRACE("page " + std::to_string(page) + " shown");
        Machine m;
        m.fill_screen(0x1E, 'x');
        m.video.page = page;
        Record r = sim::run(m, [] {
            console_clear();
            console_write("hi");
        });
        ASSERT_TRUE(r.ended) << r.failure;
        auto pages = r.of(Kind::SetPage);
        if (page == 0) {
            EXPECT_TRUE(pages.empty()) << "page 0 shown already";
        } else {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0].a, 0);
            // The op numbers give the order in the trace: the page change has to come before the
            // first scroll, which is how the clear shows up there. With no scroll recorded, at(0)
            // throws instead of reading past the end.
            EXPECT_LT(pages[0].op, r.of(Kind::Scroll).at(0).op) << "page 0 after the clear";
        }
        EXPECT_TRUE(r.of(Kind::SetMode).empty());
        EXPECT_EQ(r.video.page, 0);
        // The clear blanked the page the text went into.
        EXPECT_EQ(row_start(r, 1, 4), "hi  ");
        // Column 3 lies past the text, so its 1Eh comes from the clear, which blanks in the
        // attribute found at start-up.
        EXPECT_EQ(r.attribute(3, 1), 0x1E);
    }
}

TEST(Console, ClearPlaceAndForeground)
{
    Machine m;
    m.fill_screen(0x4E, '#');  // yellow on red
    Record r = sim::run(m, [] {
        console_clear();
        console_set_foreground(0x19);  // only bits 0-3 count
        console_place_cursor(3, 2);
        console_write("A");
        // Each of these four calls breaks one bound: column 0, column 81, row 26 and row 0. The
        // cursor stays behind the "A", so the "B" lands in column 4 of row 2.
        console_place_cursor(0, 5);   // out of the window: stays
        console_place_cursor(81, 5);
        console_place_cursor(5, 26);
        console_place_cursor(5, 0);
        console_write("B");
        console_place_cursor(80, 25);
        // Writing nothing in the last cell must neither move the cursor nor scroll, so it is still
        // at 79, 24 counted from 0.
        console_write("");
    });
    ASSERT_TRUE(r.ended) << r.failure;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            // Only the two written cells change: 19h is cut to foreground 9 and the background 4
            // stays, giving 49h. The ASSERT stops at the first wrong cell instead of reporting up
            // to 2000 of them.
            bool written = row == 2 && (col == 3 || col == 4);
            ASSERT_EQ(r.attribute(col, row), written ? 0x49 : 0x4E) << col << "," << row;
        }
    EXPECT_EQ(row_start(r, 2, 5), "  AB ");
    EXPECT_EQ(r.video.cursor_column, 79);
    EXPECT_EQ(r.video.cursor_row, 24);
}

TEST(Console, NumbersInDecimal)
{
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {{0, "0"},       {7, "7"},           {79, "79"},          {65535, "65535"},
                 {-1, "-1"},     {-32768, "-32768"}, {2147483647, "2147483647"},
                 {INT32_MIN, "-2147483648"}};
    // A fresh machine for each value puts the number at the start of row 1, and the bar behind it
    // shows that no padding follows. INT32_MIN is among the cases because its magnitude does not
    // fit in an int32_t.
    for (const Case& c : cases) {
        Record r = sim::run(Machine{}, [c] {
            console_write_number(c.value);
            console_write("|");
        });
        ASSERT_TRUE(r.ended) << r.failure;
        EXPECT_EQ(r.row_text(1).substr(0, strlen(c.text) + 1), std::string(c.text) + "|");
    }
}

TEST(Console, WrapsAfterTheWindowsLastColumnAndScrollsOnTheBottomRow)
{
    Machine m;
    m.set_mode(0x01);  // 40 x 25
    // Row 24 counted from 1, the last but one: 40 of the 48 characters fill it and 8 go on row 25.
    // The line end there scrolls everything up by one, so the message is found on rows 23 and 24
    // and "end" on row 25.
    m.video.cursor_row = 23;
    m.video.text[0] = 0x0741;  // 'A' at the top left, to see the scroll
    Record r = sim::run(m, [] {
        console_write(farewell_message.c_str());
        console_line_end();
        console_write("end");
    });
    ASSERT_TRUE(r.ended) << r.failure;
    // Rows 24 and 25 took the 48 characters, the line end scrolled once.
    EXPECT_EQ(r.row_text(23), farewell_message.substr(0, 40));
    EXPECT_EQ(r.row_text(24), farewell_message.substr(40) + std::string(32, ' '));
    EXPECT_EQ(r.row_text(25), "end" + std::string(37, ' '));
    EXPECT_EQ(r.row_text(1)[0], ' ') << "top row scrolled away";
    EXPECT_EQ(r.video.cursor_column, 3);
    EXPECT_EQ(r.video.cursor_row, 24);
}

// The text starts on the bottom row, so its line end has to scroll: "last" moves to row 24 over
// the dots. The new row is 0Ch throughout, the foreground just set on the background 0 of the
// start-up attribute 07h.
TEST(Console, ScrollBlanksTheNewRowInTheCurrentAttribute)
{
    Machine m;
    m.video.cursor_row = 24;
    m.fill_screen(0x07, '.');
    Record r = sim::run(m, [] {
        console_set_foreground(0x0C);
        console_write("last");
        console_line_end();
    });
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(row_start(r, 24, 5), "last.");
    EXPECT_EQ(r.row_text(25), std::string(80, ' '));
    EXPECT_EQ(r.attribute(1, 25), 0x0C);
    EXPECT_EQ(r.row_text(1), std::string(80, '.'));
    EXPECT_EQ(r.video.cursor_row, 24);
    EXPECT_EQ(r.video.cursor_column, 0);
}

TEST(Console, WindowStaysAsAtStartUpAndTheCursorIsReadAnew)
{
    // From 40 columns through 13h back to 80 columns: lines still break
    // after column 40, and the text starts where the mode set put the cursor.
    Machine m;
    m.set_mode(0x01);
    // Row 10 must not show in the result: the mode sets move the cursor home, and the text starts
    // at row 1.
    m.video.cursor_row = 10;
    Record r = sim::run(m, [] {
        video_set_mode(0x13);
        video_set_mode(0x03);
        console_write(farewell_message.c_str());
        console_line_end();
        console_line_end();
    });
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.video.columns, 80);
    EXPECT_EQ(r.row_text(1), farewell_message.substr(0, 40) + std::string(40, ' '));
    // The 8 characters left after the break at column 40 stand on a row now 80 wide, hence 72
    // blanks. The two line ends then lead from row 2 to row 4, which is 3 counted from 0.
    EXPECT_EQ(r.row_text(2), farewell_message.substr(40) + std::string(72, ' '));
    EXPECT_EQ(r.row_text(3), std::string(80, ' '));
    EXPECT_EQ(r.video.cursor_column, 0);
    EXPECT_EQ(r.video.cursor_row, 3);
}

TEST(BreakHandling, ActsAtTheNextLineEndOnly)
{
    Machine m;
    // Still waiting at the first line end, where it must not stop the program.
    m.push_key(0x2E03);  // Ctrl-C: an ordinary keystroke
    Record r = sim::run(m, [] {
        console_write("one");
        console_line_end();
        // The run works on a copy of the machine in a child process, so events in the middle of it
        // go to sim::current(); m only sets the state at the start.
        sim::current().push_key(0x1E61);
        sim::current().press_ctrl_break();
        sim::current().push_key(0x3062);
        // keystrokes only the enhanced keyboard functions report: F12,
        // Ctrl with the grey Up
        sim::current().push_key(0x8600);
        sim::current().push_key(0x8DE0);
        console_key_waiting();  // takes no notice of the break
        console_write("two");
        console_line_end();
        // Reached only if the line end before it failed to end the program.
        console_write("never");
    });
    ASSERT_TRUE(r.ended) << r.failure;
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(row_start(r, 1, 4), "one ");
    EXPECT_EQ(row_start(r, 2, 4), "two ");
    EXPECT_EQ(row_start(r, 3, 3), "^C ");
    EXPECT_EQ(r.row_text(4), std::string(80, ' '));
    // A line end follows the ^C, which leaves the cursor on row 4, counted from 1.
    EXPECT_EQ(r.video.cursor_row, 3);
    EXPECT_TRUE(r.keys.empty());
    auto taken = r.of(Kind::KeyTake);
    // Of the six keys pushed, the two from before the break (2E03h and 1E61h) are never taken: the
    // break empties the buffer and leaves a 0000h word in it. That word and the three later keys
    // are then taken in order, so none is left for whatever runs next. The ASSERT guards the
    // indexing below.
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].b, 0x0000);
    EXPECT_EQ(taken[1].b, 0x3062);
    EXPECT_EQ(taken[2].b, 0x8600);
    EXPECT_EQ(taken[3].b, 0x8DE0);
    EXPECT_FALSE(r.break_hooked);
}

TEST(BreakHandling, ProgramEndReportsAPendingBreakAndCtrlCIsJustAKey)
{
    Machine m;
    m.push_key(0x2E03);
    Record plain = sim::run(m, [] { console_write("x"); });
    ASSERT_TRUE(plain.ended);
    EXPECT_EQ(plain.exit_code, 0);
    // Nothing in this run reads the keyboard, so the key has to be still in the buffer at the end.
    EXPECT_EQ(plain.keys, std::vector<uint16_t>{0x2E03});
    EXPECT_FALSE(plain.break_hooked);

    // This run starts from m again, with the Ctrl-C key waiting, since the first run changed only
    // its own copy.
    Record broken = sim::run(m, [] {
        console_write("x");
        sim::current().press_ctrl_break();
        // With no line end after the break, program end is the first place to report it: the 0
        // passed here gives way to 255, and the ^C follows the "x" on the same row.
        program_end(0);
    });
    ASSERT_TRUE(broken.ended);
    EXPECT_EQ(broken.exit_code, 255);
    EXPECT_EQ(row_start(broken, 1, 4), "x^C ");
    EXPECT_EQ(broken.video.cursor_row, 1);
    EXPECT_FALSE(broken.break_hooked);
}
