#!/usr/bin/env python3
"""Reads and sets the picker wheels of a running Tollmeter as a screen reader does.

wheels.py PID SCREEN: walks to the screen (one of SCREENS) over AT-SPI, the
pickers that a row opens with the keyboard (xdotool's keys in the X session),
and checks every wheel there: its value and range are the ones its rows
stand for (a month 1 to 12, a minute 0 to 59), its text is the title of the
row it stands on, and setting a value turns it to that row, which the screen
then shows. Prints what it finds; exits 0 when all holds, 1 when not, 77 when
pyatspi or xdotool is missing.
"""

import shutil
import subprocess
import sys
import time
from dataclasses import dataclass

sys.dont_write_bytecode = True  # nothing written into the source tree
import probe  # noqa: E402

import pyatspi  # noqa: E402

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
WEEKDAYS = ["Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"]
BADGES = ["Both (Total)", "Both (Min Left)", "Incoming (Total)", "Incoming (Min Left)",
          "Outgoing (Total)", "Outgoing (Min Left)", "OFF"]


def ordinal(day):
    if day == 0:
        return "Not Used (Fixed initial date)"
    suffix = "th" if 11 <= day % 100 <= 13 else {1: "st", 2: "nd", 3: "rd"}.get(day % 10, "th")
    return f"{day}{suffix}"


@dataclass
class Wheel:
    name: str
    minimum: int
    maximum: int
    title: object  # value -> the text its row shows
    settings: list  # the values set, in turn


@dataclass
class Screen:
    presses: list  # (role, name prefix) pressed through their actions to get there
    wheels: list
    shown: tuple  # (role, name prefix, what the row reads once the wheels are set)
    opened_by_keys: str = ""  # the name prefix of the row whose Return opens the picker


SCREENS = {
    "date": Screen(
        presses=[(pyatspi.ROLE_LIST_ITEM, "From ")],
        wheels=[Wheel("Year", 1970, 2037, str, [2026]),
                Wheel("Month", 1, 12, lambda v: MONTHS[v - 1], [3]),
                Wheel("Day", 1, 31, str, [15])],
        shown=(pyatspi.ROLE_LIST_ITEM, "From", "description", "Mar 15, 2026")),
    "period": Screen(
        presses=[(pyatspi.ROLE_LIST_ITEM, "Exclusions"), (pyatspi.ROLE_PUSH_BUTTON, "Edit"),
                 (pyatspi.ROLE_LIST_ITEM, "Add a excluded period")],
        wheels=[Wheel("Day", 1, 7, lambda v: WEEKDAYS[v - 1], [5]),
                Wheel("Hour", 0, 23, str, [8]),
                Wheel("Minute", 0, 59, lambda v: f"{v:02d}", [59, 7])],
        shown=(pyatspi.ROLE_LIST_ITEM, "From", "description", "Fri 0807 hrs")),
    "billing-day": Screen(
        presses=[(pyatspi.ROLE_PUSH_BUTTON, "Settings")],
        opened_by_keys="Billing day",
        wheels=[Wheel("Billing Day", 0, 31, ordinal, [15])],
        shown=(pyatspi.ROLE_LIST_ITEM, "Billing day", "name-end", "15th")),
    "badge": Screen(
        presses=[(pyatspi.ROLE_PUSH_BUTTON, "Settings")],
        opened_by_keys="Badge type",
        wheels=[Wheel("Badge Type", 0, 6, lambda v: BADGES[v], [4])],
        shown=(pyatspi.ROLE_LIST_ITEM, "Badge type", "name-end", "Outgoing")),
}


def say(text):
    print(text, flush=True)


def find_prefix(app, role, prefix):
    for node in probe.nodes(app):
        try:
            if node.getRole() == role and probe.fresh(node).name.startswith(prefix):
                return node
        except Exception:
            continue
    return None


def focused(app):
    for node in probe.nodes(app):
        try:
            if probe.fresh(node).getState().contains(pyatspi.STATE_FOCUSED):
                return node
        except Exception:
            continue
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        say(f"FAILED: {node.name!r} offers no Press ({names})")
        sys.exit(1)
    action.doAction(names.index("Press"))


def key(pid, name):
    """Presses a key in the application's window as the user does."""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True, check=False).stdout.split()
    if windows:
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=False,
                       capture_output=True)
    subprocess.run(["xdotool", "key", name], check=True)


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def check_wheel(app, wheel):
    node = probe.wait_for(f"the {wheel.name} wheel",
                          lambda: probe.find(app, pyatspi.ROLE_SPIN_BUTTON, wheel.name))
    value = node.queryValue()
    now = round(value.currentValue)
    text = text_of(node)
    say(f"{wheel.name}: {value.currentValue} in {value.minimumValue} to {value.maximumValue}, "
        f"text {text!r}")
    faults = []
    if node.description == text:
        faults.append(f"the description repeats the text {text!r}")
    if (value.minimumValue, value.maximumValue) != (wheel.minimum, wheel.maximum):
        faults.append(f"range {value.minimumValue} to {value.maximumValue}, "
                      f"expected {wheel.minimum} to {wheel.maximum}")
    if not wheel.minimum <= now <= wheel.maximum:
        faults.append(f"value {value.currentValue} outside its rows")
    elif text != wheel.title(now):
        faults.append(f"text {text!r} for value {now}, expected {wheel.title(now)!r}")
    for wanted in wheel.settings:
        value.currentValue = wanted

        def turned():
            fresh = probe.fresh(node)
            return (round(fresh.queryValue().currentValue) == wanted
                    and text_of(fresh) == wheel.title(wanted))

        deadline = time.monotonic() + 10
        while not turned() and time.monotonic() < deadline:
            time.sleep(0.1)
        if not turned():
            fresh = probe.fresh(node)
            faults.append(f"set to {wanted}: reads {fresh.queryValue().currentValue} "
                          f"{text_of(fresh)!r}, expected {wheel.title(wanted)!r}")
    for fault in faults:
        say(f"FAILED: {wheel.name}: {fault}")
    return not faults


def open_with_keys(app, pid, prefix, wheel):
    """Tab to the row, Return: the picker comes up with the focus on its wheel."""
    def place(node):
        return None if node is None else (node.getRole(), node.name)

    # Tab goes from group to group; a list is one stop, entered at one of its
    # rows, and its rows are reached with Home and Down.
    in_list = False
    for _ in range(60):
        node = focused(app)
        is_row = node is not None and node.getRole() == pyatspi.ROLE_LIST_ITEM
        if is_row and node.name.startswith(prefix):
            break
        before = place(node)
        if is_row and not in_list:
            keys = "Home"
        elif is_row:
            keys = "Down"
        else:
            keys = "Tab"
        in_list = is_row
        key(pid, keys)
        # The next key once this one has moved the focus (the first Tab may
        # only bring the window the keyboard); Down on the last row moves
        # nothing, and Tab leaves the list.
        deadline = time.monotonic() + 2
        while place(focused(app)) == before and time.monotonic() < deadline:
            time.sleep(0.05)
        if keys == "Down" and place(focused(app)) == before:
            key(pid, "Tab")
            in_list = False
    else:
        say(f"FAILED: Tab never reaches the row {prefix!r}")
        return False
    key(pid, "Return")
    deadline = time.monotonic() + 10
    node = None
    while time.monotonic() < deadline:
        node = focused(app)
        if node is not None and node.getRole() == pyatspi.ROLE_SPIN_BUTTON \
                and node.name == wheel:
            say(f"Return on {prefix!r}: the focus is on the {wheel} wheel")
            return True
        time.sleep(0.1)
    where = f"{node.getRoleName()} {node.name!r}" if node is not None else "nothing"
    say(f"FAILED: Return on {prefix!r} leaves the focus on {where}, not the {wheel} wheel")
    return False


def main():
    if shutil.which("xdotool") is None:
        say("SKIPPED: xdotool (package xdotool) is missing; scripts/deps --with-app installs it")
        return 77
    pid = int(sys.argv[1])
    screen = SCREENS[sys.argv[2]]
    app = probe.wait_for("the application on the accessibility bus",
                         lambda: probe.application(pid))
    for role, prefix in screen.presses:
        press(probe.wait_for(f"{prefix!r}", lambda r=role, p=prefix: find_prefix(app, r, p)))
    ok = True
    if screen.opened_by_keys:
        ok = open_with_keys(app, pid, screen.opened_by_keys, screen.wheels[0].name) and ok
    for wheel in screen.wheels:
        ok = check_wheel(app, wheel) and ok
    role, prefix, part, wanted = screen.shown

    def shows():
        row = find_prefix(app, role, prefix)
        if row is None:
            return None
        read = row.description if part == "description" else row.name
        return read if (read == wanted if part == "description" else read.endswith(wanted)) \
            else None

    deadline = time.monotonic() + 10
    while shows() is None and time.monotonic() < deadline:
        time.sleep(0.1)
    row = find_prefix(app, role, prefix)
    read = None if row is None else (row.description if part == "description" else row.name)
    say(f"the row {prefix!r} reads {read!r}")
    if shows() is None:
        say(f"FAILED: expected {wanted!r}")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
