#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TVoltageLevels;

// The editor of the ten voltage levels, embedded in a host's panel: a voltage edit for each
// of levels 0 to 8 (level 9 has no upper threshold to edit) and a colour panel for each
// level. The host saves, restores or compares the levels; the editor captures them when it
// opens so that the host can put them back on Cancel.
class TFrm_VoltageLevels : public QWidget {
  Q_OBJECT
public:
  // Layout 1 sets levels 5 to 9 in a second column beside levels 0 to 4; any other layout
  // keeps one column. The levels are not owned and must outlive the editor.
  TFrm_VoltageLevels(QWidget *hostPanel, int layout, TVoltageLevels &levels);

  void ShowLevels();
  // The host's OK: validates the focused edit when it is a voltage edit.
  bool ValidateActiveEdit();
  // False, after saying why and putting the focus back into the edit, for a value that is
  // not above zero, not below 10000 or equal to another level's voltage.
  bool ValidateEdit(QLineEdit *edit);

public slots:
  // A colour panel's new colour, confirmed in the colour dialog.
  void GenericNewColourConfirm(QWidget *panel, int32_t colour);
  void EdExit(QLineEdit *edit);
  void But_DefaultsClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ChoosePanelColour(QWidget *panel);

  TVoltageLevels &FLevels;
  QGroupBox *Gb_VoltageLevels;
  std::array<QLineEdit *, 9> Ed{};
  std::array<QWidget *, 10> Pan{};
  std::array<QLabel *, 10> Lab_val{};
  std::array<QLabel *, 9> Lab{};
  QPushButton *But_Defaults;
};
