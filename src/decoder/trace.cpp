// The trace log ./debug.txt: groups of whole lines appended with one write(2) each, so lines
// from processes sharing the directory may interleave but each stays whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decoder/decoder.hpp"

namespace rsl {

namespace {

thread_local bool trace_off = false;

// Closes the descriptor on every way out of trace_append.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A write cut short (full file system, a file-size limit: Python ignores SIGXFSZ, so write
// returns short or EFBIG) left `written` bytes of `records`, ending at the file offset `end`.
// The file must hold whole lines only. While those bytes are still the end of the file, it is
// cut back to the end of their last whole line; the window between the size check and the cut
// is a few instructions, and an appender racing into it during such a failure loses its
// group, which still leaves whole lines. Once someone has appended behind them, cutting would
// take their lines too, so the fragment's own last byte becomes a newline instead: it ends a
// (cut) line and the next record starts one, without touching a byte anyone else wrote.
void mend_short_write(int fd, std::string_view records, std::size_t written, off_t end) {
    const std::string_view head = records.substr(0, written);
    if (head.back() == '\n') return;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const off_t start = end - static_cast<off_t>(written);
    const std::size_t last_nl = head.rfind('\n');
    const off_t whole = start + (last_nl == std::string_view::npos ? 0 : off_t(last_nl) + 1);
    if (st.st_size == end && ::ftruncate(fd, whole) == 0) return;
    // pwrite on an O_APPEND descriptor appends on Linux, whatever the offset.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) return;
    [[maybe_unused]] const ssize_t r = ::pwrite(fd, "\n", 1, end - 1);
}

}  // namespace

TraceOff::TraceOff() : was_off_(trace_off) { trace_off = true; }
TraceOff::~TraceOff() { trace_off = was_off_; }
bool trace_on() { return !trace_off; }

// Non-blocking, so a FIFO without a reader (or any file whose open would wait) cannot hold the
// call: that open fails and the records are dropped, as for a directory. Mode 0666 as fopen.
void trace_append(std::string_view records) {
    if (trace_off) return;
    const Fd fd(::open("debug.txt", O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) return;
    const ssize_t n = ::write(fd.get(), records.data(), records.size());
    if (n <= 0 || static_cast<std::size_t>(n) == records.size()) return;
    const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
    if (end < n) return;
    mend_short_write(fd.get(), records, static_cast<std::size_t>(n), end);
}

}  // namespace rsl
