#include "network/SymbolCatalogue.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <map>
#include <optional>
#include <vector>

namespace {

constexpr auto TableName = "KAVROSYM.DB";
constexpr QRgb Ink = 0xFF000000u;
constexpr QRgb Paper = 0xFFFFFFFFu;

// Letters drawn as strokes on a grid 4 wide and 6 high, each stroke a polyline.
const std::map<QChar, std::vector<std::vector<QPoint>>> &StrokeFont() {
  static const std::map<QChar, std::vector<std::vector<QPoint>>> font = {
      {'>', {{{0, 1}, {4, 3}, {0, 5}}}},
      {'A', {{{0, 6}, {0, 2}, {2, 0}, {4, 2}, {4, 6}}, {{0, 3}, {4, 3}}}},
      {'D', {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 1}, {3, 0}, {0, 0}}}},
      {'G', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3}, {2, 3}}}},
      {'I', {{{2, 0}, {2, 6}}}},
      {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
      {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
      {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
      {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
      {'Q', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}, {{2, 4}, {4, 6}}}},
      {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
      {'S', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
      {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
      {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
      {'W', {{{0, 0}, {1, 6}, {2, 3}, {3, 6}, {4, 0}}}},
      {'Z', {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
      {'~', {{{0, 3}, {1, 2}, {2, 3}, {3, 4}, {4, 3}}}},
  };
  return font;
}

struct TSymbolSource {
  int Line = 0;
  int Id = 0;
  int Variant = 0;
  int Width = 0;
  int Height = 0;
  bool Rotates = false;
  bool WipeLine = false;
  bool Decoration = false;
  std::map<int, QPoint> Attach;
  QImage Image;
};

[[noreturn]] void Fault(int line, const QString &text) {
  throw ESymbolCatalogue(QStringLiteral("Symbol source line %1: %2").arg(line).arg(text));
}

std::vector<int> Numbers(const QStringList &words, int from, int line) {
  std::vector<int> numbers;
  for (int i = from; i < words.size(); ++i) {
    bool ok = false;
    numbers.push_back(words[i].toInt(&ok));
    if (!ok)
      Fault(line, QStringLiteral("\"%1\" is not a whole number").arg(words[i]));
  }
  return numbers;
}

void NeedCount(const std::vector<int> &numbers, size_t count, int line) {
  if (numbers.size() != count)
    Fault(line, QStringLiteral("%1 numbers expected").arg(count));
}

void DrawText(QPainter &painter, const QStringList &words, int line) {
  if (words.size() != 5)
    Fault(line, QStringLiteral("text takes x, y, height and the letters"));
  const std::vector<int> n = Numbers(words.mid(0, 4), 1, line);
  const double scale = n[2] / 6.0;
  double x = n[0];
  for (const QChar letter : words[4]) {
    const auto glyph = StrokeFont().find(letter);
    if (glyph == StrokeFont().end())
      Fault(line, QStringLiteral("no strokes for the letter \"%1\"").arg(letter));
    for (const auto &stroke : glyph->second) {
      QPolygon polygon;
      for (const QPoint &p : stroke)
        polygon << QPoint(qRound(x + p.x() * scale), qRound(n[1] + p.y() * scale));
      painter.drawPolyline(polygon);
    }
    x += 6 * scale;
  }
}

void DrawPrimitive(QPainter &painter, TSymbolSource &symbol, const QStringList &words, int line) {
  const QString &what = words[0];
  if (what == QLatin1String("text"))
    return DrawText(painter, words, line);
  const std::vector<int> n = Numbers(words, 1, line);
  if (what == QLatin1String("line")) {
    NeedCount(n, 4, line);
    painter.drawLine(n[0], n[1], n[2], n[3]);
  } else if (what == QLatin1String("clear")) {
    NeedCount(n, 4, line);
    const QPen ink = painter.pen();
    painter.setPen(QPen(QColor::fromRgb(Paper), ink.widthF()));
    painter.drawLine(n[0], n[1], n[2], n[3]);
    painter.setPen(ink);
  } else if (what == QLatin1String("poly")) {
    if (n.size() < 4 || n.size() % 2)
      Fault(line, QStringLiteral("poly takes two or more points"));
    QPolygon polygon;
    for (size_t i = 0; i < n.size(); i += 2)
      polygon << QPoint(n[i], n[i + 1]);
    painter.drawPolyline(polygon);
  } else if (what == QLatin1String("box")) {
    NeedCount(n, 4, line);
    painter.drawRect(n[0], n[1], n[2] - 1, n[3] - 1);
  } else if (what == QLatin1String("fill")) {
    NeedCount(n, 4, line);
    painter.fillRect(n[0], n[1], n[2], n[3], painter.pen().color());
  } else if (what == QLatin1String("circle") || what == QLatin1String("disc")) {
    NeedCount(n, 3, line);
    painter.setBrush(what == QLatin1String("disc") ? QBrush(painter.pen().color()) : QBrush());
    painter.drawEllipse(QPoint(n[0], n[1]), n[2], n[2]);
    painter.setBrush(QBrush());
  } else if (what == QLatin1String("arc")) {
    NeedCount(n, 5, line);
    painter.drawArc(n[0] - n[2], n[1] - n[2], 2 * n[2], 2 * n[2], n[3] * 16, n[4] * 16);
  } else if (what == QLatin1String("at")) {
    NeedCount(n, 3, line);
    if (n[0] < 1 || n[0] > 4)
      Fault(line, QStringLiteral("an attach offset is for direction 1 to 4"));
    symbol.Attach[n[0]] = QPoint(n[1], n[2]);
  } else {
    Fault(line, QStringLiteral("unknown primitive \"%1\"").arg(what));
  }
}

TSymbolSource StartSymbol(const QStringList &words, int line) {
  if (words.size() < 5)
    Fault(line, QStringLiteral("symbol takes id, variant, width and height"));
  const std::vector<int> n = Numbers(words.mid(0, 5), 1, line);
  TSymbolSource symbol;
  symbol.Line = line;
  symbol.Id = n[0];
  symbol.Variant = n[1];
  symbol.Width = n[2];
  symbol.Height = n[3];
  for (const QString &flag : words.mid(5)) {
    if (flag == QLatin1String("rotate"))
      symbol.Rotates = true;
    else if (flag == QLatin1String("wipe"))
      symbol.WipeLine = true;
    else if (flag == QLatin1String("decoration"))
      symbol.Decoration = true;
    else
      Fault(line, QStringLiteral("unknown symbol flag \"%1\"").arg(flag));
  }
  if (symbol.Width < 1 || symbol.Height < 1 || symbol.Width > 256 || symbol.Height > 256)
    Fault(line, QStringLiteral("a symbol is 1 to 256 units wide and high"));
  if (symbol.Rotates && symbol.Width != symbol.Height)
    Fault(line, QStringLiteral("a symbol that turns with its line must be square"));
  symbol.Image = QImage(symbol.Width, symbol.Height, QImage::Format_RGB32);
  symbol.Image.fill(Paper);
  return symbol;
}

std::vector<TSymbolSource> ParseSymbols(const QString &text) {
  std::vector<TSymbolSource> symbols;
  std::optional<TSymbolSource> current;
  std::unique_ptr<QPainter> painter;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const int line = i + 1;
    const QString trimmed = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
    if (trimmed.isEmpty())
      continue;
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words[0] == QLatin1String("symbol")) {
      if (current)
        Fault(line, QStringLiteral("the symbol of line %1 has no end").arg(current->Line));
      current = StartSymbol(words, line);
      painter = std::make_unique<QPainter>(&current->Image);
      painter->setPen(QPen(QColor::fromRgb(Ink), 1));
    } else if (words[0] == QLatin1String("end")) {
      if (!current)
        Fault(line, QStringLiteral("end without a symbol"));
      painter.reset();
      if (current->Decoration && current->Image.pixel(0, current->Height - 1) != Paper)
        Fault(current->Line, QStringLiteral("a decoration's bottom-left pixel must stay clear, as it marks the "
                                            "transparent colour"));
      symbols.push_back(std::move(*current));
      current.reset();
    } else {
      if (!current)
        Fault(line, QStringLiteral("a primitive outside a symbol"));
      DrawPrimitive(*painter, *current, words, line);
    }
  }
  if (current)
    Fault(current->Line, QStringLiteral("the symbol has no end"));
  return symbols;
}

// The attach offset puts the symbol beyond the end point of its line, centred across it.
QPoint DefaultAttach(const TSymbolSource &s, int direction) {
  switch (direction) {
  case 1:
    return {-s.Width / 2, 0};
  case 2:
    return {-s.Width, -s.Height / 2};
  case 3:
    return {-s.Width / 2, -s.Height};
  default:
    return {0, -s.Height / 2};
  }
}

// Drawn for a line arriving downwards; the other directions turn it a quarter turn at a time.
QImage StoredImage(const TSymbolSource &s, int direction) {
  const QImage turned = s.Image.transformed(QTransform().rotate(90.0 * (direction - 1)));
  if (s.Decoration)
    return turned.convertToFormat(QImage::Format_RGB888);
  QImage lines = turned;
  lines.invertPixels();
  return lines.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

QByteArray BmpBytes(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "BMP"))
    throw ESymbolCatalogue(QStringLiteral("A symbol image cannot be written as a bitmap"));
  return bytes;
}

void AppendSymbol(TTable &table, const TSymbolSource &s) {
  table.Append();
  const auto set = [&](const QString &name, int value) { table.FieldByName(name).SetAsInteger(value); };
  set(QStringLiteral("SYMBOLID"), s.Id);
  set(QStringLiteral("VARIANT"), s.Variant);
  set(QStringLiteral("SUBVARIANT"), 0);
  set(QStringLiteral("BMWidth"), s.Width);
  set(QStringLiteral("BMHeight"), s.Height);
  set(QStringLiteral("Rotation"), s.Rotates ? 1 : 0);
  set(QStringLiteral("WipeLine"), s.WipeLine ? 1 : 0);
  for (int d = 1; d <= 4; ++d) {
    const auto attach = s.Attach.find(d);
    const QPoint offset = attach != s.Attach.end() ? attach->second : DefaultAttach(s, d);
    set(QStringLiteral("AT%1X").arg(d), offset.x());
    set(QStringLiteral("AT%1Y").arg(d), offset.y());
  }
  // A decoration keeps its screen image and its print image; a symbol one image per direction.
  const int images = s.Decoration ? 2 : (s.Rotates ? 4 : 1);
  for (int i = 1; i <= images; ++i)
    table.FieldByName(QStringLiteral("Bitmap%1").arg(i))
        .SetAsBytes(BmpBytes(StoredImage(s, s.Decoration ? 1 : i)));
  table.Post();
}

} // namespace

TTableSchema SymbolTableSchema() {
  TTableSchema s;
  for (const char *key : {"SYMBOLID", "VARIANT", "SUBVARIANT"})
    s.Fields.push_back({key, TFieldType::ftInteger, 0, true});
  s.KeyFieldCount = 3;
  for (const char *blob : {"Bitmap1", "Bitmap2", "Bitmap3", "Bitmap4"})
    s.Fields.push_back({blob, TFieldType::ftBlob});
  for (const char *n : {"BMWidth", "BMHeight", "Rotation", "WipeLine", "AT1X", "AT2X", "AT3X", "AT4X", "AT1Y",
                        "AT2Y", "AT3Y", "AT4Y"})
    s.Fields.push_back({n, TFieldType::ftInteger});
  return s;
}

void WriteSymbolTable(const QString &sourcePath, const QString &folder) {
  QFile source(sourcePath);
  if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
    throw ESymbolCatalogue(QStringLiteral("The symbol source %1 cannot be read").arg(sourcePath));
  const std::vector<TSymbolSource> symbols = ParseSymbols(QString::fromUtf8(source.readAll()));
  const TDatabase database(folder);
  database.CreateTable(QString::fromLatin1(TableName), SymbolTableSchema(), true);
  TTable table(database, QString::fromLatin1(TableName));
  table.Open();
  for (const TSymbolSource &symbol : symbols) {
    if (table.FindKey({symbol.Id, symbol.Variant, 0}))
      Fault(symbol.Line, QStringLiteral("symbol %1 variant %2 is given twice").arg(symbol.Id).arg(symbol.Variant));
    AppendSymbol(table, symbol);
  }
  table.Close();
}
