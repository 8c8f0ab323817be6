#pragma once

#include <QString>

// The editor's interaction mode, which every diagram window follows.
enum TFormMode : int {
  FrmMode_Norm = 0,
  FrmMode_Add = 1,
  FrmMode_ConnBlock = 2,
  FrmMode_Edit = 3,
  FrmMode_Del = 4,
  FrmMode_Move = 5,
  FrmMode_MoveLabel = 6,
  FrmMode_MoveConn = 7,
  FrmMode_Conn = 8,
  FrmMode_Pan = 10,
};

// "FormMode = " and the mode's name.
QString FormModeText(int AMode);

// What a change to a mode does beside storing it (one row per mode that does more).
struct TFormModeEffect {
  bool MarksChanged = false;  // the current diagram is no longer saved
  bool StartsEdit = false;    // the selected block shows its edit boxes
  bool OpenHand = false;      // the pan cursor
  bool RedrawAfterEdit = false; // normal after an edit redraws
};
TFormModeEffect FormModeEffect(int AMode);

// The mode that results from setting AMode while the base mode is ABaseMode: normal while
// connection mode is on stays connection mode.
int ResolvedFormMode(int AMode, int ABaseMode);
