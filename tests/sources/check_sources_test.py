#!/usr/bin/env python3
"""The checks of scripts/check-sources over small trees of their own: each
fault is named with its file and line, and a tree without faults passes.

Usage: check_sources_test.py PATH_TO_CHECK_SOURCES
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

FORMATTED = "#include \"engine/CallHelper.h\"\n\nint main() {\n    return 0;\n}\n"
HEADER = "#pragma once\n"

# (name, check, {file: text}, expected status, the lines the output names)
CASES = [
    ("folder named", "includes", {"app/Main.cpp": '#include "engine/CallHelper.h"\n'}, 0, []),
    ("system header", "includes", {"app/Main.cpp": "#include <vector>\n#include <QWidget>\n"},
     0, []),
    ("no folder", "includes",
     {"app/Main.cpp": '#include <vector>\n#include "CallHelper.h"\n'}, 1, ["app/Main.cpp:2:"]),
    ("no folder beside the header", "includes",
     {"engine/CallHelper.cpp": '#include "CallHelper.h"\n'}, 1, ["engine/CallHelper.cpp:1:"]),
    ("through ..", "includes",
     {"app/Main.cpp": '#include "../engine/CallHelper.h"\n'}, 1, ["app/Main.cpp:1:"]),
    ("through .", "includes",
     {"app/Main.cpp": '#include "./engine/CallHelper.h"\n'}, 1, ["app/Main.cpp:1:"]),
    ("header of the tree in angle brackets", "includes",
     {"app/Main.cpp": "#include <engine/CallHelper.h>\n"}, 1, ["app/Main.cpp:1:"]),
    ("header the tree does not hold", "includes",
     {"app/Main.cpp": '#include "engine/Gone.h"\n'}, 1, ["app/Main.cpp:1:"]),
    ("spaced directive in a C file", "includes",
     {"tests/Fixture.c": '#  include   "Fixture.h"\n'}, 1, ["tests/Fixture.c:1:"]),
    ("every fault of several files", "includes",
     {"app/A.cpp": '#include "A.h"\n', "app/B.h": '\n\n#include "../B.h"\n'}, 1,
     ["app/A.cpp:1:", "app/B.h:3:"]),
    ("build folders are not the tree's", "includes",
     {"build/app/moc_Main.cpp": '#include "Main.h"\n',
      "out/CMakeCache.txt": "", "out/Gen.cpp": '#include "Gen.h"\n'}, 0, []),
    ("formatted", "format", {"app/Main.cpp": FORMATTED}, 0, []),
    ("unformatted", "format",
     {"app/Main.cpp": FORMATTED, "app/Other.cpp": "int f(){\nreturn 1;}\n"}, 1,
     ["app/Other.cpp:1:"]),
    ("first line that differs", "format",
     {"app/Main.h": "#pragma once\n\nint  f();\n"}, 1, ["app/Main.h:3:"]),
    ("C files keep their own layout", "format", {"tests/Fixture.c": "int f(){\nreturn 1;}\n"},
     0, []),
]


def write(root, files):
    # Every tree has the header its includes name and the tree's .clang-format.
    files = dict({"engine/CallHelper.h": HEADER}, **files)
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    shutil.copy(os.path.join(os.path.dirname(SCRIPT), "..", ".clang-format"), root)


def run(check, root):
    return subprocess.run([sys.executable, SCRIPT, check, root], capture_output=True, text=True)


class CheckSourcesTest(unittest.TestCase):
    def test_cases(self):
        for name, check, files, status, named in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write(root, files)
                result = run(check, root)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), len(named), result.stdout)
                for line, prefix in zip(sorted(lines), named):
                    self.assertTrue(line.startswith(prefix), line)

    def test_a_checkout_checks_its_tracked_files_only(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, {"app/Tracked.cpp": '#include "Tracked.h"\n',
                         "app/Untracked.cpp": '#include "Untracked.h"\n',
                         "app/Deleted.cpp": '#include "engine/CallHelper.h"\n'})
            subprocess.run(["git", "init", "-q", root], check=True)
            subprocess.run(["git", "-C", root, "add", "app/Tracked.cpp", "app/Deleted.cpp"],
                           check=True)
            os.remove(os.path.join(root, "app/Deleted.cpp"))
            result = run("includes", root)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(result.stdout.splitlines()[0][:len("app/Tracked.cpp:1:")],
                             "app/Tracked.cpp:1:")
            self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)

    def test_a_clang_format_of_another_version_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, {"app/Main.cpp": FORMATTED})
            other = os.path.join(root, "clang-format")
            with open(other, "w") as f:
                f.write("#!/bin/sh\necho 'Debian clang-format version 16.0.6'\n")
            os.chmod(other, 0o755)
            result = subprocess.run([sys.executable, SCRIPT, "format", root], capture_output=True,
                                    text=True, env=dict(os.environ, CLANG_FORMAT=other))
            self.assertEqual(result.returncode, 2)
            self.assertIn("is not clang-format 14", result.stderr)


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
