// Build step: draws the hazard label symbols from their SVG sources into PNG pictures, 256
// pixels square, named as the sources with ".png".

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output folder> <symbol.svg>...\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const QString source = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
      std::fprintf(stderr, "%s: %s is not a picture that can be drawn\n", argv[0], argv[i]);
      return 1;
    }
    QImage picture(256, 256, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    const QString target = folder + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".png");
    if (!picture.save(target, "PNG")) {
      std::fprintf(stderr, "%s: %s cannot be written\n", argv[0], target.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
