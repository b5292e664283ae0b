#!/usr/bin/env python3
"""Walks one screen of a running Tollmeter with the keyboard alone and reads
it over AT-SPI, as a keyboard user with a screen reader does.

walk.py PID SCREEN [FIGURE...]: finds the application of the process PID on
the accessibility bus and reaches SCREEN (one of ROUTES) from the main
screen with keys pressed through xdotool on the session's X server: Tab from
control to control, Home and Down inside a list (one Tab stop), Return to
open. On the screen (the alert or sheet on top, else the window):

- every control in sight (a focusable object, or one of the roles of
  CONTROLS) has a role, a name that is not blank, and a way to work it: an
  action ("Press" or the like), a text field editable, a wheel a value;
- every FIGURE (a text the screen draws for the calls on the device, in the
  form it is drawn) is the name, the description, the value or the text of
  an object in sight, and no text in sight is read as blank;
- Tab, and the arrows inside a list or a picker, visit every control that
  was in sight when the screen came up;
- Escape, pressed again and again, leads back to the main screen.

Prints what it finds; exits 0 when all holds, 1 when not, 77 when pyatspi
or xdotool is missing.
"""

import os
import shutil
import subprocess
import sys
import time

# The probe's helpers are imported from the source tree, which stays free
# of compiled copies.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from probe import (  # noqa: E402 (exits 77 without pyatspi)
    Failed, application, check, fresh, nodes, settle, wait_for)

import pyatspi  # noqa: E402

FOCUS_EVENT = "object:state-changed:focused"

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PAGE_TAB,
}
TEXTS = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}
WORKED = {"Press", "press", "click", "activate", "Toggle", "toggle"}
# A wheel is turned, a chart worked through its items (its slices).
TURNED = {"Increase", "Decrease"}
# Roles that say nothing of what a control is.
NO_ROLE = {pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID, pyatspi.ROLE_FILLER,
           pyatspi.ROLE_PANEL, pyatspi.ROLE_REDUNDANT_OBJECT}
# Keys that move inside a control that holds several: the first one goes to
# its start, the second one on from there.
INSIDE = {pyatspi.ROLE_LIST_ITEM: ("Home", "Down"), pyatspi.ROLE_SPIN_BUTTON: (None, "Right"),
          pyatspi.ROLE_CHART: (None, "Right")}

MAIN = "Voxtally"
UP = {pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW}

# How each screen is reached from the main screen: the control to move the
# focus to with the keys (its name, or a test on its name) and the key that
# opens what comes next, then what comes up (a window named after a screen's
# title, or an alert or sheet by its name).
ROUTES = {
    "main": ([], ("screen", MAIN)),
    "call type sheet": ([("Call Type", "Return")], ("dialog", "Call Type")),
    "date range": ([(lambda n: n.startswith("From "), "Return")], ("screen", "Call Period")),
    "contact filter": ([("Person", "Return")], ("screen", "Select Person")),
    "about": ([("Information", "Return")], ("screen", "About")),
    "report": ([("Report", "Return")], ("screen", "Report")),
    "pie chart": ([("Chart", "Return")], ("screen", "Pie Chart")),
    "bar chart": ([("Chart", "Return"), ("Bar Chart", "Return")], ("screen", "Bar Chart")),
    "call list": ([("Call Duration", "Return")], ("screen", "Details")),
    "call detail": ([("Call Duration", "Return"), (lambda n: "+65" in n or "Tan" in n, "Return")],
                    ("screen", "Call")),
    "plans": ([("Report", "Return"), ("Plans", "Return")], ("screen", "Plans")),
    "preferences": ([("Settings", "Return")], ("screen", "Preferences")),
    "plan list": ([("Settings", "Return"), ("60 / 30", "Return")],
                  ("screen", "Select Billing Plan")),
    "exclusions": ([("Exclusions", "Return")], ("screen", "Exclusions")),
    "exclusions editing": ([("Exclusions", "Return"), ("Edit", "Return")],
                           ("screen", "Exclusions")),
    "period editor": ([("Exclusions", "Return"), (lambda n: n.endswith(" hrs"), "Return")],
                      ("screen", "Call Period")),
    "number editor": ([("Exclusions", "Return"), (lambda n: "5550009" in n, "Return")],
                      ("screen", "Excluded Numbers")),
    "clear database alert": ([("Settings", "Return"), ("Clear database", "Return")],
                             ("alert", "Confirm Action")),
    "resync notice": ([("Settings", "Return"), ("Clear database", "Return"), ("OK", "Return")],
                      ("alert", MAIN)),
    "quota reminder": ([("Settings", "Return"), (lambda n: n.startswith("Badge type"), "Return"),
                        ("Badge Type", "Down")], ("alert", MAIN)),
    "read failure alert": ([], ("alert", "ERROR!")),
    "export alert": ([("Call Duration", "Return"), ("Email Data", "Return")],
                     ("alert", "Export")),
}


def state(node, which):
    try:
        return fresh(node).getState().contains(which)
    except Exception:
        return False


def actions(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []


def has_value(node):
    try:
        node.queryValue()
        return True
    except Exception:
        return False


def texts_of(node):
    """What a reader can read of an object: name, description, value, text."""
    read = [node.name or "", node.description or ""]
    try:
        read.append(str(node.queryValue().currentValue))
    except Exception:
        pass
    try:
        text = node.queryText()
        read.append(text.getText(0, -1))
    except Exception:
        pass
    return read


def row_of(node):
    """The row (list item) an object lies in, if any."""
    parent = node.parent
    while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
        if parent.getRole() == pyatspi.ROLE_LIST_ITEM:
            return parent
        parent = parent.parent
    return None


def within(node, row):
    """Whether an object lies in the row."""
    found = row_of(node) if node is not None else None
    return found is not None and key_of(found) == key_of(row)


def key_of(node):
    """An object as a reader tells it apart: its role, name and description,
    and the row it lies in (the plus of each add row is "Insert")."""
    row = row_of(node)
    return (node.getRoleName(), fresh(node).name, node.description,
            fresh(row).name if row is not None else "")


def describe(node):
    return "nothing" if node is None else f"{node.getRoleName()} {fresh(node).name!r}"


def in_sight(root):
    for node in nodes(root):
        try:
            if state(node, pyatspi.STATE_SHOWING) and not state(node, pyatspi.STATE_DEFUNCT):
                yield node
        except Exception:
            continue


def has_controls(row):
    """Whether a row holds controls of its own."""
    for node in nodes(row):
        if node is not row and (node.getRole() in CONTROLS or
                                state(node, pyatspi.STATE_FOCUSABLE)):
            return True
    return False


def chain(node):
    """The roles and names from an object up to its window."""
    found = []
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION:
        found.append(f"{node.getRoleName()} {node.name!r}")
        node = node.parent
    return " < ".join(found)


class Walker:
    """The keyboard on the application's window, and the focus it moves as
    the focus events tell it."""

    def __init__(self, pid, app):
        self.app = app
        self.focus = None
        self.moves = 0
        pyatspi.Registry.registerEventListener(self.on_focus, FOCUS_EVENT)
        found = wait_for("the window on the X server", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
            capture_output=True, text=True, check=False, timeout=10).stdout.split())
        self.window = found[-1]
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=False,
                       capture_output=True, timeout=10)

    def on_focus(self, event):
        try:
            if event.detail1 == 1 and event.source is not None:
                self.focus = event.source
                self.moves += 1
        except Exception:
            pass

    def press(self, key, wait=1.5):
        """Presses a key; True when the focus moved (within the wait)."""
        before = self.moves
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True, timeout=10)
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            settle(0.05)
            if self.moves > before:
                settle(0.05)
                return True
        return False

    def focused(self):
        return self.focus

    def reach(self, matches, what, limit=60):
        """Moves the focus with the keys until it is on what matches: Tab
        from stop to stop, in a list Home and then Down from row to row."""
        passed = []
        inside = None
        for _ in range(limit):
            now = self.focus
            if now is not None and matches(fresh(now).name or ""):
                return now
            passed.append(describe(now))
            role = now.getRole() if now is not None else None
            if role in INSIDE and inside != role:
                first, step = INSIDE[role]
                inside = role
                if first is None or not self.press(first, wait=0.5):
                    if not self.press(step, wait=0.5):
                        inside = None
                        self.press("Tab")
                continue
            if role in INSIDE and self.press(INSIDE[role][1], wait=0.5):
                continue
            inside = None
            self.press("Tab")
        raise Failed(f"the keys never reached {what}; the focus went {passed}")

    def visit_row(self, row, key, seen, visited):
        """A row's own controls (a text field, a minus) come after it in the
        Tab order: Tab through them, then Shift+Tab back onto the row."""
        for _ in range(8):
            if not self.press("Tab") or not within(self.focus, row):
                break
            inner = key_of(self.focus)
            if inner not in seen:
                seen.add(inner)
                visited.append(inner)
        for _ in range(10):
            if key_of(self.focus) == key:
                return
            self.press("shift+Tab")
        raise Failed(f"Shift+Tab does not lead back onto the row {key[1]!r}")

    def visit_all(self, limit=150):
        """Tab through the screen until Tab comes back to a stop it was on,
        the arrows through every list and picker on the way; the objects the
        focus was on, as a reader tells them apart."""
        visited = []
        seen = set()
        stops = []
        # What has the focus when the screen comes up (an alert's one button,
        # a screen's first row) is the first stop.
        now = self.focus
        if now is not None and not (state(now, pyatspi.STATE_FOCUSED) and
                                    state(now, pyatspi.STATE_SHOWING)):
            now = None
        for _ in range(limit):
            if now is not None:
                key = key_of(now)
                if key in stops:  # round once: Tab is where it was before
                    break
                stops.append(key)
                if key not in seen:
                    seen.add(key)
                    visited.append(key)
                role = now.getRole()
                if role in INSIDE:
                    self.sweep(role, seen, visited, limit)
            if not self.press("Tab"):
                break
            now = self.focus
        return visited

    def sweep(self, role, seen, visited, limit):
        """Through a list's rows (from the first) or a picker's wheels."""
        first, step = INSIDE[role]
        if first is not None:
            self.press(first, wait=0.5)
        swept = set()
        for _ in range(limit):
            now = self.focus
            key = key_of(now)
            swept.add(key)
            if key not in seen:
                seen.add(key)
                visited.append(key)
            if role == pyatspi.ROLE_LIST_ITEM and has_controls(now):
                self.visit_row(now, key, seen, visited)
            if not self.press(step, wait=0.5) or key_of(self.focus) in swept:
                break


def matcher(target):
    return target if callable(target) else (lambda name: name == target)


def top(app, kind, title):
    """What came up: the alert or sheet named so, or the window once it is
    named after the screen's title."""
    if kind in ("alert", "dialog"):
        role = pyatspi.ROLE_ALERT if kind == "alert" else pyatspi.ROLE_DIALOG
        for node in in_sight(app):
            if node.getRole() == role and fresh(node).name == title:
                return node
        return None
    for i in range(fresh(app).childCount):
        window = app.getChildAtIndex(i)
        if window is not None and fresh(window).name == f"Tollmeter – {title}":
            return window
    return None


def walk(app, pid, screen, figures):
    route, (kind, title) = ROUTES[screen]
    walker = Walker(pid, app)
    wait_for("the main screen", lambda: top(app, "screen", MAIN))
    for target, key in route:
        node = walker.reach(matcher(target), repr(target))
        print(f"on {describe(node)}: {key}", flush=True)
        walker.press(key)
    scope = wait_for(f"the {kind} {title!r}", lambda: top(app, kind, title) or
                     print(f"  up: {[describe(n) for n in in_sight(app) if n.getRole() in UP]}"
                           f" focus {describe(walker.focus)}", flush=True), seconds=10)
    settle(0.5)
    print(f"the {kind} {title!r} is up", flush=True)

    controls = []
    shown = []
    for node in in_sight(scope):
        role = node.getRole()
        shown.append(node)
        if role in CONTROLS or state(node, pyatspi.STATE_FOCUSABLE):
            controls.append(node)
    faults = []
    for node in controls:
        role = node.getRole()
        name = (fresh(node).name or "").strip()
        offers = actions(node)
        print(f"{node.getRoleName()} {name!r}: actions {offers}", flush=True)
        if role in NO_ROLE:
            faults.append(f"{describe(node)} has no role a reader can tell")
        if not name:
            faults.append(f"a {node.getRoleName()} {node.description!r} has no name")
        if role in TEXTS:
            if not state(node, pyatspi.STATE_EDITABLE):
                faults.append(f"the field {name!r} is not editable")
        elif role == pyatspi.ROLE_SPIN_BUTTON:
            if not has_value(node) or not TURNED.issubset(offers):
                faults.append(f"the wheel {name!r} has no value or cannot be turned ({offers})")
        elif role == pyatspi.ROLE_CHART:
            items = [n for n in nodes(node) if n is not node and n.getRole() in CONTROLS]
            if not items or any(not WORKED.intersection(actions(n)) for n in items):
                faults.append(f"the chart {name!r} has no items that can be pressed")
        elif not WORKED.intersection(offers):
            faults.append(f"{describe(node)} offers no action to work it ({offers})")
    for node in shown:
        if node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC) and \
                not any(t.strip() for t in texts_of(node)):
            faults.append(f"a {node.getRoleName()} in sight reads as blank")
    read = [t for node in shown for t in texts_of(node)]
    print(f"the screen reads {sorted(set(t for t in read if t.strip()))}", flush=True)
    for figure in figures:
        if not any(figure in t for t in read):
            faults.append(f"the figure {figure!r} is not in the tree (it reads "
                          f"{sorted(set(t for t in read if t))})")
    check(not faults, "every control has a role, a name and an action; every figure is read:"
          + "".join(f"\n  FAULT: {f}" for f in faults))

    wanted = [key_of(node) for node in controls]
    visited = walker.visit_all()
    print(f"the keys visited {visited}", flush=True)
    missed = [w for w in wanted if w not in visited]
    for node in controls:
        if key_of(node) in missed:
            print(f"missed: {chain(node)}", flush=True)
    check(not missed, f"the keys reach every control (missed: {missed})")

    # Back to the main screen with Escape alone: an alert or a sheet goes
    # (its cancel button), a screen's Cancel is pressed, else back.
    for _ in range(len(route) + 2):
        if top(app, "screen", MAIN) is not None and not any(
                node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
                for node in in_sight(app)):
            break
        walker.press("Escape")
    check(top(app, "screen", MAIN) is not None, "Escape leads back to the main screen")
    return 0


def main():
    if shutil.which("xdotool") is None:
        print("SKIPPED: xdotool (package xdotool) is missing; "
              "scripts/deps --with-app installs it", flush=True)
        return 77
    pid = int(sys.argv[1])
    screen = sys.argv[2]
    app = wait_for("the application on the accessibility bus", lambda: application(pid))
    try:
        return walk(app, pid, screen, sys.argv[3:])
    except Failed as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main())
