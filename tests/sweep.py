#!/usr/bin/env python3
"""Runs every program against hostile conditions: failing and closed output,
failing standard error, endless input, directories, missing and unreadable
files, awkward bytes, bad numbers and oversized definition files.

tests/sweep.toml holds one [[program]] table per executable: a run that
works (args, files, stdin) and what each hostile condition must give. A
condition's expectation is [status, first line of standard error]; the line
is compared as a prefix, "" takes any. Every run also must not be killed by a
signal and must not trip a sanitizer; a run on awkward bytes or with a bad
number may fail, but with a message.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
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
        chunk = stream.read1(1 << 16)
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


def communicate(command, work, stdin, err_target, timeout, stop_after):
    """Runs a bash command line; returns (status, stdout, stderr). With
    stop_after, the command must exec the program, which is stopped once it
    has read that many bytes: status STOPPED if it was still running then."""
    proc = subprocess.Popen(["bash", "-c", command], cwd=work, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=err_target)

    def feed():
        try:
            proc.stdin.write(stdin)
            proc.stdin.close()
        except BrokenPipeError:
            pass
    out, err = [], []
    threads = [threading.Thread(target=feed), threading.Thread(target=drain, args=(proc.stdout, out))]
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
            as_user=None, stop_after=None):
        """Runs one case in a fresh directory; returns (status, stdout, stderr).
        Standard output goes to /dev/null unless asked for: a bad number can
        make a program write gigabytes, which only have to end in order.
        stop_after: see communicate."""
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
            command = " ".join([shell_prefix or "exec"] + (as_user or []) +
                               [os.path.join(self.bindir, prog)] + [quote(a) for a in args])
            if stdin_path:
                command += " <" + quote(stdin_path)
            if stdout == "closed":
                command += " >&-"
            elif stdout != "pipe":
                command += " >" + quote(stdout)
            err_target = subprocess.PIPE
            err_file = None
            if stderr != "pipe":
                err_file = open(stderr, "wb")
                err_target = err_file
            try:
                status, out, err = communicate(command, work, stdin, err_target, timeout, stop_after)
            except subprocess.TimeoutExpired:
                self.fail(prog, label, "did not finish in %d s" % timeout if stop_after is None
                          else "had not read %d bytes after %d s" % (stop_after, timeout))
                return None, b"", b""
            finally:
                if err_file:
                    err_file.close()
            if status != STOPPED and (status < 0 or status >= 128 and status != 255):
                self.fail(prog, label, "ended by a signal (status %d): %r" % (status, err[:300]))
            if any(mark in err for mark in SANITIZER_MARKS):
                self.fail(prog, label, "sanitizer finding:\n" + err.decode("latin-1")[:2000])
            return status, out, err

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


def message_lines(err):
    """Report and header lines begin with an asterisk, echo lines with a
    blank; the other lines of standard error are messages."""
    return [l for l in err.replace(b"\r\n", b"\n").split(b"\n") if not l.startswith((b"*", b" "))]


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def data(value):
    return value.encode("latin-1") if isinstance(value, str) else value


HOSTILE_DATA = {
    "1 MB line": b"x" * 1000000 + b"\n",
    "NUL bytes": b"ab\0cd\nef\0\0gh\n\0\n",
    "CR without LF": b"abc\rdef\r\nghi\r",
    "no final line end": b"abcdefghijkl\nabcdefghijkl",
    "empty input": b"",
}

# The address-space limit of an endless-input run, and what it reads.
MEMORY_LIMIT = 64 << 20
ENDLESS_READ = 16 * MEMORY_LIMIT

BAD_NUMBERS = ["99999999999", "-99999999999", "2147483648", "-2147483649", "+5", "-5",
               " 5", "5x", "x", "", "0"]


def sweep_program(s, p):
    prog = p["name"]
    args = p.get("args", [])
    files = {k: data(v) for k, v in p.get("files", {}).items()}
    for k, expr in p.get("files_gen", {}).items():
        files[k] = data(eval(expr))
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
        s.expect(prog, "stdout on /dev/full", run("stdout full", stdout="/dev/full"), p["stdout_full"])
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

    # Endless input through the line reader keeps its memory bounded: the
    # program is still running after reading 16 times the address-space
    # limit (sanitized builds reserve too much address space for a limit).
    if p.get("bounded", False):
        result = run("endless input", args=p.get("bounded_args", args), stdin=b"", stdin_path="/dev/zero",
                     shell_prefix=s.memory_limit + "exec", stop_after=ENDLESS_READ)
        if result[0] is not None and result[0] != STOPPED:
            s.fail(prog, "endless input", "status %s (expected to run until stopped); stderr %r"
                   % (result[0], result[2][:300]))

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("table")
    parser.add_argument("-k", help="only this program")
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs reserve sanitizer shadow memory: no address-space limit")
    options = parser.parse_args()
    with open(options.table, "rb") as f:
        table = tomllib.load(f)
    s = Sweep(os.path.abspath(options.bin))
    s.memory_limit = "" if options.sanitized else "ulimit -v %d; " % (MEMORY_LIMIT >> 10)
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
