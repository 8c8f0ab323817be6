// Build step: writes the AVR and governor template library (AVRLIB.INX, AVRLIB.DTA,
// AVRLIB.SGF) and the block-name list (EP2.MN0) into the program folder from their text source.

#include "library/core/DosLibRecords.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <vector>

namespace {

constexpr int SignalRecordSize = 96;
constexpr int BlockNameLines = 102;
constexpr int BlockNameLineLength = 63;
constexpr int BlockNameLength = 46;
constexpr int BlockNames = 100;
constexpr int FirstTypeCode = 12;
constexpr int LastTypeCode = 13;

// One model as read from the source: Records[0] holds the description and the block records follow
// in source order, which is the order WriteLibrary links them in. Links and signal references stay
// relative to the model until the writers know where it lands in the file.
struct TModel {
  int TypeCode = 0;
  QByteArray Name;
  std::vector<QByteArray> Records;
  std::vector<std::vector<int>> Signals; // kind, then the references
};

// Stores the low bytes first whatever the machine's own order, so 258 with size 2 gives the bytes
// 2 and 1. The bytes are overwritten in place, so the caller sizes the record beforehand.
void PutInt(QByteArray &bytes, int offset, int32_t value, int size = 4) {
  for (int i = 0; i < size; ++i)
    bytes[offset + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
}

// Copies the float's bit pattern into an integer so that PutInt can store it in the same byte
// order; a plain conversion would drop the fraction.
void PutSingle(QByteArray &bytes, int offset, float value) {
  int32_t word;
  std::memcpy(&word, &value, sizeof word);
  PutInt(bytes, offset, word);
}

// A length byte, then the characters. Replacing as many bytes as the text has keeps the record's
// size, as long as the text fits behind the offset.
void PutShortText(QByteArray &bytes, int offset, const QByteArray &text) {
  bytes[offset] = char(text.size());
  bytes.replace(offset + 1, text.size(), text);
}

[[noreturn]] void Fail(int line, const QString &why) {
  throw EDosLibRecord(QStringLiteral("line %1: %2").arg(line).arg(why));
}

// Takes a decimal whole number, negative ones too; text with trailing letters or a value beyond
// int's range ends the run with the line number.
int Number(const QString &text, int line) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok)
    Fail(line, QStringLiteral("\"%1\" is not a whole number").arg(text));
  return value;
}

void Read(const QString &path, std::vector<TModel> &models, QStringList &blockNames) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw EDosLibRecord(QStringLiteral("%1 cannot be read").arg(path));
  QTextStream in(&file);
  for (int line = 1; !in.atEnd(); ++line) {
    QString text = in.readLine();
    // Everything from the first # is dropped, so no name or description can contain that
    // character. Lines left empty are skipped but still counted, which keeps the numbers in error
    // messages right.
    text = text.left(text.indexOf(QLatin1Char('#')) < 0 ? text.size() : text.indexOf(QLatin1Char('#'))).trimmed();
    if (text.isEmpty())
      continue;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString &what = words[0];
    if (what == QLatin1String("blockname")) {
      // Taken from the text and not from the split words, so spacing inside the name survives. The
      // order of these lines sets the block numbers: the first name belongs to block 1.
      blockNames << text.mid(what.size()).trimmed();
      continue;
    }
    if (what == QLatin1String("model")) {
      if (words.size() < 3 || words[2].size() != 4)
        Fail(line, QStringLiteral("a model needs a type code and a 4-character name"));
      TModel model;
      model.TypeCode = Number(words[1], line);
      model.Name = words[2].toLatin1();
      QByteArray first(DosLibRecordSize, '\0');
      // Exactly 32 characters, cut or filled with blanks, so the replace below leaves the record
      // at DosLibRecordSize. Runs of spaces between the words shrink to one.
      const QByteArray description = words.mid(3).join(QLatin1Char(' ')).toLatin1().left(32).leftJustified(32, ' ');
      first.replace(0, 32, description);
      model.Records.push_back(first);
      models.push_back(model);
      continue;
    }
    if (models.empty())
      Fail(line, QStringLiteral("\"%1\" before the first model").arg(what));
    // Block and signal lines belong to the latest model line. The reference is fetched anew for
    // each line because adding a model can move the vector's contents.
    TModel &model = models.back();
    if (what == QLatin1String("block")) {
      if (words.size() < 3 || words.size() > 9)
        Fail(line, QStringLiteral("a block takes its number, its kind and at most six values"));
      QByteArray record(DosLibRecordSize, '\0');
      // For "block 7 3 1.5" bytes 0 to 3 hold the length 3 and the text 007, the kind 3 starts at
      // byte 4 and the value 1.5 at byte 12. A sixth value would start at byte 32.
      PutShortText(record, 0, QByteArray::number(Number(words[1], line)).rightJustified(3, '0'));
      PutInt(record, 4, Number(words[2], line));
      for (int w = 3; w < words.size(); ++w) {
        bool ok = false;
        const float value = words[w].toFloat(&ok);
        if (!ok)
          Fail(line, QStringLiteral("\"%1\" is not a value").arg(words[w]));
        PutSingle(record, 12 + 4 * (w - 3), value);
      }
      model.Records.push_back(record);
    } else if (what == QLatin1String("signal")) {
      std::vector<int> signal;
      for (int w = 1; w < words.size(); ++w)
        signal.push_back(Number(words[w], line));
      // The size includes the kind itself, hence 2 and 3. The test for an empty list has to come
      // first, since signal[0] is read after it.
      if (signal.empty() || signal.size() != std::size_t(signal[0] == 1 ? 2 : 3))
        Fail(line, QStringLiteral("a signal of kind 1 takes one reference, of kind 2 two"));
      model.Signals.push_back(signal);
    } else
      Fail(line, QStringLiteral("\"%1\" is not a line of the templates").arg(what));
  }
}

void Write(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  // A short write counts as a failure too, so a full disk doesn't pass as success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw EDosLibRecord(QStringLiteral("%1 cannot be written").arg(path));
}

// The data records, each model's chained by its links, and the index of the models by type code.
void WriteLibrary(const QString &folder, const std::vector<TModel> &models) {
  QByteArray data;
  std::map<int, std::vector<std::pair<QByteArray, int>>> keys;
  for (const TModel &model : models) {
    // Record numbers start at 1, which leaves 0 free to mean the end of a chain.
    const int first = int(data.size() / DosLibRecordSize) + 1;
    keys[model.TypeCode].push_back({model.Name, first});
    for (std::size_t i = 0; i < model.Records.size(); ++i) {
      QByteArray record = model.Records[i];
      // A model of three records starting at 4 gets the links 5, 6 and 0. The link goes into a
      // copy, so the models stay as they were read.
      PutInt(record, DosLinkOffset, i + 1 < model.Records.size() ? first + int(i) + 1 : 0);
      data += record;
    }
  }
  // The first index record is the directory: for each type code, the record where its list starts
  // and its number of models. It is filled in while the lists are appended behind it.
  QByteArray index(DosIndexRecordSize, '\0');
  for (int typeCode = FirstTypeCode; typeCode <= LastTypeCode; ++typeCode) {
    const auto &list = keys[typeCode];
    // Must be taken before the list is appended. With 12 models of type 12, that type starts at
    // record 2 and fills records 2 and 3, so type 13 starts at record 4.
    PutInt(index, (typeCode - 1) * 4, int(index.size() / DosIndexRecordSize) + 1, 2);
    PutInt(index, (typeCode - 1) * 4 + 2, int(list.size()), 2);
    // Ten entries of 8 bytes to a record: the 4-character name, then the number of the model's
    // first data record. Unused entries stay zero.
    for (std::size_t n = 0; n < list.size(); n += 10) {
      QByteArray record(DosIndexRecordSize, '\0');
      for (std::size_t j = 0; j < 10 && n + j < list.size(); ++j) {
        record.replace(int(j) * 8, 4, list[n + j].first);
        PutInt(record, int(j) * 8 + 4, list[n + j].second);
      }
      index += record;
    }
  }
  Write(folder + QStringLiteral("/AVRLIB.DTA"), data);
  Write(folder + QStringLiteral("/AVRLIB.INX"), index);
}

// Record 0 is the file's header; a model's references count among its own signals and are
// stored as record numbers of the file.
void WriteSignals(const QString &folder, const std::vector<TModel> &models) {
  QByteArray file(SignalRecordSize, '\0');
  for (const TModel &model : models) {
    // The number of signals already in the file, without the header. With 5 before it, a model's
    // own signal 2 is record 7; a reference of 0 stays 0.
    const int before = int(file.size() / SignalRecordSize) - 1;
    for (const std::vector<int> &signal : model.Signals) {
      QByteArray record(SignalRecordSize, '\0');
      record[4] = char(signal[0]);
      PutShortText(record, 5, model.Name);
      const std::vector<int> offsets = signal[0] == 1 ? std::vector<int>{24} : std::vector<int>{52, 54};
      for (std::size_t r = 0; r < offsets.size(); ++r)
        PutInt(record, offsets[r], signal[r + 1] > 0 ? before + signal[r + 1] : 0, 2);
      file += record;
    }
  }
  Write(folder + QStringLiteral("/AVRLIB.SGF"), file);
}

// 102 lines of 63 characters without line ends: a title, the line that says where the list
// starts and how long it is, and the names of the blocks 1 to 100.
void WriteBlockNames(const QString &folder, QStringList names) {
  if (names.size() > BlockNames)
    throw EDosLibRecord(QStringLiteral("more than %1 block names").arg(BlockNames));
  for (int n = int(names.size()) + 1; n <= BlockNames; ++n)
    names << QStringLiteral("User-defined block %1").arg(n);
  QStringList lines{QStringLiteral("Dynamic model block names"),
                    QStringLiteral("Simulation block list =3,%1").arg(BlockNames)};
  for (const QString &name : names)
    lines << name.left(BlockNameLength);
  QByteArray bytes;
  // The last argument also cuts longer lines, so each line takes exactly 63 bytes and can be found
  // by its position alone.
  for (const QString &line : lines)
    bytes += line.toLatin1().leftJustified(BlockNameLineLength, ' ', true);
  if (lines.size() != BlockNameLines)
    throw EDosLibRecord(QStringLiteral("the block-name list has %1 lines").arg(lines.size()));
  Write(folder + QStringLiteral("/EP2.MN0"), bytes);
}

} // namespace

// Returns 2 for wrong arguments and 1 for a failure. The whole source is read before anything is
// written, so a line that Read rejects leaves the program folder untouched.
int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <avrtemplates.txt> <program folder>\n", argv[0]);
    return 2;
  }
  try {
    std::vector<TModel> models;
    QStringList blockNames;
    Read(QString::fromLocal8Bit(argv[1]), models, blockNames);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    WriteLibrary(folder, models);
    WriteSignals(folder, models);
    WriteBlockNames(folder, blockNames);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
