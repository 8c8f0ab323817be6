#pragma once

#include "library/manager/LibMan_KeyPicker.h"

class QLabel;
class QTimer;
class TMainAppWin;

// The library key export window: keys of several kinds chosen, then written to a file through
// the export dialog. The kinds the library export does not write are neither listed nor chosen.
class TFrm_LibManExporter : public TLibManKeyPicker {
  Q_OBJECT
public:
  explicit TFrm_LibManExporter(QWidget *owner = nullptr);
  ~TFrm_LibManExporter() override;

  bool AcceptKeyKind(int typeCode, int subClass) override;
  // Each chosen breaker's trip units join the selection.
  void AddTripUnitsOfSelectedBreakers();
  // "export": the chosen keys, with their breakers' trip units, to the export dialog; the
  // window closes when the dialog wrote them.
  void ButtonMemoClick() override;
  void Tim_SelCountTimer();

  QLabel *Lab_SelCount;
  QTimer *Tim_SelCount;
};

// Shows the export window on the library modally, when the library opens.
void ShowLibManExporter(const QString &name, const QString &folder);
// Puts the export window behind the Library menu's "Export".
void InstallLibraryKeyExport(TMainAppWin &main);
