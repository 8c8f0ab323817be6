#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TFormStatePersist;
class TKavroInfo;
class TqvImagePanel;
class TzrHeaderPanel;
class TzrNavigationPane;

// The options dialog of a program: a navigation pane beside the pages, a header over them,
// the user and company pages, OK and Cancel. A program's dialog adds its pages and says how
// its settings load, save and validate.
class TFrm_QelAppOptions : public QDialog {
public:
  explicit TFrm_QelAppOptions(QWidget *owner = nullptr);

  TzrNavigationPane *NavigationPane;
  TzrHeaderPanel *HeaderPanel;
  QTabWidget *PageControl1;
  QWidget *Tab_UserDetails, *Tab_CompanyDetails;
  QLineEdit *UserNameEdit, *FullNameEdit, *PhoneEdit, *FaxEdit, *EMailEdit;
  QGroupBox *CompanyGroup;
  QLineEdit *CoNameEdit, *CoAddress1Edit, *CoAddress2Edit, *CoAddress3Edit, *PostCodeEdit, *CountryEdit;
  TqvImagePanel *ImagePanel;
  QPushButton *But_SelectLogo, *But_ClearLogo;
  QPushButton *OKButton, *CancelButton;
  TFormStatePersist *FormStatePersist1;

  // Loads the user's and company's details and the settings, then builds the navigation
  // pane from the pages.
  void LoadOptions();

  virtual void UpdateControlStates() {}
  virtual void LoadCompanyDetails() = 0;
  virtual void LoadUserDetails() = 0;
  virtual void LoadSettings() = 0;
  virtual void SaveSettings() = 0;
  virtual const TKavroInfo *GetAppInfo() = 0;
  // The e-mail address must be valid (an empty one is).
  virtual bool ValidateSettings();

  void OKButtonClick();
  void CancelButtonClick();
  void But_SelectLogoClick();
  void But_ClearLogoClick();

protected:
  // A page of the page control with its navigation caption.
  QWidget *AddPage(const char *name, const QString &caption);
  void showEvent(QShowEvent *event) override;

private:
  int FLastButtonSelected = 0;
};
