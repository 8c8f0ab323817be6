#include "arcflash/common/ArcFlashCommonMessages.h"

#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int DescriptionWidth = 255;

qint64 MessageKey(int group, int number) { return (static_cast<qint64>(group) << 32) | static_cast<quint32>(number); }

TTableSchema CommonMessagesSchema() {
  TTableSchema schema;
  schema.Fields = {{QStringLiteral("MessageGroup"), TFieldType::ftInteger},
                   {QStringLiteral("MessageNumber"), TFieldType::ftInteger},
                   {QStringLiteral("Description"), TFieldType::ftString, DescriptionWidth}};
  schema.KeyFieldCount = 2;
  return schema;
}

std::unique_ptr<TArcFlashCommonMessages> &Instance() {
  static std::unique_ptr<TArcFlashCommonMessages> instance;
  return instance;
}

} // namespace

TArcFlashCommonMessages::TArcFlashCommonMessages() {
  const QString path = AddTrailingBackslash(GetConfigurationFolder()) + QLatin1String(ArcFlashCommonMessagesTableName);
  if (!QFileInfo::exists(path))
    throw EArcFlashCommonMessages(QStringLiteral("Common Messages Table does not exist: ") + path);
  try {
    const QFileInfo file(path);
    TTable table(TDatabase(file.absolutePath()), file.fileName());
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
      FMessages.insert(MessageKey(table.Fields(0).AsInteger(), table.Fields(1).AsInteger()),
                       table.FieldByName(QStringLiteral("Description")).AsString());
  } catch (const std::exception &e) {
    throw EArcFlashCommonMessages(QStringLiteral("Common Messages Table is corrupted: ") + MessageOf(e));
  }
}

QString TArcFlashCommonMessages::Message(int group, int number) const {
  const auto found = FMessages.constFind(MessageKey(group, number));
  if (found != FMessages.constEnd())
    return *found;
  return QStringLiteral("<< Common Message [%1, %2] not found >>").arg(group).arg(number);
}

TArcFlashCommonMessages &EnsureArcFlashCommonMessages() {
  if (!Instance())
    Instance() = std::make_unique<TArcFlashCommonMessages>();
  return *Instance();
}

void FreeArcFlashCommonMessages() { Instance().reset(); }

QString GetArcFlashCommonMessage(int group, int number) { return EnsureArcFlashCommonMessages().Message(group, number); }

void WriteArcFlashCommonMessages(const QString &ASourcePath, const QString &ATablePath) {
  QFile source(ASourcePath);
  if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
    throw EArcFlashCommonMessages(QStringLiteral("Cannot read %1: %2").arg(ASourcePath, source.errorString()));
  const QFileInfo target(ATablePath);
  QDir().mkpath(target.absolutePath());
  const TDatabase database(target.absolutePath());
  database.CreateTable(target.fileName(), CommonMessagesSchema(), true);
  TTable table(database, target.fileName());
  table.Open();
  // One transaction for the whole table: a commit per message waits for the disk each time.
  table.StartTransaction();
  int lineNumber = 0;
  for (const QString &line : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'))) {
    ++lineNumber;
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList f = line.split(QLatin1Char('\t'));
    bool groupOk = false;
    bool numberOk = false;
    const int group = f.value(0).toInt(&groupOk);
    const int number = f.value(1).toInt(&numberOk);
    if (f.size() != 3 || !groupOk || !numberOk)
      throw EArcFlashCommonMessages(
          QStringLiteral("%1, line %2: expected group, number and text").arg(ASourcePath).arg(lineNumber));
    if (table.FindKey({group, number}))
      throw EArcFlashCommonMessages(QStringLiteral("%1, line %2: message (%3, %4) is given twice")
                                        .arg(ASourcePath)
                                        .arg(lineNumber)
                                        .arg(group)
                                        .arg(number));
    const QString text = Unescaped(f[2]);
    if (text.size() > DescriptionWidth)
      throw EArcFlashCommonMessages(QStringLiteral("%1, line %2: the text is longer than %3 characters")
                                        .arg(ASourcePath)
                                        .arg(lineNumber)
                                        .arg(DescriptionWidth));
    table.Append();
    table.FieldByName(QStringLiteral("MessageGroup")).SetAsInteger(group);
    table.FieldByName(QStringLiteral("MessageNumber")).SetAsInteger(number);
    table.FieldByName(QStringLiteral("Description")).SetAsString(text);
    table.Post();
  }
  table.Commit();
}

QString FillArcFlashMessage(QString text, std::initializer_list<QString> values) {
  for (const QString &value : values) {
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at < 0)
      break;
    text.replace(at, 2, value);
  }
  return text;
}
