#!/usr/bin/env python3
"""Runs scripts/check-translations over tiny repositories made in a temporary folder."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-translations"

SOURCE = r'''
#include "app/common/InterfaceLocalization.h"
// interfaceLocalized(QStringLiteral("In a comment"))
void show(bool open, int count)
{
    title(interfaceLocalized(QStringLiteral("Open Form...")));
    button(interfaceText(open ? "Save" : "Cancel"));
    status(InterfaceLocalization::format(QStringLiteral("Filled %@ of %@ fields "
                                                        "(100%%)."),
                                         {QString::number(count), QStringLiteral("Not a key")}));
    line(orvane::app::interfaceLocalized(QString::fromUtf8("Line\nbreak \u00e9")));
    nested(interfaceLocalized(describe("Not a key either")));
    lookup(interfaceLocalized(kinds[index]));
}
const char* const kinds[] = {"Only through a table"};
const char* const steps[] = {interfaceKey("2 Fill"), interfaceKey(QStringLiteral("3 Review")),
                             helper(interfaceKey("Not marked " "twice"))};
'''

ENGLISH_KEYS = ["Open Form...", "Save", "Cancel", "Filled %@ of %@ fields (100%%).",
                "Line\nbreak \u00e9", "2 Fill", "3 Review", "Not marked twice",
                "A sentence of the core."]
CORE_SOURCE = 'std::string failure() { return "A sentence of the core."; }\n'



def german(**changes):
    table = {key: "de:" + key for key in ENGLISH_KEYS}
    table.update(changes)
    return {key: value for key, value in table.items() if value is not None}


class CheckTranslationsTest(unittest.TestCase):
    def run_script(self, tables, *arguments):
        with tempfile.TemporaryDirectory() as root:
            source = Path(root, "src", "app", "workspace", "Window.cpp")
            source.parent.mkdir(parents=True)
            source.write_text(SOURCE, encoding="utf-8")
            core = Path(root, "src", "core", "Failure.cpp")
            core.parent.mkdir(parents=True)
            core.write_text(CORE_SOURCE, encoding="utf-8")
            folder = Path(root, "resources", "localization")
            folder.mkdir(parents=True)
            for language, table in tables.items():
                Path(folder, language + ".json").write_text(
                    json.dumps(table, ensure_ascii=False), encoding="utf-8")
            return subprocess.run([sys.executable, str(SCRIPT), "--root", root, *arguments],
                                  capture_output=True, text=True, check=False)

    def test_lists_the_literal_keys_of_every_helper_and_the_english_table(self):
        result = self.run_script({"en": {key: key for key in ENGLISH_KEYS}}, "--list")
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual(listed, sorted(ENGLISH_KEYS))

    def test_faults(self):
        english = {key: key for key in ENGLISH_KEYS}
        cases = [
            ("complete tables", {"en": english, "de": german()}, []),
            ("missing German key", {"en": english, "de": german(Save=None)},
             ['de.json: missing key "Save"']),
            ("key looked up but not in English",
             {"en": {k: k for k in ENGLISH_KEYS if k != "Save"},
              "de": german()},
             ['en.json: missing key "Save" (looked up in src/app/workspace/Window.cpp)']),
            ("marked key not in any table",
             {"en": {k: k for k in ENGLISH_KEYS if k != "3 Review"},
              "de": german(**{"3 Review": None})},
             ['en.json: missing key "3 Review" (looked up in src/app/workspace/Window.cpp)',
              'de.json: missing key "3 Review"']),
            ("key of a table not marked",
             {"en": {**english, "Only through a table": "Only through a table"},
              "de": german(**{"Only through a table": "Nur über eine Tabelle"})},
             ['en.json: "Only through a table" reaches the lookup unmarked (wrap the literal in'
              ' interfaceKey)']),
            ("stale German key", {"en": english, "de": german(Gone="Weg")},
             ['de.json: stale key "Gone"']),
            ("stale English key", {"en": {**english, "Gone": "Gone"}, "de": german(Gone="Weg")},
             ['en.json: stale key "Gone" (no source mentions it)']),
            ("placeholder lost",
             {"en": english, "de": german(**{"Filled %@ of %@ fields (100%%).": "%@ gefüllt"})},
             ['de.json: "Filled %@ of %@ fields (100%%)." has 1 %@ placeholders, the English'
              ' text 2']),
            ("English entry that is not its key", {"en": {**english, "Save": "Store"}},
             ['en.json: "Save" must map to itself']),
        ]
        for name, tables, expected in cases:
            with self.subTest(name):
                result = self.run_script(tables)
                faults = [line.removeprefix("check-translations: ")
                          for line in result.stderr.splitlines()]
                self.assertEqual(faults, expected)
                self.assertEqual(result.returncode, 1 if expected else 0)

    def test_prints_what_a_table_lacks(self):
        result = self.run_script({"en": {key: key for key in ENGLISH_KEYS},
                                  "ja": {"Save": "保存"}}, "--missing", "ja")
        self.assertEqual(result.returncode, 0, result.stderr)
        missing = json.loads(result.stdout)
        self.assertEqual(sorted(missing), sorted(k for k in ENGLISH_KEYS if k != "Save"))


if __name__ == "__main__":
    unittest.main()
