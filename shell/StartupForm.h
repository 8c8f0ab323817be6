#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The signed-in user's details, filled from the profile and editable; a base for dialogs that
// say who the user is. Nothing typed here goes back into the profile.
class TStartupForm : public QDialog {
public:
  explicit TStartupForm(QWidget *parent = nullptr);

  QLabel *UserNameLabel;
  QLabel *FullNameLabel;
  QLabel *PhoneLabel;
  QLabel *FaxLabel;
  QLabel *EMailLabel;
  QLabel *CoNameLabel;
  QLabel *CoAddressLabel;
  QLabel *CoPostcodeLabel;
  QLabel *CoCountryLabel;
  QLabel *PromptLabel;
  QLineEdit *UserNameEdit;
  QLineEdit *FullNameEdit;
  QLineEdit *PhoneEdit;
  QLineEdit *FaxEdit;
  QLineEdit *EMailEdit;
  QLineEdit *CoNameEdit;
  QLineEdit *CoAddress1Edit;
  QLineEdit *CoAddress2Edit;
  QLineEdit *CoAddress3Edit;
  QLineEdit *PostCodeEdit;
  QLineEdit *CountryEdit;
  QPushButton *OKButton;
  QPushButton *CancelButton;

  // The captions from the message catalogue and the edits from the profile.
  void SetUpUserDetails();

protected:
  void showEvent(QShowEvent *event) override;
  QLabel *NamedLabel(const char *name);
  // The prompt, the details and the buttons, one under another; the details' labels and
  // edits are in a grid of their own.
  QVBoxLayout *FormLayout;
  QWidget *DetailsPanel;
  QGridLayout *DetailsGrid;
};
