"""The repository check's rules: plain functions over the facts of a build (facts.py) and the
layer tables of the programs' READMEs.

A layer table is the table with "may use" and "also uses" columns in a program's README.md: a
folder includes only its own headers and those of the folders in its "may use" cell, and of the
outside libraries only those in its "also uses" cell, beside the C and C++ standard libraries;
its targets link exactly the folders of its row.

Every program reads tests/, fuzz/ and bench/ folders alike: such a folder holds tests of the
folder it sits in, wherever it sits (beside the code or inside its tests/), and nothing outside
it includes them. Tests may use their folder, what it may use and the program's test support,
and of the outside libraries also the test support's and the test frameworks. A tests/, fuzz/
or bench/ folder that has a row of its own in the table keeps to that row, with the test
frameworks.
"""

import re

PROGRAMS = ["tessel", "torrin", "lumen", "usb-drivers"]
TEST_DIRS = ("tests", "bench", "fuzz")
STANDARD_LIBRARY = "the standard library"
UNKNOWN_LIBRARY = "a library this check does not know (add it to LIBRARIES in rules.py)"
# The outside libraries an "also uses" cell may name: the Debian packages that hold their
# headers, and the names CMake resolves their link items to (imported targets, library names).
LIBRARIES = {
    STANDARD_LIBRARY: (re.compile(r"libc6-dev|linux-libc-dev|libstdc\+\+-\d+-dev|libgcc-\d+-dev|"
                                  r"libclang-common-\d+-dev|libcrypt-dev"),
                       re.compile(r"(?:-l)?(?:dl|rt|pthread|m|c|stdc\+\+|atomic|util)")),
    "Qt": (re.compile(r"qt6-[\w-]+-dev|libqt6[\w-]*-dev"),
           re.compile(r"Qt[56]?::\w+|(?:-l|.*/lib)?Qt6\w+(?:\.so[.\d]*)?")),
    "libpulse": (re.compile(r"libpulse-dev"),
                 re.compile(r"PkgConfig::PULSE|(?:-l|.*/lib)?pulse(?:-simple)?(?:\.so[.\d]*)?")),
    "GoogleTest": (re.compile(r"libgtest-dev|libgmock-dev|googletest"),
                   re.compile(r"GTest::\w+|(?:-l|.*/lib)?g(?:test|mock)(?:_main)?(?:\.so|\.a)?")),
    "Google Benchmark": (re.compile(r"libbenchmark-dev"),
                         re.compile(r"benchmark::\w+|(?:-l|.*/lib)?benchmark(?:_main)?"
                                    r"(?:\.so[.\d]*|\.a)?")),
}
TEST_FRAMEWORKS = {"GoogleTest", "Google Benchmark"}


def library_of_package(package):
    for library, (packages, _) in LIBRARIES.items():
        if package and packages.fullmatch(package):
            return library
    return UNKNOWN_LIBRARY


def library_of_link(item):
    for library, (_, names) in LIBRARIES.items():
        if names.fullmatch(item):
            return library
    return UNKNOWN_LIBRARY


# ---- places in the repository ----

def program_of(path):
    """The program a path of the repository ("tessel/link/X.h", "tessel/link/") lies in."""
    first = path.split("/")[0]
    return first if first in PROGRAMS else None


def in_program(path, program):
    return path.startswith(program + "/")


def test_dir_of(path):
    """The tests/, bench/ or fuzz/ folder that holds a file or folder of a program
    ("tessel/link/tests/"), or None."""
    parts = path.split("/") if path.endswith("/") else path.split("/")[:-1]
    for n, part in enumerate(parts[1:], 1):
        if part in TEST_DIRS:
            return "/".join(parts[:n + 1]) + "/"
    return None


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
    """A program's folders keep to the layer table of its README.md: its files' includes, its
    targets' link items."""

    def __init__(self, program, test_support, link_lines=True, folder_readmes=False):
        self.program = program
        self.name = f"{program}-layers"
        self.test_support = test_support
        self.link_lines = link_lines
        self.folder_readmes = folder_readmes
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

    def check(self, repository, facts):
        readme = repository / self.program / "README.md"
        rules = {folder: folders_in(cell) for folder, cell in read_table(readme).items()}
        if not rules:
            return [f"{self.program}/README.md has no table with a \"may use\" column"]
        also = {folder: libraries_in(cell)
                for folder, cell in read_table(readme, "also uses").items()}
        if not also:
            return [f"{self.program}/README.md: its table has no \"also uses\" column"]
        problems = self.table_problems(rules, also)
        self.check_files(facts, rules, problems)
        self.check_includes(facts, rules, also, problems)
        if self.link_lines:
            self.check_links(facts, rules, also, problems)
        if self.folder_readmes:
            self.check_folder_readmes(repository, rules, problems)
        return problems

    def table_problems(self, rules, also):
        problems = []
        for folder, libraries in sorted(also.items()):
            for unknown in sorted(libraries - LIBRARIES.keys()):
                problems.append(f"{self.program}/README.md: {folder} also uses \"{unknown}\", "
                                f"which is none of the libraries the check knows: "
                                f"{', '.join(LIBRARIES)}")
        for folder, used in sorted(rules.items()):
            for unknown in sorted(used - rules.keys()):
                problems.append(f"{folder} may use {unknown}, which has no row in the table")
        for support in self.test_support:
            if support not in rules:
                problems.append(f"the test support {support} has no row in the table")
        cycle = cycle_in(rules)
        if cycle:
            problems.append("the table runs in a circle: " + " -> ".join(cycle))
        return problems

    def local(self, path):
        return path[len(self.program) + 1:]

    def owner(self, path, rules):
        """The row that holds a file or folder of the program, or None."""
        parts = self.local(path).split("/")
        for n in range(len(parts) - 1, 0, -1):
            folder = "/".join(parts[:n]) + "/"
            if folder in rules:
                return folder
        return None

    def is_test(self, path, rules):
        """Whether path is a test of its folder, rather than in a row of its own."""
        home = test_dir_of(path)
        return home is not None and self.owner(path, rules) != self.local(home)

    def describe(self, folder, rules, is_test=False):
        order = list(rules)
        used = ", ".join(sorted(rules[folder], key=order.index)) or "nothing"
        if is_test:
            own = ", ".join(dict.fromkeys([folder] + self.test_support))
            return f"the tests of {folder} may use {own} and what {folder} may use: {used}"
        return f"{folder} may use {used}"

    def may_use(self, path, used, rules):
        folder = self.owner(path, rules)
        is_test = self.is_test(path, rules)
        return used == folder or used in rules[folder] or (is_test and used in self.test_support)

    def libraries_allowed(self, path, rules, also):
        """The outside libraries that path's folder (or, for a test, its tests) may use."""
        folder = self.owner(path, rules)
        allowed = set(also.get(folder, ())) | {STANDARD_LIBRARY}
        if test_dir_of(path) is not None:
            allowed |= TEST_FRAMEWORKS
        if self.is_test(path, rules):
            for support in self.test_support:
                allowed |= also.get(support, set())
        return allowed

    @staticmethod
    def named(folder, also):
        return ", ".join(sorted(also.get(folder, ()))) or "-"

    def whose(self, path):
        return (", nor among what tests also use (the test support's libraries, "
                f"{' and '.join(sorted(TEST_FRAMEWORKS))})" if test_dir_of(path) else "")

    def check_files(self, facts, rules, problems):
        for path in sorted(facts.files):
            if in_program(path, self.program) and self.owner(path, rules) is None:
                problems.append(f"{path}: its folder has no row in the table")

    def check_includes(self, facts, rules, also, problems):
        for include in facts.includes:
            path = include.source
            folder = self.owner(path, rules) if in_program(path, self.program) else None
            if folder is None:
                continue
            if in_program(include.header, self.program):
                used = self.owner(include.header, rules)
                if used is None or test_dir_of(include.header) or self.may_use(path, used, rules):
                    continue  # reported above, or the tests' own rule
                problems.append(f"{path}: includes {include.header} of {used}, but "
                                f"{self.describe(folder, rules, self.is_test(path, rules))}")
            elif program_of(include.header) is None:  # another program's: programs-apart
                library = library_of_package(include.package)
                if library not in self.libraries_allowed(path, rules, also):
                    problems.append(f"{path}: includes {include.header} of {library}, which is "
                                    f"not in the \"also uses\" cell of {folder} "
                                    f"({self.named(folder, also)}){self.whose(path)}")

    def check_links(self, facts, rules, also, problems):
        linked = {}  # folder -> the folders its code's targets link
        for link in facts.links:
            if not link.direct or not in_program(link.folder, self.program):
                continue
            folder = self.owner(link.folder, rules)
            if folder is None:
                problems.append(f"{link.folder}: defines {link.target}, but its folder has no "
                                f"row in the table")
                continue
            where = f"{link.folder}CMakeLists.txt: {link.target} links {link.item}"
            if not link.reaches:
                library = library_of_link(link.item)
                if library not in self.libraries_allowed(link.folder, rules, also):
                    problems.append(f"{where} of {library}, which is not in the \"also uses\" "
                                    f"cell of {folder} ({self.named(folder, also)})"
                                    f"{self.whose(link.folder)}")
            elif in_program(link.reaches, self.program):
                used = self.owner(link.reaches, rules)
                if self.is_test(link.folder, rules):
                    if used is not None and not self.may_use(link.folder, used, rules):
                        problems.append(f"{where} of {used}, but "
                                        f"{self.describe(folder, rules, True)}")
                elif used is not None and used != folder:
                    linked.setdefault(folder, set()).add(used)
        for folder, used in sorted(rules.items()):
            if self.has_targets(facts, folder) and linked.get(folder, set()) != used:
                order = list(rules)
                named = ", ".join(sorted(linked.get(folder, ()), key=order.index)) or "nothing"
                problems.append(f"{self.program}/{folder}CMakeLists.txt links {named}, but "
                                f"{self.describe(folder, rules)}")

    def has_targets(self, facts, folder):
        return any(link.folder == f"{self.program}/{folder}" for link in facts.links)

    def check_folder_readmes(self, repository, rules, problems):
        for folder, used in sorted(rules.items()):
            readme = repository / self.program / folder / "README.md"
            lines = readme.read_text().splitlines() if readme.is_file() else []
            stated = [line for line in lines if line.startswith("May use:")]
            if len(stated) != 1:
                problems.append(f"{self.program}/{folder}README.md needs one line "
                                f"\"May use: ...\"")
            elif set(re.findall(r"`([^`]+/)`", stated[0])) != used:
                problems.append(f"{self.program}/{folder}README.md says \"{stated[0]}\", but "
                                f"{self.describe(folder, rules)}")


# ---- the rules beside the tables ----

class TestsKeepToTheirOwn:
    """No file includes a header of another folder's tests, in every program and across them."""

    name = "tests-keep-to-their-own"
    advice = ("what more than one folder's tests share belongs in the program's testing/ folder "
              "(test support, which only tests use); move it there")

    def check(self, repository, facts):
        problems = []
        for include in facts.includes:
            home = test_dir_of(include.header) if program_of(include.header) else None
            if home and home != test_dir_of(include.source):
                problems.append(f"{include.source}: includes {include.header} of the tests in "
                                f"{home}")
        return problems


class ProgramsApart:
    """The programs share no code: none includes another's headers or links its libraries.
    Tessel's use of the USB library is the rule below."""

    name = "programs-apart"
    advice = ("Tessel, Torrin, Lumen and the USB library share no code: include and link only "
              "your own program's headers and libraries; what two programs need alike, each "
              "keeps a copy of its own")

    def __init__(self, apart_by_other_rules=()):
        self.apart_by_other_rules = set(apart_by_other_rules)

    def reaches_another(self, path, reached):
        program, other = program_of(path), program_of(reached)
        return (program and other and program != other
                and (program, other) not in self.apart_by_other_rules)

    def check(self, repository, facts):
        problems = []
        for include in facts.includes:
            if self.reaches_another(include.source, include.header):
                problems.append(f"{include.source}: includes {include.header} of "
                                f"{program_of(include.header)}/")
        for link in facts.links:
            if self.reaches_another(link.folder, link.reaches):
                problems.append(f"{link.folder}CMakeLists.txt: {link.target} links {link.item} "
                                f"of {program_of(link.reaches)}/")
        return problems


class TesselSeamsInPlatform:
    """Message boxes and Qt's other dialogs, sleeps and timers, the event loop, the program's
    end, sounds and the production services only in platform/, where tests replace them. Judged
    on the symbols each of Tessel's object files uses, and on its includes of the production
    services' header."""

    name = "tessel-seams-in-platform"
    advice = ("show message boxes and file dialogs, wait, set one-shot timers, yield to the "
              "event loop, end the program and play sounds through the seams of "
              "tessel/platform/Platform.h (MsgBox, ShowFileDialog, Sleep, SingleShot, DoEvents, "
              "EndProgram, PlayWaveFile), so that tests can answer them, run them on their own "
              "clock, see the program end and hear the sounds; a dialog of Qt's that has no seam "
              "needs one in platform/ first")
    # What each seam stands in for, as the names of the symbols an object file uses.
    SEAMS = {
        "a dialog of Qt's": re.compile(
            r"(?:vtable for |typeinfo for |typeinfo name for )?Q(?:MessageBox|FileDialog|"
            r"InputDialog|ColorDialog|FontDialog|ErrorMessage|ProgressDialog|PrintDialog|"
            r"PageSetupDialog|PrintPreviewDialog|AbstractPrintDialog|Wizard)(?:::.*)?"),
        "the event loop": re.compile(
            r"QEventLoop::.*|Q(?:Core|Gui)?Application::(?:exec|processEvents|sendPostedEvents)"
            r"\(.*"),
        "the program's end": re.compile(
            r"(?:exit|_exit|_Exit|quick_exit|abort|std::terminate\(\)|raise|qFatal)"
            r"(?:\(.*)?|Q(?:Core|Gui)?Application::(?:quit|exit)\(.*|QMessageLogger::fatal\(.*"),
        "a wait or a timer": re.compile(
            r"(?:sleep|usleep|nanosleep|clock_nanosleep)(?:\(.*)?|std::this_thread::__sleep_for"
            r"\(.*|QThread::(?:sleep|msleep|usleep)\(.*|Q(?:Basic)?Timer::.*|"
            r"QObject::startTimer\(.*"),
        "a sound": re.compile(
            r"Q(?:SoundEffect|MediaPlayer|AudioSink|AudioOutput)::.*|QApplication::beep\(.*|"
            r"pa_\w+"),
        "the application object, whose exec, quit and exit run the event loop and end the "
        "program, also when called by name": re.compile(r"QCoreApplication::self"),
        "a production service": re.compile(
            r"(?:vtable for |typeinfo for )?tessel::platform::(?:QtClock|QtEventPump|"
            r"QtMessageBoxes|QtFileDialogs|ExitProgramEnd|PulseAudioOutput)(?:::.*)?|"
            r"tessel::platform::InstallProductionServices\(.*"),
    }
    PRODUCTION_SERVICES = "tessel/platform/ProductionServices.h"
    # main() installs the production services and runs the application's event loop.
    MAIN = "tessel/app/main.cpp"
    MAIN_MAY_USE = re.compile(r"Q(?:Core|Gui)?Application::exec\(\)|"
                              r"tessel::platform::InstallProductionServices\(\)")

    @staticmethod
    def may_use_them(path):
        """platform/ itself (not platform/controls/), test support and tests."""
        parts = path.split("/")
        in_platform = parts[1] == "platform" and len(parts) == 3
        return in_platform or parts[1] == "testing" or test_dir_of(path) is not None

    def judged(self, path):
        return in_program(path, "tessel") and not self.may_use_them(path)

    def check(self, repository, facts):
        problems = []
        for reference in facts.references:
            if not self.judged(reference.source):
                continue
            if reference.source == self.MAIN and self.MAIN_MAY_USE.fullmatch(reference.symbol):
                continue
            for seam, symbols in self.SEAMS.items():
                if symbols.fullmatch(reference.symbol):
                    problems.append(f"{reference.source}: uses {reference.symbol}, {seam}")
        for include in facts.includes:
            if (include.header == self.PRODUCTION_SERVICES and self.judged(include.source)
                    and include.source != self.MAIN):
                problems.append(f"{include.source}: includes {include.header}, the production "
                                f"services, which only app/main.cpp installs")
        return problems


class TesselUsbLibraryByDlopen:
    """Tessel reaches the USB library through UsbLibrary's dlopen alone: no target of Tessel
    links it, and only tests and test support include its two headers of include/."""

    name = "tessel-usb-library-by-dlopen"
    advice = ("call the board through platform/UsbLibrary (and link/USB_Utils above it), which "
              "loads the USB library at run time: no CMakeLists.txt of tessel/ links it (a "
              "build-order dependency is add_dependencies), and only tests and testing/ may "
              "include the library's two headers, those of usb-drivers/include/, never its src/ "
              "or tests/")

    def check(self, repository, facts):
        problems = []
        for link in facts.links:
            if in_program(link.folder, "tessel") and in_program(link.reaches, "usb-drivers"):
                problems.append(f"{link.folder}CMakeLists.txt: {link.target} links {link.item} "
                                f"of usb-drivers/")
        for include in facts.includes:
            if not (in_program(include.source, "tessel")
                    and in_program(include.header, "usb-drivers")):
                continue
            by_tests = (include.source.startswith("tessel/testing/")
                        or test_dir_of(include.source) is not None)
            if not by_tests or not include.header.startswith("usb-drivers/include/"):
                problems.append(f"{include.source}: includes {include.header} of usb-drivers/")
        return problems


class TesselInternalHeaders:
    """A header that a folder's README.md keeps to itself ("Internal: `X.h` ...") is included
    only by that folder, test support and tests."""

    name = "tessel-internal-headers"
    advice = ("include what the folder offers instead (its other headers), or move what the "
              "window needs out of the internal header; the line \"Internal: ...\" in the "
              "folder's README.md names the headers that only the folder itself and tests include")

    def check(self, repository, facts):
        internal = {}  # header -> the folder that keeps it
        for readme in sorted((repository / "tessel").rglob("README.md")):
            folder = readme.parent.relative_to(repository).as_posix() + "/"
            for line in readme.read_text().splitlines():
                if line.startswith("Internal:"):
                    for header in re.findall(r"`([^`/]+\.h)`", line):
                        internal[folder + header] = folder
        problems = []
        for include in facts.includes:
            folder = internal.get(include.header)
            source = include.source
            if folder is None or source.startswith(folder) or not in_program(source, "tessel"):
                continue
            if source.startswith("tessel/testing/") or test_dir_of(source):
                continue
            problems.append(f"{source}: includes {include.header}, which {folder}README.md keeps "
                            f"to {folder[len('tessel/'):]} and tests")
        return problems


RULES = [
    LayerTable("tessel", ["testing/"], folder_readmes=True),
    LayerTable("torrin", ["testing/", "sim/"]),
    LayerTable("lumen", ["testing/"]),
    LayerTable("usb-drivers", [], link_lines=False),
    ProgramsApart(apart_by_other_rules=[("tessel", "usb-drivers")]),
    TestsKeepToTheirOwn(),
    TesselSeamsInPlatform(),
    TesselUsbLibraryByDlopen(),
    TesselInternalHeaders(),
]


def judge(repository, facts):
    """(rule, problems) of every rule."""
    return [(rule, rule.check(repository, facts)) for rule in RULES]
