#!/usr/bin/env python3
"""scripts/run-fuzzers over a build folder of stand-in fuzzers: each is
handed its own seeds and the limits, a target that fails fails the run and
names its inputs once the other targets have run, whether or not the
fuzzer's status says so (with -jobs it does not), and failing inputs an
earlier run left do not fail a later one.

Run with the path of the runner as the argument."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

RUNNER = None

# A stand-in for a libFuzzer program: it keeps its arguments, writes a job's
# log where it is run, and does what the file <name>.does beside it says.
STAND_IN = """#!/bin/sh
here=$(dirname "$0")
name=$(basename "$0" _fuzz)
printf '%s\\n' "$@" > "$here/$name.args"
echo "stat::number_of_executed_units: 7" > fuzz-0.log
prefix=
for a in "$@"; do
  case "$a" in -artifact_prefix=*) prefix=${a#-artifact_prefix=} ;; esac
done
case $(cat "$here/$name.does") in
  pass) exit 0 ;;
  crash) touch "${prefix}crash-1"; exit 1 ;;
  crash-in-a-job) touch "${prefix}crash-2"; exit 0 ;;
  timeout-in-a-job) touch "${prefix}timeout-3"; exit 0 ;;
  exit) exit 3 ;;
esac
"""


class RunFuzzers(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory(prefix="orvella-run-fuzzers-")
        self.build = self.root.name
        os.makedirs(os.path.join(self.build, "fuzz"))

    def tearDown(self):
        self.root.cleanup()

    def target(self, name, does):
        program = os.path.join(self.build, "fuzz", f"{name}_fuzz")
        with open(program, "w", encoding="utf-8") as f:
            f.write(STAND_IN)
        os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
        with open(os.path.join(self.build, "fuzz", f"{name}.does"), "w", encoding="utf-8") as f:
            f.write(does)

    def run_targets(self, *names):
        return subprocess.run([RUNNER, self.build, "5", *names], capture_output=True, text=True)

    def artifacts(self, name):
        return os.path.join(self.build, "fuzz-artifacts", name)

    def test_each_target_gets_its_seeds_its_own_corpus_and_the_limits(self):
        self.target("alpha", "pass")
        done = self.run_targets("alpha")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.build, "fuzz", "alpha.args"), encoding="utf-8") as f:
            args = f.read().splitlines()
        seeds = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(RUNNER))), "fuzz", "corpus",
                             "alpha")
        for wanted in ("-max_total_time=5", "-timeout=10", "-rss_limit_mb=2048",
                       f"-artifact_prefix={self.artifacts('alpha')}/",
                       os.path.join(self.build, "fuzz-corpus", "alpha"), seeds):
            self.assertIn(wanted, args)
        self.assertIn("alpha: 7 executions", done.stdout)

    def test_a_failing_target_fails_the_run_after_the_others_have_run(self):
        cases = [
            ("crash", "alpha: failing inputs in"),
            ("crash-in-a-job", "alpha: failing inputs in"),
            ("timeout-in-a-job", "alpha: failing inputs in"),
            ("exit", "alpha: the fuzzer ended with status 3"),
        ]
        for does, said in cases:
            with self.subTest(does):
                self.target("alpha", does)
                self.target("beta", "pass")
                done = self.run_targets("alpha", "beta")
                self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn(said, done.stderr)
                self.assertIn("beta: 7 executions", done.stdout)
                shutil.rmtree(os.path.join(self.build, "fuzz-artifacts"))

    def test_inputs_an_earlier_run_left_stay_and_pass(self):
        self.target("alpha", "crash")
        self.assertNotEqual(self.run_targets("alpha").returncode, 0)
        self.target("alpha", "pass")
        done = self.run_targets("alpha")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.artifacts("alpha"), "crash-1")))


if __name__ == "__main__":
    RUNNER = sys.argv.pop(1)
    unittest.main()
