"""Faults found by using the module as real programs do: threads alive at interpreter
exit, FIFOs, memory limits and Ctrl-C while a file blocks. Each case runs in a child
interpreter, since what it checks is how a whole process ends."""

import os
import subprocess
import sys
import textwrap

import pytest

from conftest import EXAMPLES

PYTHON_DIR = os.path.dirname(os.path.abspath(__file__))


def run_child(code, timeout=120, **kwargs):
    """Runs `code` in a fresh interpreter that can import conftest; gives the result."""
    prelude = f"import sys; sys.path.insert(0, {PYTHON_DIR!r})\n"
    return subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=timeout, **kwargs)


def test_daemon_threads_inside_calls_do_not_break_interpreter_exit():
    # At exit the interpreter ends daemon threads that wait for its lock with
    # pthread_exit, whose unwinding passes through the call they are in.
    code = """
        import threading
        import networkx  # imported here, not by six threads at once
        from conftest import counter

        class Index:
            def __index__(self):
                sum(range(50))
                return 1

        def spin(call, started):
            call()
            started.release()
            while True:
                call()

        calls = [lambda d: d.netlist(), lambda d: d.netlist_graph(), lambda d: d.eval_clocked(Index())]
        started = threading.Semaphore(0)
        for i in range(6):
            d = counter()
            threading.Thread(target=spin, args=(lambda d=d, c=calls[i % 3]: c(d), started), daemon=True).start()
        for _ in range(6):
            started.acquire()
    """
    for _ in range(5):
        child = run_child(code)
        assert (child.returncode, child.stderr) == (0, "")
