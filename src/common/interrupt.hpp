// Stopping long kernels early. The core knows nothing of Python: whoever calls a kernel may
// install, for the calling thread only, a hook that answers "should this call stop?" (the
// binding layer's asks Python whether a signal such as Ctrl-C is pending). Threads that
// install none, such as workers decoding with the interpreter lock released, never call out.
#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>

namespace rsl {

// What a kernel throws when the hook asks it to stop; no partial result survives it.
struct Interrupted : std::exception {
    const char* what() const noexcept override { return "interrupted"; }
};

// True when the current call should stop. Called with whatever the installer needs held.
using InterruptHook = bool (*)();

namespace detail {
inline thread_local InterruptHook interrupt_hook = nullptr;
}  // namespace detail

// Installs `hook` on the calling thread for its lifetime, restoring the previous one after.
class InterruptScope {
public:
    explicit InterruptScope(InterruptHook hook) : saved_(detail::interrupt_hook) {
        detail::interrupt_hook = hook;
    }
    ~InterruptScope() { detail::interrupt_hook = saved_; }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    InterruptHook saved_;
};

// Asks the hook now; throws Interrupted when it says stop.
inline void check_interrupt() {
    const InterruptHook hook = detail::interrupt_hook;
    if (hook != nullptr && hook()) throw Interrupted();
}

// A unit is one field multiply-add or its like, 1 ns at worst: the hook is asked about once a
// millisecond of work, and its cost (a thread-local read, a call, a signal flag) vanishes in
// the million units between two asks.
inline constexpr int64_t units_per_check = int64_t{1} << 20;

// A kernel's running count of work units: add() after each row, column or pass of an inner
// loop, with the units it did.
class InterruptPoll {
public:
    void add(int64_t units) {
        left_ -= units;
        if (left_ < 0) {
            left_ = units_per_check;
            check_interrupt();
        }
    }

private:
    int64_t left_ = units_per_check;
};

// What a kernel given a work bound throws past it: its caller priced the call, and this input
// asks for more than the price allowed. Nothing of the call survives.
struct WorkBoundPassed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// InterruptPoll's count held against a bound of work units too (none by default); `what` names
// the kernel in the exception. The bound is checked when the hook is asked, once per
// units_per_check: the inner loop only counts down.
class WorkBound {
public:
    explicit WorkBound(double limit = std::numeric_limits<double>::infinity(),
                       const char* what = "work")
        : limit_(limit), what_(what) {}
    void add(int64_t units) {
        left_ -= units;
        if (left_ < 0) [[unlikely]]
            settle();
    }

private:
    [[gnu::noinline, gnu::cold]] void settle() {
        done_ += static_cast<double>(units_per_check - left_);
        left_ = units_per_check;
        if (done_ > limit_) throw WorkBoundPassed(what_);
        check_interrupt();
    }

    double limit_;
    const char* what_;
    double done_ = 0;
    int64_t left_ = units_per_check;
};

}  // namespace rsl
