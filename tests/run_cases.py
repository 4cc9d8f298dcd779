#!/usr/bin/env python3
"""Runs the command-line cases of one case file against the built programs.

A case file is TOML: optional file-level defaults (prog) and a list of
[[case]] tables. Texts are bytes written as Latin-1 (\\u0000 to \\u00ff are
the bytes 0 to 255). Keys of a case:

  name        what the case shows
  prog, args  the program (from --bin) and its arguments
  shell       instead of prog/args: a bash command line, programs on PATH;
              or a list of command lines, run in turn, each by its own bash
              and with the case's standard input: standard output then has
              "status N" and CR LF after each command's output, and the case
              has no status key
  stdin       standard input; stdin_path names a file or device instead
  via         "both" (default: stdin as a file, then through a pipe),
              "file" or "pipe"
  files       name = content, created in the case's own directory
  dirs        directories to create; modes: name = octal mode
  stdout, stderr, status
              expected; a missing stdout or stderr must be empty
  stdout_to   run with standard output on this path (e.g. /dev/full);
              standard output is then not compared
  written     name = expected content of a file after the run
  raw         expected texts are taken as they are; otherwise every LF in
              them stands for the CR LF the programs write
  timeout     seconds (default 30); a file that a run writes grows to
              64 MiB at most

Every content key X also has X_gen: a Python expression giving the text.
Expected texts may hold {{STAMP}} (a build date and time, "Mmm dd yyyy
hh:mm:ss"), {{DATE}} (a local date line, "Www Mmm dd hh:mm:ss yyyy") and
{{ANY}} (any bytes).
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile
import tomllib

PLACEHOLDERS = {
    "{{STAMP}}": rb"[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}",
    "{{DATE}}": rb"[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}",
    "{{ANY}}": rb".*?",
}


# Files that the runs write stop growing here, with a signal: a program that
# feeds on its own output ends instead of filling the disk.
FILE_LIMIT = 64 << 20


def to_bytes(value):
    if isinstance(value, bytes):
        return value
    return value.encode("latin-1")


def content(case, key):
    """The bytes of a content key, from X or X_gen; None when absent."""
    if key + "_gen" in case:
        return to_bytes(eval(case[key + "_gen"]))
    if key in case:
        return to_bytes(case[key])
    return None


def table(case, key):
    out = {}
    for name, text in case.get(key, {}).items():
        out[name] = to_bytes(text)
    for name, expr in case.get(key + "_gen", {}).items():
        out[name] = to_bytes(eval(expr))
    return out


def matches(expected, raw, actual):
    """Whether actual bytes are the expected text. Texts without a
    placeholder are compared as bytes: compiling a pattern of a large
    expected text costs seconds."""
    if not raw:
        expected = expected.replace(b"\n", b"\r\n")
    parts = re.split(rb"(\{\{[A-Z]+\}\})", expected)
    if not any(part.decode("latin-1") in PLACEHOLDERS for part in parts[1::2]):
        return actual == expected
    pattern = b""
    for part in parts:
        key = part.decode("latin-1")
        pattern += PLACEHOLDERS[key] if key in PLACEHOLDERS else re.escape(part)
    return re.fullmatch(pattern, actual, re.DOTALL) is not None


def show(data, limit=600):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + "...(%d bytes)" % len(data)


class RawFile:
    """A descriptor for subprocess, for files Python will not open."""

    def __init__(self, fd):
        self.fd = fd

    def fileno(self):
        return self.fd

    def close(self):
        os.close(self.fd)


def run_command(command, case, work, env, via):
    """Runs one command in the case's directory with the case's standard
    input and output; returns (status, stdout, stderr), None on a timeout."""
    stdin_data = content(case, "stdin")
    stdin_file = None
    if "stdin_path" in case:
        # os.open also opens a directory, whose reads then fail.
        stdin_file = RawFile(os.open(os.path.join(work, case["stdin_path"]), os.O_RDONLY))
        stdin_data = None
    elif via == "file":
        path = os.path.join(work, ".stdin")
        with open(path, "wb") as f:
            f.write(stdin_data or b"")
        stdin_file = open(path, "rb")
        stdin_data = None
    stdout_file = None
    if "stdout_to" in case:
        stdout_file = open(case["stdout_to"], "wb")
    try:
        proc = subprocess.Popen(
            command, cwd=work, env=env,
            stdin=stdin_file if stdin_file else subprocess.PIPE,
            stdout=stdout_file if stdout_file else subprocess.PIPE,
            stderr=subprocess.PIPE)
        try:
            out, err = proc.communicate(stdin_data, timeout=case.get("timeout", 30))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            return None
    finally:
        for f in (stdin_file, stdout_file):
            if f:
                f.close()
    return proc.returncode, out or b"", err


def run_case(case, defaults, bindir, via):
    problems = []
    raw = case.get("raw", False)
    with tempfile.TemporaryDirectory(prefix="kolcase.") as work:
        for d in case.get("dirs", []):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        for name, data in table(case, "files").items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        for name, mode in case.get("modes", {}).items():
            os.chmod(os.path.join(work, name), int(str(mode), 8))

        env = dict(os.environ)
        env["PATH"] = bindir + os.pathsep + env.get("PATH", "")
        env["LC_ALL"] = "C"
        env.update(case.get("env", {}))
        shell = case.get("shell")
        if isinstance(shell, list):
            if "status" in case:
                return ["a list of shell commands has its statuses in stdout, not in status"]
            out, err = b"", b""
            for line in shell:
                result = run_command(["bash", "-c", line], case, work, env, via)
                if result is None:
                    return ["timed out: %s" % line]
                out += result[1] + b"status %d\r\n" % result[0]
                err += result[2]
            status = 0
        else:
            if shell is not None:
                command = ["bash", "-c", shell]
            else:
                prog = case.get("prog", defaults.get("prog"))
                command = [os.path.join(bindir, prog)] + [str(a) for a in case.get("args", [])]
            result = run_command(command, case, work, env, via)
            if result is None:
                return ["timed out"]
            status, out, err = result

        if status != case.get("status", 0):
            problems.append("status %s, expected %s" % (status, case.get("status", 0)))
        streams = [("stderr", err)]
        if "stdout_to" not in case:
            streams.insert(0, ("stdout", out))
        for key, actual in streams:
            expected = content(case, key)
            if expected is None:
                expected = b""
            if not matches(expected, raw, actual):
                problems.append("%s differs\n    expected %s\n    actual   %s"
                                % (key, show(expected if raw else expected.replace(b"\n", b"\r\n")),
                                   show(actual)))
        for name, expected in table(case, "written").items():
            path = os.path.join(work, name)
            if not os.path.exists(path):
                problems.append("file %s was not written" % name)
                continue
            with open(path, "rb") as f:
                actual = f.read()
            if not matches(expected, raw, actual):
                problems.append("file %s differs\n    expected %s\n    actual   %s"
                                % (name, show(expected if raw else expected.replace(b"\n", b"\r\n")),
                                   show(actual)))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("case_file")
    parser.add_argument("-k", help="run only cases whose name holds this text")
    options = parser.parse_args()
    _, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    if hard == resource.RLIM_INFINITY or hard > FILE_LIMIT:
        resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, hard))
    with open(options.case_file, "rb") as f:
        document = tomllib.load(f)
    defaults = {k: v for k, v in document.items() if k != "case"}
    failures = 0
    total = 0
    for case in document.get("case", []):
        if options.k and options.k not in case["name"]:
            continue
        takes_stdin = "stdin_path" not in case and "shell" not in case
        via = case.get("via", "both") if takes_stdin else "pipe"
        ways = ["file", "pipe"] if via == "both" else [via]
        for way in ways:
            total += 1
            problems = run_case(case, defaults, os.path.abspath(options.bin), way)
            if problems:
                failures += 1
                print("FAIL %s [stdin %s]" % (case["name"], way))
                for p in problems:
                    print("  " + p)
    print("%d of %d runs passed" % (total - failures, total))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
