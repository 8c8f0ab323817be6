#!/usr/bin/env python3
"""The tree's rules (scripts/treerules) on a small tree of planted forms: each form the rules
forbid is named with its file and line, and the texts that only look like them (a caption, a
loop over relay stages, a keyword of a file format) are not.

    TreeRulesTest.py <source root>
"""

import os
import subprocess
import sys
import tempfile

# file -> (text, the lines that must be named with their rule)
PLANTED = {
    "diagram/Planted.cpp": ("""void Planted(TQuery &q, const QString &n) {
  q.Exec("begin immediate");
  q.Exec("END");
  q.Exec("end transaction");
  q.Exec("RELEASE sp1");
  q.Exec("rollback to sp1");
  q.Exec(QString("SELECT * FROM [%1]").arg(n));
  q.Exec("SELECT * FROM " + DoubleQuoteStr(n));
  int stage = 1;
  stage = 2;
  step += 1;
}
""", {2: "transaction text", 3: "transaction text", 4: "transaction text", 5: "transaction text",
      6: "transaction text", 7: "hand quoting", 8: "hand quoting", 10: "hand step counter",
      11: "hand step counter"}),
    # Texts and loops that only look like the forms above.
    "diagram/Lookalike.cpp": ("""void Lookalike(TDevice &device, const QStringList &words) {
  Caption("Commit");
  if (words[0] == QLatin1String("end")) return;
  Label("Release type:");
  Message(QStringLiteral("Begin the study") + DoubleQuoteStr(device.Name()));
  for (int stage = 1; stage <= 4; ++stage) device.Stage(stage);
  int stage = 0;
  device.FindFastestStage(stage);
}
""", {}),
    # A model target that the old fixed list of folders did not know: its widget include is found
    # from the CMake files' MODEL declaration, and a unit left out of the target is not checked.
    "harmonics/results/CMakeLists.txt": ("""set(WIDGET_UNITS harmonics/results/Window)
kavro_library(kavro_harmonics_results MODEL FOLDERS harmonics/results
  EXCLUDE ${WIDGET_UNITS}
  DEPENDS kavro_harmonics_core)
""", {}),
    "harmonics/results/Spectrum.cpp": ("#include <QtCore/QString>\n#include <QWidget>\n", {2: "widget include in a model target"}),
    "harmonics/results/Window.cpp": ("#include <QWidget>\n", {}),
    # A study's run reads an element's values from the typed network; its reader names the columns.
    "studies/LoadFlowRun.cpp": ("""float Rating(TDataSet &row) {
  return row.FieldByName("REALVAL3").AsFloat() + Column("INTVAL", 2);
}
""", {2: "value column in a study's run"}),
    "studies/ElementReaders.cpp": ("""float Rating(TDataSet &row) { return row.FieldByName("REALVAL3").AsFloat(); }
""", {}),
    # Includes that climb from a lower folder into a higher one, and one that goes down.
    "netdb/Planted.cpp": ('#include "netdb/core/NetworkTableSet.h"\n#include "diagram/NetDiagWin.h"\n'
                          '#include "studies/LoadFlowStudy.h"\n', {2: "upward include", 3: "upward include"}),
    "foundation/Planted.cpp": ('#include "platform/tables/Table.h"\n#include "netdb/core/NetworkIds.h"\n',
                               {2: "upward include"}),
    # No unit of a floor is let off: the foundation's queries once climbed to the table set.
    "foundation/KavroQuery.cpp": ('#include "netdb/core/NetworkTableSet.h"\n', {1: "upward include"}),
    "studies/dataentry/Planted.cpp": ('#include "netdb/SaveClients.h"\n#include "shell/MainAppWin.h"\n', {}),
}


def main(root):
    with tempfile.TemporaryDirectory() as tree:
        qt = os.path.join(tree, "qt")
        os.makedirs(os.path.join(qt, "QtWidgets"))
        open(os.path.join(qt, "QtWidgets", "QWidget"), "w").close()
        for rel, (text, _) in PLANTED.items():
            path = os.path.join(tree, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, os.path.join(root, "scripts", "treerules"),
                                 os.path.join(tree, "src"), "--qt-include", qt],
                                capture_output=True, text=True)
    found = {}
    for line in result.stdout.splitlines():
        where, rule = line.split(": ", 2)[:2]
        found[where] = rule
    expected = {f"{rel}:{n}": rule for rel, (_, lines) in PLANTED.items() for n, rule in lines.items()}
    failures = [f"{where}: expected '{rule}', got '{found.get(where, 'nothing')}'"
                for where, rule in sorted(expected.items()) if found.get(where) != rule]
    failures += [f"{where}: named as '{rule}' though it breaks no rule"
                 for where, rule in sorted(found.items()) if where not in expected]
    if result.returncode != 1:
        failures.append(f"exit status {result.returncode}, expected 1")
    for f in failures:
        print(f)
    print(f"{len(expected) - sum(1 for w in expected if found.get(w) == expected[w])} of {len(expected)} "
          f"planted forms missed, {len(found) - len(set(found) & set(expected))} lookalikes named")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
