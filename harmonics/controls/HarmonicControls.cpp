#include "harmonics/controls/HarmonicControls.h"

#include "components/pictures/qvDialogs.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "harmonics/controls/HarmonicChart.h"
#include "harmonics/controls/HarmonicGrid.h"
#include "harmonics/core/HarmonicData.h"
#include "office/foundation/DelimitedString.h"
#include "platform/charts/ChartAxis.h"
#include "protection/models/charts/QelChart.h"

#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QRegularExpression>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

const QString THarmonicControls::FileFilter = QStringLiteral("CSV (Comma delimited) Files (*.csv)|*.csv");

namespace {

const QString Rule = QStringLiteral("!===========================================================");
// The phases' colours: black, brown and grey.
constexpr TColor PhaseColours[3] = {0, 418463, 7105644};
constexpr double PhaseFundamentalAngles[3] = {0, -120, -240};
// At least the harmonic number and three phases of (magnitude, angle).
constexpr int MeasurementSeparators = 6;

void PlaceIn(QWidget *parent, QWidget *child) {
  if (!parent)
    return;
  QLayout *layout = parent->layout();
  if (!layout)
    layout = new QVBoxLayout(parent);
  layout->addWidget(child);
}

QStringList ReadTextLines(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw EHarmonicControls(QStringLiteral("Unable to read %1: %2").arg(fileName, file.errorString()));
  QStringList lines;
  QTextStream stream(&file);
  while (!stream.atEnd())
    lines << stream.readLine();
  return lines;
}

double WrappedAngle(double degrees) { return degrees - 360 * std::floor(degrees / 360); }

} // namespace

// --- THarmonicControls ---

THarmonicControls::THarmonicControls(QWidget *chartParent, THarmonicGrid *grid, std::unique_ptr<THarmonicData> loaded)
    : FGrid(grid), FLoaded(std::move(loaded)) {
  FChart = new THarmonicChart(chartParent, 0, 0, 0, 0, QString(), QStringLiteral("Time (pu)"),
                              QStringLiteral("Y-Axis Label"), 1, 1, false, false);
  FChart->TitleColour = Qt::red;
  PlaceIn(chartParent, FChart);
  PlaceIn(grid->parentWidget(), grid);
}

THarmonicControls::~THarmonicControls() {
  delete FGrid.data();
  delete FChart.data();
}

THarmonicGrid &THarmonicControls::Grid() const { return *FGrid; }

THarmonicChart &THarmonicControls::Chart() const { return *FChart; }

void THarmonicControls::LoadFromRecord(TDataSet &row) {
  FLoaded->LoadFromRecord(row);
  FGrid->LoadFromRecord(row);
}

void THarmonicControls::SaveToRecord(TDataSet &row) const { FGrid->Spectrum().SaveToRecord(row); }

bool THarmonicControls::HasChanged() const { return FGrid->Spectrum().IsDifferent(*FLoaded); }

void THarmonicControls::SetEditable(bool editable) { FGrid->SetEditable(editable); }

void THarmonicControls::Clear() {
  FGrid->Spectrum().Clear();
  FGrid->Refresh();
}

int THarmonicControls::Count() const { return FGrid->Spectrum().Count(); }

QStringList THarmonicControls::EntryFields(int index) const {
  const THarmonicData &spectrum = FGrid->Spectrum();
  QStringList fields{FGrid->WholeHarmonicNumbers() ? QString::number(qRound(spectrum.Harmonic(index)))
                                                                 : FloatToGeneral5(spectrum.Harmonic(index))};
  for (int p = 0; p < spectrum.Pairs(); ++p)
    fields << FloatToGeneral5(spectrum.Magnitude(index, p)) << FloatToGeneral5(spectrum.Angle(index, p));
  return fields;
}

QStringList THarmonicControls::ExportLines() const {
  QStringList lines{Rule, ExportHeading(), QStringLiteral("! Each line represents a single Harmonic and consists of..."),
                    ExportFields(), Rule};
  for (int i = 0; i < Count(); ++i)
    lines << EntryFields(i).join(ListSeparator());
  return lines;
}

void THarmonicControls::ExportToFile(const QString &fileName) const { WriteChartLines(fileName, ExportLines()); }

void THarmonicControls::ExportToCsv() {
  ExportChartLines(FGrid, QStringLiteral("Export Harmonic Data"), QString(), ExportLines());
}

void THarmonicControls::ImportFromFile() {
  TqvOpenDialog dialog(FGrid);
  dialog.SetTitle(QStringLiteral("Import Harmonic Data"));
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFilter(FileFilter);
  if (dialog.Execute())
    ImportFile(dialog.FileName());
}

void THarmonicControls::ImportFile(const QString &fileName) {
  // Read before the spectrum is emptied: a file that cannot be read costs nothing.
  const bool measurement = fileName.endsWith(QStringLiteral(".txt"), Qt::CaseSensitive);
  const QStringList lines = measurement ? ReadMeasurementFile(fileName) : ReadTextLines(fileName);
  Clear();
  TDelimitedString fields;
  fields.SetDelimiter(ListSeparator());
  fields.SetTextQualifier(QLatin1Char('"'));
  try {
    for (const QString &line : lines) {
      const QString trimmed = line.trimmed();
      if (trimmed.startsWith(QLatin1Char('!')))
        continue;
      fields.SetText(trimmed);
      if (fields.Count() == FGrid->ColCount())
        AddEntryFromFields(fields);
    }
  } catch (...) {
    FGrid->Refresh();
    throw;
  }
  FGrid->Refresh();
}

QStringList THarmonicControls::ReadMeasurementFile(const QString &fileName) const {
  throw EHarmonicControls(
      QStringLiteral("The file %1 is a measurement file, which holds no harmonic current-injection data.")
          .arg(fileName));
}

// --- THarmonicControls_CI ---

THarmonicControls_CI::THarmonicControls_CI(QWidget *gridParent, QWidget *chartParent)
    : THarmonicControls(chartParent, new THarmonicGrid_CI(gridParent), std::make_unique<THarmonicData_CI>()) {}

THarmonicGrid_CI &THarmonicControls_CI::GridCI() const { return static_cast<THarmonicGrid_CI &>(Grid()); }

void THarmonicControls_CI::UpdateChart(double fundamentalMagnitude, double fundamentalAngle) {
  THarmonicChart &chart = Chart();
  chart.Clear();
  chart.Title.clear();
  auto source = THarmonicResults::CreateFromSpectrum(HarmonicCurrentSourceCode, UnnamedSpectrum);
  const THarmonicData &spectrum = Grid().Spectrum();
  const double f = fundamentalMagnitude;
  if (spectrum.Count() == 0 || spectrum.Harmonic(0) != 1) {
    if (f == 0)
      chart.Title = QStringLiteral("*** No fundamental has been defined ***");
    else
      source->Spectrum().AddEntry(1, float(f), float(f / 1000), 100, float(fundamentalAngle));
  }
  for (int i = 0; i < spectrum.Count(); ++i) {
    const float m = spectrum.Magnitude(i, 0);
    source->Spectrum().AddEntry(float(spectrum.Harmonic(i)), m, m / 1000, f == 0 ? 0 : float(m / f * 100),
                                spectrum.Angle(i, 0));
  }
  chart.AddCopy(*source, ProgramSettings.GraphLineColours[0], 0);
}

void THarmonicControls_CI::SetMagnitudeCaption(const QString &text) {
  Grid().SetCellText(1, 0, text);
  Grid().setColumnWidth(1, std::max(Grid().columnWidth(1), Grid().GetTextColWidth(text)));
  Chart().LeftAxis().Title = text;
  Chart().update();
}

void THarmonicControls_CI::SetAngleCaption(const QString &text) {
  Grid().SetCellText(2, 0, text);
  Grid().setColumnWidth(2, std::max(Grid().columnWidth(2), Grid().GetTextColWidth(text)));
}

void THarmonicControls_CI::ReloadFromRecord(TDataSet &row) { Grid().LoadFromRecord(row); }

void THarmonicControls_CI::ShiftAngles(double degrees) {
  THarmonicData_CI &spectrum = GridCI().Data();
  for (int i = 0; i < spectrum.Count(); ++i) {
    const double harmonic = spectrum.Harmonic(i);
    spectrum.ChangeEntry(i, float(harmonic), spectrum.Magnitude(i, 0),
                         float(WrappedAngle(spectrum.Angle(i, 0) + degrees * harmonic)));
  }
  Grid().Refresh();
}

void THarmonicControls_CI::AddEntryFromFields(const TDelimitedString &fields) {
  GridCI().Data().AddEntry(float(fields.GetFloatField(0)), float(fields.GetFloatField(1)),
                           float(fields.GetFloatField(2)));
}

QString THarmonicControls_CI::ExportHeading() const { return QStringLiteral("! Harmonic current injection data."); }

QString THarmonicControls_CI::ExportFields() const { return QStringLiteral("!    Number, Magnitude, Angle"); }

// --- THarmonicControls_MV ---

THarmonicControls_MV::THarmonicControls_MV(QWidget *gridParent, QWidget *chartParent)
    : THarmonicControls(chartParent, new THarmonicGrid_MV(gridParent), std::make_unique<THarmonicData_MV>()) {
  Chart().LeftAxis().Title = QStringLiteral("Voltage (% of Fundamental)");
}

const THarmonicData_MV &THarmonicControls_MV::GetData() const {
  return static_cast<THarmonicGrid_MV &>(Grid()).Data();
}

void THarmonicControls_MV::UpdateChart() {
  THarmonicChart &chart = Chart();
  chart.Clear();
  const THarmonicData &spectrum = Grid().Spectrum();
  for (int p = 0; p < 3; ++p) {
    auto phase = THarmonicResults::CreateFromSpectrum(MeasuredVoltageL1Code + p, QStringLiteral("Phase L%1").arg(p + 1));
    phase->Spectrum().AddEntry(1, 100, 100, 100, float(PhaseFundamentalAngles[p]));
    for (int i = 0; i < spectrum.Count(); ++i) {
      const float m = spectrum.Magnitude(i, p);
      phase->Spectrum().AddEntry(float(spectrum.Harmonic(i)), m, m, m, spectrum.Angle(i, p));
    }
    chart.AddCopy(*phase, PhaseColours[p], 0);
  }
}

void THarmonicControls_MV::AddEntryFromFields(const TDelimitedString &fields) {
  static_cast<THarmonicGrid_MV &>(Grid())
      .Data()
      .AddEntry(fields.GetIntField(0), float(fields.GetFloatField(1)), float(fields.GetFloatField(2)),
                float(fields.GetFloatField(3)), float(fields.GetFloatField(4)), float(fields.GetFloatField(5)),
                float(fields.GetFloatField(6)));
}

QString THarmonicControls_MV::ExportHeading() const {
  return QStringLiteral("! Harmonic measured voltage distortion data.");
}

QString THarmonicControls_MV::ExportFields() const {
  return QStringLiteral("!    Number, A phase Magnitude, A phase Angle, B phase Magnitude, B phase Angle, C phase "
                        "Magnitude, C phase Angle");
}

QString MeasurementLineFields(const QString &line) {
  const QStringList values =
      QString(line).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().split(QRegularExpression(QStringLiteral(" +")));
  const QString separator(ListSeparator());
  QStringList fields;
  if (values.size() == 1) {
    fields << values.front();
  } else {
    fields << QString::number(int(std::trunc(values.front().toDouble())));
    for (qsizetype i = 1; i < values.size(); ++i)
      fields << values[i] << QStringLiteral("0");
  }
  QString rebuilt = fields.join(separator);
  while (rebuilt.count(separator) < MeasurementSeparators)
    rebuilt += separator + QStringLiteral("0");
  return rebuilt;
}

QStringList THarmonicControls_MV::ReadMeasurementFile(const QString &fileName) const {
  const QStringList lines = ReadTextLines(fileName);
  qsizetype first = 0;
  while (first < lines.size() && lines[first].contains(QLatin1Char(':')))
    ++first;
  first += 2;
  QStringList rebuilt;
  for (qsizetype i = first; i < lines.size(); ++i)
    if (!lines[i].trimmed().isEmpty())
      rebuilt << MeasurementLineFields(lines[i]);
  return rebuilt;
}
