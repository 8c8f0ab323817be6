#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class TFormStatePersist;
class TqvGrid;
struct TDevicePickEntry;

// One entry of the device selection table the callers fill: the ticks and texts of a device.
struct TPDSelectionRec {
  bool Selected = false;
  // The element name, at most 12 characters, and the device class text, at most 60.
  QString Name;
  QString ClassText;
  bool ShowID = false;
};
constexpr int PDSelectionMaxEntries = 10;
constexpr int PDSelectionNameLength = 12;
constexpr int PDSelectionClassLength = 60;
using TPDSelectionTable = std::array<TPDSelectionRec, PDSelectionMaxEntries>;

// How many devices may be ticked: one with a second tick for showing the identifier, any
// number, or one.
enum TPDSelectionMode { pdmOneWithShowID = 1, pdmSeveral = 2, pdmOne = 3 };

// Lists up to ten protection devices by name and class and lets the engineer tick them.
class TPDSelectionForm : public QDialog {
  Q_OBJECT
public:
  TPDSelectionForm(QWidget *owner, const TPDSelectionTable &table, int count, int mode);

  const TPDSelectionTable &Table() const { return FTable; }
  void SetHeading(const QString &heading);

public slots:
  void FormShow();
  void OKButtonClick();
  void GridTickCellChange(int ACol, int ARow);
  // A press on a name or class cell ticks or unticks its row.
  void GridMouseDown(int ACol, int ARow);

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void LoadGrid();
  // Column widths, and the room left over shared by the name and class columns.
  void SizeColumns();

  QLabel *Panel1;
  TqvGrid *Grid;
  QWidget *Pan_Left, *Pan_Right, *Panel2;
  QPushButton *OKButton, *CancelButton;
  TFormStatePersist *FormStatePersist1;
  TPDSelectionTable FTable;
  int FCount;
  int FMode;
};

// Shows the table's first count entries (at most ten) in a dialog owned by the active window;
// on OK the ticks go back into the table and the answer is true, otherwise the table is left
// as it was.
bool ShowPDSelectionForm(TPDSelectionTable &table, int count, int mode, const QString &heading,
                         const QString &caption);

// The network's stacked-device choice through the form: the entries' names and kinds shown, the
// ticks taken back on OK; false, with the entries as they were, on Cancel.
bool PickDevicesWithForm(std::array<TDevicePickEntry, PDSelectionMaxEntries> &entries, int count, int mode,
                         const QString &caption, const QString &prompt);
// Makes the form the network's device picker; the program installs it when it starts.
void InstallDevicePicker();
