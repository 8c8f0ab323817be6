#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TqvFloatEdit;

// The calculation's values, all single precision as the calculator stores them: the star
// branches, the measured pair impedances and the ratio that refers the secondary-to-tertiary
// impedance to the primary side.
struct TTransformerRecord {
  float Rp = 0, Rs = 0, Rt = 0;
  float Xp = 0, Xs = 0, Xt = 0;
  float Rps = 0, Rpt = 0, Rst = 0;
  float Xps = 0, Xpt = 0, Xst = 0;
  float k = 0;
};

// The star branches from the pair impedances: Zst taken to the primary side by k, each branch
// half of the sum of its two pairs less the third.
void CalculateStar(TTransformerRecord &ARec);

// "3 Winding Transformer Calculator": the star equivalent of a three-winding transformer from
// its three measured pair impedances, in percent or per unit on the windings' ratings, or in ohms.
class TForm_Transformer : public QDialog {
  Q_OBJECT
public:
  enum TUnits { iuPercent = 0, iuPerUnit = 1, iuOhms = 2 };

  explicit TForm_Transformer(QWidget *AParent = nullptr);
  ~TForm_Transformer() override;

  void cbo_UnitsChange();
  // Checks the entries and calculates; true when the results are shown.
  bool But_CalculateClick();
  void PrintButtonClick();
  void ValidateKeyPress();
  void ShowImpedanceHelp(const QString &ACaption, const QString &AHeading, const QString &AExplanation);
  // The explanation of a measured impedance (0 Zps, 1 Zpt, 2 Zst) for the chosen unit.
  void ShowPairHelp(int APair);
  const TTransformerRecord &Record() const { return FRec; }

  QComboBox *cbo_Units;
  QLabel *ImpResLabel, *ImpReacLabel, *CalcResLabel, *CalcReacLabel;
  QLabel *Img_HelpZps, *Img_HelpZpt, *Img_HelpZst;
  TqvFloatEdit *Ed_Rps, *Ed_Rpt, *Ed_Rst, *Ed_Xps, *Ed_Xpt, *Ed_Xst;
  TqvFloatEdit *Ed_Prating, *Ed_Srating, *Ed_Trating, *Ed_n1, *Ed_n2, *Ed_n3;
  TqvFloatEdit *Ed_Rp, *Ed_Rs, *Ed_Rt, *Ed_Xp, *Ed_Xs, *Ed_Xt;
  QPushButton *But_Help, *PrintButton, *But_Calculate, *But_Close;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  QWidget *MeasuredGroup();
  QWidget *RatingsGroup();
  QWidget *ResultsGroup();
  // The first edit whose value is not above 0, with its message; true when all are.
  static bool Positive(const std::initializer_list<std::pair<TqvFloatEdit *, const char *>> &AChecks);
  void ScaleToWindingRatings(float ASp, float ASs, float ASt);

  TTransformerRecord FRec;
};
