#pragma once

#include "foundation/ArcFurnaceBlock.h"
#include "libraryforms/records/LibraryShunts.h"

#include <QString>
#include <QStringList>

class QPushButton;
class TDataSet;
class TTable;

// The furnace data of an arc furnace key: the block kept at the start of EXTRADATA1 and the
// furnace's title after it, read from the row or from a furnace data text file.
class TTressalShunt {
public:
  static const QString DefaultDescription;

  TTressalShunt();

  // Takes the block and the title from the row's EXTRADATA1; the data count as valid.
  void LoadFromRow(TDataSet &row);
  // Reads and checks a furnace data file. A failure shows its reason in an error box and
  // keeps it as the reason of the last failure; the data held stay as they were.
  bool LoadFromFile(const QString &fileName);
  // Writes the block and, unless it is the default text, the title into EXTRADATA1 of the
  // row, putting the row into edit state.
  void SaveToRow(TTable &row) const;
  bool Differs(const TTressalShunt &other) const;

  bool Valid() const { return FValid; }
  const TTressalFurnaceBlock &Block() const { return FBlock; }
  const QString &Description() const { return FDescription; }
  const QString &Reason() const { return FReason; }

private:
  // The steps of a file's reading on this object; false with the reason set.
  bool ParseFile(const QString &fileName);
  bool ParseLines(const QString &fileName);

  TTressalFurnaceBlock FBlock;
  bool FValid = false;
  QString FDescription;
  QString FReason;
  QStringList FLines;
  QStringList FActiveLines;
};

// The record form of arc furnaces (shunt type 21): the shunt form's rated voltage and two
// values, and the furnace data loaded from a file, held apart from the row until Accept.
class TLibraryShuntTressalForm : public TLibraryShuntForm {
  Q_OBJECT
public:
  explicit TLibraryShuntTressalForm(QWidget *owner = nullptr);
  ~TLibraryShuntTressalForm() override;

  bool LoadWindow() override;
  bool CopyToNewDataRecord() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  bool CheckWarnings() override { return true; }
  void SetTypeLayout() override;

  void But_LoadClick();
  // Loads the file into the edited furnace data and shows the outcome, as the open dialog's
  // OK does.
  bool LoadFurnaceFile(const QString &fileName);

  const TTressalShunt &Furnace() const { return FFurnace; }

  QLabel *Lab_BlobData;
  QPushButton *But_Load;

private:
  void LoadFurnaceFromRow();
  void ShowFurnace(bool failed);

  TTressalShunt FFurnace;
  TTressalShunt FSnapshotFurnace;
};

std::unique_ptr<TLibraryForm> MakeLibraryShuntTressalForm(QWidget *owner);
