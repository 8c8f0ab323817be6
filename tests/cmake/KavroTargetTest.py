#!/usr/bin/env python3
"""The include rules of the target helper (cmake/KavroTarget.cmake), on a small tree of four
targets: a unit reaches the headers of its own target, of its direct dependencies and of what
they depend on publicly, and Qt headers only of the Qt modules its target links.

    KavroTargetTest.py <source root>
"""

import os
import subprocess
import sys
import tempfile

FIXTURE = {
    "platform/base/Base.h": "#pragma once\nint Base();\n",
    "platform/base/Base.cpp": '#include "platform/base/Base.h"\nint Base() { return 1; }\n',
    "platform/shared/Hidden.h": "#pragma once\nint Hidden();\n",
    "platform/shared/Hidden.cpp": '#include "platform/shared/Hidden.h"\nint Hidden() { return 2; }\n',
    # Util uses Base in its unit only; Shared hands Hidden on in its header, so the
    # foundation depends on the base privately and on the shared layer publicly.
    "foundation/Util.h": "#pragma once\nint Util();\n",
    "foundation/Util.cpp": '#include "foundation/Util.h"\n#include "platform/base/Base.h"\nint Util() { return Base(); }\n',
    "foundation/Shared.h": '#pragma once\n#include "platform/shared/Hidden.h"\ninline int Shared() { return Hidden(); }\n',
    "foundation/Form.h": "#pragma once\n#include <QWidget>\nclass TForm : public QWidget {};\n",
    "foundation/Form.cpp": '#include "foundation/Form.h"\n',
    "network/core/Model.h": "#pragma once\nint Model();\n",
    "network/core/Model.cpp": '#include "network/core/Model.h"\n#include "foundation/Util.h"\nint Model() { return Util(); }\n',
}

CMAKELISTS = """cmake_minimum_required(VERSION 3.25)
project(Fixture CXX)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
include({root}/cmake/KavroTarget.cmake)
kavro_library(kavro_platform_base FOLDERS platform/base LIBS Qt6::Core)
kavro_library(kavro_platform_shared FOLDERS platform/shared LIBS Qt6::Core)
kavro_library(kavro_foundation_core FOLDERS foundation EXCLUDE foundation/Form
              DEPENDS kavro_platform_base kavro_platform_shared)
kavro_library(kavro_foundation UNITS foundation/Form DEPENDS kavro_foundation_core LIBS Qt6::Widgets)
kavro_library(kavro_network_core MODEL FOLDERS network/core DEPENDS kavro_foundation_core{extra})
"""

MODEL = "network/core/Model.cpp"

# A line added to the model's unit, and a text the configure's error must hold (None: it
# configures).
CASES = [
    ("", None),
    ('#include "foundation/Shared.h"', None),
    # Hidden comes through the foundation's header, so the model may name it itself.
    ('#include "platform/shared/Hidden.h"', None),
    ("#include <QString>", None),
    ("#include <QWidget>", MODEL + ": Qt include outside the target's modules: <QWidget> is Qt Widgets, "
                          "which kavro_network_core does not link"),
    ("#include <QtWidgets/QPushButton>", MODEL + ": Qt include outside the target's modules: "
                                          "<QtWidgets/QPushButton> is Qt Widgets"),
    ('#include "foundation/Form.h"', MODEL + ': includes "foundation/Form.h" of kavro_foundation, which '
                                     "kavro_network_core depends on neither directly nor through a public dependency"),
    # Base is foundation's private affair: the model does not reach it through foundation.
    ('#include "platform/base/Base.h"', MODEL + ': includes "platform/base/Base.h" of kavro_platform_base'),
]

# A dependency added to the model's target, and the text the configure's error must hold.
MODEL_CASES = [
    (" kavro_foundation", "kavro_network_core: a model target links no widgets, but it depends on kavro_foundation, "
                          "which links Qt Widgets"),
    (" LIBS Qt6::Widgets", "kavro_network_core: a model target links no widgets, but its LIBS bring Qt Widgets"),
]


def write(folder, files):
    for rel, text in files.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def main(argv):
    root = os.path.abspath(argv[0])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        src, build = os.path.join(tmp, "src"), os.path.join(tmp, "build")
        write(src, FIXTURE)
        cases = [(planted, "", expected) for planted, expected in CASES]
        cases += [("", extra, expected) for extra, expected in MODEL_CASES]
        for planted, extra, expected in cases:
            write(src, {"CMakeLists.txt": CMAKELISTS.format(root=root, extra=extra)})
            write(src, {MODEL: FIXTURE[MODEL] + planted + "\n"})
            run = subprocess.run(["cmake", "-S", src, "-B", build, "-G", "Ninja"], capture_output=True, text=True)
            # CMake wraps its messages: compare with the line breaks taken out.
            output = " ".join((run.stdout + run.stderr).replace(src + "/", "").split())
            what = planted or extra or "the fixture"
            if expected is None and run.returncode != 0:
                failures.append(f"{what}: refused:\n{output}")
            elif expected is not None and (run.returncode == 0 or expected not in output):
                failures.append(f"{what}: expected a refusal with\n  {expected}\ngot ({run.returncode}):\n{output}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
