#include "interchange/export/ExpCommon.h"

#include "foundation/MarkupWriter.h"
#include "foundation/MessageTable.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/XmlLookupList.h"
#include "network/core/ShuntTypes.h"

#include <initializer_list>
#include <vector>

namespace {

constexpr int ShuntContext = 8014;

// One item of a lookup list: its key and either a fixed text or a catalogue caption.
struct TLookupEntry {
  int Key;
  int Context;
  int Number;
  const char *Text = nullptr;
};

struct TLookupTable {
  const char *Name;
  std::vector<TLookupEntry> Entries;
};

// Keys counted from `first`, each with the caption of its number in the context.
std::vector<TLookupEntry> Captions(int first, int context, std::initializer_list<int> numbers) {
  std::vector<TLookupEntry> entries;
  int key = first;
  for (int number : numbers)
    entries.push_back({key++, context, number});
  return entries;
}

const TLookupTable MachineTypes{"machtype", {{1, 0, 0, "Motor"}, {2, 0, 0, "Generator"}}};

void WriteTables(TXmlLookupList &list, TExportFile &file, int level, std::initializer_list<const TLookupTable *> tables) {
  for (const TLookupTable *table : tables) {
    list.Clear();
    list.SetListName(QString::fromLatin1(table->Name));
    for (const TLookupEntry &e : table->Entries)
      list.AddInt(e.Key, e.Text ? QString::fromLatin1(e.Text) : ExportCaption(e.Context, e.Number));
    list.WriteTo(file, level);
  }
}

void WriteGroupedCaptions(const QString &name, const char *top, const char *first, const char *second,
                          TExportFile &file, int level) {
  file.Add(MarkupOpenTag(level, name));
  file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), QString::fromLatin1(top)));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol1"), QString::fromLatin1(first)));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol2"), QString::fromLatin1(second)));
  file.Add(MarkupCloseTag(level, name));
}

} // namespace

QString ExportCaption(int context, int number) {
  QString text = GetMessageText(5, context, number);
  // Only a colon that is the caption's first one ends it as a label.
  if (text.endsWith(u':') && text.indexOf(u':') == text.size() - 1)
    text.chop(1);
  return text;
}

std::unique_ptr<TXmlLookupList> NewLookupList(const QString &name) {
  auto list = std::make_unique<TXmlLookupList>();
  list->SetListName(name);
  return list;
}

void AddCaptionItem(TXmlLookupList &list, int key, int number) {
  list.AddInt(key, number < 1 ? QString() : ExportCaption(ShuntContext, number));
}

void WriteLineCableLookupLists(TXmlLookupList &list, TExportFile &file, int level) {
  const TLookupTable convind{"convind", Captions(1, 8010, {70, 71, 72, 73})};
  WriteTables(list, file, level, {&convind});
}

void WriteInductionMachineLookupLists(TXmlLookupList &list, TExportFile &file, int level) {
  const TLookupTable convind{"convind", Captions(1, 8007, {7, 8})};
  const TLookupTable inertiaind{"inertiaind", Captions(1, 8007, {71, 103, 104, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81})};
  WriteTables(list, file, level, {&MachineTypes, &convind, &inertiaind});
}

void WriteSeriesElementLookupLists(TXmlLookupList &list, TExportFile &file, int level) {
  const TLookupTable convind{"convind", Captions(1, 8011, {11, 12, 10, 14, 13, 16, 15})};
  const TLookupTable setype{"setype", {{0, 0, 0, "Inductor"}, {1, 0, 0, "Capacitor"}, {2, 0, 0, "Resistor"}}};
  WriteTables(list, file, level, {&convind, &setype});
}

void WriteSyncMachineLookupLists(TXmlLookupList &list, TExportFile &file, int level) {
  const TLookupTable model{"model", Captions(1, 8006, {1, 2})};
  WriteTables(list, file, level, {&model, &MachineTypes});
}

void WriteTransformerLookupLists(TXmlLookupList &list, TExportFile &file, int level) {
  const TLookupTable convind{"convind", Captions(1, 8012, {3, 4, 5, 6, 7})};
  const TLookupTable wtype{"wtype", Captions(1, 8012, {22, 21, 20, 23, 24})};
  WriteTables(list, file, level, {&convind, &wtype});
}

void WriteShuntLookupLists(TXmlLookupList &list, TExportFile &file, int level, bool withRatios) {
  static constexpr int ShuntTypes = 20;
  struct TShuntList {
    const char *Name;
    int TShuntTypeLabels::*Number;
  };
  static constexpr TShuntList lists[] = {{"valp1", &TShuntTypeLabels::ValP1}, {"valp2", &TShuntTypeLabels::ValP2},
                                         {"valz1", &TShuntTypeLabels::ValZ1}, {"valz2", &TShuntTypeLabels::ValZ2},
                                         {"r1", &TShuntTypeLabels::PMult},    {"r2", &TShuntTypeLabels::QMult}};
  for (const TShuntList &l : lists) {
    if (!withRatios && (l.Number == &TShuntTypeLabels::PMult || l.Number == &TShuntTypeLabels::QMult))
      continue;
    auto own = NewLookupList(QString::fromLatin1(l.Name));
    for (int type = 1; type <= ShuntTypes; ++type)
      AddCaptionItem(*own, type, ShuntTypeLabels(type).*l.Number);
    own->WriteTo(file, level);
  }
  const TLookupTable stype{"stype", Captions(1, ShuntContext, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                                               25, 26, 27, 86, 87})};
  WriteTables(list, file, level, {&stype});
}

QString ExportYesNo(bool value) {
  return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

void WriteColumnCaption(TExportFile &file, int level, int column, const QString &caption) {
  file.Add(XmlTextElement(level, QStringLiteral("col%1").arg(column), caption));
}

void WriteCaptionGroup(const QString &name, const QString &top, const QStringList &bottoms, TExportFile &file,
                       int level) {
  file.Add(MarkupOpenTag(level, name));
  file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), top));
  for (qsizetype k = 0; k < bottoms.size(); ++k)
    file.Add(XmlTextElement(level + 1, QStringLiteral("botcol%1").arg(k + 1), bottoms[k]));
  file.Add(MarkupCloseTag(level, name));
}

void WriteElementIndicatorCaptions(const QString &name, TExportFile &file, int level) {
  WriteGroupedCaptions(name, "Element Indicator", "Phase", "Earth", file, level);
}

void WriteDirectionalCaptions(const QString &name, TExportFile &file, int level) {
  WriteGroupedCaptions(name, "Directional Information", "Available", "Polarisation Voltage Threshold (%)", file, level);
}
