#include "netdb/SampleNetwork.h"

#include "netdb/core/NetworkTableSet.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

// One table of the sample being written: its file, its shape and the columns of its rows.
struct TSampleTable {
  QString FileName;
  TTableSchema Schema;
  std::unique_ptr<TTable> Table;
  QStringList Columns;
};

struct TSampleReader {
  TSampleReader(QString source, QString folder) : Source(std::move(source)), Folder(std::move(folder)) {}

  QString Source;
  QString Folder;
  QString DatabaseName;
  QString LibraryName;
  std::map<QString, TSampleTable> Tables; // by section code
  TSampleTable *Current = nullptr;
  int LineNo = 0;

  [[noreturn]] void Fail(const QString &text) const {
    throw ESampleNetwork(QStringLiteral("%1:%2: %3").arg(Source).arg(LineNo).arg(text));
  }

  std::optional<std::pair<QString, TTableSchema>> SectionTable(const QString &code) const {
    if (code == QLatin1String("KT") || code == QLatin1String("LD")) {
      if (LibraryName.isEmpty())
        Fail(QStringLiteral("the library tables come before any \"Library\" line names the library"));
      TTableSchema schema = code == QLatin1String("KT") ? LibraryKeyTableSchema() : LibraryDataTableSchema();
      if (code == QLatin1String("KT"))
        schema.Indexes = LibraryKeyIndexes();
      return std::make_pair(LibraryName + QLatin1Char('_') + code + QStringLiteral(".DB"), schema);
    }
    const std::optional<TNetworkTableKind> kind = NetworkTableKindFromCode(code);
    if (!kind)
      return std::nullopt;
    if (DatabaseName.isEmpty())
      Fail(QStringLiteral("the network tables come before any \"Database\" line names the database"));
    return std::make_pair(DatabaseName + QLatin1Char('_') + code + QStringLiteral(".DB"), NetworkTableSchema(*kind));
  }

  void StartSection(const QString &code) {
    auto found = Tables.find(code);
    if (found != Tables.end())
      Fail(QStringLiteral("the section [%1] is given twice").arg(code));
    const auto table = SectionTable(code);
    if (!table)
      Fail(QStringLiteral("[%1] is not a table of a network database or a library").arg(code));
    TSampleTable &t = Tables[code];
    t.FileName = table->first;
    t.Schema = table->second;
    Current = &t;
  }

  void ReadColumns(const QStringList &names) {
    for (const QString &name : names) {
      const bool known = std::any_of(Current->Schema.Fields.begin(), Current->Schema.Fields.end(),
                                     [&](const TFieldDef &f) { return f.Name.compare(name, Qt::CaseInsensitive) == 0; });
      if (!known)
        Fail(QStringLiteral("the table %1 has no column \"%2\"").arg(Current->FileName, name));
    }
    Current->Columns = names;
    const TDatabase db(Folder);
    db.CreateTable(Current->FileName, Current->Schema, true);
    Current->Table = std::make_unique<TTable>(db, Current->FileName);
    Current->Table->Open();
  }

  // Each item is 32 bits: an integer, or a single-precision real when it has a decimal point or an
  // exponent; "n*item" gives the item n times.
  static std::optional<QByteArray> IntegerBlob(const QString &text) {
    QByteArray bytes;
    for (const QString &given : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      bool ok = true;
      int repeat = 1;
      QString item = given;
      if (const qsizetype star = given.indexOf(QLatin1Char('*')); star >= 0) {
        repeat = given.left(star).toInt(&ok);
        item = given.mid(star + 1);
        if (!ok || repeat < 1)
          return std::nullopt;
      }
      char le[4];
      if (item.contains(QLatin1Char('.')) || item.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        const float value = item.toFloat(&ok);
        qToLittleEndian<float>(value, le);
      } else {
        const qint32 value = item.toInt(&ok);
        qToLittleEndian<qint32>(value, le);
      }
      if (!ok)
        return std::nullopt;
      for (int n = 0; n < repeat; ++n)
        bytes.append(le, 4);
    }
    return bytes;
  }

  void SetValue(TField &field, const TFieldDef &def, const QString &text) const {
    bool ok = true;
    switch (def.Type) {
    case TFieldType::ftString:
      if (def.Width > 0 && text.size() > def.Width)
        Fail(QStringLiteral("%1 \"%2\" is longer than its %3 characters").arg(def.Name, text).arg(def.Width));
      field.SetAsString(text);
      return;
    case TFieldType::ftMemo:
      field.SetAsString(text);
      return;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
      const int value = text.toInt(&ok);
      if (ok)
        field.SetAsInteger(value);
      break;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      const double value = text.toDouble(&ok);
      if (ok)
        field.SetAsFloat(value);
      break;
    }
    case TFieldType::ftBoolean:
      ok = text == QLatin1String("0") || text == QLatin1String("1");
      if (ok)
        field.SetAsBoolean(text == QLatin1String("1"));
      break;
    case TFieldType::ftDate: {
      const QDate day = QDate::fromString(text, Qt::ISODate);
      ok = day.isValid();
      if (ok)
        field.SetAsDate(day);
      break;
    }
    case TFieldType::ftBlob: {
      const std::optional<QByteArray> bytes = IntegerBlob(text);
      ok = bytes.has_value();
      if (ok)
        field.SetAsBytes(*bytes);
      break;
    }
    default:
      Fail(QStringLiteral("%1 cannot be given in the text").arg(def.Name));
    }
    if (!ok)
      Fail(QStringLiteral("%1 \"%2\" is not a value of its type").arg(def.Name, text));
  }

  void ReadRow(const QStringList &values) {
    if (values.size() != Current->Columns.size())
      Fail(QStringLiteral("the row has %1 values where %2 has %3 columns")
               .arg(values.size())
               .arg(Current->FileName)
               .arg(Current->Columns.size()));
    TTable &table = *Current->Table;
    table.Append();
    for (int i = 0; i < Current->Schema.KeyFieldCount; ++i)
      table.Fields(i).SetAsInteger(0);
    for (qsizetype i = 0; i < values.size(); ++i) {
      if (values[i].isEmpty())
        continue;
      TField &field = table.FieldByName(Current->Columns[i]);
      SetValue(field, Current->Schema.Fields[size_t(field.Index())], values[i]);
    }
    try {
      table.Post();
    } catch (const std::exception &e) {
      table.Cancel();
      Fail(QStringLiteral("the row cannot be written: %1").arg(MessageOf(e)));
    }
  }

  void ReadDirective(const QStringList &cells) {
    if (cells.size() != 2 || cells[1].isEmpty())
      Fail(QStringLiteral("\"%1\" takes one name").arg(cells[0]));
    QString &name = cells[0] == QLatin1String("Database") ? DatabaseName : LibraryName;
    if (!name.isEmpty())
      Fail(QStringLiteral("\"%1\" is given twice").arg(cells[0]));
    name = cells[1];
  }

  void ReadLine(const QString &line) {
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      return;
    const QStringList cells = line.split(QLatin1Char('\t'));
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
      StartSection(line.mid(1, line.size() - 2));
    else if (!Current && (cells[0] == QLatin1String("Database") || cells[0] == QLatin1String("Library")))
      ReadDirective(cells);
    else if (!Current)
      Fail(QStringLiteral("a row stands before any [table] section"));
    else if (!Current->Table)
      ReadColumns(cells);
    else
      ReadRow(cells);
  }

  void Read() {
    QFile file(Source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
      throw ESampleNetwork(QStringLiteral("%1 cannot be read").arg(Source));
    QTextStream in(&file);
    while (!in.atEnd()) {
      ++LineNo;
      ReadLine(in.readLine());
    }
  }

  // A network database has all eight tables and a library both of its own, whether or not
  // the text gives rows for them.
  void AddEmptyTables() {
    QStringList codes;
    if (!DatabaseName.isEmpty())
      for (TNetworkTableKind kind : NetworkTableKinds)
        codes << NetworkTableKindCode(kind);
    if (!LibraryName.isEmpty())
      codes << QStringLiteral("KT") << QStringLiteral("LD");
    for (const QString &code : codes)
      if (Tables.find(code) == Tables.end()) {
        StartSection(code);
        ReadColumns({});
      }
  }

  void CloseAll() {
    for (auto &[code, t] : Tables)
      t.Table.reset();
  }
  void DeleteAll() {
    CloseAll();
    const TDatabase db(Folder);
    for (const auto &[code, t] : Tables)
      db.DeleteTable(t.FileName);
  }
};

} // namespace

void WriteSampleNetwork(const QString &sourcePath, const QString &folder) {
  QDir().mkpath(folder);
  TSampleReader reader(sourcePath, folder);
  try {
    reader.Read();
    reader.AddEmptyTables();
    reader.CloseAll();
  } catch (...) {
    reader.DeleteAll();
    throw;
  }
}
