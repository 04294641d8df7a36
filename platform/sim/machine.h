// The simulated PC: the devices a program reaches through the platform,
// each a plain state struct, scripted by the test and recorded in order.
//
// A test fills a Machine (start-up mode, screen, keys, what the devices
// answer, events at chosen moments), then runs a program on it (run.h). The
// run happens in a child process, so every run starts with the program's
// globals zero, as DOS gives them; the record comes back to the test, with
// whatever value the entry returned.
//
// Time is counted in operations: every port access, frame-buffer store and
// BIOS-level call is one. Events fire before the operation they are set for.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform.h"

namespace sim {

// One entry of the trace, in the order things happened.
enum class Kind : uint8_t {
    PortIn,       // a = port, b = value read
    PortOut,      // a = port, b = value written
    Store,        // a = frame-buffer offset, b = value
    Draw,         // a = range, b = result (not an operation: no time passes)
    SetMode,      // a = mode
    SetPage,      // a = page shown
    SetCursor,    // a = column, b = row (0-based)
    PutCell,      // a = column, b = row, c = character, d = attribute
    Scroll,       // a = lines (0: blank all), b = attribute, c = columns, d = rows
    KeyWaiting,   // b = 1 when a key waited
    KeyTake,      // b = the code taken
    MouseCall,    // a..d = AX..DX passed in
    MouseAnswer,  // a..d = AX..DX the driver left
    BreakClear,
    Exit,         // a = exit code
    Query,        // a BIOS read that changes nothing: takes time, not traced
};

struct TraceEntry {
    uint64_t op;
    Kind kind;
    uint16_t a, b, c, d;
};

struct VgaState {
    uint8_t dac[256][3] = {};
    uint8_t write_index = 0;
    uint8_t read_index = 0;
    uint8_t write_component = 0;
    uint8_t read_component = 0;
    // Bit 3 of input status register 1 on the n-th read (1-based).
    std::function<bool(uint64_t n)> retrace = [](uint64_t) { return false; };
};

struct KeyboardState {
    // The BIOS keeps 15 keystrokes (a ring of 16 words, one always free); a
    // key that comes when it is full is not recorded.
    static constexpr size_t capacity = 15;
    std::deque<uint16_t> buffer;  // BIOS keyboard buffer, oldest first
    uint16_t newest = 0;          // the keystroke the BIOS put in last, taken out since or not
    uint8_t port60 = 0;           // last byte at the controller, the keyboard's or the mouse's
    // The controller's status (port 64h): port60 not read yet (bit 0, output
    // buffer full) and from the mouse (bit 5). A read of port 60h clears both.
    bool output_full = false;
    bool output_mouse = false;
    // Reads of port 60h that took a byte while it waited: the BIOS's
    // interrupt handler then finds none (a key unrecorded, a mouse packet out
    // of step).
    uint16_t taken_from_bios = 0;
    bool break_mark = false;  // set through the hooked INT 1Bh
};

// The INT 33h mouse driver and what stands behind its vector.
struct MouseDriver {
    // INT 33h vector (segment:offset) and the first byte of its handler.
    uint32_t vector = 0xC8000010;
    uint8_t handler_byte = 0x55;
    uint16_t reset_status = 0xFFFF;
    uint16_t x = 0, y = 0, buttons = 0;
    int shown = 0;  // show minus hide calls
    // Replaces the driver model when set: called with the registers passed in.
    std::function<void(MouseRegisters&)> driver;
};

struct VideoState {
    uint8_t mode = 0x03;
    uint8_t columns = 80;
    uint8_t rows = 25;
    uint8_t cursor_column = 0;
    uint8_t cursor_row = 0;
    uint8_t page = 0;            // the display page shown
    std::vector<uint16_t> text;  // page 0: character | attribute << 8, rows x columns
    std::vector<uint8_t> frame;  // 64000 bytes of A000h
};

struct Machine {
    Machine();

    VideoState video;
    VgaState vga;
    KeyboardState keyboard;
    MouseDriver mouse;
    uint8_t pic_mask = 0xB8;
    uint32_t ticks = 0x000F1234;
    bool break_hooked = false;

    // Port values to read, by port, for ports the devices do not model; n is
    // the 1-based count of reads of that port.
    std::map<uint16_t, std::function<uint8_t(uint64_t n)>> port_input;

    // A run that reaches this many operations is stopped and reported.
    uint64_t budget = 20'000'000;

    // The kinds of entry the trace keeps: all of them unless a test narrows
    // it, as a long run that needs few entries or none does to stay small.
    // Entries left out still take their time.
    void trace_only(std::initializer_list<Kind> kinds);
    bool traces(Kind kind) const { return traced_kinds >> unsigned(kind) & 1; }

    // --- Scripting ---------------------------------------------------------
    void at_op(uint64_t op, std::function<void(Machine&)> action);
    // Before the n-th read of the port (1-based) returns its value.
    void at_read(uint16_t port, uint64_t n, std::function<void(Machine&)> action);
    // Before the n-th look (1-based) at the keyboard BIOS's last keystroke
    // (keyboard_took) sees it.
    void at_keyboard_took(uint64_t n, std::function<void(Machine&)> action);

    void set_mode(uint8_t mode);  // as INT 10h AH=00h does it
    void fill_screen(uint8_t attribute, char character = ' ');
    // The keyboard BIOS records a keystroke (dropped when the buffer is full).
    void push_key(uint16_t code);
    // A byte from the keyboard, or the mouse, comes in at the controller and
    // waits in its output buffer; then the BIOS's interrupt handler reads it
    // (and records a keystroke, if the byte makes one, by push_key).
    void controller_byte(uint8_t value, bool from_mouse = false);
    void bios_reads_byte();
    // The keyboard BIOS on Ctrl-Break: the buffer emptied, one keystroke of
    // code 0000h left, INT 1Bh raised.
    void press_ctrl_break();

    uint16_t cell(uint8_t column, uint8_t row) const;  // 0-based

    // --- Kept while running ------------------------------------------------
    uint64_t op = 0;
    std::map<uint16_t, uint64_t> reads;
    uint64_t keyboard_took_looks = 0;
    std::vector<TraceEntry> trace;

    // Called by the backend for each operation: fires events, enforces the
    // budget, records (note records without taking time).
    void step(Kind kind, uint16_t a = 0, uint16_t b = 0, uint16_t c = 0, uint16_t d = 0);
    void note(Kind kind, uint16_t a = 0, uint16_t b = 0, uint16_t c = 0, uint16_t d = 0);
    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);
    void store(uint16_t offset, uint8_t value);
    void mouse_int(MouseRegisters& regs);
    // keyboard_took's look: fires its events, takes an operation's time.
    const KeyboardState& look_at_keyboard();

private:
    uint32_t traced_kinds = ~0u;
    struct OpEvent {
        uint64_t op;
        std::function<void(Machine&)> action;
    };
    struct ReadEvent {
        uint16_t port;
        uint64_t n;
        std::function<void(Machine&)> action;
    };
    std::vector<OpEvent> op_events;
    std::vector<ReadEvent> read_events;
    struct LookEvent {
        uint64_t n;
        std::function<void(Machine&)> action;
    };
    std::vector<LookEvent> keyboard_took_events;
};

// The machine the backend drives while a program runs (in the child).
Machine& current();

}  // namespace sim
