// Writes the block palette's pictures, one bitmap per block kind named after the kind, into
// the folder given: make_block_pictures <folder>. Each shows the kind's frame at its own
// proportions and its name.
#include "blox/core/bCreate.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int PictureWidth = 64;
constexpr int PictureHeight = 48;
constexpr int PictureMargin = 4;

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    QTextStream(stderr) << "usage: make_block_pictures <folder>\n";
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path()))
    return 1;
  for (const TBlockKindRow &row : BlockKindRows()) {
    QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    // The frame keeps the kind's proportions within the picture.
    const double scale = std::min(double(PictureWidth - 2 * PictureMargin) / std::max(1, row.Width),
                                  double(PictureHeight - 2 * PictureMargin) / std::max(1, row.Height));
    const int w = std::max(8, int(row.Width * scale)), h = std::max(8, int(row.Height * scale));
    const QRect frame((PictureWidth - w) / 2, (PictureHeight - h) / 2, w - 1, h - 1);
    p.setPen(Qt::black);
    p.drawRect(frame);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(Qt::blue);
    p.drawText(picture.rect().adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextWrapAnywhere, QLatin1String(row.Name));
    p.end();
    const QString file = folder.filePath(QLatin1String(row.Name) + QStringLiteral(".bmp"));
    if (!picture.save(file, "BMP")) {
      QTextStream(stderr) << "make_block_pictures: cannot write " << file << "\n";
      return 1;
    }
  }
  return 0;
}
