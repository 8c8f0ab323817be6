#pragma once

#include "components/foundation/ColourConversions.h"

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TFormStatePersist;
class TTallyon;
class TqvEllipsisLabel;
class TqvTableGrid;
class TzrSelectColourPanel;

// The colours of the key usage table: the even rows, and the cells that say whether a key is
// used and whether it is deleted.
struct TKeyUsageColours {
  TColor EvenRow = clInfoBk;
  TColor KeyUsed = 0x008000;
  TColor KeyNotUsed = clRed;
  TColor KeyDeleted = 6053069;
};

// The table's colours, chosen on colour panels: OK keeps what was chosen.
class TFrm_KeyUsageOptions : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_KeyUsageOptions(QWidget *AOwner);
  void SetColours(const TKeyUsageColours &AColours);
  TKeyUsageColours Colours() const;

  TzrSelectColourPanel *Col_EvenRow, *Col_KeyUsed, *Col_KeyNotUsed, *Col_KeyDeleted;
  QPushButton *But_OK, *But_Cancel;
};

// The library key usage summary of a network database: a network and one of its (at most two)
// libraries are chosen, and every key of that library is listed with its type, latest version,
// whether the network uses it, which of its versions it uses and whether it is deleted.
class TFrm_Tallyon : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_Tallyon(QWidget *AOwner = nullptr);
  ~TFrm_Tallyon() override;

  // The folder gets a trailing separator; a folder that does not exist is said so and
  // changes nothing.
  void SetDatabase(const QString &APath, const QString &AName);
  // The network of the id (the first by name for 0 or an unknown id); scanned at once when the
  // window shows already, else when it has shown.
  void SetNetwork(int ANetID);
  // The host lets its users delete unused keys.
  void SetShowDelete(bool AShow);

  QString Database() const { return fDatabasePath + fDatabaseName; }
  TTallyon &Tallyon() const { return *FTallyon; }
  TqvTableGrid &Grid() const { return *FGrid; }
  const TKeyUsageColours &Colours() const { return FColours; }

  void Timer1Timer();
  void Combo_NetNameChange();
  void Combo_LibNameChange();
  void Check_UnusedClick();
  void But_OptionsClick();
  void But_WordClick();
  void But_SaveAsClick();
  void But_DeleteClick();

  TqvEllipsisLabel *Lab_DB;
  QComboBox *Combo_NetName, *Combo_LibName;
  QToolButton *But_Options, *But_Word, *But_SaveAs;
  QWidget *Pan_Grid;
  QProgressBar *ProgressBar;
  QPushButton *But_Delete, *But_Close;
  QCheckBox *Check_Unused;
  QTimer *Timer1;

  bool ShowDeleted = true;
  bool HideUnused = false;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  void CreateGrid();
  void FillNetworks();
  void RunScan(int ANetworkId);
  void ClearTable();
  void FillTable();
  void RefreshTable(bool AScan);
  // The selected library's entry as the network stores it.
  QString SelectedLibraryEntry() const;

  QString fDatabasePath;
  QString fDatabaseName;
  QMap<QString, int> NetworkIdMap;
  QMap<QString, QPair<QString, QString>> NetworkLibraryMap;
  TKeyUsageColours FColours;
  std::unique_ptr<TTallyon> FTallyon;
  TqvTableGrid *FGrid = nullptr;
  TFormStatePersist *FPersist;
  bool FShown = false;
};
