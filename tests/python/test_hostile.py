"""Faults found by using the module as real programs do: threads alive at interpreter
exit, FIFOs, memory limits and Ctrl-C while a file blocks. Each case runs in a child
interpreter, since what it checks is how a whole process ends."""

import json
import os
import signal
import subprocess

import pytest

from conftest import EXAMPLES, child_argv, run_child


@pytest.mark.forced_unwind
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


@pytest.mark.forced_unwind
def test_daemon_threads_building_designs_do_not_break_interpreter_exit():
    # Construction gives the interpreter lock up around its file reads; a thread that
    # asks for it back at exit is ended there.
    code = """
        import threading
        import tesvori
        from conftest import EXAMPLES
        netlist, torder = EXAMPLES / "counter.json", EXAMPLES / "counter.torder"

        def build(started):
            tesvori.HardwareDesign(netlist, torder, {})
            started.release()
            while True:
                tesvori.HardwareDesign(netlist, torder, {})

        started = threading.Semaphore(0)
        for _ in range(4):
            threading.Thread(target=build, args=(started,), daemon=True).start()
        for _ in range(4):
            started.acquire()
    """
    for _ in range(5):
        child = run_child(code)
        assert (child.returncode, child.stderr) == (0, "")


def test_netlist_from_a_fifo_written_by_a_thread_of_the_same_process(tmp_path):
    # The writer needs the interpreter lock while the constructor waits in open() and
    # read(); both files are FIFOs.
    code = f"""
        import os, threading
        import tesvori
        netlist, torder = {str(tmp_path / "n.fifo")!r}, {str(tmp_path / "t.fifo")!r}
        os.mkfifo(netlist)
        os.mkfifo(torder)

        def write():
            for path, source in ((netlist, "counter.json"), (torder, "counter.torder")):
                with open(os.path.join({str(EXAMPLES)!r}, source)) as f, open(path, "w") as fifo:
                    fifo.write(f.read())

        writer = threading.Thread(target=write)
        writer.start()
        d = tesvori.HardwareDesign(netlist, torder, {{}})
        writer.join()
        print(sorted(d.ports.__dict__))
    """
    child = run_child(code, timeout=60)
    assert (child.returncode, child.stderr) == (0, "")
    assert child.stdout == "['at_max', 'clk', 'count', 'en', 'gray', 'rst']\n"


def wait_for(predicate, child, what):
    """Waits (bounded, without sleeping a guessed time) until the child reaches a state."""
    for _ in range(200000):
        if predicate():
            return
        assert child.poll() is None, f"child ended before {what}: {child.communicate()}"
        os.sched_yield()
    pytest.fail(f"child never reached {what}")


def blocked_in_open(pid):
    with open(f"/proc/{pid}/wchan") as f:  # the kernel function a FIFO's open() waits in
        return f.read() in ("wait_for_partner", "fifo_open")


def reading(pid, path):
    fds = f"/proc/{pid}/fd"
    try:
        return any(os.readlink(os.path.join(fds, fd)) == path for fd in os.listdir(fds))
    except FileNotFoundError:
        return False


@pytest.mark.address_space_limit
@pytest.mark.parametrize("case", ["fifo_without_writer", "dev_zero"])
def test_ctrl_c_ends_a_file_that_blocks_or_never_ends(tmp_path, case):
    fifo = tmp_path / "n.fifo"
    os.mkfifo(fifo)
    path = str(fifo) if case == "fifo_without_writer" else "/dev/zero"
    # The limit keeps an endless read from taking the machine's memory when Ctrl-C is
    # not seen: it then ends with MemoryError instead.
    code = f"""
        import resource, signal, sys
        import tesvori
        # A shell without job control starts background jobs with SIGINT ignored, which
        # an interpreter keeps: Ctrl-C must mean KeyboardInterrupt here whatever runs us.
        signal.signal(signal.SIGINT, signal.default_int_handler)
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
        print("ready", flush=True)
        try:
            tesvori.HardwareDesign({path!r}, {path!r}, {{}})
        except KeyboardInterrupt:
            print("KeyboardInterrupt")
        except BaseException as e:
            print(type(e).__name__, e)
    """
    child = subprocess.Popen(child_argv(code), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        if case == "fifo_without_writer":
            wait_for(lambda: blocked_in_open(child.pid), child, "open() of the FIFO")
        else:
            wait_for(lambda: reading(child.pid, path), child, "reading /dev/zero")
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    assert (out, err) == ("KeyboardInterrupt\n", "")


@pytest.mark.address_space_limit
def test_reset_of_a_design_naming_a_huge_net_keeps_the_store_small(tmp_path):
    # The store has room for net 2**25 (about 700 MiB), of which a few pages are used;
    # the limit leaves no room for a second store, which a clear must not need.
    netlist = tmp_path / "huge.json"
    module = {"attributes": {"top": "1"}, "ports": {"a": {"direction": "input", "bits": [2]}}, "cells": {},
              "netnames": {"a": {"bits": [2]}, "far": {"bits": [2**25]}}}
    netlist.write_text(json.dumps({"modules": {"huge": module}}))
    (tmp_path / "huge.torder").write_text("module huge\n")
    code = f"""
        import resource
        import tesvori

        def resident_mib():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * resource.getpagesize() >> 20

        d = tesvori.HardwareDesign({str(netlist)!r}, {str(tmp_path / "huge.torder")!r}, {{}})
        with open("/proc/self/statm") as f:
            size = int(f.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + (256 << 20), resource.RLIM_INFINITY))
        before = resident_mib()
        for _ in range(3):
            d.ports.a = 1
            d.stick_signal(2**25, 1)
            d.reset()
        print(resident_mib() - before, d.toggle_count(by_net=False))
    """
    child = run_child(code)
    assert (child.returncode, child.stderr) == (0, "")
    growth_mib, counts = child.stdout.split(" ", 1)
    assert int(growth_mib) < 32 and counts == "{'': 0}\n"


@pytest.mark.address_space_limit
def test_the_first_failure_of_a_thread_is_a_memory_error_when_memory_is_gone(tmp_path):
    # The C++ runtime makes a thread's exception state on its first throw; when that is a
    # std::bad_alloc with no memory left, making it ends the process. The thread enters
    # the module once while memory is there, then takes every chunk its malloc can reach
    # (no new mapping is allowed) and asks for a store with room for net 2**31.
    netlist = tmp_path / "huge.json"
    module = {"attributes": {"top": "1"}, "ports": {"a": {"direction": "input", "bits": [2]}}, "cells": {},
              "netnames": {"a": {"bits": [2]}, "far": {"bits": [2**31]}}}
    netlist.write_text(json.dumps({"modules": {"huge": module}}))
    (tmp_path / "huge.torder").write_text("module huge\n")
    code = f"""
        import ctypes, resource, threading
        import tesvori

        malloc = ctypes.CDLL(None).malloc
        malloc.argtypes, malloc.restype = [ctypes.c_size_t], ctypes.c_void_p

        def first_failure(outcome):
            tesvori.PortConfig()
            args = ({str(netlist)!r}, {str(tmp_path / "huge.torder")!r}, {{}})
            sizes = [1 << k for k in range(40, 10, -1)] + list(range(1024, 0, -8))
            unlimited = resource.getrlimit(resource.RLIMIT_AS)
            with open("/proc/self/statm") as f:
                limit = (int(f.read().split()[0]) * resource.getpagesize(), unlimited[1])
            resource.setrlimit(resource.RLIMIT_AS, limit)
            for size in sizes:  # largest first, so that nothing is left that fits
                while malloc(size) is not None:
                    pass
            try:
                tesvori.HardwareDesign(*args)
            except BaseException as e:
                outcome.append(type(e))
            resource.setrlimit(resource.RLIMIT_AS, unlimited)

        outcome = []
        thread = threading.Thread(target=first_failure, args=(outcome,))
        thread.start()
        thread.join()
        print(*(e.__name__ for e in outcome))
    """
    child = run_child(code)
    assert (child.returncode, child.stdout, child.stderr) == (0, "MemoryError\n", "")
