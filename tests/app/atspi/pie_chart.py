#!/usr/bin/env python3
"""Reads and works the pie chart of a running Tollmeter from the keyboard, as a
screen reader user does, over AT-SPI.

pie_chart.py PID SLICES: finds the application of the process PID, reaches the
main screen's "Chart" button with Tab and opens the chart with Return. The
chart must be named once (no text inside it reads its name again) and hold
SLICES selectable slices, each named by its caption and with extents of its
own within the pie. Tab reaches the chart; each Right lifts the next slice,
which the reader is told of: a focus event and a selected state for it, the
selected state gone from the slice lifted before.
Alt+Left then goes back to the main screen and lifts no other slice.

Keys are pressed with xdotool under the session's X server. Prints what it
finds; exits 0 when all holds, 1 when not, 77 when pyatspi or xdotool is
missing.
"""

import shutil
import subprocess
import sys
import time

from probe import application, find, fresh, nodes, wait_for

try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    print("SKIPPED: pyatspi (package python3-pyatspi) is missing; "
          "scripts/deps --with-app installs it", flush=True)
    sys.exit(77)

MAIN_BAR = "Voxtally"
HEARD = ("focus:", "object:state-changed:focused", "object:state-changed:selected")


class Failed(Exception):
    pass


FINDINGS = []


def check(condition, what):
    """A finding is printed and the walk goes on, so that one run shows them all."""
    if not condition:
        print(f"FAILED: {what}", flush=True)
        FINDINGS.append(what)
    return condition


def states(node):
    return fresh(node).getState()


def showing(node):
    try:
        return states(node).contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def focused(app):
    for node in nodes(app):
        try:
            if node.getRole() != pyatspi.ROLE_FRAME and states(node).contains(pyatspi.STATE_FOCUSED):
                return node
        except Exception:
            continue
    return None


def name_of(node):
    try:
        return fresh(node).name if node is not None else "(nothing)"
    except Exception:
        return "(gone)"


class Keyboard:
    """Keys pressed as a person does, into the application's window."""

    def __init__(self, pid):
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True, check=False, timeout=30)
        windows = found.stdout.split()
        if not windows:
            raise Failed("the application's window is not on the X server")
        self.window = windows[-1]

    def press(self, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=False, timeout=10)
        subprocess.run(["xdotool", "key", key], check=True, timeout=10)


class Listener:
    """What the application tells a reader: the events a reader follows."""

    def __init__(self):
        self.events = []
        pyatspi.Registry.registerEventListener(self.heard, *HEARD)
        # The application starts sending once it learns that someone listens.
        self.pump(1.0)

    def heard(self, event):
        self.events.append((event.type, event.source, event.detail1))

    @staticmethod
    def pump(seconds):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not context.iteration(False):
                time.sleep(0.01)

    def wait(self, what, check_events, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pump(0.05)
            if check_events(self.events):
                return
        told = [(kind, name_of(source), detail) for kind, source, detail in self.events]
        raise Failed(f"{what}; the reader was told {told}")


def tab_to(app, keys, check_node, what, limit=25):
    """Presses Tab until the focus lands on what check_node accepts; after
    each Tab it waits for the focus to move before looking at it."""
    before = focused(app)
    for _ in range(limit):
        keys.press("Tab")
        deadline = time.monotonic() + 5
        node = focused(app)
        while node == before and time.monotonic() < deadline:
            time.sleep(0.02)
            node = focused(app)
        if node is not None and check_node(node):
            return node
        before = node
    raise Failed(f"Tab never reached {what}")


def told_of(slice_name, lowered):
    """The reader is told that the slice is now selected and focused, and
    that the slice lifted before is no longer selected."""
    def check_events(events):
        said = {(kind, name_of(source), detail) for kind, source, detail in events}
        focused = any(kind == "focus:" and name == slice_name for kind, name, _ in said)
        return (focused and ("object:state-changed:selected", slice_name, 1) in said and
                (lowered is None or ("object:state-changed:selected", lowered, 0) in said))
    return check_events


def lifted(slices):
    return [name_of(s) for s in slices if states(s).contains(pyatspi.STATE_SELECTED)]


def run(pid, count):
    app = wait_for("the application on the accessibility bus", lambda: application(pid))
    wait_for("the main screen", lambda: find(app, pyatspi.ROLE_TOOL_BAR, MAIN_BAR))
    keys = Keyboard(pid)
    listener = Listener()

    tab_to(app, keys, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and name_of(n) == "Chart",
           "the Chart button")
    keys.press("Return")
    chart = wait_for("the pie chart",
                     lambda: next((n for n in nodes(app)
                                   if n.getRole() == pyatspi.ROLE_CHART and showing(n)), None))
    name = name_of(chart)
    print(f"chart: {name!r}, {fresh(chart).description!r}", flush=True)
    check(name, "the chart has no name")
    inside = [n for n in nodes(chart) if n is not chart]
    repeats = [name_of(n) for n in inside if name_of(n).startswith(name)]
    check(not repeats, f"texts inside the chart read its name again: {repeats}")

    slices = [n for n in inside if n.getRole() == pyatspi.ROLE_LIST_ITEM]
    check(len(slices) == count, f"{len(slices)} slices instead of {count}")
    boxes = []
    for piece in slices:
        box = piece.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        boxes.append((box.x, box.y, box.width, box.height))
        print(f"slice {name_of(piece)!r} at {boxes[-1]}", flush=True)
        check(name_of(piece).endswith("%"), f"slice {name_of(piece)!r} is not named by its caption")
        check(states(piece).contains(pyatspi.STATE_SELECTABLE),
              f"slice {name_of(piece)!r} is not selectable")
    check(len(set(boxes)) == len(boxes), f"slices share extents: {boxes}")

    tab_to(app, keys, lambda n: n.getRole() == pyatspi.ROLE_CHART, "the chart")
    seen = []
    for _ in range(count):
        listener.events.clear()
        keys.press("Right")
        wait_for("a lifted slice after Right", lambda: len(lifted(slices)) == 1 and
                 lifted(slices)[0] not in seen, seconds=10)
        now = lifted(slices)[0]
        try:
            listener.wait(f"Right did not tell of the lifted slice {now!r}",
                          told_of(now, seen[-1] if seen else None))
        except Failed as failure:
            check(False, str(failure))
        seen.append(now)
        kinds = sorted({kind for kind, source, detail in listener.events if name_of(source) == now})
        print(f"Right lifts {now!r}, told as {kinds}", flush=True)
    check(sorted(seen) == sorted(name_of(s) for s in slices),
          f"Right went through {seen}, not every slice")

    before = lifted(slices)
    listener.events.clear()
    keys.press("alt+Left")
    wait_for("the main screen after Alt+Left",
             lambda: (lambda bar: bar if bar is not None and showing(bar) else None)(
                 find(app, pyatspi.ROLE_TOOL_BAR, MAIN_BAR)))
    moved = [name_of(source) for kind, source, detail in listener.events
             if kind == "object:state-changed:selected" and detail == 1]
    check(not moved, f"Alt+Left lifted {moved} on its way back")
    print(f"Alt+Left goes back; still lifted {before}", flush=True)


def main():
    if shutil.which("xdotool") is None:
        print("SKIPPED: xdotool is missing; scripts/deps --with-app installs it", flush=True)
        return 77
    try:
        run(int(sys.argv[1]), int(sys.argv[2]))
    except Failed as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1
    return 1 if FINDINGS else 0


if __name__ == "__main__":
    sys.exit(main())
