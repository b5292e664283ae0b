#!/usr/bin/env python3
"""Moves through the main screen's list with the keys alone, read over AT-SPI.

lists.py PID: gives the X focus to the window of the process PID and presses
keys as a keyboard user does (xdotool, through the X server's test
extension), reading after each key which node has the focus over AT-SPI:

- Tab goes round the screen once: the list is one stop (its first row)
  between the bar buttons and the buttons under it;
- Shift+Tab comes back to that row, Down moves to the next one;
- letters (and a Space among them) move to the row whose name starts
  with them, without pressing it.

Prints what it finds; exits 0 when all holds, 1 when not, 77 when pyatspi or
xdotool is not installed.
"""

import shutil
import subprocess
import sys
import time

try:
    import pyatspi
except ImportError:
    print("SKIPPED: pyatspi (package python3-pyatspi) is missing; "
          "scripts/deps --with-app installs it", flush=True)
    sys.exit(77)

import probe

XDOTOOL = shutil.which("xdotool")


def focused(app):
    for node in probe.nodes(app):
        try:
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                return node
        except Exception:  # a node that went away meanwhile
            continue
    return None


def described(node):
    if node is None:
        return "nothing"
    try:
        return f"{node.getRoleName()} {probe.fresh(node).name!r}"
    except Exception:
        return "a node that went away"


def press(window, keys):
    subprocess.run([XDOTOOL, "key", "--clearmodifiers", "--delay", "60", *keys],
                   check=False, timeout=30)


def focus_after(app, window, keys, wanted, what):
    """Presses the keys, then waits for the focus to settle where wanted()."""
    press(window, keys)
    deadline = time.monotonic() + 15
    node = None
    while time.monotonic() < deadline:
        node = focused(app)
        if node is not None and wanted(node):
            print(f"{' '.join(keys)}: {described(node)}", flush=True)
            return node
        time.sleep(0.1)
    print(f"FAILED: after {' '.join(keys)} the focus is on {described(node)}, "
          f"not {what}", flush=True)
    sys.exit(1)


def named(role, name):
    def check(node):
        try:
            return node.getRole() == role and probe.fresh(node).name == name
        except Exception:
            return False
    return check


def main():
    if XDOTOOL is None:
        print("SKIPPED: xdotool is missing; scripts/deps --with-app installs it", flush=True)
        return 77
    pid = int(sys.argv[1])
    app = probe.wait_for("the application on the accessibility bus",
                         lambda: probe.application(pid))
    probe.wait_for("the Call Duration row",
                   lambda: probe.find(app, pyatspi.ROLE_LIST_ITEM, "Call Duration"))
    found = subprocess.run([XDOTOOL, "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True, check=False, timeout=30)
    windows = found.stdout.split()
    if not windows:
        print("FAILED: no window of the application on the X server", flush=True)
        return 1
    window = windows[-1]
    subprocess.run([XDOTOOL, "windowfocus", window], check=False, timeout=30)

    # Once round the screen with Tab, from the first control back to it.
    first = focus_after(app, window, ["Tab"], lambda node: True, "a control")
    first_name = probe.fresh(first).name
    stops = [(first.getRole(), first_name)]
    while len(stops) < 40:
        node = focus_after(app, window, ["Tab"],
                           lambda n: (n.getRole(), probe.fresh(n).name) != stops[-1],
                           "the next control")
        stop = (node.getRole(), probe.fresh(node).name)
        if stop == stops[0]:
            break
        stops.append(stop)
    rows = [name for role, name in stops if role == pyatspi.ROLE_LIST_ITEM]
    print(f"Tab stops: {[name for _, name in stops]}", flush=True)
    if len(rows) != 1 or not rows[0].startswith("From "):
        print(f"FAILED: the list should be one stop, its first row; Tab reached rows {rows}",
              flush=True)
        return 1
    for button in ("Chart", "Report"):
        if (pyatspi.ROLE_PUSH_BUTTON, button) not in stops:
            print(f"FAILED: Tab never reached {button}", flush=True)
            return 1

    # Back into the list and through it with the arrows and letters.
    date_row = rows[0]
    while stops[-1] != (pyatspi.ROLE_LIST_ITEM, date_row):
        stops.pop()
    focus_after(app, window, ["Tab"] * (len(stops) - 1),
                named(pyatspi.ROLE_LIST_ITEM, date_row), "the first row")
    steps = [
        (["Down"], "Call Type"),
        (["p"], "Person"),
        (["Up"], "Call Type"),
        (["c"], "Call Duration"),
        (["Home"], date_row),
        (["c", "a", "l", "l", "space", "d"], "Call Duration"),
        (["Home"], date_row),
        (["d", "u"], "Duration Left"),
        (["shift+Tab"], None),
        (["Tab"], "Duration Left"),
    ]
    for keys, name in steps:
        if name is None:
            focus_after(app, window, keys,
                        lambda n: n.getRole() != pyatspi.ROLE_LIST_ITEM, "a control outside the list")
        else:
            focus_after(app, window, keys, named(pyatspi.ROLE_LIST_ITEM, name), repr(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
