"""Ctrl-C stops a long call: KeyboardInterrupt arrives within a tenth of a second."""

import select
import signal
import subprocess
import sys
import time

import pytest

# The child builds the arguments, says so, and makes the call; the test sends it SIGINT 0.3 s
# later, as Ctrl-C would (a thread of the child could not: the call holds the interpreter
# lock), and times the answer. Each call below runs for seconds when left alone. The other
# kernels finish within a few tenths of a second even at their caps (nullspace of 4096 × 4096,
# a decode at the interpolation limits); tests/cpp/test_interrupt.cpp shows that they poll too.
CHILD = """
import random
import rsl_engine
rng = random.Random(5)
{setup}
print("calling", flush=True)
try:
    {call}
    print("returned", flush=True)
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
"""

BYTES = "[rng.randrange(256) for _ in range({})]"
LONG_CALLS = {
    "pmul": ("a, b = {0}, {0}".format(BYTES.format(100_000)), "rsl_engine.pmul(a, b)"),
    "berlekamp_massey": (f"S = {BYTES.format(200_000)}", "rsl_engine.berlekamp_massey(S)"),
    "recover_from_series": (
        f"s = {BYTES.format(100_000)}",
        "rsl_engine.recover_from_series(15, 5, s, [1, 3], [1], 1, 1, 6, 0, [0] * 15)",
    ),
}


def _line(proc, timeout):
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    assert ready, "no answer from the child"
    return proc.stdout.readline()


@pytest.mark.parametrize("name", LONG_CALLS)
def test_ctrl_c_interrupts_a_long_call_at_once(name):
    setup, call = LONG_CALLS[name]
    code = CHILD.format(setup=setup, call=call)
    with subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True) as proc:
        try:
            assert _line(proc, 120) == "calling\n"
            time.sleep(0.3)
            sent = time.perf_counter()
            proc.send_signal(signal.SIGINT)
            outcome = _line(proc, 120)
            after_signal = time.perf_counter() - sent
        finally:
            proc.kill()
    assert outcome == "KeyboardInterrupt\n"
    assert after_signal < 0.1
