#!/usr/bin/env python3
"""The repository's check: named rules that hold the folders of the four programs to their
layer tables and keep tests to their own. Each rule that fails prints what it found and what to
do about it; the check fails when any rule does.

A layer table is the table with a "may use" column in a program's README.md: a folder includes
only its own headers and those of the folders in its row. A folder's tests (tests/, bench/,
fuzz/ inside it) may use their folder, what it may use, and the program's test support. In a
program that keeps all its tests in tests/ folders (Torrin), a bench/ or fuzz/ folder elsewhere is
code of its folder and keeps to the folder's row.

Usage: check-layers.py [repository folder]    (default: the folder above this script's)
"""

import os
import pathlib
import re
import sys

TEST_DIRS = ("tests", "bench", "fuzz")
# Quoted or in angle brackets: a program's own header is its own either way.
INCLUDE = re.compile(r'\s*#\s*include\s+["<]([^">]+)[">]')


class Program:
    """The code files of one program folder and the resolution of its quoted includes."""

    def __init__(self, repository, name):
        self.name = name
        self.root = repository / name
        self.files = sorted(p for p in self.root.rglob("*") if p.suffix in (".h", ".cpp"))
        self.headers = {}
        for path in self.files:
            if path.suffix == ".h":
                self.headers.setdefault(path.name, []).append(path)

    def shown(self, path):
        return f"{self.name}/{path.relative_to(self.root)}"

    def resolve(self, included, source):
        """The program's header that `#include "included"` (or <included>) in source names, or
        None."""
        for candidate in (source.parent / included, self.root / included):
            candidate = pathlib.Path(os.path.normpath(candidate))
            if candidate.is_file() and self.root in candidate.parents:
                return candidate
        matches = [p for p in self.headers.get(pathlib.PurePath(included).name, [])
                   if p.as_posix().endswith("/" + included)]
        return matches[0] if matches else None

    def includes(self):
        """(file, line number, included name) of every include in the program."""
        for path in self.files:
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match:
                    yield path, number, match.group(1)


def test_dir_of(program, path, test_dirs=TEST_DIRS):
    """The tests/, bench/ or fuzz/ folder that holds path (relative to the program), or None."""
    parts = path.relative_to(program.root).parts[:-1]
    for n, part in enumerate(parts):
        if part in test_dirs:
            return "/".join(parts[:n + 1]) + "/"
    return None


# ---- the layer tables ----

def read_table(readme):
    """The rows of the table whose header has a "may use" column: folder -> folders it may use."""
    rules = {}
    column = None
    for line in readme.read_text().splitlines() if readme.is_file() else []:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            column = None
        elif "may use" in cells:
            column = cells.index("may use")
        elif column is not None and not set(cells[0]) <= set("-: "):
            folder = re.findall(r"`([^`]+/)`", cells[0])[0]
            rules[folder] = set(re.findall(r"`([^`]+/)`", cells[column]))
    return rules


def cycle_in(rules):
    """A chain of rows that leads back to its start, or None."""
    state = {}

    def visit(folder, chain):
        state[folder] = "open"
        for used in sorted(rules.get(folder, ())):
            if state.get(used) == "open":
                return chain[chain.index(used):] + [used]
            if used not in state:
                found = visit(used, chain + [used])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(rules):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


class LayerTable:
    """A program's folders keep to the layer table of its README.md."""

    def __init__(self, program, test_support, link_lines=True, folder_readmes=False,
                 unique_names=True, test_dirs=TEST_DIRS):
        self.program = program
        self.test_dirs = test_dirs
        self.name = f"{program}-layers"
        self.test_support = test_support
        self.link_lines = link_lines
        self.folder_readmes = folder_readmes
        self.unique_names = unique_names
        tests = f" (its tests also {', '.join(test_support)})" if test_support else ""
        if test_dirs != TEST_DIRS:
            tests += f"; its tests sit in a folder's {'/, '.join(test_dirs)}/"
        places = ["the row"] + (["the folder's README.md"] if folder_readmes else []) + (
            ["its CMakeLists.txt"] if link_lines else [])
        change = (" and ".join(places) if len(places) < 3 else
                  ", ".join(places[:-1]) + " and " + places[-1]) + (
            " together" if len(places) > 1 else "")
        self.advice = (
            f"include{' and link' if link_lines else ''} only what the folder's row in the table "
            f"of {program}/README.md allows{tests}; move code that needs more to a folder that "
            f"may use it, or, when the table is what is wrong, change {change}, so that no row "
            f"comes back to itself through the rows it uses")

    def check(self, repository):
        program = Program(repository, self.program)
        rules = read_table(program.root / "README.md")
        if not rules:
            return [f"{self.program}/README.md has no table with a \"may use\" column"]
        problems = []
        for folder, used in sorted(rules.items()):
            for unknown in sorted(used - rules.keys()):
                problems.append(f"{folder} may use {unknown}, which has no row in the table")
        for support in self.test_support:
            if support not in rules:
                problems.append(f"the test support {support} has no row in the table")
        cycle = cycle_in(rules)
        if cycle:
            problems.append("the table runs in a circle: " + " -> ".join(cycle))
        if self.unique_names:
            self.check_unique_names(program, problems)
        self.check_includes(program, rules, problems)
        if self.link_lines:
            self.check_link_lines(program, rules, problems)
        if self.folder_readmes:
            self.check_folder_readmes(program, rules, problems)
        return problems

    @staticmethod
    def owner(program, path, rules):
        """The row that holds path, or None."""
        parts = path.relative_to(program.root).parts
        for n in range(len(parts) - 1, 0, -1):
            folder = "/".join(parts[:n]) + "/"
            if folder in rules:
                return folder
        return None

    def describe(self, folder, rules, is_test=False):
        order = list(rules)
        used = ", ".join(sorted(rules[folder], key=order.index)) or "nothing"
        if is_test:
            own = ", ".join(dict.fromkeys([folder] + self.test_support))
            return f"the tests of {folder} may use {own} and what {folder} may use: {used}"
        return f"{folder} may use {used}"

    def check_unique_names(self, program, problems):
        for name, paths in sorted(program.headers.items()):
            if len(paths) > 1:
                places = ", ".join(program.shown(p) for p in paths)
                problems.append(
                    f"{name} lies in more than one folder ({places}): includes are by name")

    def check_includes(self, program, rules, problems):
        for path in program.files:
            if self.owner(program, path, rules) is None:
                problems.append(f"{program.shown(path)}: its folder has no row in the table")
        for path, number, included in program.includes():
            target = program.resolve(included, path)
            folder = self.owner(program, path, rules)
            used = self.owner(program, target, rules) if target else None
            if used is None or folder is None or test_dir_of(program, target, self.test_dirs):
                continue  # not the program's, reported above, or the tests' own rule
            is_test = test_dir_of(program, path, self.test_dirs) is not None
            if used == folder or used in rules[folder] or (is_test and used in self.test_support):
                continue
            problems.append(f"{program.shown(path)}:{number}: includes \"{included}\" of {used}, "
                            f"but {self.describe(folder, rules, is_test)}")

    def check_link_lines(self, program, rules, problems):
        library_folder = {}
        link_lines = {}
        for folder in rules:
            cmake = program.root / folder / "CMakeLists.txt"
            if not cmake.is_file():
                if any((program.root / folder).glob("*.cpp")):
                    problems.append(f"{program.name}/{folder} has code but no CMakeLists.txt")
                continue
            text = cmake.read_text()
            for name in re.findall(r"add_(?:library|executable)\(\s*([\w-]+)", text):
                library_folder[name] = folder
            for call in re.findall(r"target_link_libraries\(([^)]*)\)", text):
                link_lines.setdefault(folder, []).extend(call.split()[1:])
        for folder, names in sorted(link_lines.items()):
            linked = {library_folder[n] for n in names if n in library_folder} - {folder}
            if linked != rules[folder]:
                order = list(rules)
                named = ", ".join(sorted(linked, key=order.index)) or "nothing"
                problems.append(f"{program.name}/{folder}CMakeLists.txt links {named}, but "
                                f"{self.describe(folder, rules)}")

    def check_folder_readmes(self, program, rules, problems):
        for folder, used in sorted(rules.items()):
            readme = program.root / folder / "README.md"
            lines = readme.read_text().splitlines() if readme.is_file() else []
            stated = [line for line in lines if line.startswith("May use:")]
            if len(stated) != 1:
                problems.append(f"{program.name}/{folder}README.md needs one line \"May use: ...\"")
            elif set(re.findall(r"`([^`]+/)`", stated[0])) != used:
                problems.append(f"{program.name}/{folder}README.md says \"{stated[0]}\", but "
                                f"{self.describe(folder, rules)}")


# ---- the rules beside the tables ----

class TestsKeepToTheirOwn:
    """No file includes a header of another folder's tests, in every program."""

    name = "tests-keep-to-their-own"
    advice = ("what more than one folder's tests share belongs in the program's testing/ folder "
              "(test support, which only tests use); move it there")

    def __init__(self, programs):
        self.programs = programs

    def check(self, repository):
        problems = []
        for name in self.programs:
            program = Program(repository, name)
            for path, number, included in program.includes():
                target = program.resolve(included, path)
                home = test_dir_of(program, target) if target else None
                if home and home != test_dir_of(program, path):
                    problems.append(f"{program.shown(path)}:{number}: includes \"{included}\" "
                                    f"of the tests in {name}/{home}")
        return problems


class TesselSeamsInPlatform:
    """Message boxes, file dialogs, sleeps, the event loop and the program's end only in
    platform/, where tests replace them."""

    name = "tessel-seams-in-platform"
    advice = ("show message boxes and file dialogs, wait, yield to the event loop and end the "
              "program through the seams of tessel/platform/Platform.h (MsgBox, ShowFileDialog, "
              "Sleep, DoEvents, EndProgram), so that tests can answer them, run them on their own "
              "clock and see the program end")
    uses = re.compile(r"\bQMessageBox\b|\bQFileDialog\b|\bprocessEvents\s*\(|"
                      r"\b(?:exit|_exit|_Exit|quick_exit)\s*\(|"
                      r"\b(?:sleep|usleep|nanosleep|msleep|sleep_for|sleep_until)\s*\(")

    @staticmethod
    def may_use_them(program, path):
        """platform/ itself (not platform/controls/), test support and tests."""
        parts = path.relative_to(program.root).parts
        in_platform = parts[0] == "platform" and len(parts) == 2
        return in_platform or parts[0] == "testing" or test_dir_of(program, path) is not None

    def check(self, repository):
        program = Program(repository, "tessel")
        problems = []
        for path in program.files:
            if self.may_use_them(program, path):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                found = self.uses.search(line.split("//")[0])
                if found:
                    used = found.group(0).rstrip("( ")
                    problems.append(f"{program.shown(path)}:{number}: uses {used}")
        return problems


class TesselUsbLibraryOnlyInTests:
    """Tessel reaches the USB library through UsbLibrary alone; only tests see its headers."""

    name = "tessel-usb-headers-only-in-tests"
    advice = ("call the board through platform/UsbLibrary (and link/USB_Utils above it); only "
              "tests and testing/ may include the headers of usb-drivers/")

    def check(self, repository):
        library_headers = {p.name for p in (repository / "usb-drivers").rglob("*.h")}
        program = Program(repository, "tessel")
        problems = []
        for path, number, included in program.includes():
            relative = path.relative_to(program.root)
            if relative.parts[0] == "testing" or test_dir_of(program, path):
                continue
            own = program.resolve(included, path)
            if "usb-drivers/" in included or (own is None and
                                              pathlib.PurePath(included).name in library_headers):
                problems.append(f"{program.shown(path)}:{number}: includes \"{included}\" "
                                f"of usb-drivers/")
        return problems


RULES = [
    LayerTable("tessel", ["testing/"], folder_readmes=True),
    LayerTable("torrin", ["testing/", "sim/"], test_dirs=("tests",)),
    LayerTable("lumen", ["testing/"], unique_names=False),
    LayerTable("usb-drivers", [], link_lines=False),
    TestsKeepToTheirOwn(["tessel", "torrin", "lumen", "usb-drivers"]),
    TesselSeamsInPlatform(),
    TesselUsbLibraryOnlyInTests(),
]


def main():
    repository = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                              pathlib.Path(__file__).resolve().parent.parent)
    failed = 0
    for rule in RULES:
        problems = rule.check(repository)
        if not problems:
            print(f"{rule.name}: passes")
            continue
        failed += 1
        print(f"{rule.name}: FAILS")
        for problem in problems:
            print(f"  {problem}")
        print(f"  what to do: {rule.advice}")
    if failed:
        print(f"{failed} of {len(RULES)} rules fail")
        return 1
    print(f"all {len(RULES)} rules pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
