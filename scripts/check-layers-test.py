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

TABLE = "| folder | holds | may use |\n|---|---|---|\n"

# Four programs, each with a layer above another, a test folder and test support.
TREE = {
    "tessel/README.md": TABLE + "| `app/` | a | `platform/` |\n| `testing/` | t | `platform/` |\n"
                                "| `platform/` | p | nothing |\n",
    "tessel/app/README.md": "May use: `platform/`.\n",
    "tessel/app/CMakeLists.txt": "add_library(tessel_app STATIC App.cpp)\n"
                                 "target_link_libraries(tessel_app PUBLIC tessel_platform)\n",
    "tessel/app/App.h": "#pragma once\n",
    "tessel/app/App.cpp": '#include "App.h"\n#include "Platform.h"\n',
    "tessel/app/tests/AppTest.cpp": '#include "App.h"\n#include "Pump.h"\n#include "AppFixture.h"\n'
                                    "#include <QMessageBox>\n#include <Usb.h>\n",
    "tessel/app/tests/AppFixture.h": "#pragma once\n",
    "tessel/testing/README.md": "May use: `platform/`.\n",
    "tessel/testing/CMakeLists.txt":
        "add_library(tessel_testing STATIC Pump.cpp)\n"
        "target_link_libraries(tessel_testing PUBLIC tessel_platform)\n",
    "tessel/testing/Pump.h": '#pragma once\n#include "Platform.h"\n#include <Usb.h>\n',
    "tessel/testing/Pump.cpp": '#include "Pump.h"\n',
    "tessel/platform/README.md": "May use: nothing of Tessel.\n",
    "tessel/platform/CMakeLists.txt": "add_library(tessel_platform STATIC Platform.cpp)\n",
    "tessel/platform/Platform.h": "#pragma once\n",
    "tessel/platform/Platform.cpp": '#include "Platform.h"\n#include <QMessageBox>\n'
                                    "void Wait() { std::this_thread::sleep_for(kTick); }\n",
    "torrin/README.md": TABLE + "| `app/` | a | `engine/` |\n| `sim/` | s | `engine/` |\n"
                                "| `testing/` | t | `engine/` |\n"
                                "| `engine/` | e | the standard library |\n",
    "torrin/app/CMakeLists.txt": "add_library(torrin_app STATIC Window.cpp)\n"
                                 "target_link_libraries(torrin_app PUBLIC torrin_engine)\n",
    "torrin/app/Window.h": "#pragma once\n",
    "torrin/app/Window.cpp": '#include "Window.h"\n#include "Engine.h"\n',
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
    "torrin/engine/Engine.h": "#pragma once\n",
    "torrin/engine/Engine.cpp": '#include "Engine.h"\n',
    "torrin/engine/tests/EngineTest.cpp":
        '#include "Engine.h"\n#include "Part.h"\n#include "View.h"\n',
    "torrin/engine/tests/EngineFixture.h": "#pragma once\n",
    "torrin/engine/tests/fuzz/engine_fuzzer.cpp":
        '#include "Engine.h"\n#include "Part.h"\n#include "View.h"\n',
    "torrin/engine/fuzz/FuzzInput.h": "#pragma once\n",
    "lumen/README.md": TABLE + "| `export/` | e | `runtime/` |\n| `testing/` | t | nothing |\n"
                               "| `runtime/` | r | nothing |\n",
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
    "usb-drivers/README.md": TABLE + "| `tests/` | t | `src/`, `include/` |\n"
                                     "| `src/` | s | `include/` |\n| `include/` | i | nothing |\n",
    "usb-drivers/include/Usb.h": "#pragma once\n",
    "usb-drivers/src/Model.h": "#pragma once\n",
    "usb-drivers/src/Model.cpp": '#include "Model.h"\n#include "Usb.h"\n',
    "usb-drivers/tests/ModelTest.cpp":
        '#include "Model.h"\n#include "Usb.h"\n#include "Fixture.h"\n',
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
    ],
    "torrin-layers": [
        ("torrin/engine/Engine.cpp", '#include "Window.h"\n'),
        ("torrin/app/Window.cpp", '#include "Part.h"\n'),                 # only tests may use sim/
        ("torrin/engine/fuzz/FuzzInput.h", '#include "Part.h"\n'),        # fuzz/ outside tests/
        ("torrin/sim/CMakeLists.txt", "target_link_libraries(torrin_sim PUBLIC torrin_app)\n"),
    ],
    "lumen-layers": [
        ("lumen/runtime/Com.cpp", '#include "export/Export.h"\n'),
        ("lumen/runtime/Com.cpp", "#include <export/Export.h>\n"),   # in angle brackets too
    ],
    "usb-drivers-layers": [
        ("usb-drivers/include/Usb.h", '#include "Model.h"\n'),
    ],
    "tests-keep-to-their-own": [
        ("tessel/platform/Platform.cpp", '#include "AppFixture.h"\n'),
        ("torrin/sim/Part.cpp", '#include "EngineFixture.h"\n'),
        ("lumen/export/Export.cpp", '#include "runtime/fuzz/FuzzInput.h"\n'),
        ("usb-drivers/src/Model.cpp", '#include "Fixture.h"\n'),
    ],
    "tessel-seams-in-platform": [
        ("tessel/app/App.cpp", "void Warn() { QMessageBox::warning(nullptr, t, t); }\n"),
        ("tessel/app/App.cpp", "#include <QFileDialog>\n"),
        ("tessel/app/App.cpp", "void Pause() { usleep(1000); }\n"),
        ("tessel/app/App.cpp", "void Pump() { QCoreApplication::processEvents(); }\n"),
        ("tessel/app/App.cpp", "void Quit() { std::exit(1); }\n"),
    ],
    "tessel-usb-headers-only-in-tests": [
        ("tessel/app/App.cpp", "#include <Usb.h>\n"),
        ("tessel/platform/Platform.cpp", '#include "../../usb-drivers/include/Usb.h"\n'),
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
