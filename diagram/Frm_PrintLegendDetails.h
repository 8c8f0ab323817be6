#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQelAppProperty;

// The title-block texts of a printed diagram, edited inside a panel of its host form: the
// printing form, and the PDF form of diagrams. The texts are the logged-on user's profile's;
// nothing reaches the profile until the host asks for a save.
class TFrm_PrintLegendDetails : public QWidget {
public:
  // Shown inside the host panel, filling it; the texts of the profile loaded into the edits.
  // The properties are those the property button offers.
  TFrm_PrintLegendDetails(QWidget *hostPanel, int profileNumber, const TQelAppProperty *properties);

  QGroupBox *GroupBox1;
  QLabel *Lab_Project1, *Lab_Project2, *Lab_Project3, *Lab_Project4, *Lab_Project5, *Lab_Project6;
  QLineEdit *Ed_Title;
  QLineEdit *Ed_Project1, *Ed_Project2, *Ed_Project3;
  QLineEdit *Ed_Drawn, *Ed_Checked, *Ed_Issued;
  QLineEdit *Ed_DrawingNumber;
  QPushButton *But_Defaults;
  QPushButton *But_Property;

  // The edits into the title block settings, each cut to its setting's length, and the title
  // block into the profile.
  void SaveLegendDetails();
  void HidePropertyButton();

  QString Title() const;
  QString Project1() const;
  QString Project2() const;
  QString Project3() const;
  QString DrawingNumber() const;
  QString DrawnBy() const;
  QString IssuedBy() const;
  QString CheckedBy() const;
  QLineEdit *ActiveEdit() const { return FActiveEdit; }

  void But_DefaultsClick();
  void ShowKavroPropertyButton(QObject *sender);
  void HideKavroPropertyButton();
  void But_PropertyClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void LoadTexts();

  int FProfileNumber;
  const TQelAppProperty *FProperties;
  QLineEdit *FActiveEdit = nullptr;
};

// The profile whose title block the logged-on user prints with.
int PrintLegendProfileNumber();
// The PDF form of diagrams edits its legend with this form too.
void InstallPdfLegendDetails();
