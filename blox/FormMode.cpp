#include "blox/FormMode.h"

namespace {

struct TFormModeRow {
  int Mode;
  const char *Name;
  TFormModeEffect Effect;
};

constexpr TFormModeRow FormModeRows[] = {
    {FrmMode_Norm, "Norm", {false, false, false, true}},
    {FrmMode_Add, "Add", {true, false, false, false}},
    {FrmMode_ConnBlock, "ConnBlock", {true, false, false, false}},
    {FrmMode_Edit, "Edit", {true, true, false, false}},
    {FrmMode_Del, "Del", {}},
    {FrmMode_Move, "Move", {true, false, false, false}},
    {FrmMode_MoveLabel, "MoveLabel", {true, false, false, false}},
    {FrmMode_MoveConn, "MoveConn", {}},
    {FrmMode_Conn, "Conn", {}},
    {FrmMode_Pan, "Pan", {false, false, true, false}},
};

const TFormModeRow *RowOf(int AMode) {
  for (const TFormModeRow &row : FormModeRows)
    if (row.Mode == AMode)
      return &row;
  return nullptr;
}

} // namespace

QString FormModeText(int AMode) {
  if (const TFormModeRow *row = RowOf(AMode))
    return QStringLiteral("FormMode = ") + QLatin1String(row->Name);
  return QStringLiteral("FormMode = Illegal value : %1").arg(AMode);
}

TFormModeEffect FormModeEffect(int AMode) {
  const TFormModeRow *row = RowOf(AMode);
  return row ? row->Effect : TFormModeEffect{};
}

int ResolvedFormMode(int AMode, int ABaseMode) {
  return AMode == FrmMode_Norm && ABaseMode == FrmMode_Conn ? FrmMode_Conn : AMode;
}
