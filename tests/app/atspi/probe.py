#!/usr/bin/env python3
"""Reads and operates a running Tollmeter as a screen reader does, over AT-SPI.

probe.py PID FIGURE: finds the application of the process PID on the
accessibility bus, its "Call Duration" row (a list item) and the figure it
reads (its description), presses "Report" through its action and waits for
the tool bar of the next screen to be titled "Report". Prints what it finds;
exits 0 when all holds, 1 when not, 77 when pyatspi is not installed.
"""

import sys
import time

try:
    import pyatspi
except ImportError:
    print("SKIPPED: pyatspi (package python3-pyatspi) is missing; "
          "scripts/deps --with-app installs it", flush=True)
    sys.exit(77)


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
        except Exception:  # a node that went away meanwhile
            continue


def fresh(node):
    try:
        node.clear_cache()
    except Exception:
        pass
    return node


def find(root, role, name):
    for node in nodes(root):
        try:
            if node.getRole() == role and fresh(node).name == name:
                return node
        except Exception:
            continue
    return None


def wait_for(what, check, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    print(f"FAILED: {what} not found within {seconds} s", flush=True)
    sys.exit(1)


class Failed(Exception):
    """A finding that ends a probe's case."""


def check(condition, what):
    """Ends the case with `what` unless it holds; prints it when it does."""
    if not condition:
        raise Failed(what)
    print(f"ok: {what}", flush=True)


def settle(seconds):
    """Runs the event loop for a while, so that events sent meanwhile arrive."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main():
    pid = int(sys.argv[1])
    figure = sys.argv[2]
    app = wait_for("the application on the accessibility bus", lambda: application(pid))
    print(f"application: {app.name}", flush=True)
    row = wait_for("the Call Duration row",
                   lambda: find(app, pyatspi.ROLE_LIST_ITEM, "Call Duration"))
    read = fresh(row).description
    print(f"Call Duration reads: {read}", flush=True)
    if read != figure:
        print(f"FAILED: expected {figure!r}", flush=True)
        return 1
    bar = find(app, pyatspi.ROLE_TOOL_BAR, "Voxtally")
    if bar is None:
        print("FAILED: the main screen's tool bar \"Voxtally\" is missing", flush=True)
        return 1
    report = wait_for("the Report button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Report"))
    action = report.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print(f"Report offers: {names}", flush=True)
    if "Press" not in names:
        print("FAILED: Report has no Press action", flush=True)
        return 1
    action.doAction(names.index("Press"))
    wait_for("the tool bar of the report titled Report",
             lambda: find(app, pyatspi.ROLE_TOOL_BAR, "Report"))
    print("next screen: Report", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
