#!/usr/bin/env python3
"""A mutation pass: puts one small fault at a time into the product code, rebuilds, runs the
tests and lists the faults that no test caught (the survivors).

    python3 tools/mutate.py [--count N] [--seed S] [--with-screen] [--tests REGEX] [PATH ...]

The faults: a comparison flipped or made inclusive, a whole-number constant off by one, an
arithmetic or logical operator swapped, a statement dropped, a negation dropped, a boolean
literal turned, a set of flags grown instead of cut. By default a random sample of --count
faults over data/, render/, converter/ and the window's commands; --controls takes the window's
controls instead (the form surface, the track bar, the controls, the retained pictures, the
paint box, the dialogs), headers included; name files to take only theirs. Builds in
build-mutate/ (benchmarks off) and runs every test but the Xvfb ones (--with-screen adds them).
--tests REGEX runs only the tests it matches: a quicker first pass, whose survivors must then
be tried against the whole suite. A fault that does not compile is skipped. The source is
always put back, also on Ctrl+C. Not part of CI: it takes about half a minute a fault.
"""

import argparse
import random
import re
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-mutate"
DEFAULT_FILES = [
    *sorted((ROOT / "data").glob("*.cpp")),
    *sorted((ROOT / "data").glob("*.h")),
    *sorted((ROOT / "render").glob("*.cpp")),
    *sorted((ROOT / "render").glob("*.h")),
    *sorted((ROOT / "converter").glob("*.cpp")),
    ROOT / "window" / "Unit1.cpp",
    ROOT / "window" / "TrackBar.cpp",
    ROOT / "window" / "FormSurface.cpp",
    ROOT / "window" / "QtControls.cpp",
    ROOT / "window" / "LevelPace.cpp",
    ROOT / "window" / "RasterSession.cpp",
    ROOT / "window" / "GridOpening.cpp",
    ROOT / "window" / "StatusLine.cpp",
    *sorted((ROOT / "origin").glob("*.cpp")),
    *sorted((ROOT / "exchange").glob("*.cpp")),
    ROOT / "window" / "PictureSaving.cpp",
]
CONTROL_FILES = [
    ROOT / "window" / name
    for name in ("FormSurface.h", "FormSurface.cpp", "TrackBar.h", "TrackBar.cpp", "QtControls.h",
                 "QtControls.cpp", "RetainedImage.h", "RetainedImage.cpp", "PaintBox.h",
                 "PaintBox.cpp", "OpenDialog.cpp", "LevelPace.cpp")
]

# (name, pattern, replacement): each match of a pattern on a line is one fault.
OPERATORS = [
    ("< to <=", r" < ", " <= "),
    ("> to >=", r" > ", " >= "),
    ("<= to <", r" <= ", " < "),
    (">= to >", r" >= ", " > "),
    ("== to !=", r" == ", " != "),
    ("!= to ==", r" != ", " == "),
    ("&& to ||", r" && ", " || "),
    ("|| to &&", r" \|\| ", " && "),
    ("+ to -", r"(?<=[\w)\]]) \+ (?=[\w(])", " - "),
    ("- to +", r"(?<=[\w)\]]) - (?=[\w(])", " + "),
    ("* to /", r"(?<=[\w)\]]) \* (?=[\w(])", " / "),
    ("+= to -=", r" \+= ", " -= "),
    ("|= to &=", r" \|= ", " &= "),
    ("&= to |=", r" &= ", " |= "),
    ("! dropped", r"(?<![\w)\]!=])!(?=[\w(])", ""),
    ("true to false", r"\btrue\b", "false"),
    ("false to true", r"\bfalse\b", "true"),
]
CONSTANT = re.compile(r"(?<![\w.'\"])(\d+)(?![\w.'\"])")
STATEMENT = re.compile(r"^(\s+)(?!return\b|case\b|default\b|break\b|continue\b)[\w:.\->\[\]()*&, ]+"
                       r"(\(.*\)|\s[-+*/|&]?=\s.*);\s*$")


def is_code(line):
    stripped = line.strip()
    return bool(stripped) and not stripped.startswith(("//", "#", "*", "/*", "static_assert"))


def sites(path):
    """Every fault that can be put into the file: (line index, description, new line)."""
    lines = path.read_text().splitlines(keepends=True)
    found = []
    for index, line in enumerate(lines):
        if not is_code(line) or '"' in line:
            continue
        for name, pattern, replacement in OPERATORS:
            for match in re.finditer(pattern, line):
                new = line[:match.start()] + replacement + line[match.end():]
                found.append((index, name, new))
        for match in CONSTANT.finditer(line):
            value = int(match.group(1))
            new = line[:match.start()] + str(value + 1) + line[match.end():]
            found.append((index, f"{value} to {value + 1}", new))
        previous = lines[index - 1].rstrip() if index > 0 else "{"
        if STATEMENT.match(line) and previous.endswith((";", "{", "}")):
            indent = STATEMENT.match(line).group(1)
            found.append((index, "statement dropped", indent + ";  // dropped\n"))
    return found


def run(command, timeout):
    try:
        return subprocess.run(command, cwd=ROOT, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return -1


def configure():
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(BUILD), "-G", "Ninja",
                    "-DVIEWER_WITH_BENCHMARKS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD)], check=True, stdout=subprocess.DEVNULL)


def tests_pass(with_screen, tests):
    command = ["ctest", "--test-dir", str(BUILD), "-j2", "--timeout", "120",
               "--stop-on-failure"]
    if not with_screen:
        command += ["-E", "xvfb"]
    if tests:
        command += ["-R", tests]
    return run(command, 900) == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--with-screen", action="store_true")
    parser.add_argument("--controls", action="store_true",
                        help="the window's controls instead of the default files")
    parser.add_argument("--tests", metavar="REGEX",
                        help="run only the tests whose names match (a quicker first pass: its "
                             "survivors still need the whole suite)")
    parser.add_argument("paths", nargs="*", type=Path)
    options = parser.parse_args()

    files = ([p.resolve() for p in options.paths] or
             (CONTROL_FILES if options.controls else DEFAULT_FILES))
    candidates = [(path, *site) for path in files for site in sites(path)]
    random.Random(options.seed).shuffle(candidates)
    print(f"{len(candidates)} possible faults in {len(files)} files; trying {options.count}",
          flush=True)
    configure()
    if not tests_pass(options.with_screen, options.tests):
        sys.exit("the tests fail without any fault: fix that first")

    tried = killed = stillborn = 0
    survivors = []
    for path, index, name, new in candidates[:options.count]:
        original = path.read_text()
        lines = original.splitlines(keepends=True)
        where = f"{path.relative_to(ROOT)}:{index + 1}"
        lines[index] = new
        started = time.monotonic()
        try:
            path.write_text("".join(lines))
            if run(["cmake", "--build", str(BUILD)], 600) != 0:
                stillborn += 1
                verdict = "does not compile"
            elif tests_pass(options.with_screen, options.tests):
                survivors.append(f"{where}: {name}: {new.strip()}")
                verdict = "SURVIVED"
            else:
                killed += 1
                verdict = "killed"
        finally:
            path.write_text(original)
        tried += 1
        print(f"[{tried}/{options.count}] {where} {name}: {verdict} "
              f"({time.monotonic() - started:.0f} s)", flush=True)
    run(["cmake", "--build", str(BUILD)], 600)  # the binaries of the source as it is

    print(f"\n{tried} faults: {killed} killed, {len(survivors)} survived, "
          f"{stillborn} did not compile")
    for survivor in survivors:
        print("  " + survivor)


if __name__ == "__main__":
    main()
