#!/usr/bin/env python3
"""Runs clang-tidy, with the repository's .clang-tidy, on the project's own
sources (not the tests, benchmarks or build folders) and fails on any finding.

    check-tidy.py SOURCE_DIR BUILD_DIR [TIDY_DIR]

It needs no build of its own: it takes the compile commands of BUILD_DIR (a
configured and built folder, so that the generated moc and ui headers exist),
drops the precompiled-header flags, which belong to the compiler that built
the folder, and writes the project's entries into TIDY_DIR/compile_commands.json
(TIDY_DIR defaults to SOURCE_DIR/build-tidy). The checks run in parallel, one
clang-tidy per processor.

Most of a file's time goes to Qt's headers, which clang-tidy parses and
matches again for every file it is given (some 9 s of processor time a file).
So the sources of a library built as a unity build (CMake's
BUILD_DIR/.../Unity/unity_N_cxx.cxx, each including some of its sources) are
checked together, as they are compiled: their texts one after the other in
one file of TIDY_DIR/groups/, with the unity source's command, so that Qt's
headers are parsed and matched once for all of them. The texts are copied
rather than included so that every source stays in the main file, as the
checks that look at the main file only (unused using-declarations) need; a
finding's place is given back as the source's own file and line.

A group (or single file) found clean is remembered in TIDY_DIR/clean/ under a
digest of everything its result depends on: the clang-tidy version, the
configuration, the compile command and the text of every file it includes (as
the compiler's dependency listing names them). A later run checks again only
the groups and files whose digest changed.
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


def unity_sources(path):
    """The sources a unity source of CMake includes, in its order."""
    sources = []
    with open(path) as f:
        for line in f:
            match = UNITY_INCLUDE.match(line.strip())
            if match:
                sources.append(os.path.realpath(os.path.join(os.path.dirname(path), match.group(1))))
    return sources


def ours(path, source_dir, build_dir):
    """Whether the file is one of the program's own sources."""
    if not path.endswith(".cpp") or path.startswith(build_dir + os.sep):
        return False
    top = os.path.relpath(path, source_dir).split(os.sep)[0]
    return top != ".." and top not in NOT_OURS and not top.startswith("build")


def project_entries(source_dir, build_dir, tidy_dir, commands):
    """The compile commands to check: one per source of the project's own,
    or one per unity source, whose sources go together into one file of
    TIDY_DIR/groups/. Each entry's "sources" lists the sources it checks,
    with the first line of each in the checked file."""
    seen = set()
    entries = []
    for entry in commands:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        arguments = without_pch(entry["arguments"] if "arguments" in entry else shlex.split(entry["command"]))
        if not UNITY_SOURCE.search(path):
            if path not in seen and ours(path, source_dir, build_dir):
                seen.add(path)
                entries.append({"directory": entry["directory"], "file": path, "arguments": arguments,
                                "sources": [(path, 1)]})
            continue
        sources = [s for s in unity_sources(path) if s not in seen and ours(s, source_dir, build_dir)]
        if not sources:
            continue
        seen.update(sources)
        name = hashlib.sha256(path.encode()).hexdigest()[:16]
        group = os.path.join(tidy_dir, "groups", "unity_%s.cpp" % name)
        text = []
        placed = []
        line = 1
        for source in sources:
            with open(source, encoding="utf-8", errors="surrogateescape") as f:
                body = f.read()
            if not body.endswith("\n"):
                body += "\n"
            placed.append((source, line))
            text.append(body)
            line += body.count("\n")
        os.makedirs(os.path.dirname(group), exist_ok=True)
        with open(group, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write("".join(text))
        unity_arguments = [group if os.path.realpath(os.path.join(entry["directory"], a)) == path else a
                           for a in arguments]
        # A source's includes in quotes are looked for beside it first.
        folders = []
        for source, _ in placed:
            folder = os.path.dirname(source)
            if folder not in folders:
                folders += [folder]
        quoted = [a for folder in folders for a in ("-iquote", folder)]
        entries.append({"directory": entry["directory"], "file": group,
                        "arguments": unity_arguments[:1] + quoted + unity_arguments[1:], "sources": placed})
    return sorted(entries, key=lambda e: e["sources"][0][0])


FINDING_PLACE = re.compile(r"^(.+?):([0-9]+):([0-9]+): ")


def in_sources(line, entry):
    """A line of clang-tidy's output with a place in a group's file given as
    the place in the source it comes from."""
    match = FINDING_PLACE.match(line)
    if not match or match.group(1) != entry["file"] or entry["sources"][0][0] == entry["file"]:
        return line
    number = int(match.group(2))
    source, first = entry["sources"][0]
    for candidate, start in entry["sources"]:
        if start <= number:
            source, first = candidate, start
    return "%s:%d:%s: %s" % (source, number - first + 1, match.group(3), line[match.end():])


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


def check(entry, tidy_dir, clean_dir, common, configuration):
    """Runs clang-tidy on one entry: (entry, findings text or "", cached)."""
    key = digest(entry, common)
    marker = os.path.join(clean_dir, key) if key else None
    if marker and os.path.exists(marker):
        return entry, "", True
    # The configuration is named: a group's file is not in the source tree.
    run = subprocess.run([CLANG_TIDY, "--quiet", "-p", tidy_dir, "--config-file=" + configuration,
                          "--warnings-as-errors=*", entry["file"]],
                         capture_output=True, text=True, errors="replace")
    # clang-tidy tells how many warnings it met in headers it does not
    # report (Qt's); those lines are no finding.
    lines = [in_sources(line, entry) for line in (run.stdout + run.stderr).splitlines()
             if line and not line.endswith(" warnings generated.") and not line.endswith(" warning generated.")]
    if run.returncode == 0:
        if marker:
            open(marker, "w").close()
        return entry, "", False
    return entry, "\n".join(lines) or "clang-tidy failed (status %d)" % run.returncode, False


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

    entries = project_entries(source_dir, build_dir, tidy_dir, commands)
    if not entries:
        print("check-tidy: no source of the project in %s/compile_commands.json" % build_dir, file=sys.stderr)
        return 2
    clean_dir = os.path.join(tidy_dir, "clean")
    os.makedirs(clean_dir, exist_ok=True)
    # Each grouped source has its group's command too, for checking it by hand.
    listed = []
    for e in entries:
        listed.append({k: e[k] for k in ("directory", "file", "arguments")})
        if e["sources"][0][0] != e["file"]:
            listed += [{"directory": e["directory"], "file": source,
                        "arguments": [source if a == e["file"] else a for a in e["arguments"]]}
                       for source, _ in e["sources"]]
    with open(os.path.join(tidy_dir, "compile_commands.json"), "w") as f:
        json.dump(listed, f, indent=1)

    common = version.encode() + b"\0" + configuration
    configuration_file = os.path.join(source_dir, ".clang-tidy")
    failed = []
    cached = 0
    workers = os.cpu_count() or 1
    # The largest groups first, so that no long check is left alone at the end.
    order = sorted(entries, key=lambda e: -len(e["sources"]))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for entry, findings, from_cache in pool.map(
                lambda e: check(e, tidy_dir, clean_dir, common, configuration_file), order):
            sources = [source for source, _ in entry["sources"]]
            if from_cache:
                cached += len(sources)
            if findings:
                named = [source for source in sources if source + ":" in findings]
                failed += named or sources
                print(findings, flush=True)
    elapsed = time.monotonic() - started
    print("clang-tidy: %d files, %d unchanged since found clean, %d with findings (%.0f s)"
          % (sum(len(e["sources"]) for e in entries), cached, len(failed), elapsed))
    for name in failed:
        print("  " + os.path.relpath(name, source_dir), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
