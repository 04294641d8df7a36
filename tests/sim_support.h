// What the tests on the simulated PC share: the names they use and the
// helpers and texts more than one of them needs.
#pragma once

#include <stddef.h>

#include <string>

#include "sim/run.h"

using sim::Kind;
using sim::Machine;
using sim::Record;
using sim::TraceEntry;

// The farewell's closing line: 48 characters, wider than a 40-column window.
inline const std::string farewell_message = "Thanks For Watching! .. Greatings From Veldrano.";

// A screen row holding text from column 1 on, blank to the width.
inline std::string padded(const std::string& text, size_t width = 80)
{
    return text + std::string(width - text.size(), ' ');
}

inline const std::string blank_row(80, ' ');
