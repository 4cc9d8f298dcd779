#!/usr/bin/env python3
"""Runs every program against hostile conditions: failing and closed output,
failing standard error, endless input, directories, missing and unreadable
files, awkward bytes, bad numbers in arguments and definitions, and
oversized definition files.

tests/sweep.toml holds one [[program]] table per executable: a run that
works (args, files, stdin) and what each hostile condition must give. A
condition's expectation is [status, first line of standard error]; the line
is compared as a prefix, "" takes any. Every run also must not be killed by a
signal and must not trip a sanitizer; a run on awkward bytes or with a bad
number may fail, but with a message.

Non-blocking pipes on standard input and output must give what blocking
ones give. With --shim, the programs also meet system calls that fail (a
close() or a write() that goes wrong, through the preloaded shim).

A standard output that is one of the inputs, with bytes left to read, is
refused before anything is written; elsewhere it works as on a pipe. A
named output that is standard output's file or an input's pipe is refused
before it is opened. One socket as both standard input and output works as
pipes do. Where /dev/null cannot be opened (through the shim), a run with a
standard descriptor closed, or with its input emptied by its output, ends
as it does where it can.
"""
import argparse
import array
import fcntl
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tomllib

SANITIZER_MARKS = (b"AddressSanitizer", b"runtime error:", b"LeakSanitizer", b"UndefinedBehaviorSanitizer")

# A run stopped, as asked, while it was still running.
STOPPED = "stopped while running"

# Standard error kept of a run, from its start and from its end: endless
# input can draw a warning per record, messages and sanitizer reports sit at
# either end.
ERR_KEPT = 1 << 20


def drain(stream, into, keep=None):
    """Reads a pipe to its end into the list `into`: all of it, or its first
    and last `keep` bytes."""
    head = bytearray()
    tail = bytearray()
    while True:
        try:
            chunk = stream.read1(1 << 16)
        except ConnectionResetError:
            # A socket whose peer ended with input unread: the end.
            chunk = b""
        if not chunk:
            break
        if keep is None or len(head) < keep:
            room = len(chunk) if keep is None else keep - len(head)
            head += chunk[:room]
            chunk = chunk[room:]
        tail += chunk
        if keep is not None and len(tail) > keep:
            del tail[:len(tail) - keep]
    into.append(bytes(head + tail))


def bytes_read(pid):
    """What a running process has read so far, from /proc/PID/io."""
    try:
        with open("/proc/%d/io" % pid, "rb") as f:
            for line in f:
                if line.startswith(b"rchar:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return 0


def communicate(command, work, stdin, err_target, timeout, stop_after,
                stdin_fd=None, stdout_fd=None):
    """Runs a bash command line, or an argument vector with standard input
    and output on the given descriptors (pipes where none is given);
    returns (status, stdout, stderr). With stop_after, the command must exec
    the program, which is stopped once it has read that many bytes: status
    STOPPED if it was still running then."""
    argv = command if isinstance(command, list) else ["bash", "-c", command]
    proc = subprocess.Popen(argv, cwd=work,
                            stdin=subprocess.PIPE if stdin_fd is None else stdin_fd,
                            stdout=subprocess.PIPE if stdout_fd is None else stdout_fd,
                            stderr=err_target)

    def feed():
        try:
            proc.stdin.write(stdin)
            proc.stdin.close()
        except BrokenPipeError:
            pass
    out, err = [], []
    threads = []
    if proc.stdin:
        threads.append(threading.Thread(target=feed))
    if proc.stdout:
        threads.append(threading.Thread(target=drain, args=(proc.stdout, out)))
    else:
        out.append(b"")
    if proc.stderr:
        threads.append(threading.Thread(target=drain, args=(proc.stderr, err, ERR_KEPT)))
    for t in threads:
        t.start()
    deadline = time.monotonic() + timeout
    status = None
    try:
        if stop_after is None:
            # The pipes close when the program ends: waiting on them wakes at once.
            for t in threads:
                t.join(max(0, deadline - time.monotonic()))
            status = proc.wait(max(0, deadline - time.monotonic()))
        else:
            while proc.poll() is None and bytes_read(proc.pid) < stop_after:
                if time.monotonic() > deadline:
                    raise subprocess.TimeoutExpired(command, timeout)
                time.sleep(0.005)
            status = proc.poll()
            if status is None:
                proc.kill()
                proc.wait()
                status = STOPPED
    finally:
        if status is None:
            proc.kill()
            proc.wait()
        for t in threads:
            t.join()
    return status, out[0], err[0] if err else b""


class Sweep:
    def __init__(self, bindir):
        self.bindir = bindir
        self.failures = []
        self.runs = 0

    def run(self, prog, label, args, files, stdin=b"", stdin_path=None, stdout="/dev/null",
            stderr="pipe", dirs=(), modes=None, links=None, shell_prefix="", timeout=20,
            as_user=None, stop_after=None, faults=None,
            redirect="", written=None):
        """Runs one case in a fresh directory; returns (status, stdout, stderr).
        Standard output goes to /dev/null unless asked for: a bad number can
        make a program write gigabytes, which only have to end in order.
        stop_after: see communicate. redirect: shell redirections put after
        all others. written: a dict that gets every file of the directory as
        the run left it."""
        self.runs += 1
        with tempfile.TemporaryDirectory(prefix="kolsweep.") as work:
            if as_user:
                os.chmod(work, 0o777)
            for d in dirs:
                os.makedirs(os.path.join(work, d), exist_ok=True)
            for name, data in files.items():
                with open(os.path.join(work, name), "wb") as f:
                    f.write(data)
            for name, target in (links or {}).items():
                path = os.path.join(work, name)
                if os.path.exists(path):
                    os.remove(path)
                os.symlink(target, path)
            for name, mode in (modes or {}).items():
                os.chmod(os.path.join(work, name), mode)
            words = (as_user or []) + self.fault_env(faults) + \
                [os.path.join(self.bindir, prog)] + [str(a) for a in args]
            # Without a limit or a redirection no shell is needed: a run
            # costs a third less.
            stdin_fd = stdout_fd = None
            if not shell_prefix and not redirect and stdout != "closed":
                command = words
                if stdin_path:
                    # A directory opens too; its reads fail.
                    stdin_fd = os.open(os.path.join(work, stdin_path), os.O_RDONLY)
                if stdout != "pipe":
                    stdout_fd = os.open(os.path.join(work, stdout),
                                        os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
            else:
                command = " ".join([shell_prefix or "exec"] + [quote(w) for w in words])
                if stdin_path:
                    command += " <" + quote(stdin_path)
                if stdout == "closed":
                    command += " >&-"
                elif stdout != "pipe":
                    command += " >" + quote(stdout)
                if redirect:
                    command += " " + redirect
            err_target = subprocess.PIPE
            err_file = None
            if stderr != "pipe":
                err_file = open(stderr, "wb")
                err_target = err_file
            try:
                status, out, err = communicate(command, work, stdin, err_target, timeout, stop_after,
                                               stdin_fd, stdout_fd)
            except subprocess.TimeoutExpired:
                self.fail(prog, label, "did not finish in %d s" % timeout if stop_after is None
                          else "had not read %d bytes after %d s" % (stop_after, timeout))
                return None, b"", b""
            finally:
                if err_file:
                    err_file.close()
                for fd in (stdin_fd, stdout_fd):
                    if fd is not None:
                        os.close(fd)
            if status != STOPPED and (status < 0 or status >= 128 and status != 255):
                self.fail(prog, label, "ended by a signal (status %d): %r" % (status, err[:300]))
            if any(mark in err for mark in SANITIZER_MARKS):
                self.fail(prog, label, "sanitizer finding:\n" + err.decode("latin-1")[:2000])
            if written is not None:
                for name in os.listdir(work):
                    path = os.path.join(work, name)
                    if os.path.isfile(path):
                        with open(path, "rb") as f:
                            written[name] = f.read()
            return status, out, err

    def fault_env(self, faults):
        """The words that preload the shim with the given faults into the
        program alone, not into the shell that starts it."""
        if not faults:
            return []
        return ["env", "LD_PRELOAD=" + self.preload] + ["%s=%s" % item for item in faults.items()]

    def run_nonblocking(self, prog, label, args, files, stdin, side):
        """Runs a program with a non-blocking pipe on one side: "stdin" is fed
        in pieces of a few bytes, "stdout" is read only while the program
        sleeps. Every step waits until the program sleeps or has ended, so
        each piece meets an empty pipe, and the program a full one.
        Returns (status, stdout, stderr)."""
        self.runs += 1
        with tempfile.TemporaryDirectory(prefix="kolsweep.") as work:
            for name, content in files.items():
                with open(os.path.join(work, name), "wb") as f:
                    f.write(content)
            with open(os.path.join(work, ".stdin"), "wb") as f:
                f.write(stdin if side == "stdout" else b"")
            read_end, write_end = os.pipe()
            ours, theirs = (write_end, read_end) if side == "stdin" else (read_end, write_end)
            os.set_blocking(theirs, False)
            with open(os.path.join(work, ".stdin"), "rb") as stdin_file, \
                    open(os.path.join(work, ".stdout"), "w+b") as stdout_file, \
                    open(os.path.join(work, ".stderr"), "w+b") as stderr_file:
                proc = subprocess.Popen(
                    [os.path.join(self.bindir, prog)] + args, cwd=work,
                    stdin=theirs if side == "stdin" else stdin_file,
                    stdout=theirs if side == "stdout" else stdout_file, stderr=stderr_file)
                os.close(theirs)
                deadline = time.monotonic() + 60
                output = []
                try:
                    if side == "stdin":
                        self.feed(proc, ours, stdin, deadline)
                    else:
                        self.drain_slowly(proc, ours, output, deadline)
                except TimeoutError:
                    proc.kill()
                    proc.wait()
                    self.fail(prog, label, "did not finish in 60 s")
                    return None, b"", b""
                finally:
                    os.close(ours)
                status = proc.wait()
                stdout_file.seek(0)
                stderr_file.seek(0)
                out = b"".join(output) if side == "stdout" else stdout_file.read()
                return status, out, stderr_file.read()

    @staticmethod
    def wait_sleeping(proc, deadline, pipe=None):
        """Waits until the program sleeps (or has ended) and, when a pipe is
        given, has taken every byte in it."""
        waiting = array.array("i", [0])
        while time.monotonic() < deadline:
            time.sleep(0.001)
            if pipe is not None:
                fcntl.ioctl(pipe, termios.FIONREAD, waiting)
            if waiting[0] == 0:
                try:
                    with open("/proc/%d/stat" % proc.pid, "rb") as f:
                        state = f.read().rsplit(b")", 1)[1].split()[0]
                except FileNotFoundError:
                    return
                if state in (b"S", b"Z"):
                    return
        raise TimeoutError

    def feed(self, proc, pipe, data, deadline):
        for at in range(0, len(data), 4):
            try:
                os.write(pipe, data[at:at + 4])
            except BrokenPipeError:
                return
            self.wait_sleeping(proc, deadline, pipe)

    def drain_slowly(self, proc, pipe, output, deadline):
        os.set_blocking(pipe, False)
        while True:
            self.wait_sleeping(proc, deadline)
            ended = proc.poll() is not None
            while True:
                try:
                    piece = os.read(pipe, 1 << 20)
                except BlockingIOError:
                    break
                if not piece:
                    return
                output.append(piece)
            if ended:
                os.set_blocking(pipe, True)
                while piece := os.read(pipe, 1 << 20):
                    output.append(piece)
                return

    def same_as_blocking(self, prog, label, args, files, stdin, side):
        """A run through a non-blocking pipe must give what a blocking run
        gives, byte for byte."""
        result = self.run_nonblocking(prog, label, args, files, stdin, side)
        if result[0] is None:
            return
        blocking = self.run(prog, label, args, files, stdin=stdin, stdout="pipe")
        self.same_run(prog, label, result, blocking, "a blocking run")

    def same_run(self, prog, label, result, reference, what, files=None, reference_files=None):
        """Status, standard output and error (and, when given, the files left)
        of a run against those of a reference run, dates aside."""
        if result[0] is None or reference[0] is None:
            return

        def without_dates(r):
            return r[0], dateless(r[1]), dateless(r[2])
        # Most runs are equal as they are; the pattern is slow over megabytes.
        if result != reference and without_dates(result) != without_dates(reference):
            self.fail(prog, label, "status %s, %d bytes out, stderr %r; %s gives "
                      "status %s, %d bytes out, stderr %r"
                      % (result[0], len(result[1]), result[2][:300], what, reference[0],
                         len(reference[1]), reference[2][:300]))
        elif files != reference_files:
            differ = sorted(k for k in set(files) | set(reference_files)
                            if files.get(k) != reference_files.get(k))
            self.fail(prog, label, "files %s differ from those of %s" % (differ, what))

    def same_without_dev_null(self, prog, label, args, files, **kw):
        """Where /dev/null cannot be opened, a run must end as it does where
        it can: the same status, output, messages and files."""
        if not self.preload:
            return
        plain_files, missing_files = {}, {}
        plain = self.run(prog, label, args, files, written=plain_files, **kw)
        missing = self.run(prog, label + ", no /dev/null", args, files, written=missing_files,
                           faults={"KOL_FAULT_DEVNULL": "1"}, **kw)
        self.same_run(prog, label + ", no /dev/null", missing, plain, "a run with /dev/null",
                      missing_files, plain_files)

    def run_on_socket(self, prog, label, args, files, stdin):
        """Runs a program with one socket as both standard input and output,
        as a terminal or a network service would start it: the input is sent
        and its end shut, the output read until the program ends. Returns
        (status, stdout, stderr)."""
        self.runs += 1
        with tempfile.TemporaryDirectory(prefix="kolsweep.") as work:
            for name, content in files.items():
                with open(os.path.join(work, name), "wb") as f:
                    f.write(content)
            ours, theirs = socket.socketpair()
            with ours, ours.makefile("rb") as reader:
                proc = subprocess.Popen([os.path.join(self.bindir, prog)] + args, cwd=work,
                                        stdin=theirs, stdout=theirs, stderr=subprocess.PIPE)
                theirs.close()
                out, err = [], []
                threads = [threading.Thread(target=drain, args=(reader, out)),
                           threading.Thread(target=drain, args=(proc.stderr, err, ERR_KEPT))]
                for t in threads:
                    t.start()
                try:
                    ours.sendall(stdin)
                    ours.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                try:
                    status = proc.wait(20)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                    self.fail(prog, label, "did not finish in 20 s")
                    status = None
                for t in threads:
                    t.join()
                return status, out[0], err[0]

    def fail(self, prog, label, text):
        self.failures.append("%s [%s]: %s" % (prog, label, text))

    def expect(self, prog, label, result, expected):
        status, _, err = result
        if status is None:
            return
        want_status, want_line = expected
        lines = message_lines(err)
        first = lines[0] if lines else b""
        if status != want_status:
            self.fail(prog, label, "status %s, expected %s; stderr %r" % (status, want_status, err[:300]))
        elif not first.startswith(want_line.encode("latin-1")):
            self.fail(prog, label, "first message %r, expected %r" % (first, want_line))

    def orderly(self, prog, label, result):
        """Any ending but a signal; a failure says why on standard error."""
        status, _, err = result
        if status not in (None, 0) and not any(l.strip() for l in message_lines(err)):
            self.fail(prog, label, "status %s without a message; stderr %r" % (status, err[:300]))

    def expect_alone(self, prog, label, result, expected):
        """The message must be all of standard error: no report after it."""
        status, _, err = result
        if status is None:
            return
        want_status, want_line = expected
        if status != want_status or err.replace(b"\r\n", b"\n") != want_line.encode("latin-1") + b"\n":
            self.fail(prog, label, "status %s, stderr %r; expected status %s, stderr %r alone"
                      % (status, err[:300], want_status, want_line))


def message_lines(err):
    """Report and header lines begin with an asterisk, echo lines with a
    blank; the other lines of standard error are messages."""
    return [l for l in err.replace(b"\r\n", b"\n").split(b"\n") if not l.startswith((b"*", b" "))]


def last_message(err):
    lines = [l for l in message_lines(err) if l.strip()]
    return lines[-1] if lines else b""


def renamed(args, name, new):
    """The arguments with every one that is name replaced by new."""
    return [new if a == name else a for a in args]


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def data(value):
    """The bytes of a text: a string of Latin-1 bytes, or a table of a text
    and how many times it repeats."""
    if isinstance(value, dict):
        return data(value["text"]) * value["count"]
    return value.encode("latin-1") if isinstance(value, str) else value


# A date and time as the listing programs print them.
DATE = rb"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"


def dateless(text):
    """The text with every date in it written as DATE."""
    return re.sub(DATE, b"DATE", text)


HOSTILE_DATA = {
    "1 MB line": b"x" * 1000000 + b"\n",
    "NUL bytes": b"ab\0cd\nef\0\0gh\n\0\n",
    "CR without LF": b"abc\rdef\r\nghi\r",
    "no final line end": b"abcdefghijkl\nabcdefghijkl",
    "empty input": b"",
}

# The address-space limit of an endless-input run, and what it reads.
MEMORY_LIMIT = 64 << 20
ENDLESS_READ = 4 * MEMORY_LIMIT
# A record that the counting programs would keep: its line buffer (a power
# of two) fits that limit, a second copy of it does not.
HOARDED_LENGTH = MEMORY_LIMIT * 7 // 16

BAD_NUMBERS = ["99999999999", "-99999999999", "2147483648", "-2147483649", "+5", "-5",
               " 5", "5x", "x", "", "0", "18446744073709551617"]


def sweep_program(s, p):
    prog = p["name"]
    args = p.get("args", [])
    files = {k: data(v) for k, v in p.get("files", {}).items()}
    stdin = data(p.get("stdin", ""))
    # Mode 000 stops only a user who is not root: as root, run as nobody.
    as_user = None
    can_check_modes = True
    if os.geteuid() == 0:
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        can_check_modes = shutil.which("setpriv") is not None

    def run(label, **kw):
        kw.setdefault("stdin", stdin)
        return s.run(prog, label, kw.pop("args", args), kw.pop("files", files), **kw)

    # Output that cannot be written.
    if "stdout_full" in p:
        on_full = run("stdout full", stdout="/dev/full")
        s.expect(prog, "stdout on /dev/full", on_full, p["stdout_full"])
        result = run("stdout closed", stdout="closed")
        if result[0] == 0:
            s.fail(prog, "stdout closed", "status 0 after lost output")
    if p.get("reports", False):
        result = run("stderr on /dev/full", stderr="/dev/full")
        if result[0] == 0:
            s.fail(prog, "stderr on /dev/full", "status 0 after a lost report")
    for name, expected in p.get("outputs", {}).items():
        s.expect(prog, "%s on /dev/full" % name,
                 run("output full", links={name: "/dev/full"}), expected)

    # System calls that fail as on some file systems and drivers: a write()
    # that takes nothing must end the run as a failed write does, and a
    # failed close() of a named output must come before any report.
    if s.preload:
        def fault(label, faults):
            return run(label, faults=faults, timeout=10)
        if "stdout_full" in p:
            write0 = fault("stdout write 0", {"KOL_FAULT_WRITE0": "1"})
            s.expect(prog, "write() to stdout returns 0", write0, p["stdout_full"])
            # A stream whose write failed is not closed again: its failure
            # is told once.
            label = "write() to stdout returns 0 and close() fails"
            both = fault("stdout write 0, close fails", {"KOL_FAULT_WRITE0": "1", "KOL_FAULT_CLOSE": "1"})
            if both[0] is not None and write0[0] is not None and (
                    both[0] != write0[0] or message_lines(both[2]) != message_lines(write0[2])):
                s.fail(prog, label, "status %s, stderr %r; expected status %s, stderr %r"
                       % (both[0], both[2][:300], write0[0], write0[2][:300]))
        if p.get("reports", False):
            result = fault("stderr write 0", {"KOL_FAULT_WRITE0": "2"})
            if result[0] == 0:
                s.fail(prog, "write() to stderr returns 0", "status 0 after a lost report")
        for name, expected in p.get("outputs", {}).items():
            s.expect(prog, "write() to %s returns 0" % name,
                     fault("output write 0", {"KOL_FAULT_WRITE0": name}), expected)
        for name, expected in p.get("close_fails", {}).items():
            s.expect_alone(prog, "close() of %s fails" % name,
                           fault("close fails", {"KOL_FAULT_CLOSE": name}), expected)
        # Standard output is closed at the end: a failed close() is its
        # failed write, with the message that a full device gives.
        if "stdout_full" in p:
            label = "close() of stdout fails"
            result = fault("stdout close fails", {"KOL_FAULT_CLOSE": "1"})
            s.expect(prog, label, result, p["stdout_full"])
            full = last_message(on_full[2])
            if result[0] is not None and last_message(result[2]) != full:
                s.fail(prog, label, "last message %r, expected %r" % (last_message(result[2]), full))
        # A table of many keys asks for huge pages; when the system has none
        # to give, plain pages serve and nothing else changes.
        if p.get("huge_table", False):
            # 140,000 keys: an index of 2 MiB, and chunks as large.
            many = b"".join(b"%07d\n" % i for i in range(140000))
            where = p.get("hoard_file")
            many_files = dict(files, **({where: many} if where else {}))
            many_args = [a.replace("{length}", "7") for a in p["hoard_args"]]
            plain = run("many keys", args=many_args, files=many_files, stdin=many, stdout="pipe")
            label = "aligned_alloc() has nothing to give"
            result = run(label, args=many_args, files=many_files, stdin=many, stdout="pipe",
                         faults={"KOL_FAULT_ALIGNED": "1"})
            if plain[0] != 0 or result != plain:
                s.fail(prog, label, "status %s, stderr %r; expected status 0 and the output of "
                       "a run without the fault" % (result[0], result[2][:300]))

    # One socket as standard input and output, as at a terminal: the same
    # as through pipes.
    if p.get("stdin_data", True) and stdin:
        label = "stdin and stdout one socket"
        s.same_run(prog, label, s.run_on_socket(prog, label, args, files, stdin),
                   run("stdin and stdout pipes", stdout="pipe"), "a run through pipes")

    # Each standard descriptor closed where /dev/null cannot be opened: no
    # file opened later takes its place.
    for closed in ("<&-", ">&-", "2>&-"):
        s.same_without_dev_null(prog, "closed " + closed, args, files, stdin=stdin, stdout="pipe",
                                redirect=closed, shell_prefix=FILE_LIMIT + "exec")
    # A closed standard input opened again by name ends the run, never
    # holds it up.
    if "streamed" in p:
        first = p["streamed"][0]
        label = "%s named /dev/stdin, stdin closed" % first
        s.orderly(prog, label, run(label, args=renamed(args, first, "/dev/stdin"), redirect="<&-",
                                   timeout=10))

    # Non-blocking pipes: input that comes in pieces, a reader that lags.
    if p.get("stdin_data", True) and stdin:
        s.same_as_blocking(prog, "non-blocking stdin in pieces", args, files, stdin, "stdin")
    if "slow_reader" in p:
        big = p["slow_reader"]
        big_files = dict(files)
        for k, text in big.get("files", {}).items():
            big_files[k] = data(text)
        big_stdin = data(big["stdin"]) if "stdin" in big else stdin
        s.same_as_blocking(prog, "non-blocking stdout, slow reader", args, big_files, big_stdin,
                           "stdout")

    # Endless input through the line reader keeps its memory bounded: the
    # program is still running after reading 4 times the address-space
    # limit (sanitized builds reserve too much address space for a limit).
    if p.get("bounded", False):
        result = run("endless input", args=p.get("bounded_args", args), stdin=b"", stdin_path="/dev/zero",
                     shell_prefix=s.memory_limit + "exec", stop_after=ENDLESS_READ)
        if result[0] is not None and result[0] != STOPPED:
            s.fail(prog, "endless input", "status %s (expected to run until stopped); stderr %r"
                   % (result[0], result[2][:300]))

    # Memory running out while a program keeps what it reads: a message, no
    # abort. hoard_args make the whole record a key ("{length}" stands for
    # its length); hoard_file names the file that gets the record instead of
    # standard input.
    if "hoard_args" in p and s.memory_limit:
        hoarded = b"k" * HOARDED_LENGTH + b"\n"
        where = p.get("hoard_file")
        hoard_files = dict(files, **({where: hoarded} if where else {}))
        hoard_args = [a.replace("{length}", str(HOARDED_LENGTH)) for a in p["hoard_args"]]
        s.expect(prog, "memory runs out",
                 run("memory runs out", args=hoard_args, files=hoard_files,
                     stdin=stdin if where else hoarded, shell_prefix=s.memory_limit + "exec"),
                 [1, "out of memory"])

    # Directories, missing and unreadable files.
    if "dir_stdin" in p:
        s.expect(prog, "directory as stdin", run("dir stdin", stdin=b"", stdin_path="."), p["dir_stdin"])
    for name, expected in p.get("inputs", {}).items():
        # expected: [dir, missing, unreadable] expectations
        as_dir = {k: v for k, v in files.items() if k != name}
        s.expect(prog, "%s is a directory" % name, run("dir input", files=as_dir, dirs=[name]), expected[0])
        s.expect(prog, "%s is missing" % name, run("missing input", files=as_dir), expected[1])
        if can_check_modes:
            s.expect(prog, "%s unreadable" % name,
                     run("unreadable input", modes={name: 0}, as_user=as_user), expected[2])

    # Awkward bytes on standard input: any orderly ending, a failure with a message.
    if p.get("stdin_data", True):
        for label, bytes_in in HOSTILE_DATA.items():
            s.orderly(prog, label, run(label, stdin=bytes_in))

    # Bad numbers in every numeric argument: the same.
    for index in p.get("numeric", []):
        for bad in BAD_NUMBERS:
            changed = list(args)
            changed[index] = bad
            label = "argument %d = %r" % (index + 1, bad)
            s.orderly(prog, label, run(label, args=changed))

    # Bad numbers in every number of a definition or control line: the same.
    for name, spec in p.get("definitions", {}).items():
        words = data(spec["line"]).split()
        for index, word in enumerate(words):
            if not word.isdigit():
                continue
            for bad in BAD_NUMBERS:
                line = b" ".join(words[:index] + [bad.encode("latin-1")] + words[index + 1:])
                label = "%s field %d = %r" % (name, index + 1, bad)
                s.orderly(prog, label, run(label, files=dict(files, **{name: line + b"\n"})))

    # Oversized definition or control files.
    for name, spec in p.get("definitions", {}).items():
        line, limit_expected = spec["line"], spec["limit"]
        for count, expected in ((4096, None), (4097, limit_expected)):
            big = dict(files)
            big[name] = data(line) * count
            result = run("%d definitions" % count, files=big)
            if expected is None:
                if result[0] not in (0,) + tuple(spec.get("ok_status", [])):
                    s.fail(prog, "4096 definitions", "status %s; stderr %r" % (result[0], result[2][:300]))
            else:
                s.expect(prog, "4097 definitions", result, expected)
        long_name = dict(files)
        long_name[name] = data(spec.get("long_line", line.replace("a", "a" * 10000, 1)))
        run("10,000-byte name", files=long_name)

    sweep_output_on_input(s, p, files, stdin)
    sweep_named_outputs(s, p, files, stdin)


# Standard input as a file of the run's directory.
STDIN_FILE = "stdin.txt"
OUTPUT_IS_INPUT = [1, "Standard output is an input file"]
# A program that feeds on its own output stops at this file size (in KiB),
# with a signal, instead of filling the disk.
FILE_LIMIT = "ulimit -f 4096; "


def sweep_output_on_input(s, p, files, stdin):
    """Standard output on a streamed input that has bytes left to read, by
    appending (>>) or in place (1<>), is refused before anything is written.
    Elsewhere the output is what it is on a pipe: emptied by the shell (>),
    it is the output of an empty input; appended to another file, it
    follows what the file held. streamed names the input files read as a
    stream; without it, standard input is. A program that writes before
    its first read must not read that back from the emptied input."""
    prog = p["name"]
    args = p.get("args", [])
    if "streamed" in p:
        inputs = [(name, files, "") for name in p["streamed"]]
    else:
        inputs = [(STDIN_FILE, dict(files, **{STDIN_FILE: stdin}), "<" + STDIN_FILE + " ")]

    def run(label, given, redirect):
        after = {}
        result = s.run(prog, label, args, given, stdout="pipe", redirect=redirect, written=after,
                       shell_prefix=FILE_LIMIT + "exec")
        return result, after

    def changed(a, b):
        return sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))

    def compare(label, got, output, wanted):
        """A run's status, standard error, output file and other files
        against those of a run with its output on a pipe."""
        (status, _, err), after = got
        (want_status, want_out, want_err), want_after = wanted
        if status is None or want_status is None:
            return
        mine = {k: v for k, v in after.items() if k != output}
        theirs = {k: v for k, v in want_after.items() if k != output}
        if (status, dateless(err)) != (want_status, dateless(want_err)):
            s.fail(prog, label, "status %s, stderr %r; expected status %s, stderr %r"
                   % (status, err[:300], want_status, want_err[:300]))
        elif dateless(after.get(output, b"")) != dateless(want_out):
            s.fail(prog, label, "output %r; expected %r" % (after.get(output, b"")[:300], want_out[:300]))
        elif mine != theirs:
            s.fail(prog, label, "files %s differ" % changed(mine, theirs))

    for name, given, feed in inputs:
        for way in (">>", "1<>"):
            label = "stdout %s %s" % (way, name)
            result, after = run(label, given, feed + way + name)
            s.expect_alone(prog, label, result, OUTPUT_IS_INPUT)
            if after != given:
                s.fail(prog, label, "files changed: %s" % changed(after, given))
        alone = run("stdout on a pipe", given, feed)
        held = b"old\r\n"
        appended = run("stdout >> another file", dict(given, out=held), feed + ">>out")
        output = appended[1].get("out", b"")
        if not output.startswith(held):
            s.fail(prog, "stdout >> another file", "the file lost what it held")
        appended[1]["out"] = output[len(held):]
        compare("stdout >> another file", appended, "out", alone)
        label = "stdout > " + name
        emptied = run(label, given, feed + ">" + name)
        empty = run("stdout on a pipe, input empty", dict(given, **{name: b""}), feed)
        compare(label, emptied, name, empty)
        s.same_without_dev_null(prog, label, args, given, stdout="pipe", redirect=feed + ">" + name,
                                shell_prefix=FILE_LIMIT + "exec")


def sweep_named_outputs(s, p, files, stdin):
    """A named output (named maps its argument to the WHAT of its messages)
    that is standard output's regular file, by its own name or as
    /dev/stdout, is refused before it is opened: every file keeps its bytes.
    So is one that is the pipe an input comes from, which would never come
    to its end. A named output on standard output's pipe stays allowed."""
    prog = p["name"]
    args = p.get("args", [])
    for name, what in p.get("named", {}).items():
        for output, target in ((name, name), ("/dev/stdout", "out")):
            label = "%s is standard output's file, named %s" % (name, output)
            given = dict(files, **{target: b"old\r\n"})
            after = {}
            result = s.run(prog, label, renamed(args, name, output), given, stdin=stdin, stdout="pipe",
                           redirect=">>" + target, written=after)
            s.expect_alone(prog, label, result, [1, "%s open error %s is standard output" % (what, output)])
            if after != given:
                s.fail(prog, label, "files changed")
        # The input that the pipe feeds: standard input, or the first
        # streamed file read as /dev/stdin.
        piped_args, piped_stdin = renamed(args, name, "/dev/stdin"), stdin
        if "streamed" in p:
            first = p["streamed"][0]
            piped_args = renamed(piped_args, first, "/dev/stdin")
            piped_stdin = files[first]
        label = "%s is an input's pipe" % name
        s.expect_alone(prog, label, s.run(prog, label, piped_args, files, stdin=piped_stdin, timeout=10),
                       [1, "%s open error /dev/stdin is an input file" % what])
        label = "%s on standard output's pipe" % name
        result = s.run(prog, label, renamed(args, name, "/dev/stdout"), files, stdin=stdin, stdout="pipe")
        plain = s.run(prog, label, args, files, stdin=stdin, stdout="pipe")
        if result[0] is not None and (result[0] != 0 or len(result[1]) <= len(plain[1])):
            s.fail(prog, label, "status %s, %d bytes out; expected status 0 and more than the %d "
                   "bytes of standard output alone" % (result[0], len(result[1]), len(plain[1])))


def preload_list(bindir, shim, sanitized):
    """The shim, behind the sanitizer runtime when the programs load one:
    that runtime insists on coming first."""
    first = []
    if sanitized:
        some_program = os.path.join(bindir, sorted(os.listdir(bindir))[0])
        listing = subprocess.run(["ldd", some_program], capture_output=True, text=True).stdout
        first = [line.split("=>")[1].split()[0] for line in listing.splitlines()
                 if "=>" in line and "libasan" in line]
    return ":".join(first + [os.path.abspath(shim)])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("table")
    parser.add_argument("-k", help="only this program")
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs reserve sanitizer shadow memory: no address-space limit")
    parser.add_argument("--shim", help="the fault-injection library to preload")
    options = parser.parse_args()
    with open(options.table, "rb") as f:
        table = tomllib.load(f)
    s = Sweep(os.path.abspath(options.bin))
    s.memory_limit = "" if options.sanitized else "ulimit -v %d; " % (MEMORY_LIMIT >> 10)
    s.preload = preload_list(s.bindir, options.shim, options.sanitized) if options.shim else None
    for p in table["program"]:
        if options.k and p["name"] != options.k:
            continue
        if not os.path.exists(os.path.join(s.bindir, p["name"])):
            s.fail(p["name"], "build", "program not built")
            continue
        sweep_program(s, p)
    for f in s.failures:
        print("FAIL " + f)
    print("%d runs, %d failures" % (s.runs, len(s.failures)))
    return 1 if s.failures else 0


if __name__ == "__main__":
    sys.exit(main())
