#!/usr/bin/python3
# What a screen reader hears: every control's accessible name in the AT-SPI tree, in each language.
"""Reads the running program through the accessibility tree (AT-SPI), as a
screen reader does, and checks what it names each control.

  accessibility.py --program PATH --names TABLE --language COLUMN [--dump]

Starts PATH (on the display, session bus and accessibility bus of the
environment; check-accessibility.sh sets them up), walks the windows the table
names and compares each control's accessible name with the table's column
COLUMN. The main window is checked as it starts, then the Options dialog and
the About box (opened with F1 and the help menu, as a user does, and closed
with their OK buttons' accessible actions, as a screen reader does) and a
message box (a second start that names a file which does not exist, handed
over to the running window).

The table is tab-separated, one row a control, with a header line:
  window  control  role  index  states  <one column a language>...
- window: which window ("main", "options", "about", "history", "message"); the row whose
  index is "window" names the window itself: it is found by its role and that
  name among the program's top-level windows, and its controls are the rows
  after it.
- control: the control's object name, for the reader of the table.
- role: the AT-SPI role ("push button", "text", ...); index: the control's
  place among the window's objects of that role, depth first from the window
  itself, in the order the tree gives them (hidden ones counted).
- states: states the control must have ("focusable") or, with a leading "-",
  must not have ("-showing"); comma-separated, or empty.
- the language column: the name expected, a shell-style pattern (fnmatch).
Besides the table, no focusable object of a checked window may have an empty
name: a control added later without one fails here.

Every wait polls the tree until its state is there, up to a generous deadline.
"""

import argparse
import csv
import fnmatch
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

DEADLINE = 90.0  # seconds: the machine may be busy with builds
POLL = 0.1

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def pump():
    # Lets the accessibility library read the events that keep its cache
    # of the tree up to date.
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, condition):
    """Polls condition() until it gives something true; that value, or None
    (and a failure) at the deadline."""
    end = time.monotonic() + DEADLINE
    while True:
        pump()
        try:
            value = condition()
        except Exception:  # an object going away while it is read
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
            return None
        time.sleep(POLL)


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def walk(node):
    """The node and its descendants, depth first."""
    yield node
    for child in children(node):
        if child is not None:
            yield from walk(child)


def state_names(node):
    try:
        states = node.getState().getStates()
    except Exception:
        return set()
    return {pyatspi.stateToString(state) for state in states}


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.name.lower() == name:
            return app
    return None


class Table:
    def __init__(self, path, language):
        with open(path, encoding="utf-8", newline="") as source:
            rows = list(csv.DictReader(source, delimiter="\t"))
        if not rows or language not in rows[0]:
            sys.exit("%s: no column %r" % (path, language))
        self.rows = rows
        self.language = language

    def window_row(self, window):
        return next(r for r in self.rows if r["window"] == window and r["index"] == "window")

    def control_rows(self, window):
        return [r for r in self.rows if r["window"] == window and r["index"] != "window"]

    def expected(self, row):
        return row[self.language]


def top_level(app, table, window):
    row = table.window_row(window)
    pattern = table.expected(row)

    def found():
        for node in children(app):
            if node is not None and node.getRoleName() == row["role"] and fnmatch.fnmatchcase(node.name, pattern):
                if "showing" in state_names(node):
                    return node
        return None

    return wait_for("the %s window (%s %r)" % (window, row["role"], pattern), found)


def check_window(app, table, window):
    """Checks a window's rows and the generic rule; the window, or None when
    it did not show."""
    node = top_level(app, table, window)
    if node is None:
        return None
    rows = table.control_rows(window)

    def by_role():
        found = {}
        for item in walk(node):
            found.setdefault(item.getRoleName(), []).append(item)
        return found

    # The tree fills in after the window shows: wait until every row's role
    # has objects enough.
    def complete():
        found = by_role()
        return found if all(len(found.get(r["role"], [])) > int(r["index"]) for r in rows) else None

    found = wait_for("the controls of the %s window" % window, complete)
    if found is None:
        found = by_role()
    for row in rows:
        label = "%s/%s (%s #%s)" % (window, row["control"], row["role"], row["index"])
        items = found.get(row["role"], [])
        index = int(row["index"])
        if index >= len(items):
            fail("%s: not in the tree; the window has %s" % (label, [describe(i) for i in items]))
            continue
        item = items[index]
        pattern = table.expected(row)
        if not fnmatch.fnmatchcase(item.name, pattern):
            fail("%s: named %r, expected %r" % (label, item.name, pattern))
        states = state_names(item)
        for state in filter(None, (s.strip() for s in row["states"].split(","))):
            if state.startswith("-") and state[1:] in states:
                fail("%s: is %s" % (label, state[1:]))
            elif not state.startswith("-") and state not in states:
                fail("%s: is not %s" % (label, state))
    for item in walk(node):
        if "focusable" in state_names(item) and not item.name.strip():
            fail("%s window: a focusable %s has no name (description %r)"
                 % (window, item.getRoleName(), item.description))
    return node


def dump(node, depth=0):
    states = ",".join(sorted(state_names(node) & {"focusable", "showing", "visible"}))
    print("%s%s %r [%s] %r" % ("  " * depth, node.getRoleName(), node.name, states, node.description))
    for child in children(node):
        if child is not None:
            dump(child, depth + 1)


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True, timeout=DEADLINE)


def shown_windows():
    """The program's windows shown on the display, menus included (the
    accessibility tree leaves menus out)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "lexorvia"],
                           capture_output=True, text=True, timeout=DEADLINE)
    return found.stdout.split()


def press(app, table, window, node, control):
    """Presses the window's button of the table's row for control through its
    accessible action, as a screen reader does, and waits for the window to
    close."""
    row = next(r for r in table.control_rows(window) if r["control"] == control)
    items = [i for i in walk(node) if i.getRoleName() == row["role"]]
    if int(row["index"]) >= len(items):
        fail("%s/%s: not found to close the window" % (window, control))
        return
    action = items[int(row["index"])].queryAction()
    action.doAction(next(i for i in range(action.nActions) if action.getName(i) == "Press"))
    wait_for("the %s window to close" % window,
             lambda: node not in children(app) or "showing" not in state_names(node))


def open_from_help_menu(main_window, keys):
    """Drops the help menu down with its key and chooses an item with keys."""
    wait_for("the program's other windows to close", lambda: len(shown_windows()) == 1)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--classname", "lexorvia",
                    "windowactivate", "--sync"], check=True, timeout=DEADLINE)
    wait_for("the main window to be active", lambda: "active" in state_names(main_window))
    key("F1")
    if wait_for("the help menu", lambda: len(shown_windows()) == 2):
        key(*keys)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--language", default="English")
    parser.add_argument("--dump", action="store_true", help="print each window's tree")
    args = parser.parse_args()
    table = Table(args.names, args.language)

    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    program = subprocess.Popen([args.program], env=env)
    try:
        app = wait_for("the application lexorvia in the accessibility tree", lambda: find_application("lexorvia"))
        if app is None:
            return 1
        main_window = check_window(app, table, "main")
        if main_window is None:
            return 1
        if args.dump:
            dump(main_window)

        # The first item of the menu is Options, the last About.
        for window, keys in (("options", ("Down", "Return")), ("about", ("Up", "Return"))):
            open_from_help_menu(main_window, keys)
            node = check_window(app, table, window)
            if node is None:
                continue
            if args.dump:
                dump(node)
            press(app, table, window, node, "btnOk")

        # The History window, with its key, closed by Esc.
        wait_for("the program's other windows to close", lambda: len(shown_windows()) == 1)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--classname", "lexorvia",
                        "windowactivate", "--sync"], check=True, timeout=DEADLINE)
        wait_for("the main window to be active", lambda: "active" in state_names(main_window))
        key("ctrl+h")
        node = check_window(app, table, "history")
        if node is not None:
            if args.dump:
                dump(node)
            key("Escape")
            wait_for("the history window to close", lambda: len(shown_windows()) == 1)

        # A file that cannot be read, named to a second start: the running
        # window reports it in a message box.
        subprocess.run([args.program, os.path.join(os.path.dirname(args.program), "missing.txt")],
                       env=env, check=True, timeout=DEADLINE)
        node = check_window(app, table, "message")
        if node is not None:
            if args.dump:
                dump(node)
            press(app, table, "message", node, "btnOk")
    finally:
        program.terminate()
        try:
            program.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            program.kill()
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all accessible names as expected (%s)" % args.language)
    return 0


if __name__ == "__main__":
    sys.exit(main())
