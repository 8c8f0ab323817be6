#include "blox/UserOptionDialogs.h"

#include "blox/UserOptions.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "components/qvUpDown.h"
#include "foundation/MessageBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// OK and Cancel at the foot of a dialog; OK runs the dialog's own handler.
template <class TDialog>
void AddButtons(TDialog &ADialog, QBoxLayout &ALayout) {
  auto *ok = new QPushButton(QStringLiteral("&OK"), &ADialog);
  ok->setObjectName(QStringLiteral("But_OK"));
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("&Cancel"), &ADialog);
  cancel->setObjectName(QStringLiteral("But_Cancel"));
  QObject::connect(ok, &QPushButton::clicked, &ADialog, [&ADialog] { ADialog.But_OKClick(); });
  QObject::connect(cancel, &QPushButton::clicked, &ADialog, &QDialog::reject);
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  ALayout.addLayout(row);
}

void FixedDialog(QDialog &ADialog, const char *AName, const QString &ACaption) {
  ADialog.setObjectName(QLatin1String(AName));
  ADialog.setWindowTitle(ACaption);
  ADialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

struct TColourRow {
  const char *Name;
  const char *Caption;
  TColor TUserOptions::*Field;
  int Group;
};
const TColourRow ColourRows[] = {
    {"bgColor", "Window Background:", &TUserOptions::bgColor, 0}, {"grColor", "Grid:", &TUserOptions::grColor, 0},
    {"ZwColor", "Box in Zoom Window:", &TUserOptions::ZwColor, 0}, {"fgColor", "Block Outline:", &TUserOptions::fgColor, 1},
    {"fnColor", "Block Text:", &TUserOptions::fnColor, 1},        {"cnColor", "Connection:", &TUserOptions::cnColor, 1},
};

struct TGridStyleRow {
  const char *Name;
  const char *Caption;
  int Style;
};
// A style other than solid line or dot shows as cross.
constexpr int GridStyleSolid = 1, GridStyleCross = 2, GridStyleDot = 3;
const TGridStyleRow GridStyleRows[] = {
    {"rb_Dot", "Dot", GridStyleDot}, {"rb_Solid", "Solid line", GridStyleSolid}, {"rb_Cross", "Cross", GridStyleCross}};

struct TToolbarRow {
  const char *Name;
  const char *Caption;
  bool TUserOptions::*Field;
};
const TToolbarRow ToolbarRows[] = {{"cb_System", "&System Toolbar", &TUserOptions::tbSystem},
                                   {"cb_Diagram", "&Diagram Toolbar", &TUserOptions::tbDiagram},
                                   {"cb_View", "&View Toolbar", &TUserOptions::tbZoom},
                                   {"cb_UserOptions", "&User Options Toolbar", &TUserOptions::tbUser}};

struct TUserInfoRow {
  const char *Name;
  const char *Caption; // empty: a further line of the row above
  int MaxLength;
  QString TUserRecord::*Field;
  int Group;
  bool Capitals = false;
};
const TUserInfoRow UserInfoRows[] = {
    {"Ed_CompanyName", "Company Name:", 40, &TUserRecord::CompanyName, 0},
    {"Ed_Addr1", "Company Address:", 40, &TUserRecord::Addr1, 0},
    {"Ed_Addr2", "", 40, &TUserRecord::Addr2, 0},
    {"Ed_Addr3", "", 40, &TUserRecord::Addr3, 0},
    {"Ed_PostCode", "Postcode:", 20, &TUserRecord::PostCode, 0, true},
    {"Ed_Country", "Country:", 30, &TUserRecord::Country, 0},
    {"Ed_UserName", "User Name:", 12, &TUserRecord::UserName, 1},
    {"Ed_FullName", "Full Name:", 40, &TUserRecord::FullName, 1},
    {"Ed_TelNo", "Telephone:", 20, &TUserRecord::TelNo, 1},
    {"Ed_FaxNo", "Fax:", 20, &TUserRecord::FaxNo, 1},
    {"Ed_EMail", "E-mail:", 40, &TUserRecord::EMail, 1},
};

// A spacing box and its arrow buttons.
TqvIntegerEdit *SpacingEdit(QWidget *AParent, const char *AName) {
  auto *edit = new TqvIntegerEdit(AParent);
  edit->setObjectName(QLatin1String(AName));
  edit->SetMinValue(TfrmGridSetup::LowestSpacing);
  edit->SetMaxValue(TfrmGridSetup::HighestSpacing);
  return edit;
}
TqvUpDown *SpacingArrows(QWidget *AParent, const char *AName, TqvIntegerEdit *AEdit) {
  auto *arrows = new TqvUpDown(Qt::Vertical, AParent);
  arrows->setObjectName(QLatin1String(AName));
  arrows->SetMin(TfrmGridSetup::LowestArrowSpacing);
  arrows->SetMax(TfrmGridSetup::HighestArrowSpacing);
  arrows->SetThousands(false);
  arrows->SetAssociate(AEdit);
  return arrows;
}

} // namespace

// --- Colours ---

TfrmUserColors::TfrmUserColors(QWidget *AOwner, TUserOptions &AOptions) : QDialog(AOwner), FOptions(AOptions) {
  FixedDialog(*this, "frmUserColors", QStringLiteral("Colours"));
  auto *groups = new QHBoxLayout;
  QFormLayout *rows[2] = {new QFormLayout, new QFormLayout};
  for (const TColourRow &row : ColourRows) {
    auto *panel = new TzrSelectColourPanel(this);
    panel->setObjectName(QStringLiteral("Pan_") + QLatin1String(row.Name));
    panel->SetColour(FOptions.*row.Field);
    rows[row.Group]->addRow(QLatin1String(row.Caption), panel);
    FPanels.push_back(panel);
  }
  for (QFormLayout *group : rows) {
    auto *box = new QGroupBox(this);
    box->setLayout(group);
    groups->addWidget(box);
  }
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  AddButtons(*this, *layout);
}

TzrSelectColourPanel *TfrmUserColors::Panel(const char *AName) const {
  return findChild<TzrSelectColourPanel *>(QStringLiteral("Pan_") + QLatin1String(AName));
}

void TfrmUserColors::But_OKClick() {
  for (size_t i = 0; i < FPanels.size(); ++i)
    FOptions.*ColourRows[i].Field = FPanels[i]->Colour();
  FOptions.SaveColours();
  accept();
}

// --- Grid ---

TfrmGridSetup::TfrmGridSetup(QWidget *AOwner, TUserOptions &AOptions)
    : QDialog(AOwner), FOptions(AOptions), cb_SnapToGrid(new QCheckBox(QStringLiteral("Snap to Grid"), this)),
      cb_ShowGrid(new QCheckBox(QStringLiteral("Show Grid"), this)), Ed_XSpace(SpacingEdit(this, "Ed_XSpace")),
      Ed_YSpace(SpacingEdit(this, "Ed_YSpace")), ud_XSpace(SpacingArrows(this, "ud_XSpace", Ed_XSpace)),
      ud_YSpace(SpacingArrows(this, "ud_YSpace", Ed_YSpace)), Pan_GridColour(new TzrSelectColourPanel(this)) {
  FixedDialog(*this, "frmGridSetup", QStringLiteral("Grid"));
  cb_SnapToGrid->setObjectName(QStringLiteral("cb_SnapToGrid"));
  cb_ShowGrid->setObjectName(QStringLiteral("cb_ShowGrid"));
  Pan_GridColour->setObjectName(QStringLiteral("Pan_GridColour"));

  auto *spacing = new QGroupBox(QStringLiteral("Grid Spacing (pixels)"), this);
  auto *spacingRows = new QFormLayout(spacing);
  const auto spacingRow = [this](TqvIntegerEdit *AEdit, TqvUpDown *AArrows) {
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(AEdit);
    row->addWidget(AArrows);
    return row;
  };
  spacingRows->addRow(QStringLiteral("Horizontal:"), spacingRow(Ed_XSpace, ud_XSpace));
  spacingRows->addRow(QStringLiteral("Vertical:"), spacingRow(Ed_YSpace, ud_YSpace));
  auto *colour = new QGroupBox(QStringLiteral("Grid Colour"), this);
  (new QVBoxLayout(colour))->addWidget(Pan_GridColour);
  auto *style = new QGroupBox(QStringLiteral("Grid Style"), this);
  auto *styles = new QVBoxLayout(style);
  QRadioButton **buttons[] = {&rb_Dot, &rb_Solid, &rb_Cross};
  for (size_t i = 0; i < std::size(GridStyleRows); ++i) {
    const TGridStyleRow &row = GridStyleRows[i];
    auto *button = new QRadioButton(QLatin1String(row.Caption), style);
    button->setObjectName(QLatin1String(row.Name));
    const int value = row.Style;
    connect(button, &QRadioButton::clicked, this, [this, value] { FOptions.tpGrid = value; });
    styles->addWidget(button);
    *buttons[i] = button;
  }
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(cb_SnapToGrid);
  layout->addWidget(cb_ShowGrid);
  layout->addWidget(spacing);
  layout->addWidget(colour);
  layout->addWidget(style);
  AddButtons(*this, *layout);
  FormShow();
}

void TfrmGridSetup::FormShow() {
  cb_SnapToGrid->setChecked(FOptions.SnapToGrid);
  cb_ShowGrid->setChecked(FOptions.stGrid);
  // The arrow buttons step from the spacing shown.
  ud_XSpace->SetPosition(FOptions.XSpace);
  ud_YSpace->SetPosition(FOptions.YSpace);
  Ed_XSpace->SetValue(FOptions.XSpace);
  Ed_YSpace->SetValue(FOptions.YSpace);
  Pan_GridColour->SetColour(FOptions.grColor);
  QRadioButton *chosen = FOptions.tpGrid == GridStyleSolid ? rb_Solid : FOptions.tpGrid == GridStyleDot ? rb_Dot : rb_Cross;
  chosen->setChecked(true);
}

void TfrmGridSetup::But_OKClick() {
  const struct {
    TqvIntegerEdit *Edit;
    const char *Text;
  } spacings[] = {{Ed_XSpace, "The horizontal spacing value you have entered exceeds the permitted range of "},
                  {Ed_YSpace, "The vertical spacing value you have entered exceeds the permitted range of "}};
  for (const auto &s : spacings) {
    const int value = s.Edit->Value();
    if (value < LowestArrowSpacing || value > HighestArrowSpacing) {
      ShowInfoMessage(QLatin1String(s.Text) + QStringLiteral("%1 to %2").arg(LowestArrowSpacing).arg(HighestArrowSpacing));
      s.Edit->setFocus();
      return;
    }
  }
  FOptions.XSpace = Ed_XSpace->Value();
  FOptions.YSpace = Ed_YSpace->Value();
  FOptions.stGrid = cb_ShowGrid->isChecked();
  FOptions.SnapToGrid = cb_SnapToGrid->isChecked();
  FOptions.grColor = Pan_GridColour->Colour();
  FOptions.SaveColours();
  accept();
}

// --- Toolbars ---

TfrmToolbarSettings::TfrmToolbarSettings(QWidget *AOwner, TUserOptions &AOptions) : QDialog(AOwner), FOptions(AOptions) {
  FixedDialog(*this, "frmToolbarSettings", QStringLiteral("Toolbar Options"));
  auto *group = new QGroupBox(QStringLiteral("Show..."), this);
  auto *boxes = new QVBoxLayout(group);
  for (const TToolbarRow &row : ToolbarRows) {
    auto *box = new QCheckBox(QLatin1String(row.Caption), group);
    box->setObjectName(QLatin1String(row.Name));
    box->setChecked(FOptions.*row.Field);
    boxes->addWidget(box);
    FBoxes.push_back(box);
  }
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  AddButtons(*this, *layout);
}

void TfrmToolbarSettings::But_OKClick() {
  for (size_t i = 0; i < FBoxes.size(); ++i)
    FOptions.*ToolbarRows[i].Field = FBoxes[i]->isChecked();
  accept();
}

// --- User and company ---

TfrmUserInfo::TfrmUserInfo(QWidget *AOwner, TUserRecord &ARecord) : QDialog(AOwner), FRecord(ARecord) {
  FixedDialog(*this, "frmUserInfo", QStringLiteral("User & Company Information"));
  QFormLayout *rows[2] = {new QFormLayout, new QFormLayout};
  for (const TUserInfoRow &row : UserInfoRows) {
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(row.Name));
    edit->setMaxLength(row.MaxLength);
    if (row.Capitals)
      connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &AText) {
        const int at = edit->cursorPosition();
        edit->setText(AText.toUpper());
        edit->setCursorPosition(at);
      });
    edit->setText(FRecord.*row.Field);
    rows[row.Group]->addRow(QLatin1String(row.Caption), edit);
    FEdits.push_back(edit);
  }
  auto *layout = new QVBoxLayout(this);
  const char *titles[] = {"Company Information", "User Information"};
  for (int g = 0; g < 2; ++g) {
    auto *box = new QGroupBox(QLatin1String(titles[g]), this);
    box->setLayout(rows[g]);
    layout->addWidget(box);
  }
  AddButtons(*this, *layout);
}

void TfrmUserInfo::But_OKClick() {
  for (size_t i = 0; i < FEdits.size(); ++i)
    FRecord.*UserInfoRows[i].Field = FEdits[i]->text();
  FRecord.Save();
  accept();
}
