#!/usr/bin/env python3
"""Compiles every source of a build on its own, syntax only.

The build compiles each target's sources in batches, one translation unit
each, so a file that uses an include or a `using namespace` only a neighbour
in its batch brings compiles until the batches shift, then breaks an
unrelated change. This compiles each source of each batch alone, with the
flags of its batch, and names every one that does not compile so. A batch's
first source has nothing before it, so the build has already compiled it on
its own; files the build compiles one by one are left out too (--all checks
them as well).

    tools/compile_each.py <build folder> [-j N] [--all] [source ...]

Sources given (paths relative to the repository, or file names) limit the
check to them. Exit status 1 when any source fails.
"""
import argparse
import concurrent.futures
import json
import os
import re
import resource
import shlex
import subprocess
import sys
import time

UNITY_SOURCE = re.compile(r'^#include "([^"]+)"', re.M)


def single_commands(build, check_all):
    """(source, folder, arguments) for each source to compile alone, and the count left to the build."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    checks, covered = [], 0
    for entry in entries:
        unit = entry["file"]
        if "/Unity/" in unit:
            with open(unit, encoding="utf-8") as f:
                sources = UNITY_SOURCE.findall(f.read())
        else:
            sources = [unit]
        if not check_all:
            covered += min(1, len(sources))
            sources = sources[1:]
        if not sources:
            continue
        arguments, words = [], shlex.split(entry["command"])
        skip = False
        for word in words:
            if skip:
                skip = False
            elif word == "-o":
                skip = True
            elif word not in ("-c", unit):
                arguments.append(word)
        # Debugging information is no part of a syntax check.
        arguments = [word for word in arguments if word != "-g"] + ["-fsyntax-only"]
        for source in sources:
            checks.append((source, entry["directory"], arguments))
    return checks, covered


# The libraries' headers are most of each file's compile time and nothing of
# ours can change them: each set of flags reads them once, into a precompiled
# header every compile of that set starts from. A file then still fails on
# an include of ours, a using-directive or a helper that only a neighbour
# gives it. (Each header's own includes come with it, so a missing include of
# the standard library may go unnoticed.)
LIBRARY_HEADERS = ["boost/bind/bind.hpp", "boost/function.hpp"]
LIBRARY_HEADERS_IF = [("/usr/include/bullet", ["btBulletDynamicsCommon.h"]),
                      ("/tests/support/MathPrinters.h", ["gtest/gtest.h", "gmock/gmock.h"])]


def precompile(groups, folder, jobs):
    """A precompiled header of the libraries for each set of flags; the extra arguments that use it, by set."""
    os.makedirs(folder, exist_ok=True)

    def build(item):
        number, flags = item
        wanted = LIBRARY_HEADERS + [h for clue, headers in LIBRARY_HEADERS_IF
                                    if any(clue in word for word in flags) for h in headers]
        header = os.path.join(folder, f"libraries_{number}.h")
        with open(header, "w", encoding="utf-8") as f:
            f.write("".join(f"#include <{h}>\n" for h in wanted))
        made = subprocess.run([flags[0], "-x", "c++-header"] + [w for w in flags[1:] if w != "-fsyntax-only"] +
                              [header, "-o", header + ".gch"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        use = [flags[0], "-include", header, "-Winvalid-pch"]
        # Used only where the compiler takes it (-Winvalid-pch says when not):
        # otherwise the headers are read as they are.
        taken = made.returncode == 0 and subprocess.run(
            use + flags[1:] + ["-Werror", "-x", "c++", "-"], input="", stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, text=True).returncode == 0
        return flags, use if taken else None

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return {tuple(flags): use for flags, use in pool.map(build, enumerate(groups))}


def wanted(source, names, root):
    if not names:
        return True
    relative = os.path.relpath(source, root)
    return any(name in (relative, os.path.basename(source)) for name in names)


def main():
    parser = argparse.ArgumentParser(description="Compiles every source of a build on its own, syntax only.")
    parser.add_argument("build")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--all", action="store_true", help="also the sources the build compiles alone")
    parser.add_argument("--no-precompiled", action="store_true", help="read the libraries' headers in every compile")
    parser.add_argument("sources", nargs="*")
    options = parser.parse_intermixed_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        checks, covered = single_commands(options.build, options.all)
    except (OSError, ValueError) as error:
        print(f"compile-each: {options.build}: cannot read the build's compile commands: {error}")
        return 1
    checks = [c for c in checks if wanted(c[0], options.sources, root)]
    if options.sources and not checks:
        print("compile-each: none of the sources given is compiled in a batch by this build")
        return 1

    started = time.monotonic()
    precompiled = {}
    if not options.no_precompiled:
        groups = sorted({tuple(arguments) for _, _, arguments in checks})
        precompiled = precompile([list(g) for g in groups], os.path.join(os.path.abspath(options.build),
                                 "compile-each"), options.jobs)

    def compile_alone(check):
        source, folder, arguments = check
        use = precompiled.get(tuple(arguments))
        command = (use + arguments[1:] if use else arguments) + [source]
        run = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, errors="replace")
        return source, run.returncode, run.stdout

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for source, status, output in pool.map(compile_alone, checks):
            if status != 0:
                failed.append(source)
                lines = output.splitlines()
                print(f"compile-each: FAILED on its own: {os.path.relpath(source, root)}")
                print("\n".join(lines[:30]) + ("\n..." if len(lines) > 30 else ""))
    minutes = (time.monotonic() - started) / 60
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    processor = (used.ru_utime + used.ru_stime) / 60
    left = "" if options.sources else f" (the build compiles {covered} more alone: their batches' first)"
    print(f"compile-each: {len(checks) - len(failed)} of {len(checks)} sources compile on their own{left}; "
          f"{minutes:.1f} min, {processor:.1f} min of processor time")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
