#!/usr/bin/env python3
"""The repository check's rules and fact readers.

Each rule fails on facts planted beside the facts of a small repository that passes every rule,
by its name and with its advice; the fact readers, run on a small project configured and built
here with CMake and the compiler, report what those saw, whatever the spelling, and fail with one
line where a build lacks facts.

Usage: check-layers-test.py SCRATCH [unittest options]
  SCRATCH  a folder of the build's for the small repository and project, emptied first
"""

import pathlib
import shutil
import subprocess
import sys
import unittest

# Nothing a run does writes into the repository, its byte-code cache included.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from repository_check import facts, rules  # noqa: E402
from repository_check.facts import Facts, Include, Link, Reference  # noqa: E402

if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
    sys.exit(__doc__.split("Usage: ")[1])
SCRATCH = pathlib.Path(sys.argv.pop(1)).resolve()
RULES = {rule.name: rule for rule in rules.RULES}
CHECK = pathlib.Path(__file__).resolve().parent / "check-layers.py"
CHECK_FACTS_CMAKE = CHECK.parent / "repository_check" / "CheckFacts.cmake"

TABLE = "| folder | holds | may use | also uses |\n|---|---|---|---|\n"
# The READMEs of a small repository: four programs, each with a layer above another, test support
# and tests, and Tessel's folder READMEs with their "May use:" and "Internal:" lines.
READMES = {
    "tessel/README.md": TABLE + "| `app/` | a | `platform/` | Qt |\n"
                                "| `testing/` | t | `platform/` | Qt, GoogleTest |\n"
                                "| `platform/` | p | nothing | Qt and libpulse |\n",
    "tessel/app/README.md": "May use: `platform/`.\n",
    "tessel/testing/README.md": "May use: `platform/`.\n",
    "tessel/platform/README.md": "May use: nothing of Tessel.\n"
                                 "Internal: `Wire.h` (the bytes), which only `platform/` itself, "
                                 "test support and tests include.\n",
    "torrin/README.md": TABLE + "| `app/` | a | `engine/` | Qt |\n"
                                "| `sim/` | s | `engine/` | the standard library |\n"
                                "| `testing/` | t | `engine/` | Qt, GoogleTest |\n"
                                "| `engine/` | e | nothing | the standard library |\n"
                                "| `configuration/` | c | - | - |\n",
    "lumen/README.md": TABLE + "| `export/` | e | `runtime/` | the standard library |\n"
                               "| `bench/` | b | `runtime/` | Google Benchmark |\n"
                               "| `testing/` | t | nothing | the standard library |\n"
                               "| `runtime/` | r | nothing | the standard library |\n",
    "usb-drivers/README.md": TABLE + "| `tests/` | t | `src/`, `include/` | GoogleTest |\n"
                                     "| `fuzz/` | f | `src/` | the standard library |\n"
                                     "| `src/` | s | `include/` | the standard library |\n"
                                     "| `include/` | i | nothing | the standard library |\n",
}

QT = "/usr/include/x86_64-linux-gnu/qt6/QtWidgets/QDialog"
GTEST = "/usr/include/gtest/gtest.h"


def qt(source):
    return Include(source, QT, "qt6-base-dev")


def std(source):
    return Include(source, "/usr/include/c++/12/string", "libstdc++-12-dev")


def links(target, folder, *items):
    """Direct link items: "name=folder/" for a target of the repository, else an outside one."""
    found = []
    for item in items:
        name, _, reaches = item.partition("=")
        found.append(Link(target, folder, name, reaches, True))
    return found


# The facts of a repository that passes every rule: what may be included, linked and called.
CLEAN = Facts(
    includes=[
        Include("tessel/app/App.cpp", "tessel/app/App.h", ""),
        Include("tessel/app/App.cpp", "tessel/platform/Platform.h", ""),
        qt("tessel/app/App.h"),
        Include("tessel/app/main.cpp", "tessel/platform/ProductionServices.h", ""),
        Include("tessel/app/tests/AppTest.cpp", "tessel/app/App.h", ""),
        Include("tessel/app/tests/AppTest.cpp", "tessel/testing/Pump.h", ""),
        Include("tessel/app/tests/AppTest.cpp", "tessel/app/tests/AppFixture.h", ""),
        Include("tessel/app/tests/AppTest.cpp", "tessel/platform/Wire.h", ""),
        Include("tessel/app/tests/AppTest.cpp", "usb-drivers/include/Usb.h", ""),
        Include("tessel/app/tests/AppTest.cpp", GTEST, "libgtest-dev"),
        Include("tessel/testing/Pump.h", "usb-drivers/include/Usb.h", ""),
        Include("tessel/testing/Pump.h", GTEST, "libgtest-dev"),
        Include("tessel/testing/Pump.cpp", "tessel/platform/Wire.h", ""),
        Include("tessel/platform/Platform.cpp", "tessel/platform/Wire.h", ""),
        Include("tessel/platform/Platform.cpp", "/usr/include/pulse/stream.h", "libpulse-dev"),
        Include("tessel/platform/Platform.cpp", "/usr/include/unistd.h", "libc6-dev"),
        Include("tessel/platform/Platform.cpp", "/usr/include/linux/limits.h", "linux-libc-dev"),
        Include("tessel/platform/fuzz/wire_fuzzer.cpp", "tessel/testing/Pump.h", ""),
        Include("tessel/platform/fuzz/wire_fuzzer.cpp", "tessel/platform/fuzz/WireInput.h", ""),
        Include("torrin/app/Window.cpp", "torrin/engine/Engine.h", ""),
        qt("torrin/app/Window.cpp"),
        Include("torrin/sim/Part.h", "torrin/engine/Engine.h", ""),
        std("torrin/engine/Engine.h"),
        Include("torrin/engine/tests/EngineTest.cpp", "torrin/sim/Part.h", ""),
        Include("torrin/engine/tests/EngineTest.cpp", "torrin/engine/tests/EngineFixture.h", ""),
        Include("torrin/engine/tests/fuzz/hex_fuzzer.cpp", "torrin/testing/View.h", ""),
        qt("torrin/engine/tests/fuzz/hex_fuzzer.cpp"),  # tests use what testing/ uses
        Include("torrin/engine/bench/EngineBench.cpp", "/usr/include/benchmark/benchmark.h",
                "libbenchmark-dev"),
        Include("lumen/export/Export.cpp", "lumen/runtime/Com.h", ""),
        Include("lumen/bench/Bench.cpp", "lumen/runtime/Com.h", ""),
        Include("lumen/runtime/fuzz/com_fuzzer.cpp", "lumen/testing/Check.h", ""),
        Include("lumen/runtime/tests/ComTest.cpp", GTEST, "libgtest-dev"),
        Include("usb-drivers/src/Model.cpp", "usb-drivers/include/Usb.h", ""),
        Include("usb-drivers/tests/ModelTest.cpp", "usb-drivers/src/Model.h", ""),
        Include("usb-drivers/fuzz/model_fuzzer.cpp", "usb-drivers/src/Model.h", ""),
    ],
    links=[
        *links("tessel_app", "tessel/app/", "tessel_platform=tessel/platform/", "Qt6::Widgets"),
        *links("tessel_app_tests", "tessel/app/tests/", "tessel_app=tessel/app/",
               "tessel_testing=tessel/testing/", "GTest::gtest_main", "Qt6::Test"),
        *links("tessel_testing", "tessel/testing/", "tessel_platform=tessel/platform/",
               "GTest::gmock"),
        *links("tessel_platform", "tessel/platform/", "Qt6::Widgets", "PkgConfig::PULSE", "dl",
               "/usr/lib/x86_64-linux-gnu/libpulse-simple.so"),
        *links("wire_fuzzer", "tessel/platform/fuzz/", "tessel_platform=tessel/platform/",
               "tessel_testing=tessel/testing/"),
        # A link line's closure, which may reach further than the target's own row.
        Link("tessel_app", "tessel/app/", "../platform/libtessel_platform.a", "tessel/platform/",
             False),
        # A target of the build outside the programs, which every program may link.
        *links("suite_leak_suppressions", "./", "dl"),
        *links("tessel_app_tests", "tessel/app/tests/", "suite_leak_suppressions=./"),
        *links("torrin_app", "torrin/app/", "torrin_engine=torrin/engine/", "Qt6::Widgets"),
        *links("torrin", "torrin/app/", "torrin_app=torrin/app/", "-lQt6Core"),
        *links("torrin_sim", "torrin/sim/", "torrin_engine=torrin/engine/", "-lpthread"),
        *links("torrin_test_support", "torrin/testing/", "torrin_engine=torrin/engine/",
               "Qt6::Core"),
        *links("torrin_engine", "torrin/engine/", "rt"),
        *links("hex_fuzzer", "torrin/engine/tests/fuzz/", "torrin_engine=torrin/engine/",
               "torrin_sim=torrin/sim/", "torrin_test_support=torrin/testing/"),
        *links("lumen", "lumen/export/", "lumen_runtime=lumen/runtime/",
               "lumen_interface=lumen/export/"),
        *links("lumen_bench", "lumen/bench/", "lumen_runtime=lumen/runtime/",
               "benchmark::benchmark"),
        *links("lumen_runtime", "lumen/runtime/", "dl"),
        *links("Usb", "usb-drivers/", "Qt6::Core"),  # the USB library's links: no table
    ],
    references=[
        Reference("tessel/app/App.cpp", "QDialog::exec()"),  # a window opened modally
        Reference("tessel/app/App.cpp", "QWidget::raise()"),
        Reference("tessel/app/App.cpp", "tessel::platform::Sleep(int)"),
        Reference("tessel/app/main.cpp", "QApplication::exec()"),
        Reference("tessel/app/main.cpp", "tessel::platform::InstallProductionServices()"),
        Reference("tessel/platform/Platform.cpp", "QMessageBox::exec()"),
        Reference("tessel/platform/Platform.cpp", "QCoreApplication::processEvents("
                                                  "QFlags<QEventLoop::ProcessEventsFlag>)"),
        Reference("tessel/platform/Platform.cpp", "exit"),
        Reference("tessel/testing/Pump.cpp", "QEventLoop::exec(QFlags<QEventLoop::"
                                             "ProcessEventsFlag>)"),
        Reference("tessel/app/tests/AppTest.cpp", "QTimer::singleShotImpl(int, Qt::TimerType, "
                                                  "QObject const*, QtPrivate::QSlotObjectBase*)"),
        Reference("tessel/platform/fuzz/wire_fuzzer.cpp", "abort"),
        Reference("torrin/app/Window.cpp", "QMessageBox::warning(QWidget*, QString const&, "
                                           "QString const&, QFlags<QMessageBox::StandardButton>, "
                                           "QMessageBox::StandardButton)"),
    ],
    files={"tessel/app/App.cpp", "tessel/platform/Platform.cpp", "torrin/engine/Engine.cpp",
           "lumen/runtime/Com.cpp", "usb-drivers/src/Model.cpp"},
)

README = "README"  # a case that removes a README: (README, path)
FILE = "file"  # a case that adds a file the compiler met: (FILE, path)
# Each rule's planted faults: a fact added to the clean ones, a README removed or a file added.
# Each fails its rule alone unless the case names the other rules it fails too.
FAULTS = {
    "tessel-layers": [
        Include("tessel/platform/Platform.cpp", "tessel/app/App.h", ""),  # runs up a layer
        Include("tessel/testing/Pump.cpp", "tessel/app/App.h", ""),  # test support too
        Include("tessel/app/App.cpp", "tessel/testing/Pump.h", ""),  # code uses test support
        Include("tessel/platform/fuzz/wire_fuzzer.cpp", "tessel/app/App.h", ""),  # fuzz/ too
        Include("tessel/app/App.cpp", "/usr/include/pulse/stream.h", "libpulse-dev"),
        Include("tessel/app/App.cpp", GTEST, "libgtest-dev"),  # test frameworks: tests only
        Include("tessel/app/tests/AppTest.cpp", "/usr/include/pulse/stream.h", "libpulse-dev"),
        *links("tessel_app", "tessel/app/", "tessel_testing=tessel/testing/"),
        *links("tessel_app", "tessel/app/", "PkgConfig::PULSE"),
        *links("tessel_platform_tests", "tessel/platform/tests/", "tessel_app=tessel/app/"),
        # A fuzz target's link items, given to the helper that makes it, run up a layer.
        *links("wire_fuzzer", "tessel/platform/fuzz/", "tessel_app=tessel/app/"),
        (README, "tessel/app/README.md"),
        (FILE, "tessel/extra/Extra.cpp"),  # a folder without a row
    ],
    "torrin-layers": [
        Include("torrin/engine/Engine.cpp", "torrin/app/Window.h", ""),
        Include("torrin/app/Window.cpp", "torrin/sim/Part.h", ""),  # only tests may use sim/
        Include("torrin/engine/fuzz/FuzzInput.h", "torrin/app/Window.h", ""),  # fuzz/ beside
        Include("torrin/engine/bench/EngineBench.cpp", "torrin/app/Window.h", ""),  # bench/ too
        *links("torrin_sim", "torrin/sim/", "torrin_app=torrin/app/"),
        qt("torrin/engine/HexFile.cpp"),  # the standard library only, however spelled
        qt("torrin/sim/Part.cpp"),
        *links("torrin_engine", "torrin/engine/", "Qt6::Core"),  # through a variable
        *links("torrin_engine", "torrin/engine/", "-lQt6Core"),
        *links("torrin_engine", "torrin/engine/", "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6"),
        # Libraries no cell names: an unknown package, a header no package holds, a library.
        Include("torrin/engine/Engine.cpp", "/usr/include/boost/format.hpp", "libboost1.74-dev"),
        Include("torrin/engine/Engine.h", "/usr/include/zlib.h", "zlib1g-dev"),
        Include("torrin/engine/Engine.h", "/opt/somewhere/thing.h", ""),
        *links("torrin_engine", "torrin/engine/", "z"),
    ],
    "lumen-layers": [
        Include("lumen/runtime/Com.cpp", "lumen/export/Export.h", ""),
        Include("lumen/bench/Bench.cpp", "lumen/testing/Check.h", ""),  # keeps to its own row
        Include("lumen/runtime/Com.cpp", GTEST, "libgtest-dev"),
        *links("lumen_runtime", "lumen/runtime/", "lumen_interface=lumen/export/"),
        *links("registry_store_fuzzer", "lumen/runtime/fuzz/", "Qt6::Core"),  # by the helper
    ],
    "usb-drivers-layers": [
        Include("usb-drivers/include/Usb.h", "usb-drivers/src/Model.h", ""),
        qt("usb-drivers/src/Model.cpp"),
        Include("usb-drivers/fuzz/model_fuzzer.cpp", "usb-drivers/include/Usb.h", ""),
    ],
    "programs-apart": [
        Include("tessel/app/App.cpp", "torrin/engine/Engine.h", ""),
        Include("tessel/app/tests/AppTest.cpp", "lumen/runtime/Com.h", ""),
        Include("lumen/runtime/Com.cpp", "tessel/platform/Platform.h", ""),
        Include("usb-drivers/src/Model.cpp", "torrin/engine/Engine.h", ""),
        *links("torrin_app", "torrin/app/", "lumen=lumen/export/"),
        *links("tessel_testing", "tessel/testing/", "torrin_test_support=torrin/testing/"),
        *links("lumen_bench", "lumen/bench/", "Usb=usb-drivers/"),
        *links("wire_fuzzer", "tessel/platform/fuzz/", "torrin_engine=torrin/engine/"),
        *links("registry_store_fuzzer", "lumen/runtime/fuzz/",
               "tessel_platform=tessel/platform/"),
        Link("torrin", "torrin/app/", "-llumen", "lumen/export/", False),  # in its link line
    ],
    "tests-keep-to-their-own": [
        Include("tessel/platform/Platform.cpp", "tessel/app/tests/AppFixture.h", ""),
        Include("torrin/sim/Part.cpp", "torrin/engine/tests/EngineFixture.h", ""),
        Include("lumen/export/Export.cpp", "lumen/runtime/fuzz/FuzzInput.h", ""),
        Include("usb-drivers/src/Model.cpp", "usb-drivers/tests/Fixture.h", ""),
        Include("torrin/sim/Part.cpp", "torrin/engine/fuzz/FuzzInput.h", ""),
        Include("tessel/app/App.cpp", "tessel/platform/fuzz/WireInput.h", ""),
        Include("tessel/app/tests/AppTest.cpp", "tessel/platform/fuzz/WireInput.h", ""),
        # Across programs too: another program's tests.
        (Include("tessel/testing/Pump.h", "usb-drivers/tests/SimBoardFixture.h", ""),
         "tessel-usb-library-by-dlopen"),
        (Include("torrin/engine/tests/EngineTest.cpp", "lumen/runtime/tests/Fixture.h", ""),
         "programs-apart"),
    ],
    "tessel-seams-in-platform": [
        Reference("tessel/app/App.cpp", "QMessageBox::warning(QWidget*, QString const&, "
                                        "QString const&, QFlags<QMessageBox::StandardButton>, "
                                        "QMessageBox::StandardButton)"),
        Reference("tessel/app/App.cpp", "QFileDialog::getOpenFileName(QWidget*, QString const&, "
                                        "QString const&, QString const&, QString*, "
                                        "QFlags<QFileDialog::Option>)"),
        Reference("tessel/app/App.cpp", "QProgressDialog::QProgressDialog(QWidget*, "
                                        "QFlags<Qt::WindowType>)"),
        Reference("tessel/app/App.cpp", "vtable for QPrintDialog"),
        Reference("tessel/app/App.cpp", "QCoreApplication::quit()"),  # &QCoreApplication::quit
        Reference("tessel/app/App.cpp", "QCoreApplication::exit(int)"),
        Reference("tessel/app/App.cpp", "QCoreApplication::exec()"),
        Reference("tessel/app/App.cpp", "QCoreApplication::self"),  # qApp, by name too
        Reference("tessel/app/App.cpp", "QEventLoop::exec(QFlags<QEventLoop::ProcessEventsFlag>)"),
        Reference("tessel/app/App.cpp", "QCoreApplication::processEvents("
                                        "QFlags<QEventLoop::ProcessEventsFlag>)"),
        Reference("tessel/app/App.cpp", "exit"),
        Reference("tessel/app/App.cpp", "abort"),
        Reference("tessel/app/App.cpp", "std::terminate()"),
        Reference("tessel/app/App.cpp", "raise"),
        Reference("tessel/app/App.cpp", "QMessageLogger::fatal(char const*, ...) const"),
        Reference("tessel/app/App.cpp", "usleep"),
        Reference("tessel/app/App.cpp", "std::this_thread::__sleep_for(std::chrono::duration<"
                                        "long, std::ratio<1l, 1l> >, std::chrono::duration<long, "
                                        "std::ratio<1l, 1000000000l> >)"),
        Reference("tessel/app/App.cpp", "QTimer::singleShotImpl(int, Qt::TimerType, "
                                        "QObject const*, QtPrivate::QSlotObjectBase*)"),
        Reference("tessel/app/App.cpp", "QApplication::beep()"),
        Reference("tessel/app/App.cpp", "pa_simple_new"),
        Reference("tessel/app/App.cpp", "tessel::platform::PulseAudioOutput::PulseAudioOutput()"),
        Reference("tessel/app/App.cpp", "vtable for tessel::platform::ExitProgramEnd"),
        Reference("tessel/app/App.cpp", "tessel::platform::QtMessageBoxes::Show("
                                        "std::__cxx11::basic_string<char, std::char_traits<char>, "
                                        "std::allocator<char> > const&, int, std::__cxx11::"
                                        "basic_string<char, std::char_traits<char>, std::"
                                        "allocator<char> > const&)"),
        Reference("tessel/platform/controls/Button.cpp", "QTimer::start(int)"),  # no seam there
        Reference("tessel/app/main.cpp", "QMessageBox::exec()"),  # main() only runs the loop
        Include("tessel/app/App.cpp", "tessel/platform/ProductionServices.h", ""),
    ],
    "tessel-usb-library-by-dlopen": [
        *links("tessel_app", "tessel/app/", "Usb=usb-drivers/"),
        *links("tessel_app_tests", "tessel/app/tests/", "/build/usb-drivers/libUsb.so="
                                                        "usb-drivers/"),
        *links("wire_fuzzer", "tessel/platform/fuzz/", "Usb=usb-drivers/"),
        Link("tessel_app_tests", "tessel/app/tests/", "-lUsb", "usb-drivers/", False),
        Include("tessel/app/App.cpp", "usb-drivers/include/Usb.h", ""),
        Include("tessel/platform/Platform.cpp", "usb-drivers/include/Usb.h", ""),
        # Tests and test support keep to the library's two headers of include/.
        Include("tessel/app/tests/AppTest.cpp", "usb-drivers/src/Board.h", ""),
        Include("tessel/testing/Pump.cpp", "usb-drivers/src/Board.h", ""),
    ],
    "tessel-internal-headers": [
        Include("tessel/app/App.cpp", "tessel/platform/Wire.h", ""),
        Include("tessel/app/App.h", "tessel/platform/Wire.h", ""),
    ],
}


def write_tree(root, files):
    if root.exists():
        shutil.rmtree(root)
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def planted(case):
    """The fault a case plants, and the other rules it fails too."""
    fault, also = (case if isinstance(case, tuple) and case[0] not in (README, FILE)
                   else (case, None))
    return fault, {also} if also else set()


def where(fault):
    """The file or folder a fault's message names."""
    if isinstance(fault, Include) or isinstance(fault, Reference):
        return fault.source
    return fault.folder if isinstance(fault, Link) else fault[1]


def facts_with(fault):
    found = Facts(list(CLEAN.includes), list(CLEAN.links), list(CLEAN.references),
                  set(CLEAN.files))
    if isinstance(fault, Include):
        found.includes.append(fault)
    elif isinstance(fault, Link):
        found.links.append(fault)
    elif isinstance(fault, Reference):
        found.references.append(fault)
    elif fault[0] == FILE:
        found.files.add(fault[1])
    return found


class PlantedFacts(unittest.TestCase):
    def setUp(self):
        self.root = SCRATCH / "repository"
        write_tree(self.root, READMES)

    def failing(self, found):
        return {rule.name: problems for rule, problems in rules.judge(self.root, found)
                if problems}

    def test_the_clean_facts_pass_every_rule(self):
        self.assertEqual(self.failing(CLEAN), {})

    def test_every_rule_has_planted_facts(self):
        self.assertEqual(set(FAULTS), set(RULES))

    def check_fails(self, rule):
        """Each planted fault of the rule fails it, naming the file, and fails no other rule
        but those the case names."""
        for case in FAULTS[rule]:
            fault, also = planted(case)
            with self.subTest(fault=fault):
                write_tree(self.root, READMES)
                if isinstance(fault, tuple) and fault[0] == README:
                    (self.root / fault[1]).unlink()
                failing = self.failing(facts_with(fault))
                self.assertEqual(set(failing), {rule} | also)
                self.assertTrue(any(where(fault) in problem for problem in failing[rule]),
                                failing)


# One test of each rule: test_tessel_layers, test_tests_keep_to_their_own, ...
for rule_name in FAULTS:
    setattr(PlantedFacts, "test_" + rule_name.replace("-", "_"),
            lambda self, rule=rule_name: self.check_fails(rule))


# A small repository laid out as the real one, with one program's code, whose facts the readers
# must report as the compiler and CMake saw them: an include without a blank, one by a macro, one
# of a header already opened, one inside #if 0 and one in a comment; links through a variable,
# an upper-case command, a helper function, an interface library and a -l flag; a quit by its
# address, and seams' names in a string and a comment only. Torrin's engine links Qt through
# the variable, which its row does not allow.
PROJECT = {
    **READMES,
    "CMakeLists.txt": f"""cmake_minimum_required(VERSION 3.25)
project(scratch CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
find_package(Qt6 REQUIRED COMPONENTS Core)
function(scratch_program name)
    add_executable(${{name}} ${{name}}.cpp)
    target_link_libraries(${{name}} PRIVATE ${{ARGN}})
endfunction()
add_subdirectory(torrin/engine)
add_subdirectory(torrin/app)
include([==[{CHECK_FACTS_CMAKE}]==])
repository_check_facts()
""",
    "torrin/engine/CMakeLists.txt": """set(CORE Qt6::Core)
add_library(engine STATIC Engine.cpp)
TARGET_LINK_LIBRARIES (engine PUBLIC ${CORE})
""",
    "torrin/engine/Engine.h": '#pragma once\n#include "Named.h"\nint Engine();\n',
    "torrin/engine/Named.h": "#pragma once\n",
    "torrin/engine/Hidden.h": "#pragma once\n",
    "torrin/engine/Engine.cpp": '#include "Engine.h"\nint Engine() { return 1; }\n',
    "torrin/app/CMakeLists.txt": """add_library(options INTERFACE)
target_link_libraries(options INTERFACE -ldl)
scratch_program(window engine options)
""",
    "torrin/app/window.cpp": """#include<QCoreApplication>
#include"../engine/Engine.h"
#define NAMED "../engine/Named.h"
#include NAMED
#if 0
#include "../engine/Hidden.h"
#endif
/* #include "../engine/Hidden.h"
   Never show a QMessageBox here. */
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, &QCoreApplication::quit);
    const char* help = "Save, then quit (press Esc): QMessageBox::information";
    return help[Engine()] == 'a' ? 0 : 1;
}
""",
}


class FactReaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.source = SCRATCH / "project"
        cls.build = SCRATCH / "project-build"
        write_tree(cls.source, PROJECT)
        shutil.rmtree(cls.build, ignore_errors=True)
        for command in (["cmake", "-S", cls.source, "-B", cls.build],
                        ["cmake", "--build", cls.build]):
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        cls.repository, cls.facts = facts.read_facts(cls.build)

    def test_includes_are_what_the_preprocessor_opened(self):
        found = {(i.source, i.header) for i in self.facts.includes if not i.package}
        self.assertEqual(found, {("torrin/engine/Engine.h", "torrin/engine/Named.h"),
                                 ("torrin/engine/Engine.cpp", "torrin/engine/Engine.h"),
                                 ("torrin/app/window.cpp", "torrin/engine/Engine.h"),
                                 ("torrin/app/window.cpp", "torrin/engine/Named.h")})
        qt_headers = [i for i in self.facts.includes if i.source == "torrin/app/window.cpp"
                      and i.header.endswith("/QCoreApplication")]
        self.assertEqual([i.package for i in qt_headers], ["qt6-base-dev"])
        self.assertEqual(rules.library_of_package(qt_headers[0].package), "Qt")

    def test_link_items_are_what_cmake_resolved(self):
        direct = {(l.target, l.folder, l.item, l.reaches) for l in self.facts.links if l.direct}
        self.assertEqual(direct, {("engine", "torrin/engine/", "Qt6::Core", ""),
                                  ("window", "torrin/app/", "engine", "torrin/engine/"),
                                  ("window", "torrin/app/", "options", "torrin/app/"),
                                  ("options", "torrin/app/", "-ldl", "")})
        line = {(l.target, l.reaches) for l in self.facts.links if not l.direct}
        self.assertEqual(line, {("window", "torrin/engine/")})

    def test_calls_are_the_symbols_an_object_file_uses(self):
        used = {r.symbol for r in self.facts.references if r.source == "torrin/app/window.cpp"}
        self.assertIn("QCoreApplication::quit()", used)
        self.assertFalse([s for s in used if "QMessageBox" in s], used)
        self.assertIn("torrin/app/window.cpp", self.facts.files)

    def test_the_check_fails_the_rule_a_build_breaks(self):
        done = run_check(self.build)
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn("torrin-layers: FAILS\n  torrin/engine/CMakeLists.txt: engine links "
                      "Qt6::Core of Qt, which is not in the \"also uses\" cell of engine/ "
                      f"(the standard library)\n  what to do: {RULES['torrin-layers'].advice}\n",
                      done.stdout)
        self.assertEqual(done.stdout.count(": passes"), len(RULES) - 1, done.stdout)

    def test_a_build_without_facts_fails_with_one_line(self):
        cases = [self.build / "compile_commands.json",
                 self.build / "repository-check" / "link-items.tsv",
                 self.build / "torrin/app/CMakeFiles/window.dir/window.cpp.o",
                 self.build / "CMakeCache.txt"]
        for path in cases:
            with self.subTest(missing=path.name):
                hidden = path.with_name(path.name + ".hidden")
                path.rename(hidden)
                try:
                    done = run_check(self.build)
                finally:
                    hidden.rename(path)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(len(done.stdout.splitlines()), 1, done.stdout)
                self.assertIn(str(self.build), done.stdout)


def run_check(build):
    return subprocess.run([sys.executable, str(CHECK), str(build)], capture_output=True,
                          text=True)


if __name__ == "__main__":
    unittest.main()
