#pragma once

#include "components/qvGrid.h"
#include "network/ElementPaste.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QLineEdit;
class TFormStatePersist;
class TNetDiagWin;
class TTable;
class TqvIntegerEdit;

// A grid of the correction form: only the new-identifier column takes the caret, and the form
// decides whether the caret may leave its row.
class TPasteNamesGrid : public TqvGrid {
public:
  explicit TPasteNamesGrid(QWidget *parent);
  std::function<bool(int col, int row)> OnSelectCell;
  std::function<void()> OnEnter;
  bool SelectCell(int ACol, int ARow) override;

protected:
  void keyPressEvent(QKeyEvent *event) override;
};

// The identifiers generated for one element kind: its abbreviation and its next number.
struct TNewIDInfo {
  int32_t Typecode = 0;
  int32_t Kind = 0;
  int32_t Counter = 0;
  QString Abbreviation;
};

// Hands out generated numbers per element kind, each kind counting from the start number.
class TNewIDInfoColl {
public:
  explicit TNewIDInfoColl(int startNumber) : FStartNumber(startNumber) {}
  // The kind of the type code and kind value (a machine's use, whether a protection device has
  // a subclass); its abbreviation from the element defaults the first time.
  TNewIDInfo &GetInfo(int32_t typecode, int32_t kindValue);

private:
  int FStartNumber;
  std::map<std::pair<int32_t, int32_t>, TNewIDInfo> FItems;
  TNewIDInfo *FLast = nullptr;
};

// The pattern of generated identifiers: a user character and a starting number.
class TPasteErrorGenerateNewIdentifiersForm : public QDialog {
public:
  explicit TPasteErrorGenerateNewIdentifiersForm(QWidget *owner);
  QLineEdit *Ed_UserChar;
  TqvIntegerEdit *Ed_StartNum;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
};

// The names a block paste gave that other elements of the target network carry: busbars
// (errors) must get new, unique identifiers; the others (warnings) may keep theirs. OK writes
// the new identifiers into the pasted rows, still in the paste's cached updates, and into the
// network's records.
class TPasteErrorCorrectForm : public QDialog {
public:
  // The identifiers the element rows hold.
  static constexpr int IdentifierWidth = 12;
  enum : int { ColKind = 0, ColConnected = 1, ColPasted = 2, ColNew = 3, ColStatus = 4, ColEntry = 5 };

  explicit TPasteErrorCorrectForm(QWidget *owner = nullptr);
  ~TPasteErrorCorrectForm() override;

  // elements is the target's element table of the paste; map its translation table.
  void Setup(TNetDiagWin &window, TTable &elements, const TRenumberMap &map);
  // Whether the row's new identifier may be used; its status cell says why not.
  bool ValidateRow(TqvGrid &grid, int row);
  bool ErrorsGridSelectCell(int col, int row);
  bool WarningsGridSelectCell(int col, int row);
  void ErrorsGridKeyPress();
  void WarningsGridKeyPress();
  void ErrorsGridSetEditText(int col, int row);
  void WarningsGridSetEditText(int col, int row);
  void Button_OKClick();
  void But_GenNewIDClick();
  void ApplyNames();
  void ApplyName(const QString &identifier, int entry);
  int TrackedErrorsRow() const { return FErrorsRow; }

  QWidget *Panel1;
  QProgressBar *ProgressBar1;
  QPushButton *Button_OK;
  QPushButton *Button_Cancel;
  QPushButton *But_GenNewID;
  QTabWidget *PageControl1;
  QWidget *TabSheet1;
  QWidget *TabSheet2;
  QLabel *ErrorsPanel;
  QLabel *WarningsPanel;
  TPasteNamesGrid *ErrorsGrid;
  TPasteNamesGrid *WarningsGrid;

private:
  void AddRow(TqvGrid &grid, int entry);
  // The pasted element's drawn record of the row; nullptr when there is none.
  TDrawElementRec *RecordOfRow(TqvGrid &grid, int row) const;
  QString ConnectedTo(const TDrawElementRec &rec) const;
  void EditedText(TqvGrid &grid, int col, int row);
  bool TrackedRowEmpty();
  void StartProgress(int total);
  void StepProgress();
  void EndProgress();

  TFormStatePersist *FormStatePersist1;
  TNetDiagWin *FWindow = nullptr;
  TTable *FElements = nullptr;
  const TRenumberMap *FMap = nullptr;
  int FErrorsRow = 1;
  int FWarningsRow = 1;
  int FProgressTotal = 0;
  int FProgressCount = 0;
  // Set while generated identifiers are written: they are cut without a beep.
  bool FGenerating = false;
  bool FEditing = false;
};
