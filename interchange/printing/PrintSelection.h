#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class TFormStatePersist;
class TNetDiagWin;

// The element kinds whose data the network data report prints: one box per kind, carrying
// its type code, all checked when the dialog opens. Print runs the report as a preview and
// keeps the dialog open for another choice.
class TPrintSelection : public QDialog {
  Q_OBJECT
public:
  TPrintSelection(TNetDiagWin &window, QWidget *owner);
  ~TPrintSelection() override;

  std::vector<QCheckBox *> CheckBoxes;
  QPushButton *But_Print;
  QPushButton *But_SelectPrinter;
  QPushButton *Button2;
  QPushButton *Button1;
  QPushButton *Cancel;
  TFormStatePersist *FormStatePersist1;
  // The type codes of the checked kinds, in the order of the boxes, as Print last built them.
  QStringList Selection;
  // What Print runs with the window and the kinds; the report's own run unless replaced.
  std::function<void(TNetDiagWin &window, const QStringList &selection)> RunReport;

  // The box of a type code; null when there is none.
  QCheckBox *Box(int typeCode) const;

public slots:
  void BusbarClick();
  void Button2Click();
  void Button1Click();
  void But_SelectPrinterClick();
  void But_PrintClick();

private:
  void SetButtonsEnabled(bool enabled);
  TNetDiagWin &FWindow;
};
