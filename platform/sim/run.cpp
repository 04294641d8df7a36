// The runner: a child process per run, so that the program starts with its
// globals zero every time, as DOS starts it; the record goes back through a
// pipe. A run that ends in no other way is stopped by the operation budget
// or, for a loop that does no operations at all, by a time-out.
#include "run.h"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <type_traits>

#include "sim_internal.h"
#include "bios.h"

namespace sim {

namespace {

constexpr unsigned time_out_seconds = 30;

Machine* running;
std::function<void()> running_entry;

struct Writer {
    std::string bytes;
    template <class T> void put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <class T> void put(const std::vector<T>& values)
    {
        put(uint64_t(values.size()));
        bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    void put(const std::string& text)
    {
        put(std::vector<char>(text.begin(), text.end()));
    }
};

struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    void take(void* to, size_t n)
    {
        if (at + n > bytes.size()) {
            ok = false;
            memset(to, 0, n);
            return;
        }
        // An empty vector's data() may be null, which memcpy must not get
        // even for no bytes.
        if (n)
            memcpy(to, bytes.data() + at, n);
        at += n;
    }
    template <class T> void get(T& value) { take(&value, sizeof value); }
    template <class T> void get(std::vector<T>& values)
    {
        uint64_t n = 0;
        get(n);
        if (n * sizeof(T) > bytes.size() - at) {
            ok = false;
            return;
        }
        values.resize(n);
        take(values.data(), n * sizeof(T));
    }
    void get(std::string& text)
    {
        std::vector<char> chars;
        get(chars);
        text.assign(chars.begin(), chars.end());
    }
};

// How the run ended, in the child: the machine and what end_run was told.
struct Ending {
    const Machine& m;
    int exit_code;
    const std::string& failure;
};

std::optional<std::string> returned;

// Each field of the record, on one line: where the child takes it from, and
// its place in the bytes that cross the pipe (the child writes them in this
// order, the parent reads them back in it).
template <class Pass> void fields(Pass& pass, Record& r)
{
    pass(r.ended, [](const Ending& e) { return e.failure.empty(); });
    pass(r.failure, [](const Ending& e) -> auto& { return e.failure; });
    pass(r.exit_code, [](const Ending& e) { return e.exit_code; });
    pass(r.trace, [](const Ending& e) -> auto& { return e.m.trace; });
    pass(r.video.mode, [](const Ending& e) { return e.m.video.mode; });
    pass(r.video.columns, [](const Ending& e) { return e.m.video.columns; });
    pass(r.video.rows, [](const Ending& e) { return e.m.video.rows; });
    pass(r.video.cursor_column, [](const Ending& e) { return e.m.video.cursor_column; });
    pass(r.video.cursor_row, [](const Ending& e) { return e.m.video.cursor_row; });
    pass(r.video.page, [](const Ending& e) { return e.m.video.page; });
    pass(r.video.text, [](const Ending& e) -> auto& { return e.m.video.text; });
    pass(r.video.frame, [](const Ending& e) -> auto& { return e.m.video.frame; });
    pass(r.dac0, [](const Ending& e) -> auto& { return e.m.vga.dac[0]; });
    pass(r.pic_mask, [](const Ending& e) { return e.m.pic_mask; });
    pass(r.keys, [](const Ending& e) {
        return std::vector<uint16_t>(e.m.keyboard.buffer.begin(), e.m.keyboard.buffer.end());
    });
    pass(r.keyboard_bytes_taken, [](const Ending& e) { return e.m.keyboard.taken_from_bios; });
    pass(r.break_hooked, [](const Ending& e) { return e.m.break_hooked; });
    pass(r.break_mark, [](const Ending& e) { return e.m.keyboard.break_mark; });
    pass(r.mouse_shown, [](const Ending& e) { return e.m.mouse.shown; });
    pass(r.value_returned, [](const Ending&) { return returned.has_value(); });
    pass(r.returned, [](const Ending&) { return returned.value_or(std::string()); });
}

// The child's side: each field as the ending gives it, in the record's own
// type, so that both sides agree on the bytes.
struct Out : Writer {
    const Ending& ending;
    template <class T, class From> void operator()(const T&, From from)
    {
        const T& value = from(ending);
        put(value);
    }
};
struct In : Reader {
    template <class T, class From> void operator()(T& field, From) { get(field); }
};

int pipe_out = -1;

void entry_trampoline()
{
    running_entry();
}

}  // namespace

Machine& current()
{
    return *running;
}

void detail::keep_returned(std::string bytes)
{
    returned = std::move(bytes);
}

[[noreturn]] void end_run(int exit_code, const std::string& failure)
{
    Ending ending{current(), exit_code, failure};
    Out out{{}, ending};
    Record unused;
    fields(out, unused);
    const char* p = out.bytes.data();
    size_t left = out.bytes.size();
    while (left) {
        ssize_t n = write(pipe_out, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= size_t(n);
    }
    _exit(0);
}

Record run(const Machine& machine, std::function<void()> entry)
{
    fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0) {
        Record r;
        r.failure = "pipe failed";
        return r;
    }
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        pipe_out = fds[1];
        alarm(time_out_seconds);
        running = new Machine(machine);
        running_entry = std::move(entry);
        platform_run(entry_trampoline);
    }
    close(fds[1]);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    Record r;
    In in{{bytes}};
    fields(in, r);
    if (!in.ok) {
        r = Record{};
        if (WIFSIGNALED(status))
            r.failure = WTERMSIG(status) == SIGALRM
                            ? "no program end within " + std::to_string(time_out_seconds) + " s"
                            : std::string("the run died: ") + strsignal(WTERMSIG(status));
        else
            r.failure = "the run ended without a record";
    }
    return r;
}

std::vector<TraceEntry> Record::of(Kind kind) const
{
    std::vector<TraceEntry> out;
    for (const TraceEntry& e : trace)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

std::vector<uint8_t> Record::port_values(Kind kind, uint16_t port) const
{
    std::vector<uint8_t> out;
    for (const TraceEntry& e : trace)
        if (e.kind == kind && e.a == port)
            out.push_back(uint8_t(e.b));
    return out;
}

std::string Record::row_text(int row) const
{
    std::string out;
    for (int c = 0; c < video.columns; ++c) {
        size_t index = size_t(row - 1) * video.columns + c;
        out += index < video.text.size() ? char(video.text[index] & 0xFF) : '\0';
    }
    return out;
}

uint8_t Record::attribute(int column, int row) const
{
    size_t index = size_t(row - 1) * video.columns + (column - 1);
    return index < video.text.size() ? uint8_t(video.text[index] >> 8) : 0;
}

}  // namespace sim
