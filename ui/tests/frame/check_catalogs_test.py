#!/usr/bin/env python3
"""The catalog check (scripts/check-catalogs) run on small trees of its own,
from their root as it is run from the source root: a character literal in a
call, such as ')' or ',', no longer ends the call or splits its arguments,
so the texts passed after it are still found, and those without a French
entry are listed and fail the check.

Run with the path of the script as the only argument."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = None

CATALOG = """\
# A catalog of the fixture tree.

Opening
Ouvrant

Point
Point

Kept
Gardé
"""


def run_check(source, *arguments):
    """(exit status, standard output) of the check on a tree holding one
    interface source and the catalog above."""
    with tempfile.TemporaryDirectory(prefix="orvella-catalogs-") as root:
        for path, text in (("ui/src/fixture.cpp", source), ("editors/catalogs/01-fixture.txt", CATALOG)):
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, *arguments], cwd=root, capture_output=True, text=True)
        return done.returncode, done.stdout


class CharacterLiteralsInCalls(unittest.TestCase):
    CASES = [
        # (what, the call, the texts it passes that the catalog lacks)
        ("a closing bracket in a condition", "tr(c == ')' ? \"Closing\" : \"Opening\")", ["Closing"]),
        ("a comma in a condition", "tr(c == ',' ? \"Comma\" : \"Point\")", ["Comma"]),
        ("an escaped quote", "tr(c == '\\'' ? \"Quote\" : \"Kept\")", ["Quote"]),
        ("a double quote as a character", "c == '\"' ? tr(\"Quoted\") : tr(\"Kept\")", ["Quoted"]),
        ("a digit separator", "tr(n > 1'000 ? \"Many\" : \"Kept\")", ["Many"]),
    ]

    def test_each_text_without_french_is_listed_and_fails_the_check(self):
        for what, call, missing in self.CASES:
            with self.subTest(what):
                source = textwrap.dedent(f"""\
                    #include "fixture.hpp"

                    void show(char c, int n) {{
                        draw({call});
                        draw(tr("Kept"));
                    }}
                    """)
                status, out = run_check(source, "--list")
                self.assertEqual(status, 0, out)
                self.assertEqual(out, "# ui/src/fixture.cpp\n" + "".join(f"{text}\n\n" for text in missing))

                status, out = run_check(source)
                self.assertEqual(status, 1, out)
                self.assertEqual(out.splitlines(),
                                 [f"ui/src/fixture.cpp:4: no French for {text!r}" for text in missing]
                                 + [f"{len(missing)} text(s) passed to tr without a French entry, 0 catalog fault(s)"])

    def test_a_tree_whose_texts_all_have_french_passes(self):
        status, out = run_check('void show(char c) { draw(tr(c == \')\' ? "Opening" : "Kept")); }\n')
        self.assertEqual((status, out), (0, ""))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: check_catalogs_test.py <path of scripts/check-catalogs>")
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
