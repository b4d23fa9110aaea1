#!/usr/bin/env python3
"""Runs clang-tidy, with the repository's .clang-tidy, on the project's own
sources (not the tests, benchmarks or build folders) and fails on any finding.

    check-tidy.py SOURCE_DIR BUILD_DIR [TIDY_DIR]

It needs no build of its own: it takes the compile commands of BUILD_DIR (a
configured and built folder, so that the generated moc and ui headers exist),
drops the precompiled-header flags, which belong to the compiler that built
the folder, and writes the project's entries into TIDY_DIR/compile_commands.json
(TIDY_DIR defaults to SOURCE_DIR/build-tidy). A library built as a unity build
has its commands for CMake's unity sources (BUILD_DIR/.../Unity/unity_N_cxx.cxx,
each including some of its sources): each source they include is checked on
its own, with that command. The files are checked in
parallel, one clang-tidy per processor.

Most of a file's time goes to Qt's headers, which clang-tidy parses and
matches again for every file. So a file found clean is remembered in
TIDY_DIR/clean/ under a digest of everything its result depends on: the
clang-tidy version, the configuration, the compile command and the text of
every file it includes (as the compiler's dependency listing names them). A
later run checks again only the files whose digest changed.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

CLANG_TIDY = os.environ.get("CLANG_TIDY", "clang-tidy")
# Folders of the repository that hold no code of the program itself.
NOT_OURS = ("tests", "bench", "cmake", "docs", "packaging", "scripts")


def without_pch(arguments):
    """The arguments without CMake's precompiled header ("-Winvalid-pch
    -include .../cmake_pch.hxx"): its compiled form is the building compiler's
    own, which clang cannot read. Every file includes what it uses, as the
    builds without precompiled headers show."""
    kept = []
    i = 0
    while i < len(arguments):
        argument = arguments[i]
        if argument == "-Winvalid-pch":
            i += 1
        elif argument == "-include" and i + 1 < len(arguments) and "cmake_pch" in arguments[i + 1]:
            i += 2
        else:
            kept.append(argument)
            i += 1
    return kept


UNITY_SOURCE = re.compile(r"/Unity/unity_[0-9]+_cxx\.cxx$")
UNITY_INCLUDE = re.compile(r'^#include "(.+)"$')


def per_source(entry):
    """(source, arguments) for the entry's source, or for each source that a
    unity source of CMake includes, with the unity source's command."""
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if not UNITY_SOURCE.search(path):
        return [(path, arguments)]
    sources = []
    with open(path) as f:
        for line in f:
            match = UNITY_INCLUDE.match(line.strip())
            if match:
                included = os.path.realpath(os.path.join(os.path.dirname(path), match.group(1)))
                sources.append((included, [included if os.path.realpath(os.path.join(entry["directory"], a)) == path
                                           else a for a in arguments]))
    return sources


def project_entries(source_dir, build_dir, commands):
    """The compile commands of the project's own sources, one per file."""
    seen = set()
    entries = []
    for entry in commands:
        for path, arguments in per_source(entry):
            if path in seen or not path.endswith(".cpp") or path.startswith(build_dir + os.sep):
                continue
            relative = os.path.relpath(path, source_dir)
            top = relative.split(os.sep)[0]
            if top == ".." or top in NOT_OURS or top.startswith("build"):
                continue
            seen.add(path)
            entries.append({"directory": entry["directory"], "file": path, "arguments": without_pch(arguments)})
    return sorted(entries, key=lambda e: e["file"])


def dependencies(entry):
    """The files the source includes, itself first, as the compiler lists
    them; None when the compiler cannot list them."""
    arguments = []
    skip = False
    for argument in entry["arguments"]:
        if skip:
            skip = False
        elif argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif argument not in ("-c", "-MD", "-MMD"):
            arguments.append(argument)
    listing = subprocess.run(arguments + ["-M", "-MG"], cwd=entry["directory"], capture_output=True, text=True)
    if listing.returncode != 0:
        return None
    names = listing.stdout.replace("\\\n", " ").split(":", 1)[-1].split()
    return [os.path.join(entry["directory"], name) for name in names]


def digest(entry, common):
    """A digest of everything the file's result depends on, or None."""
    files = dependencies(entry)
    if files is None:
        return None
    sha = hashlib.sha256(common)
    sha.update(json.dumps(entry["arguments"]).encode())
    for name in files:
        sha.update(name.encode() + b"\0")
        try:
            with open(name, "rb") as f:
                sha.update(hashlib.sha256(f.read()).digest())
        except OSError:
            sha.update(b"missing")
    return sha.hexdigest()


def check(entry, tidy_dir, clean_dir, common):
    """Runs clang-tidy on one file: (file, findings text or "", cached)."""
    key = digest(entry, common)
    marker = os.path.join(clean_dir, key) if key else None
    if marker and os.path.exists(marker):
        return entry["file"], "", True
    run = subprocess.run([CLANG_TIDY, "--quiet", "-p", tidy_dir, "--warnings-as-errors=*", entry["file"]],
                         capture_output=True, text=True)
    # clang-tidy tells how many warnings it met in headers it does not
    # report (Qt's); those lines are no finding.
    lines = [line for line in (run.stdout + run.stderr).splitlines()
             if line and not line.endswith(" warnings generated.") and not line.endswith(" warning generated.")]
    if run.returncode == 0:
        if marker:
            open(marker, "w").close()
        return entry["file"], "", False
    return entry["file"], "\n".join(lines) or "clang-tidy failed (status %d)" % run.returncode, False


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    source_dir = os.path.realpath(sys.argv[1])
    build_dir = os.path.realpath(sys.argv[2])
    tidy_dir = os.path.realpath(sys.argv[3] if len(sys.argv) == 4 else os.path.join(source_dir, "build-tidy"))
    started = time.monotonic()
    try:
        with open(os.path.join(build_dir, "compile_commands.json")) as f:
            commands = json.load(f)
        version = subprocess.run([CLANG_TIDY, "--version"], capture_output=True, text=True, check=True).stdout
        with open(os.path.join(source_dir, ".clang-tidy"), "rb") as f:
            configuration = f.read()
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        print("check-tidy: %s" % error, file=sys.stderr)
        return 2

    entries = project_entries(source_dir, build_dir, commands)
    if not entries:
        print("check-tidy: no source of the project in %s/compile_commands.json" % build_dir, file=sys.stderr)
        return 2
    clean_dir = os.path.join(tidy_dir, "clean")
    os.makedirs(clean_dir, exist_ok=True)
    with open(os.path.join(tidy_dir, "compile_commands.json"), "w") as f:
        json.dump(entries, f, indent=1)

    common = version.encode() + b"\0" + configuration
    failed = []
    cached = 0
    workers = os.cpu_count() or 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for name, findings, from_cache in pool.map(lambda e: check(e, tidy_dir, clean_dir, common), entries):
            cached += from_cache
            if findings:
                failed.append(name)
                print(findings, flush=True)
    elapsed = time.monotonic() - started
    print("clang-tidy: %d files, %d unchanged since found clean, %d with findings (%.0f s)"
          % (len(entries), cached, len(failed), elapsed))
    for name in failed:
        print("  " + os.path.relpath(name, source_dir), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
