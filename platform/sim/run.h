// Runs a program, or a piece of one, from process start to program end on a
// simulated PC, in a child process, and hands back what happened.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "machine.h"

namespace sim {

struct Record {
    bool ended = false;   // reached program end
    std::string failure;  // why not, when it did not
    int exit_code = -1;
    std::vector<TraceEntry> trace;

    // The machine as the program left it.
    VideoState video;
    uint8_t dac0[3] = {};
    uint8_t pic_mask = 0;
    std::vector<uint16_t> keys;
    bool break_hooked = false;
    bool break_mark = false;
    int mouse_shown = 0;

    std::vector<TraceEntry> of(Kind kind) const;
    // Port accesses of one port, in order (writes and reads alike).
    std::vector<uint8_t> port_values(Kind kind, uint16_t port) const;
    // Characters of a row (1-based) of the final text screen.
    std::string row_text(int row) const;
    uint8_t attribute(int column, int row) const;  // 1-based
};

// Runs entry in place of program_main, after the same start-up.
Record run(const Machine& machine, std::function<void()> entry);
// Runs the program's own entry through the platform's start.
inline Record run(const Machine& machine)
{
    return run(machine, [] { program_main(); });
}

}  // namespace sim
