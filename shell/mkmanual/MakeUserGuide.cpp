// Build step: writes the user guide's PDF from its Markdown source, with the page layout of the
// program's other printed documents (A4, numbered pages).

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr int GuideResolution = 300;
constexpr double GuideMarginMm = 20;
constexpr double GuideFontPoints = 10.5;

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <guide.md> <guide.pdf>\n", argv[0]);
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const QString text = QString::fromUtf8(source.readAll());
  const QString target = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(QFileInfo(target).absolutePath());
  const QString part = target + QStringLiteral(".part");
  {
    QPdfWriter writer(part);
    writer.setResolution(GuideResolution);
    writer.setTitle(QStringLiteral("KAVRO User Guide"));
    writer.setCreator(QStringLiteral("KAVRO"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(GuideMarginMm, GuideMarginMm, GuideMarginMm, GuideMarginMm),
                                     QPageLayout::Millimeter));
    QTextDocument guide;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(GuideFontPoints);
    guide.setDefaultFont(font);
    guide.setMarkdown(text);
    if (guide.isEmpty()) {
      std::fprintf(stderr, "%s: %s is empty\n", argv[0], argv[1]);
      return 1;
    }
    guide.print(&writer);
  }
  QFile::remove(target);
  if (!QFile::rename(part, target)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
