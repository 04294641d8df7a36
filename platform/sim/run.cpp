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
#include <type_traits>

#include "start.h"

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

template <class IO, class R> void fields(IO& io, R& r)
{
    io.put_or_get(r.ended);
    io.put_or_get(r.failure);
    io.put_or_get(r.exit_code);
    io.put_or_get(r.trace);
    io.put_or_get(r.video.mode);
    io.put_or_get(r.video.columns);
    io.put_or_get(r.video.rows);
    io.put_or_get(r.video.cursor_column);
    io.put_or_get(r.video.cursor_row);
    io.put_or_get(r.video.page);
    io.put_or_get(r.video.text);
    io.put_or_get(r.video.frame);
    io.put_or_get(r.dac0);
    io.put_or_get(r.pic_mask);
    io.put_or_get(r.keys);
    io.put_or_get(r.break_hooked);
    io.put_or_get(r.break_mark);
    io.put_or_get(r.mouse_shown);
}

struct Out : Writer {
    template <class T> void put_or_get(const T& v) { put(v); }
};
struct In : Reader {
    template <class T> void put_or_get(T& v) { get(v); }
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

[[noreturn]] void end_run(int exit_code, const std::string& failure)
{
    Machine& m = current();
    Record r;
    r.ended = failure.empty();
    r.failure = failure;
    r.exit_code = exit_code;
    r.trace = std::move(m.trace);
    r.video = m.video;
    memcpy(r.dac0, m.vga.dac[0], 3);
    r.pic_mask = m.pic_mask;
    r.keys.assign(m.keyboard.buffer.begin(), m.keyboard.buffer.end());
    r.break_hooked = m.break_hooked;
    r.break_mark = m.keyboard.break_mark;
    r.mouse_shown = m.mouse.shown;
    Out out;
    fields(out, r);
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
