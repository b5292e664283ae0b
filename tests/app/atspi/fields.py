#!/usr/bin/env python3
"""Reads the rows, text fields and editing controls of a running Tollmeter
over AT-SPI, and works them with the keyboard as a keyboard user does.

fields.py PID CASE: CASE is one of the cases below (CASES). The application
of the process PID is found on the accessibility bus; screens are opened
through the "Press" action of their rows and buttons, as a screen reader
does; what a case is about is done with keys pressed through xdotool on the
session's X server. Prints what it finds; exits 0 when all holds, 1 when
not, 77 when pyatspi or xdotool is missing.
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

# The source tree is not written to (no compiled copy of probe.py).
sys.dont_write_bytecode = True
from probe import Failed, application, check, find, fresh, nodes, settle, wait_for  # noqa: E402


def holds(what):
    print(f"ok: {what}", flush=True)


def states(node):
    return fresh(node).getState()


def has(node, state):
    return states(node).contains(state)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    action = node.queryAction()
    names = actions(node)
    check("Press" in names, f"{node.getRoleName()} {node.name!r} offers Press")
    action.doAction(names.index("Press"))


def open_screen(app, row_or_button, title):
    """Presses a row or a button by its name and waits for the next screen."""
    target = wait_for(f"{row_or_button!r}", lambda: named(app, row_or_button))
    press(target)
    wait_for(f"the screen {title!r}", lambda: find(app, pyatspi.ROLE_TOOL_BAR, title))


def named(app, name, roles=(pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_PUSH_BUTTON)):
    for node in nodes(app):
        try:
            if node.getRole() in roles and fresh(node).name == name and \
                    not has(node, pyatspi.STATE_DEFUNCT) and has(node, pyatspi.STATE_SHOWING):
                return node
        except Exception:
            continue
    return None


def all_of(app, role):
    found = []
    for node in nodes(app):
        try:
            if node.getRole() == role and has(node, pyatspi.STATE_SHOWING):
                found.append(node)
        except Exception:
            continue
    return found


def focused(app):
    for node in nodes(app):
        try:
            if has(node, pyatspi.STATE_FOCUSED):
                return node
        except Exception:
            continue
    return None


def describe(node):
    return "nothing" if node is None else f"{node.getRoleName()} {fresh(node).name!r}"


class Keyboard:
    """Keys pressed on the window of the process, as a person presses them."""

    def __init__(self, pid):
        if shutil.which("xdotool") is None:
            print("SKIPPED: xdotool (package xdotool) is missing; "
                  "scripts/deps --with-app installs it", flush=True)
            sys.exit(77)
        found = wait_for("the window on the X server", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
            capture_output=True, text=True, check=False).stdout.split())
        self.window = found[-1]
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=False)

    def press(self, *keys):
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
            time.sleep(0.05)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


def tab_to(app, keys, what, matches, row=None, limit=80):
    """Moves the focus with the keys until it is on what matches: Tab from
    group to group; in a list (one Tab stop) Home, then Down from row to row;
    on the row named `row`, Tab into its controls."""
    passed = []
    in_list = False
    for _ in range(limit):
        now = focused(app)
        if now is not None and matches(now):
            return now
        passed.append(describe(now))
        is_row = now is not None and now.getRole() == pyatspi.ROLE_LIST_ITEM
        if is_row and row is not None and fresh(now).name.startswith(row):
            keys.press("Tab")
        elif is_row and not in_list:
            keys.press("Home")
        elif is_row:
            keys.press("Down")
            time.sleep(0.1)
            if describe(focused(app)) == passed[-1]:  # the list's last row
                keys.press("Tab")
                is_row = False
        else:
            keys.press("Tab")
        in_list = is_row
        time.sleep(0.1)
    raise Failed(f"the keys never reached {what}; the focus went {passed}")


# Cases -----------------------------------------------------------------------

def disclosure(app, pid):
    """A row that opens a screen says so; a row that opens nothing does not."""
    opens = wait_for("the Call Type row", lambda: named(app, "Call Type"))
    still = wait_for("the Duration Left row", lambda: named(app, "Duration Left"))
    for row in (opens, still):
        print(f"{row.name}: {states(row).getStates()} actions {actions(row)}", flush=True)
    check(has(opens, pyatspi.STATE_EXPANDABLE), "Call Type, with its arrow, is expandable")
    check(not has(still, pyatspi.STATE_EXPANDABLE), "Duration Left, without one, is not")
    action = opens.queryAction()
    descriptions = [action.getDescription(i) for i in range(action.nActions)]
    print(f"Call Type's actions describe themselves as {descriptions}", flush=True)
    check("Opens the next screen" in descriptions,
          "the Press of Call Type says that it opens a screen")
    check(states(opens).getStates() != states(still).getStates(),
          "the two rows report different states")


def check_mark(app, pid):
    """The owner's plan (60 / 30), marked with a check mark, is checked and
    checkable; the rows walked past on the way with Down are not checked."""
    open_screen(app, "Report", "Report")
    open_screen(app, "Plans", "Plans")
    wait_for("the first plan", lambda: named(app, "Per second"))
    keys = Keyboard(pid)
    row = tab_to(app, keys, "the first plan", lambda node: fresh(node).name == "Per second")
    passed = []
    for _ in range(12):
        if fresh(row).name == "60 / 30":
            break
        passed.append((row.name, has(row, pyatspi.STATE_CHECKED)))
        keys.press("Down")
        time.sleep(0.1)
        row = wait_for("a focused row", lambda: focused(app))
    print(f"passed {passed}; now on {describe(row)}: {states(row).getStates()}", flush=True)
    check(row.name == "60 / 30", "Down reaches the owner's plan")
    check(has(row, pyatspi.STATE_CHECKED), "the owner's plan is checked")
    check(passed and not any(marked for _, marked in passed), "the other plans are not checked")


def quota_field(app, pid):
    typed_into(app, pid, ["Settings"], "Preferences", "Call Quota", "e.g 100")


def number_field(app, pid):
    open_screen(app, "Exclusions", "Exclusions")
    row = wait_for("the row of the excluded number",
                   lambda: next((r for r in all_of(app, pyatspi.ROLE_LIST_ITEM)
                                 if "5550009" in r.name), None))
    press(row)
    typed_into(app, pid, [], None, "Num", "e.g *123, 123*")


def typed_into(app, pid, path, title, name, placeholder):
    """The field of a row is named by the row's label, the placeholder its
    description; typing is told as what was typed, one character at a time."""
    for step in path:
        open_screen(app, step, title)
    field = wait_for(f"the field {name!r}",
                     lambda: named(app, name, roles=(pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
                                                     pyatspi.ROLE_PASSWORD_TEXT)))
    print(f"field: {describe(field)}, description {field.description!r}", flush=True)
    check(field.description == placeholder, f"its description is the placeholder {placeholder!r}")
    check(all(node.name != placeholder for node in all_of(app, pyatspi.ROLE_TEXT)),
          "no field is named by its placeholder")
    keys = Keyboard(pid)
    tab_to(app, keys, f"the field {name!r}",
           lambda node: node.getRole() == field.getRole() and fresh(node).name == name,
           row=name)
    text = field.queryText()
    before = text.getText(0, -1)
    told = []

    def heard(event):
        told.append((event.type, event.detail1, event.detail2, event.any_data))

    pyatspi.Registry.registerEventListener(heard, "object:text-changed")
    try:
        keys.press("End")
        keys.press("1", "2", "3")
        deadline = time.monotonic() + 20
        while text.getText(0, -1) != before + "123" and time.monotonic() < deadline:
            settle(0.1)
        settle(1.0)
    finally:
        pyatspi.Registry.deregisterEventListener(heard, "object:text-changed")
    print(f"typed 123 after {before!r}: the field reads {text.getText(0, -1)!r}; told {told}",
          flush=True)
    check(text.getText(0, -1) == before + "123", "the field holds what was typed")
    expected = [("object:text-changed:insert", len(before) + i, 1, c)
                for i, c in enumerate("123")]
    check(told == expected, "each key press is told as the one character it inserted")


def exclusions(app, pid):
    """In editing mode the minus, the plus and the Delete button are named
    buttons; Return on the minus, or the Delete key on its row, shows Delete
    and moves the keyboard there; Escape takes it back; Return on Delete
    deletes the row."""
    open_screen(app, "Exclusions", "Exclusions")
    keys = Keyboard(pid)
    # The Edit button by its key, as a keyboard user reaches it.
    tab_to(app, keys, "Edit", lambda node: fresh(node).name == "Edit")
    keys.press("Return")
    minus = wait_for("the minus of a row",
                     lambda: next((b for b in all_of(app, pyatspi.ROLE_PUSH_BUTTON)
                                   if b.name.startswith("Delete ")), None))
    print(f"minus: {describe(minus)}, actions {actions(minus)}", flush=True)
    check("Press" in actions(minus), "the minus offers Press")
    plus = [b.name for b in all_of(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Insert"]
    check(plus, "the plus of an add row is the button Insert")
    check(named(app, "Delete", roles=(pyatspi.ROLE_PUSH_BUTTON,)) is None,
          "no Delete button before one is asked for")
    period = minus.name[len("Delete "):]
    for how in ("Return", "Delete"):
        if how == "Return":
            tab_to(app, keys, f"the minus of {period!r}",
                   lambda node: fresh(node).name == minus.name, row=period)
        else:
            # Escape takes the question back, the focus on the minus again;
            # then onto the row itself.
            keys.press("Escape")
            wait_for("the Delete button gone", lambda: named(
                app, "Delete", roles=(pyatspi.ROLE_PUSH_BUTTON,)) is None)
            wait_for("the focus back on the minus", lambda: has(minus, pyatspi.STATE_FOCUSED))
            holds("Escape hides Delete and puts the focus back on the minus")
            tab_to(app, keys, f"the row {period!r}",
                   lambda node: node.getRole() == pyatspi.ROLE_LIST_ITEM and
                   fresh(node).name == period)
        keys.press(how)
        confirm = wait_for(f"the Delete button after {how}", lambda: named(
            app, "Delete", roles=(pyatspi.ROLE_PUSH_BUTTON,)))
        wait_for(f"the focus on Delete after {how}",
                 lambda: has(confirm, pyatspi.STATE_FOCUSED))
        print(f"{how}: the focus is on {describe(focused(app))}", flush=True)
        holds(f"{how} shows Delete and moves the focus to it")
    keys.press("Return")
    wait_for(f"the row {period!r} deleted",
             lambda: named(app, period) is None and named(app, minus.name) is None)
    holds(f"Return on Delete deletes {period!r}")


CASES = {
    "disclosure": disclosure,
    "check mark": check_mark,
    "quota field": quota_field,
    "number field": number_field,
    "exclusions": exclusions,
}


def main():
    pid = int(sys.argv[1])
    case = CASES[sys.argv[2]]
    app = wait_for("the application on the accessibility bus", lambda: application(pid))
    wait_for("the main screen", lambda: find(app, pyatspi.ROLE_LIST_ITEM, "Call Duration"))
    try:
        case(app, pid)
    except Failed as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
