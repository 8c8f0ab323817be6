#include "protection/studies/coordination/ProtectionResultRows.h"

#include "network/core/ElementColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/StudyResultWriter.h"

#include <QByteArray>
#include <QtEndian>

namespace {

constexpr int FirstSummaryColumn = 3;  // REALVAL3 to REALVAL16
constexpr int ListingMissing = 58;
constexpr int CsvMissing = 59;

} // namespace

TProtectionSummaryRows::TProtectionSummaryRows(TTable &summary, TStudyResultWriter &writer)
    : FSummary(summary), FWriter(writer) {}

void TProtectionSummaryRows::EditStageRow(int stage) {
  FWriter.Key.StudyStage = stage;
  FWriter.EditSummaryRow(FSummary, 0);
}

int TProtectionSummaryRows::StoreSettingFiles(const QString &listing, const QString &csv) {
  EditStageRow(1);
  const struct {
    const QString &Name;
    const char *Field;
    int Missing;
  } files[] = {{listing, "LISTING_3", ListingMissing}, {csv, "CSVLIST_3", CsvMissing}};
  for (const auto &file : files) {
    if (file.Name.isEmpty())
      continue;
    const std::optional<QByteArray> bytes = ReadEngineResultFile(file.Name);
    if (!bytes || bytes->isEmpty()) {
      FSummary.Cancel();
      return file.Missing;
    }
    FSummary.FieldByName(QLatin1String(file.Field)).SetAsBytes(*bytes);
  }
  FSummary.Post();
  return 0;
}

void TProtectionSummaryRows::StoreSummaryResults(int stage, const galdric::TSummaryResultRec &summary) {
  EditStageRow(stage);
  for (int i = 0; i < 14; ++i)
    FSummary.FieldByName(QStringLiteral("REALVAL%1").arg(FirstSummaryColumn + i)).SetAsFloat(summary.Values[i]);
}

void TProtectionSummaryRows::StoreStageInformation(const galdric::TStageInfoRec &info) {
  FSummary.FieldByName(QStringLiteral("REALVAL17")).SetAsFloat(info.Duration);
  FSummary.FieldByName(QStringLiteral("REALVAL18")).SetAsFloat(info.FinishTime);
  FSummary.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(info.NotCleared);
}

void TProtectionSummaryRows::StoreOperatedCbs(const std::vector<galdric::TOperatedCbRec> &breakers) {
  QByteArray blob(4 + 16 * qsizetype(breakers.size()), '\0');
  qToLittleEndian<qint32>(qint32(breakers.size()), blob.data());
  char *at = blob.data() + 4;
  for (const galdric::TOperatedCbRec &cb : breakers) {
    qToLittleEndian<qint32>(cb.SwitchSeqno, at);
    qToLittleEndian<qint32>(cb.SwitchTypeCode, at + 4);
    qToLittleEndian<qint32>(cb.DeviceSeqno, at + 8);
    qToLittleEndian<float>(cb.Time, at + 12);
    at += 16;
  }
  FSummary.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
}

void TProtectionSummaryRows::PostStageRow() { FSummary.Post(); }

void TProtectionSummaryRows::StoreIsolatedBusbars(int lastStage, const TElementColl &busbars) {
  EditStageRow(lastStage);
  QByteArray blob;
  int offset = 0;
  busbars.SaveToBlob(blob, offset);
  FSummary.FieldByName(QStringLiteral("EXTRADATA2")).SetAsBytes(blob);
  FSummary.Post();
}

void TProtectionSummaryRows::StoreFileNames(const std::array<QString, 4> &names) {
  EditStageRow(1);
  const char *fields[] = {"LISTING_1", "CSVLIST_1", "LISTING_2", "CSVLIST_2"};
  for (size_t i = 0; i < names.size(); ++i)
    LoadResultFile(FSummary, names[i], QLatin1String(fields[i]));
  FSummary.Post();
}
