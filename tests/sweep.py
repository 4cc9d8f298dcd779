#!/usr/bin/env python3
"""Runs every program against hostile conditions: failing and closed output,
failing standard error, endless input, directories, missing and unreadable
files, awkward bytes, bad numbers and oversized definition files.

tests/sweep.toml holds one [[program]] table per executable: a run that
works (args, files, stdin) and what each hostile condition must give. A
condition's expectation is [status, first line of standard error]; the line
is compared as a prefix, "" takes any. Every run also must not be killed by a
signal and must not trip a sanitizer.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib

SANITIZER_MARKS = (b"AddressSanitizer", b"runtime error:", b"LeakSanitizer", b"UndefinedBehaviorSanitizer")


class Sweep:
    def __init__(self, bindir):
        self.bindir = bindir
        self.failures = []
        self.runs = 0

    def run(self, prog, label, args, files, stdin=b"", stdin_path=None, stdout="/dev/null",
            stderr="pipe", dirs=(), modes=None, links=None, shell_prefix="", timeout=20,
            as_user=None):
        """Runs one case in a fresh directory; returns (status, stdout, stderr).
        Standard output goes to /dev/null unless asked for: a bad number can
        make a program write gigabytes, which only have to end in order."""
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
                proc = subprocess.run(["bash", "-c", command], cwd=work, input=stdin,
                                      stdout=subprocess.PIPE, stderr=err_target, timeout=timeout)
            except subprocess.TimeoutExpired:
                self.fail(prog, label, "did not finish in %d s" % timeout)
                return None, b"", b""
            finally:
                if err_file:
                    err_file.close()
            err = proc.stderr or b""
            if proc.returncode < 0 or proc.returncode >= 128 and proc.returncode != 255 \
                    and not shell_prefix:
                self.fail(prog, label, "ended by a signal (status %d): %r" % (proc.returncode, err[:300]))
            if any(mark in err for mark in SANITIZER_MARKS):
                self.fail(prog, label, "sanitizer finding:\n" + err.decode("latin-1")[:2000])
            return proc.returncode, proc.stdout, err

    def fail(self, prog, label, text):
        self.failures.append("%s [%s]: %s" % (prog, label, text))

    def expect(self, prog, label, result, expected):
        status, _, err = result
        if status is None:
            return
        want_status, want_line = expected
        # Report and header lines begin with an asterisk, echo lines with a
        # blank; the first other line is the message.
        lines = [l for l in err.replace(b"\r\n", b"\n").split(b"\n")
                 if not l.startswith((b"*", b" "))]
        first = lines[0] if lines else b""
        if status != want_status:
            self.fail(prog, label, "status %s, expected %s; stderr %r" % (status, want_status, err[:300]))
        elif not first.startswith(want_line.encode("latin-1")):
            self.fail(prog, label, "first message %r, expected %r" % (first, want_line))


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

    # Endless input through the line reader keeps its memory bounded.
    if p.get("bounded", False):
        result = run("endless input", args=p.get("bounded_args", args), stdin=b"", stdin_path="/dev/zero",
                     shell_prefix=s.memory_limit + "timeout 2", timeout=20)
        if result[0] != 124:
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

    # Awkward bytes on standard input: any orderly ending.
    if p.get("stdin_data", True):
        for label, bytes_in in HOSTILE_DATA.items():
            run(label, stdin=bytes_in)

    # Bad numbers in every numeric argument: any orderly ending.
    for index in p.get("numeric", []):
        for bad in BAD_NUMBERS:
            changed = list(args)
            changed[index] = bad
            run("argument %d = %r" % (index + 1, bad), args=changed)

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
    s.memory_limit = "" if options.sanitized else "ulimit -v 65536; "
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
