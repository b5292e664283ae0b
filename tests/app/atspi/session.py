#!/usr/bin/env python3
"""Runs a command inside a private accessibility session.

Starts a private D-Bus session bus and the AT-SPI bus launcher on it (which
starts the accessibility bus and its registry), runs the command with that
session in its environment and Qt's AT-SPI bridge switched on, then stops
every process it started, by their process ids, and ends with the command's
exit status. The machine's own buses are never touched.

Exits with 77 (a skipped test) when a part of the session is not installed:
`scripts/deps --with-app` installs them.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
LAUNCHER_PLACES = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def skip(reason):
    print(f"SKIPPED: {reason}; scripts/deps --with-app installs it", flush=True)
    sys.exit(SKIP)


def children_of(pid):
    """The process ids of the descendants of pid, deepest first."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            parents.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found = []

    def walk(p):
        for child in parents.get(p, []):
            walk(child)
            found.append(child)

    walk(pid)
    return found


def stop(process):
    """Stops a process we started, and what it started, by their ids."""
    if process.poll() is not None:
        return
    for pid in children_of(process.pid) + [process.pid]:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        for pid in children_of(process.pid) + [process.pid]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait()


def reap():
    """Stops and collects what is left of the session below us."""
    for pid in children_of(os.getpid()):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            time.sleep(0.02)


def main():
    if "--" not in sys.argv:
        print("usage: session.py -- command [arguments]", file=sys.stderr)
        return 2
    command = sys.argv[sys.argv.index("--") + 1:]
    dbus = shutil.which("dbus-daemon")
    if dbus is None:
        skip("dbus-daemon (package dbus-daemon) is missing")
    launcher = next((p for p in LAUNCHER_PLACES if os.access(p, os.X_OK)), None)
    if launcher is None:
        skip("the AT-SPI bus launcher (package at-spi2-core) is missing")

    # What our processes start is reparented to us when they end first, so
    # that we reap it too.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    except (OSError, AttributeError):
        pass
    folder = tempfile.mkdtemp(prefix="tollmeter-atspi-")
    started = []
    try:
        address = f"unix:path={folder}/session-bus"
        bus = subprocess.Popen([dbus, "--session", "--nofork", "--nopidfile",
                                f"--address={address}", "--print-address=1"],
                               stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        started.append(bus)
        if not bus.stdout.readline():
            print("the private session bus did not start", file=sys.stderr)
            return 1
        env = dict(os.environ)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        env["XDG_RUNTIME_DIR"] = folder
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        env["NO_AT_BRIDGE"] = "0"
        env.pop("AT_SPI_BUS_ADDRESS", None)
        launched = subprocess.Popen([launcher, "--launch-immediately"], env=env,
                                    stdin=subprocess.DEVNULL)
        started.append(launched)
        # The launcher names itself on the bus once the accessibility bus is up.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            probe = subprocess.run(
                ["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                capture_output=True, text=True, check=False) if shutil.which("dbus-send") else None
            if probe is None:
                time.sleep(0.5)
                break
            if probe.returncode == 0 and "string" in probe.stdout:
                break
            time.sleep(0.05)
        result = subprocess.run(command, env=env, check=False)
        return result.returncode
    finally:
        for process in reversed(started):
            stop(process)
        reap()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
