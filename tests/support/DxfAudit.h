#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <optional>

// Whether ezdxf reads a DXF file and finds no error in its audit; nothing when no Python
// with ezdxf is installed (the system's Python is tried before the one first on the path).
inline std::optional<bool> DxfAuditPasses(const QString &fileName) {
  for (const QString &python :
       {QStandardPaths::findExecutable("python3", {"/usr/bin"}), QStandardPaths::findExecutable("python3")}) {
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import ezdxf"}) != 0)
      continue;
    return QProcess::execute(python, {"-c",
                                      "import ezdxf, sys\n"
                                      "auditor = ezdxf.readfile(sys.argv[1]).audit()\n"
                                      "auditor.print_error_report()\n"
                                      "sys.exit(1 if auditor.has_errors else 0)",
                                      fileName}) == 0;
  }
  return std::nullopt;
}
