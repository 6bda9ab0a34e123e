#!/usr/bin/env python3
"""Each rule of check-layers.py fails on one planted fault in a small repository, by its name
and with its advice, while the same repository without the fault passes."""

import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent / "check-layers.py"
loader_spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(check_layers)
RULES = {rule.name: rule for rule in check_layers.RULES}

TABLE = "| folder | holds | may use | also uses |\n|---|---|---|---|\n"

# Four programs, each with a layer above another, a test folder and test support, and fuzz/ and
# bench/ folders beside the code and inside tests/.
TREE = {
    "tessel/README.md": TABLE + "| `app/` | a | `platform/` | Qt |\n"
                                "| `testing/` | t | `platform/` | Qt, GoogleTest |\n"
                                "| `platform/` | p | nothing | Qt and libpulse |\n",
    "tessel/app/README.md": "May use: `platform/`.\n",
    "tessel/app/CMakeLists.txt": "add_library(tessel_app STATIC App.cpp)\n"
                                 "target_link_libraries(tessel_app PUBLIC tessel_platform\n"
                                 "    Qt6::Widgets)\n"
                                 "add_dependencies(tessel_app Usb)\n",
    "tessel/app/App.h": "#pragma once\n#include <QDialog>\n",
    "tessel/app/App.cpp": '#include "App.h"\n#include "Platform.h"\n'
                          "// A window never calls processEvents() or exit(1) itself.\n"
                          "void Open(QDialog& dialog) { dialog.exec(); }\n",
    "tessel/app/tests/CMakeLists.txt": "add_executable(tessel_app_tests AppTest.cpp)\n"
                                       "target_link_libraries(tessel_app_tests PRIVATE tessel_app "
                                       "tessel_testing GTest::gtest)\n",
    "tessel/app/tests/AppTest.cpp": '#include "App.h"\n#include "Pump.h"\n#include "AppFixture.h"\n'
                                    "#include <QMessageBox>\n#include <Usb.h>\n"
                                    '#include "Wire.h"\n#include <gtest/gtest.h>\n'
                                    "void Spin() { QEventLoop loop; loop.exec(); }\n",
    "tessel/app/tests/AppFixture.h": "#pragma once\n",
    "tessel/testing/README.md": "May use: `platform/`.\n",
    "tessel/testing/CMakeLists.txt":
        "add_library(tessel_testing STATIC Pump.cpp)\n"
        "target_link_libraries(tessel_testing PUBLIC tessel_platform GTest::gtest)\n",
    "tessel/testing/Pump.h": '#pragma once\n#include "Platform.h"\n#include <Usb.h>\n'
                             "#include <gtest/gtest.h>\n",
    "tessel/testing/Pump.cpp": '#include "Pump.h"\n#include "Wire.h"\n',
    "tessel/platform/README.md": "May use: nothing of Tessel.\n"
                                 "Internal: `Wire.h` (the bytes), which only `platform/` itself, "
                                 "test support and tests include.\n",
    "tessel/platform/CMakeLists.txt":
        "add_library(tessel_platform STATIC Platform.cpp)\n"
        "target_link_libraries(tessel_platform PUBLIC Qt6::Widgets PRIVATE PkgConfig::PULSE)\n",
    "tessel/platform/Platform.h": "#pragma once\n",
    "tessel/platform/Wire.h": "#pragma once\n",
    "tessel/platform/Platform.cpp": '#include "Platform.h"\n#include "Wire.h"\n'
                                    "#include <QMessageBox>\n#include <pulse/stream.h>\n"
                                    "void Wait() { std::this_thread::sleep_for(kTick); }\n",
    "tessel/platform/fuzz/wire_fuzzer.cpp":
        '#include "Wire.h"\n#include "Pump.h"\n#include "WireInput.h"\n#include <QMessageBox>\n',
    "tessel/platform/fuzz/WireInput.h": "#pragma once\n",
    "torrin/README.md": TABLE + "| `app/` | a | `engine/` | Qt |\n"
                                "| `sim/` | s | `engine/` | the standard library |\n"
                                "| `testing/` | t | `engine/` | GoogleTest |\n"
                                "| `engine/` | e | nothing | the standard library |\n"
                                "| `configuration/` | c | - | - |\n",
    "torrin/app/CMakeLists.txt": "add_library(torrin_app STATIC Window.cpp)\n"
                                 "target_link_libraries(torrin_app PUBLIC torrin_engine Qt6::Widgets)\n",
    "torrin/app/Window.h": "#pragma once\n",
    "torrin/app/Window.cpp": '#include "Window.h"\n#include "Engine.h"\n#include <QWidget>\n',
    "torrin/sim/CMakeLists.txt": "add_library(torrin_sim STATIC Part.cpp)\n"
                                 "target_link_libraries(torrin_sim PUBLIC torrin_engine)\n",
    "torrin/sim/Part.h": '#pragma once\n#include "Engine.h"\n',
    "torrin/sim/Part.cpp": '#include "Part.h"\n',
    "torrin/testing/CMakeLists.txt":
        "add_library(torrin_test_support STATIC View.cpp)\n"
        "target_link_libraries(torrin_test_support PUBLIC torrin_engine)\n",
    "torrin/testing/View.h": '#pragma once\n#include "Engine.h"\n',
    "torrin/testing/View.cpp": '#include "View.h"\n',
    "torrin/engine/CMakeLists.txt": "add_library(torrin_engine STATIC Engine.cpp)\n",
    "torrin/engine/Engine.h": "#pragma once\n#include <string>\n",
    "torrin/engine/Engine.cpp": '#include "Engine.h"\n#include <unistd.h>\n#include <sys/stat.h>\n#include <vector>\n',
    "torrin/engine/tests/EngineTest.cpp":
        '#include "Engine.h"\n#include "Part.h"\n#include "View.h"\n#include <gmock/gmock.h>\n',
    "torrin/engine/tests/EngineFixture.h": "#pragma once\n",
    "torrin/engine/tests/fuzz/engine_fuzzer.cpp":
        '#include "Engine.h"\n#include "Part.h"\n#include "View.h"\n',
    "torrin/engine/fuzz/FuzzInput.h": '#pragma once\n#include "Part.h"\n#include "View.h"\n',
    "torrin/engine/bench/EngineBench.cpp": '#include "Engine.h"\n#include <benchmark/benchmark.h>\n',
    "lumen/README.md": TABLE + "| `export/` | e | `runtime/` | the standard library |\n"
                               "| `bench/` | b | `runtime/` | Google Benchmark |\n"
                               "| `testing/` | t | nothing | the standard library |\n"
                               "| `runtime/` | r | nothing | the standard library |\n",
    "lumen/bench/CMakeLists.txt": "add_executable(lumen_bench Bench.cpp)\n"
                                  "target_link_libraries(lumen_bench PRIVATE lumen_runtime "
                                  "benchmark::benchmark)\n",
    "lumen/bench/Bench.cpp": '#include "runtime/Com.h"\n#include <benchmark/benchmark.h>\n',
    "lumen/export/CMakeLists.txt": "add_library(lumen SHARED Export.cpp)\n"
                                   "target_link_libraries(lumen PRIVATE lumen_runtime)\n",
    "lumen/export/Export.h": "#pragma once\n",
    "lumen/export/Export.cpp": '#include "export/Export.h"\n#include "runtime/Com.h"\n',
    "lumen/testing/Check.h": "#pragma once\n",
    "lumen/runtime/CMakeLists.txt": "add_library(lumen_runtime STATIC Com.cpp)\n",
    "lumen/runtime/Com.h": "#pragma once\n",
    "lumen/runtime/Com.cpp": '#include "runtime/Com.h"\n',
    "lumen/runtime/fuzz/com_fuzzer.cpp": '#include "runtime/Com.h"\n#include "testing/Check.h"\n',
    "lumen/runtime/fuzz/FuzzInput.h": "#pragma once\n",
    "usb-drivers/README.md": TABLE + "| `tests/` | t | `src/`, `include/` | GoogleTest |\n"
                                     "| `fuzz/` | f | `src/` | the standard library |\n"
                                     "| `src/` | s | `include/` | the standard library |\n"
                                     "| `include/` | i | nothing | the standard library |\n",
    "usb-drivers/CMakeLists.txt": "add_library(Usb SHARED src/Model.cpp)\n",
    "usb-drivers/fuzz/model_fuzzer.cpp": '#include "Model.h"\n#include "ImageInput.h"\n',
    "usb-drivers/fuzz/ImageInput.h": "#pragma once\n",
    "usb-drivers/include/Usb.h": "#pragma once\n",
    "usb-drivers/src/Model.h": "#pragma once\n",
    "usb-drivers/src/Model.cpp": '#include "Model.h"\n#include "Usb.h"\n',
    "usb-drivers/tests/ModelTest.cpp":
        '#include "Model.h"\n#include "Usb.h"\n#include "Fixture.h"\n#include <gtest/gtest.h>\n',
    "usb-drivers/tests/Fixture.h": "#pragma once\n",
}

# Rule -> one planted fault per case: (file, text appended to it) or (file, None) to remove it.
FAULTS = {
    "tessel-layers": [
        ("tessel/platform/Platform.cpp", '#include "App.h"\n'),           # an include runs up
        ("tessel/testing/Pump.cpp", '#include "App.h"\n'),                # test support too
        ("tessel/app/App.cpp", '#include "Pump.h"\n'),                    # code uses test support
        ("tessel/app/CMakeLists.txt", "target_link_libraries(tessel_app PUBLIC tessel_testing)\n"),
        ("tessel/app/README.md", None),
        ("tessel/app/App.cpp", "#include <pulse/stream.h>\n"),        # a library not in the row
        ("tessel/app/CMakeLists.txt", "target_link_libraries(tessel_app PRIVATE PkgConfig::PULSE)\n"),
        ("tessel/app/App.cpp", "#include <gtest/gtest.h>\n"),         # test frameworks: tests only
        ("tessel/app/tests/AppTest.cpp", "#include <pulse/stream.h>\n"),  # tests keep to theirs
        ("tessel/platform/fuzz/wire_fuzzer.cpp", '#include "App.h"\n'),  # fuzz/ beside code too
    ],
    "torrin-layers": [
        ("torrin/engine/Engine.cpp", '#include "Window.h"\n'),
        ("torrin/app/Window.cpp", '#include "Part.h"\n'),                 # only tests may use sim/
        ("torrin/engine/fuzz/FuzzInput.h", '#include "Window.h"\n'),      # fuzz/ beside code
        ("torrin/engine/bench/EngineBench.cpp", '#include "Window.h"\n'),  # bench/ as well
        ("torrin/sim/CMakeLists.txt", "target_link_libraries(torrin_sim PUBLIC torrin_app)\n"),
        ("torrin/engine/Engine.cpp", "#include <QString>\n"),            # the standard library only
        ("torrin/engine/Engine.h", "#include <QtCore/QString>\n"),
        ("torrin/engine/CMakeLists.txt", "target_link_libraries(torrin_engine PUBLIC Qt6::Core)\n"),
        ("torrin/sim/Part.cpp", "#include <QString>\n"),
        ("torrin/README.md", "| `extra/` | x | nothing | Boost |\n"),   # a library unknown
        ("torrin/engine/Engine.cpp", "#include <boost/format.hpp>\n"),  # nor the standard one's
        ("torrin/engine/Engine.h", "#include <zlib.h>\n"),
    ],
    "lumen-layers": [
        ("lumen/runtime/Com.cpp", '#include "export/Export.h"\n'),
        ("lumen/runtime/Com.cpp", "#include <export/Export.h>\n"),   # in angle brackets too
        ("lumen/bench/Bench.cpp", '#include "testing/Check.h"\n'),  # bench/ keeps to its own row
        ("lumen/runtime/Com.cpp", "#include <gtest/gtest.h>\n"),
        ("lumen/runtime/Com.cpp", "#include <benchmark/benchmark.h>\n"),
    ],
    "usb-drivers-layers": [
        ("usb-drivers/include/Usb.h", '#include "Model.h"\n'),
        ("usb-drivers/src/Model.cpp", "#include <QString>\n"),
        ("usb-drivers/fuzz/model_fuzzer.cpp", '#include "Usb.h"\n'),  # fuzz/ keeps to its row
    ],
    "programs-apart": [
        ("tessel/app/App.cpp", '#include "Engine.h"\n'),                    # Torrin's
        ("tessel/app/tests/AppTest.cpp", '#include "runtime/Com.h"\n'),      # Lumen's, by tests
        ("lumen/runtime/Com.cpp", '#include "Platform.h"\n'),                # Tessel's
        ("usb-drivers/src/Model.cpp", '#include "../../torrin/engine/Engine.h"\n'),
        ("torrin/app/CMakeLists.txt", "target_link_libraries(torrin_app PUBLIC lumen)\n"),
        ("tessel/testing/CMakeLists.txt",
         "target_link_libraries(tessel_testing PUBLIC torrin_test_support)\n"),
        ("lumen/bench/CMakeLists.txt", "target_link_libraries(lumen_bench PRIVATE Usb)\n"),
    ],
    "tests-keep-to-their-own": [
        ("tessel/platform/Platform.cpp", '#include "AppFixture.h"\n'),
        ("torrin/sim/Part.cpp", '#include "EngineFixture.h"\n'),
        ("lumen/export/Export.cpp", '#include "runtime/fuzz/FuzzInput.h"\n'),
        ("usb-drivers/src/Model.cpp", '#include "Fixture.h"\n'),
        ("torrin/sim/Part.cpp", '#include "engine/fuzz/FuzzInput.h"\n'),   # fuzz/ is tests here too
        ("tessel/app/App.cpp", '#include "platform/fuzz/WireInput.h"\n'),
        ("usb-drivers/src/Model.cpp", '#include "../fuzz/ImageInput.h"\n'),
    ],
    "tessel-seams-in-platform": [
        ("tessel/app/App.cpp", "void Warn() { QMessageBox::warning(nullptr, t, t); }\n"),
        ("tessel/app/App.cpp", "#include <QFileDialog>\n"),
        ("tessel/app/App.cpp", "void Pause() { usleep(1000); }\n"),
        ("tessel/app/App.cpp", "void Pump() { QCoreApplication::processEvents(); }\n"),
        ("tessel/app/App.cpp", "void Quit() { std::exit(1); }\n"),
        ("tessel/app/App.cpp", "void Wait() { QEventLoop loop; loop.exec(); }\n"),
        ("tessel/app/App.cpp", "int Run() { return QCoreApplication::exec(); }\n"),
        ("tessel/app/App.cpp", "void Quit() { qApp->quit(); }\n"),
        ("tessel/app/App.cpp", "void Quit() { QCoreApplication::quit(); }\n"),
        ("tessel/app/App.cpp", "void Quit() { QApplication::exit(2); }\n"),
        ("tessel/app/App.cpp", "void Fail() { std::abort(); }\n"),
        ("tessel/app/App.cpp", "#include <QInputDialog>\n"),
        ("tessel/app/App.cpp", "void Ask() { QInputDialog::getText(nullptr, t, t); }\n"),
        ("tessel/app/App.cpp", "void Later() { QTimer::singleShot(5, [] {}); }\n"),
        ("tessel/app/App.cpp", "void Click() { QApplication::beep(); }\n"),
    ],
    "tessel-usb-library-by-dlopen": [
        ("tessel/app/App.cpp", "#include <Usb.h>\n"),
        ("tessel/platform/Platform.cpp", '#include "../../usb-drivers/include/Usb.h"\n'),
        ("tessel/app/CMakeLists.txt", "target_link_libraries(tessel_app PRIVATE Usb)\n"),
        ("tessel/app/tests/CMakeLists.txt",
         "target_link_libraries(tessel_app_tests PRIVATE $<TARGET_FILE:Usb>)\n"),
        ("tessel/testing/CMakeLists.txt", "target_link_libraries(tessel_testing PUBLIC -lUsb)\n"),
    ],
    "tessel-internal-headers": [
        ("tessel/app/App.cpp", '#include "Wire.h"\n'),
        ("tessel/app/App.h", '#include "platform/Wire.h"\n'),
    ],
}


def run_check(root):
    done = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


class PlantedFaults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        for name, text in TREE.items():
            path = self.root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)

    def tearDown(self):
        self.folder.cleanup()

    def plant(self, name, text):
        path = self.root / name
        if text is None:
            path.unlink()
        else:
            path.write_text(path.read_text() + text)

    def test_the_tree_without_faults_passes_every_rule(self):
        code, output = run_check(self.root)
        self.assertEqual(code, 0, output)
        for name in RULES:
            self.assertIn(f"{name}: passes", output)

    def test_every_rule_has_planted_faults(self):
        self.assertEqual(set(FAULTS), set(RULES))

    def check_fails_alone(self, rule):
        """Each planted fault of the rule fails it, by name and with its advice, and no other."""
        for name, text in FAULTS[rule]:
            with self.subTest(file=name, fault=text):
                original = (self.root / name).read_text()
                self.plant(name, text)
                code, output = run_check(self.root)
                (self.root / name).write_text(original)
                self.assertNotEqual(code, 0, output)
                self.assertIn(f"{rule}: FAILS", output)
                self.assertIn(f"what to do: {RULES[rule].advice}", output)
                self.assertEqual(output.count("FAILS"), 1, output)


# One test of each rule: test_tessel_layers, test_tests_keep_to_their_own, ...
for rule_name in FAULTS:
    setattr(PlantedFaults, "test_" + rule_name.replace("-", "_"),
            lambda self, rule=rule_name: self.check_fails_alone(rule))


if __name__ == "__main__":
    unittest.main()
