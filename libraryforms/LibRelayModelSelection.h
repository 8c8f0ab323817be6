#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class TFormStatePersist;

// Asks which relay model a new relay key shall have.
class TFrm_LibRelayModelSelection : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_LibRelayModelSelection(QWidget *owner = nullptr);
  ~TFrm_LibRelayModelSelection() override;

  // The relay subclass of the chosen model.
  int GetRelayModel() const;
  QButtonGroup &Models() const { return *FModels; }

private:
  QGroupBox *Rg_Model;
  QButtonGroup *FModels;
  TFormStatePersist *FormStatePersist1;
};
