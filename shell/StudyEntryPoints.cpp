#include "shell/StudyEntryPoints.h"

#include "foundation/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

std::map<QString, TStudyEntryPoint> &InstalledStudyEntryPoints() {
  static std::map<QString, TStudyEntryPoint> entries;
  return entries;
}

} // namespace

void SetStudyEntryPoint(const QString &name, TStudyEntryPoint entry) {
  if (entry)
    InstalledStudyEntryPoints()[name] = std::move(entry);
  else
    InstalledStudyEntryPoints().erase(name);
}

const TStudyEntryPoint *FindStudyEntryPoint(const QString &name) {
  const auto found = InstalledStudyEntryPoints().find(name);
  return found == InstalledStudyEntryPoints().end() ? nullptr : &found->second;
}

void RunStudyEntryPoint(const QString &name, TShellDiagramWindow &window, int argument, int option,
                        const QString &what) {
  if (const TStudyEntryPoint *entry = FindStudyEntryPoint(name))
    (*entry)(window, argument, option);
  else
    ShowNotAvailableYet(what);
}

void ShowNotAvailableYet(const QString &what) {
  ShowInfoMessage(QStringLiteral("%1 is not available in this version of KAVRO.").arg(what));
}

QString ResolveFileInFolder(const QString &folder, const QString &name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
    return {};
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty())
    return {};
  const QFileInfo file(QDir(root).filePath(name));
  const QString target = file.canonicalFilePath();
  if (target.isEmpty() || !QFileInfo(target).isFile() || QFileInfo(target).absolutePath() != root)
    return {};
  return target;
}
