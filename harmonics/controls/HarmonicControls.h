#pragma once

#include "platform/base/Exception.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class TDataSet;
class TDelimitedString;
class THarmonicChart;
class THarmonicData;
class THarmonicData_MV;
class THarmonicGrid;
class THarmonicGrid_CI;
class THarmonicGrid_MV;

KAVRO_EXCEPTION(EHarmonicControls, Exception)

// Ties a spectrum grid and its waveform chart to a harmonic library data row, and reads
// and writes the spectrum as CSV. Each kind makes the grid of its spectrum; the grid and
// the chart live on the parents given and go with the controller.
class THarmonicControls {
public:
  static const QString FileFilter;
  virtual ~THarmonicControls();

  // Loads the kept copy and the grid's spectrum from the row's EXTRADATA1 and shows it.
  void LoadFromRecord(TDataSet &row);
  // Writes the grid's spectrum into the row, which must be in edit or insert state.
  void SaveToRecord(TDataSet &row) const;
  // Whether the grid's spectrum differs from the one last loaded.
  bool HasChanged() const;
  void SetEditable(bool editable);
  void Clear();
  int Count() const;
  // Asks for a file and writes the spectrum into it.
  void ExportToCsv();
  // Asks for a file and replaces the spectrum with its lines. An invalid or duplicate
  // harmonic stops the reading with the spectrum's error; the entries read before it stay.
  void ImportFromFile();
  // Replaces the spectrum with the file's lines, as ImportFromFile does after its dialog.
  void ImportFile(const QString &fileName);
  virtual void ExportToFile(const QString &fileName) const;
  // The lines of an exported file: a "!" header, then one line per entry.
  QStringList ExportLines() const;
  // Adds an entry from the fields of one line of a file.
  virtual void AddEntryFromFields(const TDelimitedString &fields) = 0;
  // The lines a measurement file of the kind stands for, in the layout of an exported file.
  virtual QStringList ReadMeasurementFile(const QString &fileName) const;

  THarmonicGrid &Grid() const;
  THarmonicChart &Chart() const;

protected:
  THarmonicControls(QWidget *chartParent, THarmonicGrid *grid, std::unique_ptr<THarmonicData> loaded);
  // The second header line of an exported file and the fourth, naming the fields.
  virtual QString ExportHeading() const = 0;
  virtual QString ExportFields() const = 0;
  // The entry at the index as the fields of a line.
  QStringList EntryFields(int index) const;

private:
  QPointer<THarmonicGrid> FGrid;
  QPointer<THarmonicChart> FChart;
  std::unique_ptr<THarmonicData> FLoaded;
};

// A harmonic current-injection spectrum: harmonic number, magnitude and angle per line.
class THarmonicControls_CI : public THarmonicControls {
public:
  THarmonicControls_CI(QWidget *gridParent, QWidget *chartParent);
  THarmonicGrid_CI &GridCI() const;
  // Draws the waveform of the spectrum over a fundamental of the magnitude and angle
  // (degrees), unless the spectrum holds harmonic 1 itself.
  void UpdateChart(double fundamentalMagnitude, double fundamentalAngle);
  void SetMagnitudeCaption(const QString &text);
  void SetAngleCaption(const QString &text);
  // The grid alone reloads from the row; the kept copy stays.
  void ReloadFromRecord(TDataSet &row);
  // Every angle becomes angle + shift x harmonic number, brought into 0 to 360 by whole turns.
  void ShiftAngles(double degrees);
  void AddEntryFromFields(const TDelimitedString &fields) override;

protected:
  QString ExportHeading() const override;
  QString ExportFields() const override;
};

// A measured voltage-distortion spectrum: harmonic number and the magnitude and angle of
// each phase per line; measurement text files are converted on reading.
class THarmonicControls_MV : public THarmonicControls {
public:
  THarmonicControls_MV(QWidget *gridParent, QWidget *chartParent);
  // Draws the three phases' waveforms over fundamentals of 100 at 0, -120 and -240 degrees.
  void UpdateChart();
  const THarmonicData_MV &GetData() const;
  void AddEntryFromFields(const TDelimitedString &fields) override;
  // The lines after the leading ":" lines and two more, each rebuilt from its blank-separated
  // values: the whole harmonic number, then each value with an angle 0, at least three
  // phases.
  QStringList ReadMeasurementFile(const QString &fileName) const override;

protected:
  QString ExportHeading() const override;
  QString ExportFields() const override;
};

// One line of a measurement text file in the layout of an exported file: "5 1.2 1.1 1.3"
// gives "5,1.2,0,1.1,0,1.3,0" (with the list separator).
QString MeasurementLineFields(const QString &line);
