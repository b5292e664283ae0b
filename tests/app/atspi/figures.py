#!/usr/bin/env python3
"""Reads the figures of a running Tollmeter as a screen reader does, over AT-SPI.

figures.py PID WHAT CONTACT [FIGURE...]: finds the application of the
process PID on the accessibility bus, opens a screen through the buttons'
and rows' Press actions and reads its figures:

  calls CONTACT LENGTH...   the call list: a row for each length, named by the
                            contact, the date and the length, its direction and
                            number in its description, no row named by its
                            direction alone
  report CONTACT FIGURE     the report: a table whose columns have headers; the
                            first month's incoming figure is a cell of the
                            column "Incoming (count)", with a box of its own;
                            the range above it items over their whole rows
  bars CONTACT LENGTH       the bar chart: the contact's row a list item (name
                            and time), which Tab reaches (keys pressed with
                            xdotool under the session's X server)
  forecast CONTACT          the plans: the forecast chart in the tree, its
                            description stating the figures the screen's lines
                            show

Prints what it finds; exits 0 when all holds, 1 when not, 77 when pyatspi is
not installed.
"""

import re
import shutil
import subprocess
import sys
import time

# The probe's helpers are imported from the source tree, which stays free
# of compiled copies.
sys.dont_write_bytecode = True

from probe import application, find, fresh, nodes, wait_for  # noqa: E402

import pyatspi  # noqa: E402

DATE = r"\d\d \w+ \d{4} \d\d:\d\d:\d\d [AP]M"


def failed(message):
    print(f"FAILED: {message}", flush=True)
    return 1


def press(app, role, name):
    node = wait_for(f"{name!r}", lambda: find(app, role, name))
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def open_screen(app, role, name, title):
    press(app, role, name)
    wait_for(f"the screen {title!r}", lambda: find(app, pyatspi.ROLE_TOOL_BAR, title))


def of_role(root, role):
    found = []
    for node in nodes(root):
        try:
            if node.getRole() == role and fresh(node).getState().contains(pyatspi.STATE_SHOWING):
                found.append(node)
        except Exception:
            continue
    return found


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def still_extents(items, seconds=10):
    """The boxes of `items`, read together once two readings 0.2 s apart
    agree: a pushed screen slides in, and a box read during the slide is
    not where the screen comes to rest."""
    last = None
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        boxes = [extents(node) for node in items]
        if boxes == last:
            return boxes
        last = boxes
        time.sleep(0.2)
    return last


def calls(app, contact, lengths):
    open_screen(app, pyatspi.ROLE_LIST_ITEM, "Call Duration", "Details")
    rows = wait_for("the call list's rows",
                    lambda: [r for r in of_role(app, pyatspi.ROLE_LIST_ITEM)
                             if r.name.startswith(contact)])
    for row in of_role(app, pyatspi.ROLE_LIST_ITEM):
        print(f"row {row.name!r}: {row.description!r}", flush=True)
        if row.name in ("Incoming", "Outgoing"):
            return failed(f"a row is named by its direction: {row.name!r}")
    for length in lengths:
        pattern = re.compile(re.escape(contact) + ", " + DATE + ", " + re.escape(length) + "$")
        named = [r for r in rows if pattern.match(r.name)]
        if len(named) != 1:
            return failed(f"no single row named {contact}, <date>, {length}")
        if not re.match(r"(Incoming|Outgoing), \+[\d ]+$", named[0].description):
            return failed(f"the row of {length} is described as {named[0].description!r}, "
                          "not by its direction and number")
    return 0


def report(app, contact, figure):
    open_screen(app, pyatspi.ROLE_PUSH_BUTTON, "Report", "Report")
    grid = wait_for("the report's table", lambda: of_role(app, pyatspi.ROLE_TABLE))[0]
    table = grid.queryTable()
    print(f"table: {table.nRows} rows, {table.nColumns} columns", flush=True)
    if table.nColumns != 3 or table.nRows < 1:
        return failed("the report is not a table of three columns with rows")
    headers = [table.getColumnHeader(c) for c in range(table.nColumns)]
    names = [h.name if h is not None else None for h in headers]
    print(f"column headers: {names}", flush=True)
    if names != ["Month", "Incoming (count)", "Outgoing (count)"]:
        return failed("the columns are not headed Month, Incoming (count), Outgoing (count)")
    print(f"header roles: {[h.getRoleName() for h in headers]}", flush=True)
    if any(h.getRole() not in (pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER)
           for h in headers):
        return failed("a header is not a column header")
    cells = [table.getAccessibleAt(0, c) for c in range(table.nColumns)]
    read = [(c.name, c.description) for c in cells]
    print(f"first row: {read}", flush=True)
    if cells[1].name != figure:
        return failed(f"the first month's incoming cell reads {cells[1].name!r}, not {figure!r}")
    if cells[1].getRole() != pyatspi.ROLE_TABLE_CELL:
        return failed("a figure is not a table cell")
    index = cells[1].getIndexInParent()
    if table.getColumnAtIndex(index) != 1 or table.getRowAtIndex(index) != 0:
        return failed("the figure's cell does not say its row and column")
    if cells[1].description != f"{cells[0].name}, Incoming (count)":
        return failed("the figure's cell does not name its month and column")
    # The range above the table: an item a row, its box the whole row.
    start = find(app, pyatspi.ROLE_LIST_ITEM, "From")
    if start is None or not start.description:
        return failed("the report's start is not an item with its date")
    *boxes, start_box = still_extents(cells + [start])
    print(f"boxes: {boxes}", flush=True)
    if len(set(boxes)) != len(boxes) or any(w <= 0 or h <= 0 for _, _, w, h in boxes):
        return failed("the cells of a row do not have boxes of their own")
    x, _, width, _ = start_box
    print(f"From {start.description!r}: {start_box}", flush=True)
    if x > boxes[0][0] or x + width < boxes[2][0] + boxes[2][2]:
        return failed("the start's box does not cover its row")
    return 0


def window_of(pid):
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True, timeout=30, check=False)
    ids = found.stdout.split()
    return ids[0] if ids else None


def focused_item(app):
    for node in of_role(app, pyatspi.ROLE_LIST_ITEM):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def focused_thing(app):
    """The role and name of what has the keyboard focus, if anything."""
    for node in nodes(app):
        try:
            if fresh(node).getState().contains(pyatspi.STATE_FOCUSED):
                return (node.getRole(), node.name)
        except Exception:
            continue
    return None


def bars(app, pid, contact, length):
    open_screen(app, pyatspi.ROLE_PUSH_BUTTON, "Chart", "Pie Chart")
    open_screen(app, pyatspi.ROLE_PUSH_BUTTON, "Bar Chart", "Bar Chart")
    row = wait_for("the contact's bar", lambda: find(app, pyatspi.ROLE_LIST_ITEM, contact))
    print(f"bar row {row.name!r}: {row.description!r}", flush=True)
    if row.description != length:
        return failed(f"the bar of {contact} reads {row.description!r}, not {length!r}")
    if row.parent.getRole() != pyatspi.ROLE_LIST:
        return failed("the bar rows are not in a list")
    if not row.getState().contains(pyatspi.STATE_FOCUSABLE):
        return failed("the bar row is not focusable")
    if shutil.which("xdotool") is None:
        print("SKIPPED: xdotool is missing; scripts/deps --with-app installs it", flush=True)
        return 77
    window = window_of(pid)
    if window is None:
        return failed("the application's window is not on the X server")
    subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=30, check=False)
    # Tab by Tab through the screen's controls (the back button first), each
    # time until the application has taken the key.
    for _ in range(12):
        before = focused_thing(app)
        subprocess.run(["xdotool", "key", "--window", window, "Tab"], timeout=30, check=False)
        deadline = time.monotonic() + 10
        while focused_thing(app) == before and time.monotonic() < deadline:
            time.sleep(0.05)
        item = focused_item(app)
        if item is not None and item.name == contact:
            print(f"Tab reached {item.name!r}", flush=True)
            return 0
    return failed("Tab never reached the contact's bar row")


def line_of(app, *prefixes):
    """The text of the first shown line of the screen that starts so."""
    for node in nodes(app):
        try:
            name = fresh(node).name
            if any(name.startswith(p) for p in prefixes) and \
                    node.getState().contains(pyatspi.STATE_SHOWING):
                return name
        except Exception:
            continue
    return None


def forecast(app):
    open_screen(app, pyatspi.ROLE_PUSH_BUTTON, "Report", "Report")
    open_screen(app, pyatspi.ROLE_PUSH_BUTTON, "Plans", "Plans")
    chart = wait_for("the forecast chart", lambda: find(app, pyatspi.ROLE_CHART, "Forecast"))
    said = fresh(chart).description
    print(f"forecast chart: {said!r}", flush=True)
    read = re.match(r"used (\d+) min by day (\d+) of (\d+), projected (\d+) min, "
                    r"quota (none|\d+ min)$", said)
    if read is None:
        return failed("the chart does not state its figures")
    cycle = wait_for("the cycle's line", lambda: line_of(app, "Cycle ", "Fixed start "))
    projected = line_of(app, "Projected: ")
    quota = line_of(app, "No call quota", "Quota: ")
    print(f"the screen shows: {cycle!r}, {projected!r}, {quota!r}", flush=True)
    if cycle is None or not cycle.endswith(f"day {read.group(2)} of {read.group(3)}"):
        return failed("the chart's day is not the cycle's")
    if projected is None or not projected.startswith(f"Projected: {read.group(4)} min"):
        return failed("the chart's projection is not the screen's")
    expected = "none" if quota == "No call quota" else (quota or "").split(":")[1].split(",")[0]
    if read.group(5) != expected.strip():
        return failed("the chart's quota is not the screen's")
    box = extents(chart)
    if box[2] <= 0 or box[3] <= 0:
        return failed("the chart has no box")
    return 0


def main():
    pid = int(sys.argv[1])
    what = sys.argv[2]
    arguments = sys.argv[3:]
    app = wait_for("the application on the accessibility bus", lambda: application(pid))
    wait_for("the main screen", lambda: find(app, pyatspi.ROLE_TOOL_BAR, "Voxtally"))
    if what == "calls":
        return calls(app, arguments[0], arguments[1:])
    if what == "report":
        return report(app, arguments[0], arguments[1])
    if what == "bars":
        return bars(app, pid, arguments[0], arguments[1])
    if what == "forecast":
        return forecast(app)
    return failed(f"no such reading: {what}")


if __name__ == "__main__":
    sys.exit(main())
