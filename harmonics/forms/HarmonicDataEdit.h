#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class TFrm_LibKeySel;
class THarmonicControls;
class TLibraryNames;
class TNetLibrary;

// The dialog that points at a key of harmonic data in one of a network's two libraries and
// shows the key's spectrum, read-only. A descendant makes the spectrum controls of its kind
// and names the key-selection dialog that lists its keys.
class TFrm_HarmonicDataEdit : public QDialog {
  Q_OBJECT
public:
  enum : int { ModeView = 0, ModeAdd = 1, ModeEdit = 3 };

  explicit TFrm_HarmonicDataEdit(QWidget *owner = nullptr);
  ~TFrm_HarmonicDataEdit() override;

  // Opens the network's libraries and shows the key (library 1 or 2, key id in the high 16
  // bits of the code and version in the low) as the mode asks. A key that is not in its
  // library raises ENetLibrary.
  virtual void Setup(int mode, int networkId, int32_t keyCode, int libraryNo);
  // Makes the chosen key current in its library and shows its name, description and spectrum.
  virtual void ShowKey();

  void But_LibSelectClick();
  void But_LibCreateClick();
  void But_OKClick();
  void TabSheet2Show();

  int LibraryNo() const { return FLibraryNo; }
  int32_t KeyCode() const { return FKeyCode; }
  int Mode() const { return FMode; }

protected:
  // OK is refused with a message while this gives one; the key comes first.
  virtual bool EntriesComplete();
  TNetLibrary &NetLibrary() const { return *FNetLibrary; }
  THarmonicControls &Controls() const { return *FControls; }

  std::unique_ptr<THarmonicControls> FControls;
  TFrm_LibKeySel *(*FKeySelClass)(QWidget *) = nullptr;

  QTabWidget *PageControl1;
  QWidget *TabSheet1, *TabSheet2;
  QVBoxLayout *TabSheet1Layout;
  QGroupBox *GroupBox1;
  QLabel *Label_LibKey, *Label_LibDesc, *Label_LibKey_val, *Label_LibDesc_val;
  QPushButton *But_LibSelect, *But_LibCreate, *But_OK, *But_Cancel;

private:
  // Runs a button's work; a failure is shown, never thrown into the event loop.
  void Guarded(void (TFrm_HarmonicDataEdit::*handler)());

  int FMode = ModeView;
  int FLibraryNo = 0;
  int32_t FKeyCode = 0;
  std::unique_ptr<TNetLibrary> FNetLibrary;
  std::unique_ptr<TLibraryNames> FLibraryNames;
  bool FSpectrumTabFirstShow = true;
};
