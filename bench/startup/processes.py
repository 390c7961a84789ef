"""Process trees read from /proc: membership, proportional memory (PSS) and
clean-up by process id."""

import os
import signal
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _stat(pid):
    """The fields of /proc/<pid>/stat after the command name, or None once gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            text = stat.read()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def all_pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def identity(pid):
    """(pid, start tick): tells a process apart from a later one given the same id."""
    fields = _stat(pid)
    return (pid, int(fields[19])) if fields else None


def started_at(pid):
    """When the process was created, in CLOCK_BOOTTIME seconds (one clock tick precision)."""
    return int(_stat(pid)[19]) / CLOCK_TICKS


def descendants(root):
    """The root and every process below it."""
    children = {}
    for pid in all_pids():
        fields = _stat(pid)
        if fields:
            children.setdefault(int(fields[1]), []).append(pid)
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def with_environment(entry):
    """Processes whose environment holds `entry` ("NAME=value"), wherever they hang."""
    wanted = entry.encode()
    found = []
    for pid in all_pids():
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(pid)
        except OSError:
            pass
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return [part.decode(errors="replace") for part in cmdline.read().split(b"\0") if part]
    except OSError:
        return []


def label(pid):
    """The program's file name, with Chromium's process type when it has one."""
    # Chromium rewrites its command line as one string: split it again.
    args = " ".join(command_line(pid)).split()
    name = os.path.basename(args[0]) if args else "?"
    kinds = [arg.split("=", 1)[1] for arg in args
             if arg.startswith(("--type=", "--utility-sub-type="))]
    return " ".join([name, *kinds[-1:]])


def pss_kib(pid):
    """Proportional set size in KiB, or None for a process that is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def alive(ident):
    fields = _stat(ident[0])
    return bool(fields) and int(fields[19]) == ident[1] and fields[0] not in "ZX"


def end(idents, grace=5.0):
    """Lets the given processes exit by themselves for `grace` seconds, then ends
    the rest: SIGTERM, and SIGKILL after another `grace`. Returns those it had to end."""
    _wait([ident for ident in idents if ident], grace)
    left = [ident for ident in idents if ident and alive(ident)]
    _signal(left, signal.SIGTERM)
    _wait(left, grace)
    _signal([ident for ident in left if alive(ident)], signal.SIGKILL)
    return left


def _wait(idents, timeout):
    deadline = time.monotonic() + timeout
    while any(alive(ident) for ident in idents) and time.monotonic() < deadline:
        time.sleep(0.05)


def _signal(idents, number):
    for pid, _ in idents:
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass


def memory(pids):
    """{pid: (label, PSS KiB)} of those still running."""
    sizes = {pid: (label(pid), pss_kib(pid)) for pid in pids}
    return {pid: entry for pid, entry in sizes.items() if entry[1] is not None}
