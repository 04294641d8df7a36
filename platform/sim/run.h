// Runs a program, or a piece of one, from process start to program end on a
// simulated PC, in a child process, and hands back what happened.
#pragma once

#include <string.h>

#include <functional>
#include <string>
#include <type_traits>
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
    uint16_t keyboard_bytes_taken = 0;  // from under the BIOS (KeyboardState::taken_from_bios)
    bool break_hooked = false;
    bool break_mark = false;
    int mouse_shown = 0;

    // Whether the entry returned a value, and its bytes.
    bool value_returned = false;
    std::string returned;

    std::vector<TraceEntry> of(Kind kind) const;
    // Port accesses of one port, in order (writes and reads alike).
    std::vector<uint8_t> port_values(Kind kind, uint16_t port) const;
    // Characters of a row (1-based) of the final text screen.
    std::string row_text(int row) const;
    uint8_t attribute(int column, int row) const;  // 1-based
};

// The record of a run whose entry returned a value, and the value.
template <class T> struct Returned : Record {
    T value{};
};

// Runs entry in place of program_main, after the same start-up.
Record run(const Machine& machine, std::function<void()> entry);
// Runs the program's own entry through the platform's start.
inline Record run(const Machine& machine)
{
    return run(machine, [] { program_main(); });
}

namespace detail {

template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type {};

// A value that can cross from the run to the test: plain data, or a vector
// of it.
template <class T>
concept Returnable = std::is_trivially_copyable_v<T> ||
                     (is_vector<T>::value && std::is_trivially_copyable_v<typename T::value_type>);

template <Returnable T> std::string to_bytes(const T& value)
{
    if constexpr (is_vector<T>::value)
        return {reinterpret_cast<const char*>(value.data()),
                value.size() * sizeof(typename T::value_type)};
    else
        return {reinterpret_cast<const char*>(&value), sizeof value};
}

template <Returnable T> bool from_bytes(const std::string& bytes, T& value)
{
    if constexpr (is_vector<T>::value) {
        using U = typename T::value_type;
        if (bytes.size() % sizeof(U) != 0)
            return false;
        value.resize(bytes.size() / sizeof(U));
        memcpy(value.data(), bytes.data(), bytes.size());
    } else {
        if (bytes.size() != sizeof value)
            return false;
        memcpy(&value, bytes.data(), sizeof value);
    }
    return true;
}

// In the child: keeps what the entry returned for the record.
void keep_returned(std::string bytes);

}  // namespace detail

// Runs an entry that returns what the test wants to look at: plain data or
// a vector of it, handed back as the value beside the record. An entry that
// ends the program before it returns makes a failed run.
template <class F, class T = std::invoke_result_t<F&>>
    requires(!std::is_void_v<T> && detail::Returnable<T>)
Returned<T> run(const Machine& machine, F entry)
{
    Returned<T> out;
    static_cast<Record&>(out) = run(machine, std::function<void()>([entry]() mutable {
        detail::keep_returned(detail::to_bytes(entry()));
    }));
    if (out.ended && (!out.value_returned || !detail::from_bytes(out.returned, out.value))) {
        out.ended = false;
        out.failure = "the program ended before the entry returned its value";
    }
    return out;
}

}  // namespace sim
