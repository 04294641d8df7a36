// What the simulated PC's own files share and a test has no use for.
#pragma once

#include <string>

namespace sim {

// Ends the run in the child: the record of the machine goes back to the
// test, with the failure (empty when the program ended) and the exit code.
[[noreturn]] void end_run(int exit_code, const std::string& failure);

}  // namespace sim
