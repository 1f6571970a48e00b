#!/usr/bin/env python3
"""Mutation run: how many small faults in the programs does the suite notice?

Makes one-line changes, one at a time, to the programs' libraries
(text/, orderform/, interpreter/, process/, dos/, program/, chain/) and the three programs'
sources (comparison and logic operators, off-by-one numbers, deleted
statements, negated conditions, character and string constants), rebuilds a
private copy of the tree as CI builds it (warnings are errors) and runs its
ctest. A change that breaks the build is not counted; one after which every
test still passes survived.

    tests/mutate.py                      every change, in order
    tests/mutate.py --sample 300         300 of them, picked by --seed
    tests/mutate.py --list               only list the changes
    tests/mutate.py --only dos/listing.cpp:51
    tests/mutate.py --sample 300 --part 151:300   the second half of those 300
    tests/mutate.py --again survivors.txt   those a run listed as survived, again

The copy lives in BUILD/mutate (default build/); the working tree itself is
never touched. Not part of CI: a full run takes several minutes per hundred.
"""

import argparse
import glob
import os
import random
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The sources the Linux build compiles into the programs: their libraries
# and the three programs, tests and the other platform's files left out.
SOURCES = sorted(
    os.path.relpath(path, ROOT)
    for folder in ("text", "orderform", "interpreter", "process", "dos", "program", "chain", "sheetnew", "sheetrun", "argrun")
    for path in glob.glob(os.path.join(ROOT, folder, "*.[ch]*"))
    if not path.endswith("_test.cpp") and "windows" not in os.path.basename(path)
    and os.path.basename(path) != "width_table.h")  # generated, and checked against its data

SWAPS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==",
         "&&": "||", "||": "&&", "+": "-", "-": "+"}
STEP = {"++": "--", "--": "++"}
CHAR_SWAPS = {"\\n": "\\r", "\\r": "\\n", "\\0": " ", "\\\\": "/", "\\t": " ",
              "'": "\""}


def code_part(line):
    """The line without a trailing // comment (outside string literals)."""
    in_str = None
    i = 0
    while i < len(line):
        c = line[i]
        if in_str:
            if c == "\\":
                i += 1
            elif c == in_str:
                in_str = None
        elif c in "\"'":
            in_str = c
        elif line.startswith("//", i):
            return line[:i]
        i += 1
    return line


def literal_spans(code):
    """(start, end) of each string and character literal in `code`."""
    spans = []
    i = 0
    while i < len(code):
        if code[i] in "\"'":
            quote, j = code[i], i + 1
            while j < len(code) and code[j] != quote:
                j += 2 if code[j] == "\\" else 1
            spans.append((i, j + 1))
            i = j + 1
        else:
            i += 1
    return spans


def outside(spans, at):
    return all(not (s <= at < e) for s, e in spans)


def escapes(body):
    """A literal's body as its characters, each escape sequence kept whole."""
    return re.findall(r"\\(?:x[0-9a-fA-F]+|[0-7]{1,3}|.)|.", body)


def matching_paren(code, open_at):
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return None


def mutants_of_line(line):
    """Each mutated version of `line`, with a short description."""
    stripped = line.strip()
    if (not stripped or stripped.startswith(("#", "//", "/*", "*")) or
            stripped.startswith(("namespace", "using ", "static_assert"))):
        return []
    code = code_part(line)
    spans = literal_spans(code)
    out = []

    def put(start, end, new, what):
        out.append((line[:start] + new + line[end:], what))

    # Binary operators, written with blanks around them as clang-format does.
    for m in re.finditer(r"(?<= )(<=|>=|==|!=|<|>|&&|\|\||\+|-)(?= )", code):
        if outside(spans, m.start()):
            put(m.start(), m.end(), SWAPS[m.group(1)], f"{m.group(1)} -> {SWAPS[m.group(1)]}")
    for m in re.finditer(r"\+\+|--", code):
        if outside(spans, m.start()):
            put(m.start(), m.end(), STEP[m.group(0)], f"{m.group(0)} -> {STEP[m.group(0)]}")
    # Numbers one up and one down; octal stays octal.
    for m in re.finditer(r"(?<![\w.])(0[0-7]+|\d+)(?![\w.])", code):
        if not outside(spans, m.start()):
            continue
        text = m.group(1)
        octal = len(text) > 1 and text.startswith("0")
        value = int(text, 8) if octal else int(text)
        for new in (value + 1, value - 1):
            if new < 0:
                continue
            shown = ("0" + format(new, "o")) if octal else str(new)
            put(m.start(), m.end(), shown, f"{text} -> {shown}")
    # Constants: a character changed, a string one character short (or one
    # longer when empty).
    for s, e in spans:
        body = code[s + 1:e - 1]
        if code[s] == "'":
            new = CHAR_SWAPS.get(body, chr(ord(body[-1]) + 1) if len(body) == 1 else None)
            if new is not None and new != "'":
                put(s, e, "'" + new + "'", f"'{body}' -> '{new}'")
        else:
            chars = escapes(body)
            new = "x" if not chars else "".join(chars[:-1])
            put(s, e, '"' + new + '"', f'"{body}" -> "{new}"')
    for m in re.finditer(r"\b(true|false)\b", code):
        if outside(spans, m.start()):
            new = "false" if m.group(1) == "true" else "true"
            put(m.start(), m.end(), new, f"{m.group(1)} -> {new}")
    # Conditions negated, which swaps an if's branches.
    for m in re.finditer(r"\b(if|while) \(", code):
        if not outside(spans, m.start()):
            continue
        open_at = m.end() - 1
        close = matching_paren(code, open_at)
        if close is not None:
            cond = code[open_at + 1:close]
            put(open_at, close + 1, f"(!({cond}))", f"{m.group(1)} condition negated")
    # A whole statement deleted; a declaration (a type, then a name) is not
    # one, as the build would only fail.
    declaration = re.match(r"\s*(?!return\b)[\w:]+(<[^;]*>)?[\s*&]+\w", code)
    if (code.rstrip().endswith(";") and not declaration and
            not stripped.startswith(("}", "case ", "default")) and
            code.count("(") == code.count(")")):
        out.append(("\n", "statement deleted"))
    return out


def all_mutants():
    found = []
    for path in SOURCES:
        with open(os.path.join(ROOT, path)) as f:
            lines = f.readlines()
        in_comment = False
        for number, line in enumerate(lines, 1):
            if "/*" in line and "*/" not in line:
                in_comment = True
            if in_comment:
                in_comment = "*/" not in line
                continue
            for mutated, what in mutants_of_line(line):
                if not mutated.endswith("\n"):
                    mutated += "\n"
                found.append((path, number, mutated, what))
    return found


def run(cmd, cwd, timeout):
    try:
        done = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout)
        return done.returncode
    except subprocess.TimeoutExpired:
        return -1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--sample", type=int, default=0)
    parser.add_argument("--seed", type=int, default=13)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--jobs", default="4")
    parser.add_argument("--part", help="FIRST:LAST of the chosen mutants (from 1), to share a run")
    parser.add_argument("--again", help="the mutants named in a file of --list or 'survived:' lines")
    args = parser.parse_args()

    mutants = all_mutants()
    if args.again:
        with open(args.again) as f:
            named = {line.strip().removeprefix("survived: ") for line in f}
        mutants = [m for m in mutants
                   if f"{m[0]}:{m[1]}: {m[3]}: {m[2].strip()}".strip() in named]
    if args.only:
        mutants = [m for m in mutants if any(f"{m[0]}:{m[1]}" == o or m[0] == o for o in args.only)]
    if args.sample and args.sample < len(mutants):
        mutants = sorted(random.Random(args.seed).sample(mutants, args.sample),
                         key=lambda m: (SOURCES.index(m[0]), m[1]))
    if args.part:
        first, last = (int(n) for n in args.part.split(":"))
        mutants = mutants[first - 1:last]
    if args.list:
        for path, number, mutated, what in mutants:
            print(f"{path}:{number}: {what}: {mutated.strip()}")
        print(f"{len(mutants)} mutants")
        return 0

    work = os.path.join(os.path.abspath(args.build), "mutate")
    src, build = os.path.join(work, "src"), os.path.join(work, "build")
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                           stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    for name in files:
        if os.path.isfile(os.path.join(ROOT, name)):
            os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
            shutil.copy(os.path.join(ROOT, name), os.path.join(src, name))
    ctest = ["ctest", "--test-dir", build, "-j", args.jobs, "--stop-on-failure", "--timeout", "60"]
    if (run(["cmake", "-S", src, "-B", build, "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DFORMCHAIN_WERROR=ON"], work, 600) != 0 or
            run(["cmake", "--build", build, "-j", args.jobs], work, 1200) != 0 or
            run(ctest, work, 600) != 0):
        print("the unchanged tree does not build or pass its tests", file=sys.stderr)
        return 2

    killed, survived, broken = [], [], 0
    for i, (path, number, mutated, what) in enumerate(mutants, 1):
        target = os.path.join(src, path)
        with open(target) as f:
            original = f.readlines()
        changed = original[:]
        changed[number - 1] = mutated
        with open(target, "w") as f:
            f.writelines(changed)
        try:
            if run(["cmake", "--build", build, "-j", args.jobs], work, 600) != 0:
                broken += 1
                verdict = "does not build"
            elif run(ctest, work, 900) == 0:
                survived.append((path, number, what, mutated.strip()))
                verdict = "SURVIVED"
            else:
                killed.append((path, number, what))
                verdict = "caught"
        finally:
            with open(target, "w") as f:
                f.writelines(original)
        print(f"[{i}/{len(mutants)}] {path}:{number}: {what}: {verdict}", flush=True)

    counted = len(killed) + len(survived)
    print(f"\n{len(mutants)} mutants: {broken} do not build, {len(killed)} caught, "
          f"{len(survived)} survived")
    if counted:
        print(f"caught: {100.0 * len(killed) / counted:.1f}% of {counted}")
    for path, number, what, text in survived:
        print(f"survived: {path}:{number}: {what}: {text}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
