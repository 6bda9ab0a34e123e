#!/usr/bin/env python3
"""The repository's check: named rules that hold the folders of the four programs to their
layer tables, keep the programs apart and tests to their own, and hold Tessel's further rules.
Each rule that fails prints what it found and what to do about it; the check fails when any rule
does.

A layer table is the table with "may use" and "also uses" columns in a program's README.md: a
folder includes only its own headers and those of the folders in its "may use" cell, and of the
outside libraries only those in its "also uses" cell, beside the C and C++ standard libraries.

Every program reads tests/, fuzz/ and bench/ folders alike: such a folder holds tests of the
folder it sits in, wherever it sits (beside the code or inside its tests/), and nothing outside
it includes them. Tests may use their folder, what it may use and the program's test support,
and of the outside libraries also the test support's and the test frameworks. A tests/, fuzz/
or bench/ folder that has a row of its own in the table keeps to that row, with the test
frameworks.

Usage: check-layers.py [repository folder]    (default: the folder above this script's)
"""

import os
import pathlib
import re
import sys

TEST_DIRS = ("tests", "bench", "fuzz")
# The outside libraries that an "also uses" cell may name: the headers and the link-line entries
# that are theirs. The standard library is the C and C++ standard headers, POSIX's and the Linux
# kernel's; any other outside header belongs to a library the check does not know yet.
STANDARD_LIBRARY = "the standard library"
UNKNOWN_LIBRARY = "a library this check does not know (add it to LIBRARIES in this script)"
STANDARD_HEADERS = set("""
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
    coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
    cwctype deque exception execution expected filesystem format forward_list fstream functional
    future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
    map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
    ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
    stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
    version
    assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
    math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h
    stdlib.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h
    aio.h cpio.h dirent.h dlfcn.h fcntl.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h
    langinfo.h libgen.h monetary.h mqueue.h ndbm.h netdb.h nl_types.h poll.h pthread.h pwd.h
    regex.h sched.h search.h semaphore.h spawn.h strings.h syslog.h tar.h termios.h ulimit.h
    unistd.h utime.h utmpx.h wordexp.h elf.h endian.h err.h error.h execinfo.h getopt.h link.h
    malloc.h mntent.h pty.h shadow.h utmp.h
""".split())
# Folders of system headers: POSIX's, the C library's own and the kernel's.
STANDARD_HEADER_FOLDERS = re.compile(r"(?:sys|arpa|net|netinet|linux|asm|asm-generic|bits)/")
LIBRARIES = {
    "Qt": (re.compile(r"Q[A-Za-z0-9]*$|Qt[A-Za-z0-9]*/"), re.compile(r"Qt[56]?::")),
    "libpulse": (re.compile(r"pulse/"), re.compile(r"PkgConfig::PULSE$|(?:-l)?pulse(?:-simple)?$")),
    "GoogleTest": (re.compile(r"gtest/|gmock/"), re.compile(r"GTest::")),
    "Google Benchmark": (re.compile(r"benchmark/"), re.compile(r"benchmark::")),
}
TEST_FRAMEWORKS = {"GoogleTest", "Google Benchmark"}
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


def test_dir_of(program, path):
    """The tests/, bench/ or fuzz/ folder that holds path (relative to the program), or None."""
    parts = path.relative_to(program.root).parts[:-1]
    for n, part in enumerate(parts):
        if part in TEST_DIRS:
            return "/".join(parts[:n + 1]) + "/"
    return None


def library_of_header(included):
    """The outside library of LIBRARIES whose header this is, the standard library, or
    UNKNOWN_LIBRARY."""
    for library, (headers, _) in LIBRARIES.items():
        if headers.match(included):
            return library
    if included in STANDARD_HEADERS or STANDARD_HEADER_FOLDERS.match(included):
        return STANDARD_LIBRARY
    return UNKNOWN_LIBRARY


def library_of_link(entry):
    """The outside library of LIBRARIES that a link-line entry names, or None."""
    for library, (_, links) in LIBRARIES.items():
        if links.match(entry):
            return library
    return None


LINK_CALL = re.compile(r"target_link_libraries\(([^)]*)\)")
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}


def link_lines(cmake):
    """(line number, entry) of every library that the CMakeLists.txt links."""
    text = cmake.read_text()
    for call in LINK_CALL.finditer(text):
        number = text.count("\n", 0, call.start()) + 1
        for entry in call.group(1).split()[1:]:
            if entry not in LINK_KEYWORDS:
                yield number, entry


def names_in_link(entry):
    """The names a link-line entry may name a target by: itself, a generator expression's
    target, a -l option's or a library file's name."""
    return set(re.findall(r"(?:^|[:/<])(?:-l|lib)?([A-Za-z_][\w-]*?)(?:\.so[.\d]*|\.a)?(?=$|>)",
                          entry))


def targets_of(program):
    """The targets (libraries and programs) that a program's CMakeLists.txt files define."""
    return {name for cmake in program.root.rglob("CMakeLists.txt")
            for name in re.findall(r"add_(?:library|executable)\(\s*([\w-]+)", cmake.read_text())}


# ---- the layer tables ----

def read_table(readme, column_name="may use"):
    """The cells of one column of the table whose header has a "may use" column: folder -> cell,
    or nothing for a table without that column."""
    cells_of = {}
    column = None
    for line in readme.read_text().splitlines() if readme.is_file() else []:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            column = None
        elif "may use" in cells:
            column = cells.index(column_name) if column_name in cells else None
        elif column is not None and not set(cells[0]) <= set("-: "):
            folder = re.findall(r"`([^`]+/)`", cells[0])[0]
            cells_of[folder] = cells[column]
    return cells_of


def folders_in(cell):
    return set(re.findall(r"`([^`]+/)`", cell))


def libraries_in(cell):
    """The libraries an "also uses" cell names ("Qt, libpulse"); "-" names none."""
    return {name.strip() for name in re.split(r",|\band\b", cell) if name.strip() not in ("", "-")}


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
                 unique_names=True):
        self.program = program
        self.name = f"{program}-layers"
        self.test_support = test_support
        self.link_lines = link_lines
        self.folder_readmes = folder_readmes
        self.unique_names = unique_names
        tests = f" (its tests also {', '.join(test_support)})" if test_support else ""
        places = ["the row"] + (["the folder's README.md"] if folder_readmes else []) + (
            ["its CMakeLists.txt"] if link_lines else [])
        change = (" and ".join(places) if len(places) < 3 else
                  ", ".join(places[:-1]) + " and " + places[-1]) + (
            " together" if len(places) > 1 else "")
        self.advice = (
            f"include{' and link' if link_lines else ''} only what the folder's row in the table "
            f"of {program}/README.md allows, its folders and its outside libraries{tests}; move "
            f"code that needs more to a folder that may use it, or, when the table is what is "
            f"wrong, change {change}, so that no row comes back to itself through the rows it "
            f"uses")

    def check(self, repository):
        program = Program(repository, self.program)
        readme = program.root / "README.md"
        rules = {folder: folders_in(cell) for folder, cell in read_table(readme).items()}
        if not rules:
            return [f"{self.program}/README.md has no table with a \"may use\" column"]
        also = {folder: libraries_in(cell)
                for folder, cell in read_table(readme, "also uses").items()}
        if not also:
            return [f"{self.program}/README.md: its table has no \"also uses\" column"]
        problems = []
        for folder, libraries in sorted(also.items()):
            for unknown in sorted(libraries - LIBRARIES.keys() - {STANDARD_LIBRARY}):
                problems.append(f"{self.program}/README.md: {folder} also uses \"{unknown}\", "
                                f"which is none of the libraries the check knows: "
                                f"{', '.join(LIBRARIES)} or {STANDARD_LIBRARY}")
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
        others = [Program(repository, name) for name in PROGRAMS if name != self.program]
        self.check_libraries(program, others, rules, also, problems)
        if self.link_lines:
            self.check_link_lines(program, rules, also, problems)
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

    def is_test(self, program, path, rules):
        """Whether path is a test of its folder, rather than in a row of its own."""
        home = test_dir_of(program, path)
        return home is not None and self.owner(program, path, rules) != home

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
            if used is None or folder is None or test_dir_of(program, target):
                continue  # not the program's, reported above, or the tests' own rule
            is_test = self.is_test(program, path, rules)
            if used == folder or used in rules[folder] or (is_test and used in self.test_support):
                continue
            problems.append(f"{program.shown(path)}:{number}: includes \"{included}\" of {used}, "
                            f"but {self.describe(folder, rules, is_test)}")

    def libraries_allowed(self, program, path, rules, also):
        """The outside libraries that path's folder (or, for a test, its tests) may use."""
        folder = self.owner(program, path, rules)
        allowed = set(also.get(folder, ())) | {STANDARD_LIBRARY}
        if test_dir_of(program, path) is not None:
            allowed |= TEST_FRAMEWORKS
        if self.is_test(program, path, rules):
            for support in self.test_support:
                allowed |= also.get(support, set())
        return allowed

    @staticmethod
    def named(folder, also):
        return ", ".join(sorted(also.get(folder, ()))) or "-"

    def check_libraries(self, program, others, rules, also, problems):
        for path, number, included in program.includes():
            folder = self.owner(program, path, rules)
            if folder is None or program.resolve(included, path) is not None:
                continue
            # Another program's header is no outside library: programs-apart judges it.
            if any(other.resolve(included, path) is not None for other in others):
                continue
            library = library_of_header(included)
            if library not in self.libraries_allowed(program, path, rules, also):
                whose = (", nor among what tests also use (the test support's libraries, "
                         f"{' and '.join(sorted(TEST_FRAMEWORKS))})"
                         if test_dir_of(program, path) else "")
                problems.append(f"{program.shown(path)}:{number}: includes <{included}> of "
                                f"{library}, which is not in the \"also uses\" cell of {folder} "
                                f"({self.named(folder, also)}){whose}")

    def check_link_lines(self, program, rules, also, problems):
        library_folder = {}
        link_lines_of = {}
        for folder in rules:
            cmake = program.root / folder / "CMakeLists.txt"
            if not cmake.is_file():
                if any((program.root / folder).glob("*.cpp")):
                    problems.append(f"{program.name}/{folder} has code but no CMakeLists.txt")
                continue
            for name in re.findall(r"add_(?:library|executable)\(\s*([\w-]+)", cmake.read_text()):
                library_folder[name] = folder
            link_lines_of[folder] = list(link_lines(cmake))
        for folder, lines in sorted(link_lines_of.items()):
            allowed = set(also.get(folder, ())) | {STANDARD_LIBRARY}
            for number, entry in lines:
                library = library_of_link(entry)
                if library is not None and library not in allowed:
                    problems.append(f"{program.name}/{folder}CMakeLists.txt:{number}: links "
                                    f"{entry} of {library}, which is not in the \"also uses\" "
                                    f"cell of {folder} ({self.named(folder, also)})")
        for folder, lines in sorted(link_lines_of.items()):
            names = [entry for _, entry in lines]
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


class ProgramsApart:
    """The programs share no code: none includes another's headers or links its libraries.
    Tessel's use of the USB library is the rule below."""

    name = "programs-apart"
    advice = ("Tessel, Torrin, Lumen and the USB library share no code: include and link only "
              "your own program's headers and libraries; what two programs need alike, each "
              "keeps a copy of its own")

    def __init__(self, programs, apart_by_other_rules=()):
        self.programs = programs
        self.apart_by_other_rules = set(apart_by_other_rules)

    def check(self, repository):
        programs = [Program(repository, name) for name in self.programs]
        targets = {program.name: targets_of(program) for program in programs}
        problems = []
        for program in programs:
            others = [other for other in programs if other is not program and
                      (program.name, other.name) not in self.apart_by_other_rules]
            for path, number, included in program.includes():
                if program.resolve(included, path) is not None:
                    continue
                for other in others:
                    if other.resolve(included, path) is not None:
                        problems.append(f"{program.shown(path)}:{number}: includes "
                                        f"\"{included}\" of {other.name}/")
            for cmake in sorted(program.root.rglob("CMakeLists.txt")):
                for number, entry in link_lines(cmake):
                    for other in others:
                        if names_in_link(entry) & targets[other.name]:
                            problems.append(f"{program.shown(cmake)}:{number}: links {entry} "
                                            f"of {other.name}/")
        return problems


class TesselSeamsInPlatform:
    """Message boxes and Qt's other dialogs, sleeps and timers, the event loop, the program's
    end and sounds only in platform/, where tests replace them."""

    name = "tessel-seams-in-platform"
    advice = ("show message boxes and file dialogs, wait, set one-shot timers, yield to the "
              "event loop, end the program and play sounds through the seams of "
              "tessel/platform/Platform.h (MsgBox, ShowFileDialog, Sleep, SingleShot, DoEvents, "
              "EndProgram, PlayWaveFile), so that tests can answer them, run them on their own "
              "clock, see the program end and hear the sounds; a dialog of Qt's that has no seam "
              "needs one in platform/ first")
    uses = re.compile(
        # Qt's dialogs
        r"\bQ(?:MessageBox|FileDialog|InputDialog|ColorDialog|FontDialog|ErrorMessage)\b|"
        # the event loop
        r"\bQEventLoop\b|\bprocessEvents\s*\(|"
        r"\b(?:QCoreApplication|QGuiApplication|QApplication)\s*::\s*exec\b|"
        r"\bqApp\s*->\s*exec\b|"
        # the program's end
        r"\b(?:exit|_exit|_Exit|quick_exit|abort|terminate|quit)\s*\(|"
        # waits and timers
        r"\b(?:sleep|usleep|nanosleep|msleep|sleep_for|sleep_until|startTimer)\s*\(|"
        r"\bQ(?:Basic)?Timer\b|"
        # sounds
        r"\bQ(?:SoundEffect|MediaPlayer)\b|\bbeep\s*\(")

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


class TesselUsbLibraryByDlopen:
    """Tessel reaches the USB library through UsbLibrary's dlopen alone: no link line names it,
    and only tests see its headers."""

    name = "tessel-usb-library-by-dlopen"
    advice = ("call the board through platform/UsbLibrary (and link/USB_Utils above it), which "
              "loads the USB library at run time: no CMakeLists.txt of tessel/ links it (a "
              "build-order dependency is add_dependencies), and only tests and testing/ may "
              "include the headers of usb-drivers/")

    def check(self, repository):
        library_headers = {p.name for p in (repository / "usb-drivers").rglob("*.h")}
        library_targets = targets_of(Program(repository, "usb-drivers"))
        program = Program(repository, "tessel")
        problems = []
        for cmake in sorted(program.root.rglob("CMakeLists.txt")):
            for number, entry in link_lines(cmake):
                if names_in_link(entry) & library_targets:
                    problems.append(f"{program.shown(cmake)}:{number}: links {entry} of "
                                    f"usb-drivers/")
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


class TesselInternalHeaders:
    """A header that a folder's README.md keeps to itself ("Internal: `X.h` ...") is included
    only by that folder, test support and tests."""

    name = "tessel-internal-headers"
    advice = ("include what the folder offers instead (its other headers), or move what the "
              "window needs out of the internal header; the line \"Internal: ...\" in the "
              "folder's README.md names the headers that only the folder itself and tests include")

    def check(self, repository):
        program = Program(repository, "tessel")
        internal = {}  # header -> the folder that keeps it
        for readme in sorted(program.root.rglob("README.md")):
            folder = readme.parent.relative_to(program.root).as_posix() + "/"
            for line in readme.read_text().splitlines():
                if line.startswith("Internal:"):
                    for header in re.findall(r"`([^`/]+\.h)`", line):
                        internal[header] = folder
        problems = []
        for path, number, included in program.includes():
            target = program.resolve(included, path)
            if target is None or target.name not in internal:
                continue
            folder = internal[target.name]
            relative = path.relative_to(program.root).as_posix()
            if (relative.startswith(folder) or relative.startswith("testing/")
                    or test_dir_of(program, path)):
                continue
            problems.append(f"{program.shown(path)}:{number}: includes \"{included}\", which "
                            f"tessel/{folder}README.md keeps to {folder} and tests")
        return problems


PROGRAMS = ["tessel", "torrin", "lumen", "usb-drivers"]
RULES = [
    LayerTable("tessel", ["testing/"], folder_readmes=True),
    LayerTable("torrin", ["testing/", "sim/"]),
    LayerTable("lumen", ["testing/"], unique_names=False),
    LayerTable("usb-drivers", [], link_lines=False),
    ProgramsApart(PROGRAMS, apart_by_other_rules=[("tessel", "usb-drivers")]),
    TestsKeepToTheirOwn(PROGRAMS),
    TesselSeamsInPlatform(),
    TesselUsbLibraryByDlopen(),
    TesselInternalHeaders(),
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
