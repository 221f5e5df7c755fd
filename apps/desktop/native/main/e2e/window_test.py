#!/usr/bin/env python3
"""The desktop window under a virtual display.

Starts the program with a temporary data directory (XDG_DATA_HOME, which
GLib reads), lets the probe variant watch the page, and checks what a user
relies on: the page reached app_info through the command channel, the
database exists at the current schema, the page's policy refuses foreign
scripts, unknown routes show the page, the window keeps its minimum size
and closes cleanly. A database from a newer schema stops the real program
with the setup message. The screenshot stays in the build tree.
"""

import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

IDENTIFIER = "com.quorvane.desktop"
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"]
ARGS = None


def environment(root):
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = os.path.join(root, "data", "not", "yet", "there")
    env["XDG_CACHE_HOME"] = os.path.join(root, "cache")
    env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    # The file chooser keeps its settings through GSettings; no session bus here.
    env["GSETTINGS_BACKEND"] = "memory"
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def data_dir(root):
    return os.path.join(root, "data", "not", "yet", "there", IDENTIFIER)


def user_version(path):
    with sqlite3.connect(path) as db:
        return db.execute("PRAGMA user_version").fetchone()[0]


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quorvane-window-")
        os.makedirs(ARGS.artifacts, exist_ok=True)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_first_start_serves_the_page_and_its_channel(self):
        report_path = os.path.join(self.root, "report.json")
        shot = os.path.join(ARGS.artifacts, "window.png")
        if os.path.exists(shot):
            os.remove(shot)
        run = subprocess.run(XVFB + [ARGS.probe, report_path, shot], env=environment(self.root),
                             capture_output=True, text=True, timeout=150)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(report_path) as f:
            report = json.load(f)
        with open(os.path.join(ARGS.artifacts, "window-report.json"), "w") as f:
            json.dump(report, f, indent=2)
        self.assertNotIn("error", report)

        self.assertEqual(report["first_status"], "Quorvane " + ARGS.version + " · linux")
        self.assertEqual(report["initial_size"], [1200, 800])
        self.assertTrue(report["screenshot"])
        with open(shot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

        db = os.path.join(data_dir(self.root), "quorvane.db")
        self.assertTrue(os.path.isfile(db), "the data directory and its parents were not created")
        self.assertEqual(user_version(db), 3)
        self.assertFalse(os.path.exists(os.path.join(data_dir(self.root), "server.json")))

        policy = report["policy"]
        self.assertFalse(policy["inline"], "an inline script ran")
        self.assertFalse(policy["remote"], "a remote script ran")
        self.assertEqual(policy["fetch"], "refused")
        self.assertEqual(policy["violations"].count("script-src-elem"), 2)
        self.assertEqual(policy["unknown"], "Command App_info not found")
        self.assertEqual(policy["events"], [{"early": True}, {"n": 1}, {"n": 2}, {"n": 3}])

        self.assertEqual(report["stored_layout_before"], "null")
        self.assertTrue(report["accelerator_bound"])
        self.assertEqual(report["menu_chosen"], "1")
        self.assertTrue(report["dialog_shown"])
        self.assertEqual(report["dialog_answers"], ["Delete", "Cancel", None])
        self.assertTrue(report["file_dialog_shown"])
        # The page's media query follows the window theme.
        self.assertEqual(report["themes"][:2], [["light", False], ["dark", True]])
        self.assertIn("theme must be", report["themes"][2])

        self.assertEqual(report["blob_frame"], "loaded")
        self.assertEqual(report["after_blob_location"], "quorvane://localhost/")
        self.assertEqual(report["after_blob_status"], "Quorvane " + ARGS.version + " · linux")

        self.assertEqual(report["route_path"], "/some/route")
        self.assertEqual(report["route_status"], "Quorvane " + ARGS.version + " · linux")
        self.assertEqual(report["after_shrink"], [900, 560])

    def test_local_storage_survives_a_restart(self):
        seen = []
        for run_number in range(2):
            report_path = os.path.join(self.root, "report-%d.json" % run_number)
            shot = os.path.join(self.root, "shot-%d.png" % run_number)
            run = subprocess.run(XVFB + [ARGS.probe, report_path, shot], env=environment(self.root),
                                 capture_output=True, text=True, timeout=150)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(report_path) as f:
                seen.append(json.load(f)["stored_layout_before"])
        self.assertEqual(seen, ["null", "side"])

    def test_newer_database_stops_the_start(self):
        os.makedirs(data_dir(self.root))
        db = os.path.join(data_dir(self.root), "quorvane.db")
        with sqlite3.connect(db) as c:
            c.execute("PRAGMA user_version = 4")
        run = subprocess.run(XVFB + [ARGS.app], env=environment(self.root), capture_output=True, text=True,
                             timeout=120)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Failed to setup app: error encountered during setup hook: "
                      "the database was created by a newer Quorvane (schema 4, this version supports 3)",
                      run.stderr)
        self.assertEqual(user_version(db), 4)

    def test_without_a_display_the_start_fails_with_the_shell_message(self):
        run = subprocess.run([ARGS.app], env=environment(self.root), capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stderr.startswith("failed to run the Quorvane desktop app: "), run.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    if shutil.which("xvfb-run") is None:
        print("xvfb-run is missing: run scripts/setup", file=sys.stderr)
        return 1
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
