#!/usr/bin/env python3
"""Where a keyboard user is in a running Tollmeter, read over AT-SPI.

whereami.py PID WALK: finds the application of the process PID on the
accessibility bus and walks from screen to screen with keys pressed as a
user does (xdotool, on the X server of DISPLAY), reading after each key the
window's name, the name-change events of the window and which control has
the focus. Prints what it finds; exits 0 when all holds, 1 when not, 77
when pyatspi or xdotool is missing.

Walks:
  report-plans  Report, then the Plans button of its bar, then Escape: the
                window is named after each screen, the change is told, a
                push focuses the screen's first control (not the back
                button named after the screen left), Escape puts the focus
                back on Plans.
  call-list     the Call Duration row opens the call list, Escape comes
                back to the row: named, told and focused the same way.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe import application, fresh, nodes, settle, wait_for  # noqa: E402 (exits 77 without pyatspi)

import pyatspi  # noqa: E402

NAME_EVENT = "object:property-change:accessible-name"
FOCUS_EVENT = "object:state-changed:focused"


class Session:
    def __init__(self, pid):
        self.pid = pid
        self.app = wait_for("the application on the accessibility bus", lambda: application(pid))
        self.frame = wait_for("the application's window", self.find_frame)
        self.names_told = []
        self.focus = None
        self.focus_changes = 0
        self.focus_changes_before_key = 0
        pyatspi.Registry.registerEventListener(self.on_name, NAME_EVENT)
        pyatspi.Registry.registerEventListener(self.on_focus, FOCUS_EVENT)
        self.window = wait_for("the application's X window", self.x_window)
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=False,
                       capture_output=True, timeout=10)

    def find_frame(self):
        for i in range(fresh(self.app).childCount):
            child = self.app.getChildAtIndex(i)
            if child is not None and child.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                return child
        return None

    def x_window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               capture_output=True, text=True, check=False, timeout=10)
        windows = found.stdout.split()
        return windows[0] if windows else None

    def on_name(self, event):
        try:
            if event.source is not None and event.source.getRole() in (pyatspi.ROLE_FRAME,
                                                                         pyatspi.ROLE_WINDOW):
                told = event.any_data
                self.names_told.append(told if isinstance(told, str) else fresh(event.source).name)
        except Exception:
            pass

    def on_focus(self, event):
        # What a screen reader speaks: the control that last gained the focus.
        try:
            if event.detail1 == 1 and event.source is not None:
                self.focus = event.source
                self.focus_changes += 1
        except Exception:
            pass

    def pump(self, seconds=0.1):
        """Lets the events that came in reach their listeners."""
        settle(seconds)

    def key(self, keys):
        print(f"key: {keys}", flush=True)
        self.focus_changes_before_key = self.focus_changes
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=10)
        self.pump()

    def name(self):
        return fresh(self.frame).name

    def focused(self):
        """The control that gained the focus last: (role name, name, in the tool bar)."""
        node = self.focus
        if node is None:
            return None
        try:
            parent = node.parent
            in_bar = parent is not None and parent.getRole() == pyatspi.ROLE_TOOL_BAR
            return (node.getRoleName(), fresh(node).name, in_bar)
        except Exception:
            return None

    def wait_name(self, wanted):
        def check():
            self.pump(0.05)
            return self.name() == wanted
        wait_for(f"the window named {wanted!r} (it is {self.name()!r})", check)
        print(f"window: {self.name()}", flush=True)

    def wait_told(self, wanted):
        def check():
            self.pump(0.05)
            return wanted in self.names_told
        wait_for(f"the change of the window's name to {wanted!r} told "
                 f"(told: {self.names_told})", check)

    def wait_focus(self, what, check, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pump(0.05)
            shown = self.focused()
            moved = self.focus_changes > self.focus_changes_before_key
            if moved and shown is not None and check(shown):
                print(f"focus: {shown}", flush=True)
                return shown
        print(f"FAILED: {what} not seen within {seconds} s; the focus is on {self.focused()}",
              flush=True)
        sys.exit(1)


def report_plans(session):
    session.wait_name("Tollmeter – Voxtally")
    # With nothing focused, Shift+Tab goes to the screen's last control.
    session.key("shift+Tab")
    session.wait_focus("Report focused", lambda f: f[1] == "Report")
    session.key("Return")
    session.wait_name("Tollmeter – Report")
    session.wait_told("Tollmeter – Report")
    session.wait_focus("a control of the report, not the back button named after the main "
                       "screen", lambda f: f[1] != "Voxtally")
    # The bar's buttons come before the screen's controls: Plans, its last
    # one, is one Shift+Tab back from the screen's first control.
    if session.focused()[1] != "Plans":
        session.key("shift+Tab")
        session.wait_focus("Plans focused", lambda f: f[1] == "Plans")
    session.key("Return")
    session.wait_name("Tollmeter – Plans")
    session.wait_told("Tollmeter – Plans")
    session.wait_focus("a control of the plan list, not the back button named after the "
                       "report", lambda f: f[1] != "Report")
    session.key("Escape")
    session.wait_name("Tollmeter – Report")
    session.wait_focus("Plans focused again, the button that opened the screen",
                       lambda f: f[1] == "Plans" and f[2])
    return 0


def call_list(session):
    session.wait_name("Tollmeter – Voxtally")
    # Back from the last control: Report, Chart, then the list, one stop,
    # whose rows the arrows reach.
    for _ in range(3):
        session.key("shift+Tab")
        session.wait_focus("the previous control", lambda f: True)
    if session.focused()[0] != "list item":
        print(f"FAILED: the list is not three controls back ({session.focused()})", flush=True)
        return 1
    # Entered at its first row in full sight, above Call Duration.
    for _ in range(8):
        if session.focused()[1] == "Call Duration":
            break
        session.key("Down")
        session.wait_focus("the next row", lambda f: f[0] == "list item")
    if session.focused()[1] != "Call Duration":
        print(f"FAILED: Down never reaches Call Duration ({session.focused()})", flush=True)
        return 1
    session.key("Return")
    session.wait_name("Tollmeter – Details")
    session.wait_told("Tollmeter – Details")
    session.wait_focus("a control of the call list, not the back button named after the main "
                       "screen", lambda f: f[1] != "Voxtally")
    session.key("Escape")
    session.wait_name("Tollmeter – Voxtally")
    session.wait_told("Tollmeter – Voxtally")
    session.wait_focus("the Call Duration row again, the row that opened the list",
                       lambda f: f[1] == "Call Duration" and f[0] == "list item")
    return 0


WALKS = {"report-plans": report_plans, "call-list": call_list}


def main():
    if shutil.which("xdotool") is None:
        print("SKIPPED: xdotool (package xdotool) is missing", flush=True)
        return 77
    pid = int(sys.argv[1])
    walk = WALKS[sys.argv[2]]
    return walk(Session(pid))


if __name__ == "__main__":
    sys.exit(main())
