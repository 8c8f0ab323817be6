#include "harmonics/studies/BusHarmImpedanceColl.h"

#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/ElementTypes.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/results/HarmImpedanceBlob.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "studies/ElementReaders.h"

#include <QProgressBar>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTextStream>

#include <algorithm>

namespace {

QString TableOf(TNetworkTableKind kind, int networkId, int stateId = 0) {
  return SqlIdentifier(WorkingTableName(kind, networkId, stateId));
}

// The query of one study's rows, its key bound.
void BindStudy(TQuery &query, int networkId, int stateId, int studySeq) {
  query.ParamByName(QStringLiteral("NID")).SetAsInteger(networkId);
  query.ParamByName(QStringLiteral("SID")).SetAsInteger(stateId);
  query.ParamByName(QStringLiteral("STYPE")).SetAsInteger(stHarmonicImpedance);
  query.ParamByName(QStringLiteral("SSEQ")).SetAsInteger(studySeq);
}

// Stands the query on the study's row of a set-up or summary table, the columns given, the
// conditions given ahead of the study's key. Raises naming the row when there is none.
void OpenStudyRow(TQuery &query, const QString &columns, const QString &table, const QString &conditions,
                  int networkId, int stateId, int studySeq, const QString &row) {
  query.SetSQL({QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table,
                QStringLiteral("WHERE ") + conditions +
                    QStringLiteral("(RECTYPE=0) AND (NETID=:NID) AND (STATEID=:SID) AND (STUDYTYPE=:STYPE) AND (STUDYSEQ=:SSEQ)")});
  BindStudy(query, networkId, stateId, studySeq);
  query.Open();
  if (query.IsEmpty())
    throw EBusHarmImpedanceColl(QStringLiteral("The %1 of harmonic impedance study %2 cannot be found.").arg(row).arg(studySeq));
  query.First();
}

// The bar moves where the user sees it without letting other events in, which could close
// the window that owns the collection while it loads: a progress bar repaints itself at once
// whenever what it shows changes.
void StepBar(QProgressBar &bar) { bar.setValue(bar.value() + 1); }

bool NameOrder(const TBusHarmImpedance &a, const TBusHarmImpedance &b) {
  if (a.RatedKv != b.RatedKv)
    return a.RatedKv > b.RatedKv;
  if (const int byName = NaturalCompareText(a.UpperName, b.UpperName); byName != 0)
    return byName < 0;
  return a.SeqNo < b.SeqNo;
}

} // namespace

bool TResonanceColl::Contains(float AHarmonic) const {
  return std::binary_search(FHarmonics.begin(), FHarmonics.end(), AHarmonic);
}

void TResonanceColl::Add(float AHarmonic) {
  const auto at = std::lower_bound(FHarmonics.begin(), FHarmonics.end(), AHarmonic);
  if (at != FHarmonics.end() && *at == AHarmonic)
    throw EBusHarmImpedanceColl(QStringLiteral("The resonance at Harmonic [") + FloatToGeneral5(AHarmonic) +
                                QStringLiteral("] has already been specified. Duplicates are not allowed."));
  FHarmonics.insert(at, AHarmonic);
}

bool IsBusbarDisconnected(const TBusHarmImpedance &ABusbar) {
  return FloatLessOrEqual(ABusbar.MinMagnitude, 0) || FloatLessOrEqual(ABusbar.MaxMagnitude, 0);
}

TBusHarmImpedanceColl::TBusHarmImpedanceColl(int AN) : FN(AN) {}

TBusHarmImpedanceColl::~TBusHarmImpedanceColl() = default;

TBusHarmImpedance *TBusHarmImpedanceColl::GetItem(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)].get() : nullptr;
}

TImpedanceSettings ReadImpedanceStudySettings(int ANetworkId, int ADataStateId, int AStudySeq) {
  TQuery query(WorkingDBAlias);
  OpenStudyRow(query, QStringLiteral("*"), TableOf(TNetworkTableKind::SS, ANetworkId, ADataStateId), QString(), ANetworkId,
               ADataStateId, AStudySeq, QStringLiteral("set-up"));
  return ReadImpedanceSettings(query);
}

void TBusHarmImpedanceColl::ReadSettings(int ANetworkId, int ADataStateId, int AStudySeq) {
  const TImpedanceSettings settings = ReadImpedanceStudySettings(ANetworkId, ADataStateId, AStudySeq);
  FConvertToOhms = settings.OutputUnits != ImpedancePerUnit;
  FHarmonicMin = float(settings.HarmonicMin);
  FHarmonicMax = float(settings.HarmonicMax);
  FHarmonicInterval = float(settings.HarmonicInterval);
}

float TBusHarmImpedanceColl::ReadBasePower(int ANetworkId, int ADataStateId) const {
  TQuery query(WorkingDBAlias);
  query.SetSQL({QStringLiteral("SELECT BASE FROM ") + TableOf(TNetworkTableKind::NT, ANetworkId),
                QStringLiteral("WHERE (RECTYPE=2) AND (STATEID=:SID)")});
  query.ParamByName(QStringLiteral("SID")).SetAsInteger(ADataStateId);
  query.Open();
  if (query.IsEmpty())
    throw EBusHarmImpedanceColl(QStringLiteral("The data state's base power cannot be found."));
  query.First();
  return float(query.FieldByName(QStringLiteral("BASE")).AsFloat());
}

void TBusHarmImpedanceColl::ReadHarmonics(int ANetworkId, int ADataStateId, int AStudySeq) {
  TQuery query(WorkingDBAlias);
  OpenStudyRow(query, QStringLiteral("EXTRADATA1"), TableOf(TNetworkTableKind::SR, ANetworkId, ADataStateId),
               QStringLiteral("(STUDYSTAGE=0) AND "), ANetworkId, ADataStateId, AStudySeq, QStringLiteral("summary"));
  FHarmonics.assign(size_t(std::max(FN, 0)), 0.0f);
  int offset = 0;
  ReadSinglesFromBlob(query.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), FN, FHarmonics.data(), offset);
}

void TBusHarmImpedanceColl::FindResonances(TBusHarmImpedance &ABusbar) const {
  // A resonance is a point after which the magnitude falls while it did not fall into it;
  // the first point counts when the curve falls from it.
  int previousSign = 0;
  for (int i = 1; i < FN; ++i) {
    const float rise = ABusbar.Pairs[size_t(i)].Magnitude - ABusbar.Pairs[size_t(i - 1)].Magnitude;
    const int sign = rise > 0 ? 1 : rise < 0 ? -1 : 0;
    const float harmonic = FHarmonics[size_t(i - 1)];
    if (sign == -1 && previousSign != -1 && !ABusbar.Resonances.Contains(harmonic))
      ABusbar.Resonances.Add(harmonic);
    previousSign = sign;
  }
}

void TBusHarmImpedanceColl::Load(int ANetworkId, int ADataStateId, int AStudySeq, QProgressBar *AProgressBar) {
  if (!AProgressBar)
    throw EBusHarmImpedanceColl(QStringLiteral("TBusHarmImpedanceColl.Load: AProgressBar must be assigned."));
  FItems.clear();
  AProgressBar->setValue(0);
  AProgressBar->show();
  const auto hideBar = qScopeGuard([AProgressBar] { AProgressBar->hide(); });
  AProgressBar->repaint();
  ReadSettings(ANetworkId, ADataStateId, AStudySeq);
  const float base = FConvertToOhms ? ReadBasePower(ANetworkId, ADataStateId) : 1.0f;
  ReadHarmonics(ANetworkId, ADataStateId, AStudySeq);

  TQuery query(WorkingDBAlias);
  // A deleted busbar keeps its data row beside the live one: only the live row names it.
  query.SetSQL({QStringLiteral("SELECT ed.ELEMENT_NAME, ed.") + QLatin1String(BusbarRatedKvColumn) +
                    QStringLiteral(" AS RATEDKV, er.SEQNO, er.EXTRADATA"),
                QStringLiteral("FROM ") + TableOf(TNetworkTableKind::ED, ANetworkId, ADataStateId) +
                    QStringLiteral(" ed INNER JOIN ") + TableOf(TNetworkTableKind::ER, ANetworkId, ADataStateId) +
                    QStringLiteral(" er ON (ed.NETID = er.NETID) AND (ed.TYPECODE = er.TYPECODE) AND (ed.SEQNO = er.SEQNO)"),
                QStringLiteral("WHERE (ed.RECTYPE=0) AND (er.RECTYPE=0) AND (er.NETID=:NID) AND (er.STATEID=:SID)"),
                QStringLiteral("AND (er.STUDYTYPE=:STYPE) AND (er.STUDYSEQ=:SSEQ) AND (er.TYPECODE=:TC)")});
  BindStudy(query, ANetworkId, ADataStateId, AStudySeq);
  query.ParamByName(QStringLiteral("TC")).SetAsInteger(tcBusbar);
  query.Open();
  AProgressBar->setMaximum(std::max(1, query.RecordCount()));
  const TField &name = query.FieldByName(QStringLiteral("ELEMENT_NAME"));
  const TField &kv = query.FieldByName(QStringLiteral("RATEDKV"));
  const TField &seqNo = query.FieldByName(QStringLiteral("SEQNO"));
  const TField &curve = query.FieldByName(QStringLiteral("EXTRADATA"));
  FItems.reserve(size_t(query.RecordCount()));
  for (query.First(); !query.Eof(); query.Next()) {
    auto busbar = std::make_unique<TBusHarmImpedance>(FN);
    int offset = 0;
    ReadImpedancePairsFromBlob(curve.AsBytes(), FN, busbar->Pairs.data(), offset);
    busbar->ElementName = name.AsString();
    busbar->UpperName = busbar->ElementName.toUpper();
    busbar->SeqNo = seqNo.AsInteger();
    busbar->RatedKv = float(kv.AsFloat());
    if (FConvertToOhms) {
      const float scale = busbar->RatedKv * busbar->RatedKv / base;
      for (TImpedancePair &pair : busbar->Pairs)
        pair.Magnitude *= scale;
    }
    if (FN > 0) {
      const auto [least, most] = std::minmax_element(busbar->Pairs.begin(), busbar->Pairs.end(),
                                                     [](const auto &a, const auto &b) { return a.Magnitude < b.Magnitude; });
      busbar->MinMagnitude = least->Magnitude;
      busbar->MaxMagnitude = most->Magnitude;
    }
    FindResonances(*busbar);
    FItems.push_back(std::move(busbar));
    StepBar(*AProgressBar);
  }
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) { return NameOrder(*a, *b); });
}

QStringList TBusHarmImpedanceColl::CsvLines(const TPointValue &AValue, const std::function<void()> &ALineDone) const {
  const QChar separator = ListSeparator();
  QStringList lines;
  QString heading = QStringLiteral("\"Harmonic No.\"");
  for (int k = 0; k < FN; ++k)
    heading += separator + FormatRealTrimmed(3, FHarmonics[size_t(k)]);
  lines << heading;
  if (ALineDone)
    ALineDone();
  for (const auto &busbar : FItems) {
    QString line = QLatin1Char('\'') + QString(busbar->ElementName).replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
    for (int k = 0; k < int(busbar->Pairs.size()); ++k) {
      line += separator;
      if (const std::optional<float> value = AValue(busbar->Pairs[size_t(k)], k))
        line += FloatToGeneral5(*value);
    }
    lines << line;
    if (ALineDone)
      ALineDone();
  }
  return lines;
}

QStringList TBusHarmImpedanceColl::CsvLines(const std::function<float(const TImpedancePair &)> &AValue) const {
  return CsvLines(
      TPointValue([&AValue](const TImpedancePair &APair, int) { return std::optional<float>(AValue(APair)); }));
}

void TBusHarmImpedanceColl::ExportCsv(const QString &ADefaultFileName, QProgressBar *AProgressBar,
                                      const TPointValue &AValue) {
  TqvSaveDialog dialog;
  dialog.SetFilter(QStringLiteral("CSV (Comma delimited) File (*.csv)|*.csv"));
  dialog.SetFilterIndex(1);
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFileName(ADefaultFileName);
  if (!dialog.Execute())
    return;
  WriteCsv(dialog.FileName(), AProgressBar, AValue);
  ShowExportComplete(dialog.FileName());
}

void TBusHarmImpedanceColl::WriteCsv(const QString &AFileName, QProgressBar *AProgressBar,
                                     const TPointValue &AValue) const {
  if (AProgressBar) {
    AProgressBar->setRange(0, Count() + 1);
    AProgressBar->setValue(0);
    AProgressBar->show();
  }
  const auto hideBar = qScopeGuard([AProgressBar] {
    if (AProgressBar)
      AProgressBar->hide();
  });
  const QStringList lines = CsvLines(AValue, [AProgressBar] {
    if (AProgressBar)
      StepBar(*AProgressBar);
  });
  QSaveFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    throw EBusHarmImpedanceColl(QStringLiteral("The file ") + AFileName + QStringLiteral(" cannot be written: ") +
                                file.errorString());
  QTextStream out(&file);
  for (const QString &line : lines)
    out << line << '\n';
  out.flush();
  if (out.status() != QTextStream::Ok || !file.commit())
    throw EBusHarmImpedanceColl(QStringLiteral("The file ") + AFileName + QStringLiteral(" cannot be written."));
}

void TBusHarmImpedanceColl::ExportMagnitudes(QProgressBar *AProgressBar) {
  ExportCsv(QStringLiteral("ImpedanceMagnitude"), AProgressBar, HarmonicCsvMagnitude);
}

void TBusHarmImpedanceColl::ExportAngles(QProgressBar *AProgressBar) {
  ExportCsv(QStringLiteral("ImpedanceAngle"), AProgressBar, HarmonicCsvAngle);
}
