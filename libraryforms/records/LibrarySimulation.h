#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <memory>

class QFrame;
class QToolButton;
class QVBoxLayout;
class TqvBaseColl;
class QTimer;
class TBloxApp;
class TSimulation;

// The record form of dynamic-model keys (AVRs, governors, controlled shunts, wind turbines):
// the model is edited in Blox, which gets it from this window and sends it back when it saves;
// while Blox works on it the window can be neither closed nor accepted.
class TLibrarySimulationForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibrarySimulationForm(QWidget *owner = nullptr);
  ~TLibrarySimulationForm() override;

  bool LoadWindow() override;
  bool CopyToNewDataRecord() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  void OKBtnClick() override;
  void CancelBtnClick() override;
  void reject() override;

  void But_BloxClick();
  void Tim_BloxTimer();

  // The link through which Blox gets the model; the form makes one on the exchange's own port.
  void UseBloxApp(std::unique_ptr<TBloxApp> link);
  TBloxApp &BloxApp() const { return *FBloxApp; }
  const TSimulation &Simulation() const { return *FSimulation; }

  QLabel *Lab_Blox;
  QPushButton *But_Blox;
  QTimer *Tim_Blox;

protected:
  void showEvent(QShowEvent *event) override;
  // Where the kinds place their own controls, above the Blox button.
  QVBoxLayout *PageLayout() const { return FPageLayout; }

private:
  QToolButton *PrintButton() const;
  void ShowStartState();
  void StartBlox();
  void LoadModel();
  void PrepareHeader(TSimulation &model) const;
  bool BloxRunning(const QString &warning);

  std::unique_ptr<TSimulation> FSimulation;
  std::unique_ptr<TSimulation> FLoadedSimulation;
  std::unique_ptr<TBloxApp> FBloxApp;
  QVBoxLayout *FPageLayout;
  bool FShown = false;
};

// The form of governor and prime-mover keys: a simulation with the governor's rated power.
class TLibraryGovernorForm : public TLibrarySimulationForm {
  Q_OBJECT
public:
  explicit TLibraryGovernorForm(QWidget *owner = nullptr);

  QLabel *Label2;
  QLabel *Label_RatedMW;
  TDBEdit *DBEd_Rating;
  QFrame *Bevel1;
};

// The 256-byte model records of a model stored in the DOS layout: modelCount 128-byte records
// from blocks, then a signal header and signalCount 96-byte signal records from signalRecords.
// Counts the blobs cannot hold raise EBlobRoutines; no model records make an empty model.
std::unique_ptr<TqvBaseColl> DosModelRecords(const QByteArray &blocks, int modelCount, const QByteArray &signalRecords,
                                             int signalCount);

std::unique_ptr<TLibraryForm> MakeLibrarySimulationForm(int subClass, QWidget *owner);
std::unique_ptr<TLibraryForm> MakeLibraryGovernorForm(int subClass, QWidget *owner);
