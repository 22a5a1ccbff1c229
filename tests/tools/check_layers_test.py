#!/usr/bin/env python3
"""The layer check on small trees: what it lets through and what it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_layers.py")


def run(files, layers, harness=("tests",)):
    with tempfile.TemporaryDirectory() as root:
        for name in list(layers) + list(harness):
            os.makedirs(os.path.join(root, name), exist_ok=True)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        args = [sys.executable, SCRIPT, "--root", root, "--layers", *layers, "--harness", *harness]
        done = subprocess.run(args, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, files, exit code, a text the report must hold)
            ("down and within a folder pass",
             {"low/A.h": "", "high/B.h": '#include "low/A.h"\n#include "high/C.h"\n', "high/C.h": "",
              "high/sub/D.cpp": '#include "C2.h"\n', "high/sub/C2.h": ""}, 0, "every include follows"),
            ("an include up fails with file and line",
             {"low/A.h": '#pragma once\n#include "high/B.h"\n', "high/B.h": ""}, 1,
             'low/A.h:2: includes "high/B.h": low/ sits below high/'),
            ("a relative path up is caught too",
             {"low/A.cpp": '#include "../high/B.h"\n', "high/B.h": ""}, 1, "low/ sits below high/"),
            ("the harness includes anything, nothing includes it",
             {"tests/T.cpp": '#include "high/B.h"\n', "high/B.h": '#include "tests/Fixture.h"\n',
              "tests/Fixture.h": ""}, 1, "high/ may not include tests/"),
            ("a folder with sources outside the order fails",
             {"stray/X.cpp": "", "low/A.h": ""}, 1, "stray/: holds C++ sources but is not in the layer order"),
            ("system and third-party headers are not folders of the tree",
             {"low/A.cpp": '#include <vector>\n#include "glm/vec3.hpp"\n'}, 0, "every include follows"),
        ]
        for what, files, code, text in cases:
            with self.subTest(what):
                got, out = run(files, ["low", "high"])
                self.assertEqual(got, code, out)
                self.assertIn(text, out)

    def test_a_folder_named_twice_or_missing_is_refused(self):
        self.assertEqual(run({}, ["low", "low"])[0], 2)
        with tempfile.TemporaryDirectory() as root:
            done = subprocess.run([sys.executable, SCRIPT, "--root", root, "--layers", "nowhere"],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 2)
            self.assertIn("nowhere/ does not exist", done.stderr)


if __name__ == "__main__":
    unittest.main()
