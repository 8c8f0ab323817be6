// The DXF converter: a drawing (AutoCAD release 12 DXF) of a network XML. Busbars are drawn
// as their boxes, lines, cables and series elements as their points joined, the free texts
// as text, each kind on its own layer. The diagram's y grows downwards, the drawing's
// upwards: y is negated.

#include "companions/common/CompanionExport.h"

#include <QFile>
#include <QPointF>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct TLayer {
  const char *Name;
  int Colour;
};
// The layers by the XML element of the kind they hold.
const std::map<QString, TLayer> Layers = {{QStringLiteral("busbar"), {"BUSBARS", 1}},
                                          {QStringLiteral("line"), {"LINES", 3}},
                                          {QStringLiteral("cable"), {"CABLES", 4}},
                                          {QStringLiteral("series_element"), {"SERIES", 5}},
                                          {QStringLiteral("text"), {"TEXTS", 7}}};

class TDxfWriter {
public:
  void Pair(int code, const QString &value) { FLines << QString::number(code) << value; }
  void Pair(int code, double value) { Pair(code, QString::number(value, 'f', 3)); }
  void Line(const char *layer, QPointF a, QPointF b) {
    Pair(0, QStringLiteral("LINE"));
    Pair(8, QString::fromLatin1(layer));
    Pair(10, a.x());
    Pair(20, -a.y());
    Pair(30, 0.0);
    Pair(11, b.x());
    Pair(21, -b.y());
    Pair(31, 0.0);
    Grow(a);
    Grow(b);
  }
  void Text(const char *layer, QPointF at, double height, const QString &text) {
    Pair(0, QStringLiteral("TEXT"));
    Pair(8, QString::fromLatin1(layer));
    Pair(10, at.x());
    Pair(20, -at.y());
    Pair(30, 0.0);
    Pair(40, height);
    Pair(1, QString(text).replace(u'\n', u' ').replace(u'\r', u' '));
    Grow(at);
  }
  QStringList File() const {
    TDxfWriter head;
    head.Section("HEADER");
    head.Pair(9, QStringLiteral("$ACADVER"));
    head.Pair(1, QStringLiteral("AC1009"));
    head.Pair(9, QStringLiteral("$EXTMIN"));
    head.Pair(10, FMin.x());
    head.Pair(20, -FMax.y());
    head.Pair(9, QStringLiteral("$EXTMAX"));
    head.Pair(10, FMax.x());
    head.Pair(20, -FMin.y());
    head.Pair(0, QStringLiteral("ENDSEC"));
    head.Section("TABLES");
    head.Pair(0, QStringLiteral("TABLE"));
    head.Pair(2, QStringLiteral("LTYPE"));
    head.Pair(70, QStringLiteral("1"));
    head.Pair(0, QStringLiteral("LTYPE"));
    head.Pair(2, QStringLiteral("CONTINUOUS"));
    head.Pair(70, QStringLiteral("0"));
    head.Pair(3, QStringLiteral("Solid line"));
    head.Pair(72, QStringLiteral("65"));
    head.Pair(73, QStringLiteral("0"));
    head.Pair(40, 0.0);
    head.Pair(0, QStringLiteral("ENDTAB"));
    head.Pair(0, QStringLiteral("TABLE"));
    head.Pair(2, QStringLiteral("LAYER"));
    head.Pair(70, QString::number(Layers.size() + 1));
    head.Layer("0", 7);
    for (const auto &[tag, layer] : Layers)
      head.Layer(layer.Name, layer.Colour);
    head.Pair(0, QStringLiteral("ENDTAB"));
    head.Pair(0, QStringLiteral("ENDSEC"));
    head.Section("ENTITIES");
    QStringList lines = head.FLines + FLines;
    lines << QStringLiteral("0") << QStringLiteral("ENDSEC") << QStringLiteral("0") << QStringLiteral("EOF");
    return lines;
  }

private:
  void Section(const char *name) {
    Pair(0, QStringLiteral("SECTION"));
    Pair(2, QString::fromLatin1(name));
  }
  void Layer(const char *name, int colour) {
    Pair(0, QStringLiteral("LAYER"));
    Pair(2, QString::fromLatin1(name));
    Pair(70, QStringLiteral("0"));
    Pair(62, QString::number(colour));
    Pair(6, QStringLiteral("CONTINUOUS"));
  }
  void Grow(QPointF p) {
    if (FEmpty) {
      FMin = FMax = p;
      FEmpty = false;
      return;
    }
    FMin = QPointF(std::min(FMin.x(), p.x()), std::min(FMin.y(), p.y()));
    FMax = QPointF(std::max(FMax.x(), p.x()), std::max(FMax.y(), p.y()));
  }
  QStringList FLines;
  QPointF FMin, FMax;
  bool FEmpty = true;
};

// The values of one exported element that the drawing uses, by their element names.
struct TRecord {
  std::map<QString, QString> Values;
  std::vector<QPointF> Points;
  double Number(const char *name) const {
    const auto found = Values.find(QString::fromLatin1(name));
    return found == Values.end() ? 0 : found->second.toDouble();
  }
};

// Reads the element's values; the points of its section_info in order.
TRecord ReadRecord(QXmlStreamReader &xml) {
  TRecord record;
  int depth = 1;
  QPointF point;
  QString inside;
  while (depth > 0 && !xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::StartElement:
      ++depth;
      inside = xml.name().toString();
      if (inside == QLatin1String("section"))
        point = QPointF();
      break;
    case QXmlStreamReader::EndElement:
      --depth;
      if (xml.name() == QLatin1String("section"))
        record.Points.push_back(point);
      inside.clear();
      break;
    case QXmlStreamReader::Characters:
      if (xml.isWhitespace() || inside.isEmpty())
        break;
      if (depth == 4 && inside == QLatin1String("x"))
        point.setX(xml.text().toDouble());
      else if (depth == 4 && inside == QLatin1String("y"))
        point.setY(xml.text().toDouble());
      else if (depth == 2)
        record.Values[inside] += xml.text();
      break;
    default:
      break;
    }
  }
  return record;
}

void Draw(TDxfWriter &dxf, const QString &tag, const TRecord &r) {
  const char *layer = Layers.at(tag).Name;
  if (tag == QLatin1String("busbar")) {
    const QPointF a(r.Number("xcoord"), r.Number("ycoord"));
    const QPointF c = a + QPointF(std::max(1.0, r.Number("width")), std::max(1.0, r.Number("height")));
    const QPointF b(c.x(), a.y()), d(a.x(), c.y());
    dxf.Line(layer, a, b);
    dxf.Line(layer, b, c);
    dxf.Line(layer, c, d);
    dxf.Line(layer, d, a);
    dxf.Text(layer, QPointF(r.Number("idxcoord"), r.Number("idycoord")), 8, r.Values.count(QStringLiteral("id"))
                                                                                   ? r.Values.at(QStringLiteral("id"))
                                                                                   : QString());
    return;
  }
  if (tag == QLatin1String("text")) {
    const QString caption = r.Values.count(QStringLiteral("caption")) ? r.Values.at(QStringLiteral("caption")) : QString();
    dxf.Text(layer, QPointF(r.Number("xcoord"), r.Number("ycoord")), std::max(1.0, r.Number("fontsize")), caption);
    return;
  }
  for (size_t k = 1; k < r.Points.size(); ++k)
    dxf.Line(layer, r.Points[k - 1], r.Points[k]);
}

void Convert(const char *xmlFile, const char *dxfFile) {
  QFile in(QFile::decodeName(xmlFile));
  if (!in.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot open the XML file " + std::string(xmlFile));
  QXmlStreamReader xml(&in);
  TDxfWriter dxf;
  bool network = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement)
      continue;
    const QString tag = xml.name().toString();
    if (tag == QLatin1String("network_data_file"))
      network = true;
    else if (tag == QLatin1String("table_info"))
      xml.skipCurrentElement();
    else if (Layers.count(tag))
      Draw(dxf, tag, ReadRecord(xml));
  }
  if (xml.hasError())
    throw std::runtime_error("the XML file " + std::string(xmlFile) + " does not read: " + xml.errorString().toStdString());
  if (!network)
    throw std::runtime_error("the XML file " + std::string(xmlFile) + " holds no network");
  QSaveFile out(QFile::decodeName(dxfFile));
  const QByteArray bytes = (dxf.File().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw std::runtime_error("cannot write the DXF file " + std::string(dxfFile));
}

} // namespace

COMPANION_LAST_ERROR_TEXT_ENTRY

COMPANION_EXPORT int32_t Convert2Dxf(const char *AXmlFile, const char *ADxfFile) {
  return CompanionGuard([&] { Convert(AXmlFile, ADxfFile); });
}
