#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TIMChartPanel;
class TWindowsInfo;
class TqvFloatEdit;
struct TIMEquivalentCircuit;

// The induction-machine data modeller: from four catalogue figures of a motor, the seven
// impedances of its equivalent circuit, their profiles against speed, their print, and a new
// induction-machine key in one of the suite's libraries. Three pages, moved between by the
// buttons only.
class TFrmMotorfit : public QWidget {
  Q_OBJECT
public:
  enum TPage { pgInputs = 0, pgOutputs = 1, pgLibData = 2 };
  // The impedances in the stored order.
  enum TImpedance { imRs, imXs, imXm, imXrs, imRrs, imXrr, imRrr, ImpedanceCount };
  static constexpr const char *InstanceMappingName = "KAVRO_Motorfit_40817735";

  explicit TFrmMotorfit(QWidget *AParent = nullptr);
  ~TFrmMotorfit() override;

  bool CheckValue(TqvFloatEdit *AEdit, const QString &AQuantity, double ALimit);
  bool InputsChanged() const;
  bool DerivedValuesChanged() const;
  bool DeriveValues();
  bool AcceptDerivedValues();
  void RoundAndShow();
  bool LibraryDataValid();
  void SaveToLibrary();
  // The two lines of the import file, before their line breaks.
  QStringList ImportLines() const;

  void But_NextClick();
  void But_BackClick();
  void But_FileSelectClick();
  void But_PrintGraphsClick();
  void But_HelpClick();
  void Cb_InertiaUnitsChange();
  int Page() const;
  double Impedance(TImpedance AWhich) const { return FZ[AWhich]; }
  TIMEquivalentCircuit Circuit() const;
  TIMChartPanel &ChartPanel() const { return *FChartPanel; }
  const QString &LibName() const { return FLibName; }
  const QString &LibFolder() const { return FLibFolder; }

  QStackedWidget *PageControl1;
  QWidget *Tab_Inputs, *Tab_Outputs, *Tab_LibData, *Panel4;
  QPushButton *But_Help, *But_Back, *But_Next, *But_Close, *But_Refresh, *But_PrintGraphs, *But_FileSelect;
  TqvFloatEdit *Ed_Is, *Ed_Ts, *Ed_Tp, *Ed_sp;
  // In the stored order: Ed_Rs, Ed_Xs, Ed_Xm, Ed_Xrs, Ed_Rrs, Ed_Xrr, Ed_Rrr.
  std::array<TqvFloatEdit *, ImpedanceCount> Ed_Z{};
  QLineEdit *Ed_LibName, *Ed_LibKey, *Ed_LibDesc;
  TqvFloatEdit *Ed_MVA, *Ed_MW, *Ed_kV, *Ed_Hz, *Ed_Inertia;
  QComboBox *Cb_InertiaUnits;
  QLabel *Lab_Inertia, *Lab_Progress;
  QPlainTextEdit *Memo1;
  QProgressBar *ProgressBar1;

protected:
  void keyPressEvent(QKeyEvent *AEvent) override;

private:
  QWidget *CreateInputsPage();
  QWidget *CreateOutputsPage();
  QWidget *CreateLibDataPage();
  void ShowPage(TPage APage);
  // The checks of the edits given, in turn, each against its limit; false at the first failure.
  bool CheckAll(std::initializer_list<std::pair<TqvFloatEdit *, const char *>> AChecks, double ALimit);

  std::unique_ptr<TWindowsInfo> FWindowsInfo;
  std::unique_ptr<TIMChartPanel> FChartPanel;
  double FIs = 0, FTs = 0, FTp = 0, FSlip = 0;
  std::array<double, ImpedanceCount> FZ{};
  QString FLibName, FLibFolder;
};
