/*
 * Edits the title-block texts of a printed diagram in a panel that embeds itself in a host widget.
 * The texts travel from the user's profile into the shared ProgramSettings, from there into the
 * edits, and back the same way when the host calls SaveLegendDetails. Focus events of the title
 * and project edits move a floating property button next to the edit in use, and a click on it
 * changes that edit's text. The last function registers a callback that wraps the same panel in a
 * dialog with OK and Cancel and returns the resulting legend.
 */
#include "diagram/Frm_PrintLegendDetails.h"

#include "components/reports/FrmPdfSaveWithOptions.h"
#include "foundation/ConfigTable.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "shell/ToolLauncher.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The limit holds for text set by code as well as for typing: Qt cuts a longer text, so a
// 10-character value loaded into an edit limited to 8 shows its first 8 characters, and a save
// stores those.
QLineEdit *LimitedEdit(QWidget *owner, const char *name, int limit) {
  auto *edit = new QLineEdit(owner);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(limit);
  return edit;
}

} // namespace

// Falls back to profile 1 when there is no configuration table.
int PrintLegendProfileNumber() { return ConfigTable() ? ConfigTable()->GetUserProfileNumber(1) : 1; }

// Both pointers may be null: without a host the panel is not put in a layout, and without
// properties the property button does nothing when clicked. The properties are not copied, so they
// must outlive this widget.
TFrm_PrintLegendDetails::TFrm_PrintLegendDetails(QWidget *hostPanel, int profileNumber,
                                                 const TQelAppProperty *properties)
    : QWidget(hostPanel), FProfileNumber(profileNumber), FProperties(properties) {
  setObjectName(QStringLiteral("Frm_PrintLegendDetails"));
  setWindowTitle(QStringLiteral("Print Legend Details"));
  setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  GroupBox1 = new QGroupBox(panel);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

  // Addresses of the members, so that the loop can fill them by index: i = 0 gives Lab_Project1
  // the message item 10, and i = 5 gives Lab_Project6 item 15.
  QLabel **labels[] = {&Lab_Project1, &Lab_Project2, &Lab_Project3, &Lab_Project4, &Lab_Project5, &Lab_Project6};
  for (int i = 0; i < 6; ++i) {
    *labels[i] = new QLabel(GetMessageText(5, 6000, 10 + i), GroupBox1);
    (*labels[i])->setObjectName(QStringLiteral("Lab_Project%1").arg(i + 1));
  }
  Ed_Title = LimitedEdit(GroupBox1, "Ed_Title", 80);
  Ed_Project1 = LimitedEdit(GroupBox1, "Ed_Project1", 30);
  Ed_Project2 = LimitedEdit(GroupBox1, "Ed_Project2", 30);
  Ed_Project3 = LimitedEdit(GroupBox1, "Ed_Project3", 30);
  Ed_Drawn = LimitedEdit(GroupBox1, "Ed_Drawn", 8);
  Ed_Checked = LimitedEdit(GroupBox1, "Ed_Checked", 8);
  Ed_Issued = LimitedEdit(GroupBox1, "Ed_Issued", 8);
  Ed_DrawingNumber = LimitedEdit(GroupBox1, "Ed_DrawingNumber", 30);
  But_Defaults = new QPushButton(QStringLiteral("&Defaults"), GroupBox1);
  But_Defaults->setObjectName(QStringLiteral("But_Defaults"));
  But_Defaults->setToolTip(QStringLiteral("Set Print Title and Project Details to KAVRO Properties"));
  // The property button sits beside the edit being typed in, outside the layout; it takes no
  // focus, so that pressing it leaves the edit it serves active.
  But_Property = new QPushButton(QStringLiteral("Property..."), GroupBox1);
  But_Property->setObjectName(QStringLiteral("But_Property"));
  But_Property->setToolTip(QStringLiteral("Use an KAVRO Property"));
  But_Property->setFocusPolicy(Qt::NoFocus);
  But_Property->hide();

  auto *grid = new QGridLayout(GroupBox1);
  const std::pair<QLabel *, std::vector<QLineEdit *>> rows[] = {
      {Lab_Project1, {Ed_Title}},   {Lab_Project2, {Ed_Project1, Ed_Project2, Ed_Project3}},
      {Lab_Project3, {Ed_Drawn}},   {Lab_Project4, {Ed_Checked}},
      {Lab_Project5, {Ed_Issued}},  {Lab_Project6, {Ed_DrawingNumber}}};
  // The row advances once per edit, not per label, so a label stands beside the first of its
  // edits. The title takes row 0, the three project edits rows 1 to 3 with their label at 1, the
  // remaining edits rows 4 to 7, and the Defaults button row 8.
  int row = 0;
  for (const auto &[label, edits] : rows) {
    grid->addWidget(label, row, 0, Qt::AlignTop);
    for (QLineEdit *edit : edits)
      grid->addWidget(edit, row++, 1);
  }
  grid->addWidget(But_Defaults, row, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  // Room for the property button right of the edits.
  grid->setColumnMinimumWidth(2, But_Property->sizeHint().width() + 4);
  auto *panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(GroupBox1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);

  // Only these four edits report their focus to eventFilter, so the property button does not
  // appear for the initials or the drawing number.
  for (QLineEdit *edit : {Ed_Title, Ed_Project1, Ed_Project2, Ed_Project3})
    edit->installEventFilter(this);
  connect(But_Defaults, &QPushButton::clicked, this, [this] { But_DefaultsClick(); });
  connect(But_Property, &QPushButton::clicked, this, [this] { But_PropertyClick(); });

  if (hostPanel) {
    // A host that already has a layout keeps it and gets this panel added; otherwise it gets one
    // without margins, so that the panel fills it.
    if (!hostPanel->layout()) {
      auto *host = new QVBoxLayout(hostPanel);
      host->setContentsMargins(0, 0, 0, 0);
    }
    hostPanel->layout()->addWidget(this);
  }
  // The profile has to be read into ProgramSettings first, because LoadTexts copies from there.
  LoadTitleBlockFromProfile(FProfileNumber);
  LoadTexts();
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  show();
}

void TFrm_PrintLegendDetails::LoadTexts() {
  Ed_Title->setText(ProgramSettings.PrintTitle);
  Ed_Project1->setText(ProgramSettings.PrintText1);
  Ed_Project2->setText(ProgramSettings.PrintText2);
  Ed_Project3->setText(ProgramSettings.PrintText3);
  Ed_DrawingNumber->setText(ProgramSettings.DrawingNumber);
  Ed_Drawn->setText(ProgramSettings.DrawnBy);
  Ed_Issued->setText(ProgramSettings.IssuedBy);
  Ed_Checked->setText(ProgramSettings.CheckedBy);
}

void TFrm_PrintLegendDetails::SaveLegendDetails() {
  // The settings cut each text to their own lengths.
  ProgramSettings.PrintTitle = Ed_Title->text();
  ProgramSettings.PrintText1 = Ed_Project1->text();
  ProgramSettings.PrintText2 = Ed_Project2->text();
  ProgramSettings.PrintText3 = Ed_Project3->text();
  ProgramSettings.DrawingNumber = Ed_DrawingNumber->text();
  ProgramSettings.DrawnBy = Ed_Drawn->text();
  ProgramSettings.IssuedBy = Ed_Issued->text();
  ProgramSettings.CheckedBy = Ed_Checked->text();
  // Only the profile number is passed, so the texts must already be in ProgramSettings when this
  // runs.
  SaveTitleBlockToProfile(FProfileNumber);
}

void TFrm_PrintLegendDetails::HidePropertyButton() { But_Property->hide(); }

// This and the getters below read the edits directly, so they return what is typed now, saved or
// not.
QString TFrm_PrintLegendDetails::Title() const { return Ed_Title->text(); }
QString TFrm_PrintLegendDetails::Project1() const { return Ed_Project1->text(); }
QString TFrm_PrintLegendDetails::Project2() const { return Ed_Project2->text(); }
QString TFrm_PrintLegendDetails::Project3() const { return Ed_Project3->text(); }
QString TFrm_PrintLegendDetails::DrawingNumber() const { return Ed_DrawingNumber->text(); }
QString TFrm_PrintLegendDetails::DrawnBy() const { return Ed_Drawn->text(); }
QString TFrm_PrintLegendDetails::IssuedBy() const { return Ed_Issued->text(); }
QString TFrm_PrintLegendDetails::CheckedBy() const { return Ed_Checked->text(); }

// Changes the edits only; the bracketed names go in as plain text, and the settings keep their old
// values until SaveLegendDetails.
void TFrm_PrintLegendDetails::But_DefaultsClick() {
  Ed_Title->setText(QStringLiteral("Network Name: [NetworkName]"));
  Ed_Project1->setText(QStringLiteral("[DataStateName]"));
  Ed_Project2->setText(QStringLiteral("[StudyName]"));
  Ed_Project3->clear();
}

// Remembers the edit as the target for But_PropertyClick. Hiding the button does not clear it, so
// ActiveEdit still names the last edit that showed the button.
void TFrm_PrintLegendDetails::ShowKavroPropertyButton(QObject *sender) {
  auto *edit = qobject_cast<QLineEdit *>(sender);
  if (!edit)
    return;
  FActiveEdit = edit;
  // The edit and the button share GroupBox1 as parent, so the edit's coordinates can be used as
  // they are: an edit at x 100 and 200 wide puts the button at 302. The grid's third column is
  // kept wide enough for this.
  But_Property->move(edit->x() + edit->width() + 2, edit->y());
  But_Property->show();
}

void TFrm_PrintLegendDetails::HideKavroPropertyButton() { But_Property->hide(); }

void TFrm_PrintLegendDetails::But_PropertyClick() {
  if (!FActiveEdit || !FProperties)
    return;
  // The whole text of the edit is replaced by the returned one, not just a selection.
  FActiveEdit->setText(InsertAppPropertyIntoText(FActiveEdit->text(), But_Property, *FProperties));
}

// The event is only observed and goes on to the base class, so the edit still handles its own
// focus change.
bool TFrm_PrintLegendDetails::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusIn)
    ShowKavroPropertyButton(watched);
  else if (event->type() == QEvent::FocusOut)
    HideKavroPropertyButton();
  return QWidget::eventFilter(watched, event);
}

// The event comes both when the window gains and when it loses activation; only the loss hides the
// button.
void TFrm_PrintLegendDetails::changeEvent(QEvent *event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow())
    HideKavroPropertyButton();
  QWidget::changeEvent(event);
}

// Has to run before the PDF form can use this editor. The callback captures nothing, so it can be
// called at any later time.
void InstallPdfLegendDetails() {
  LegendDetailsEditor() = [](QWidget *owner, const TQelAppProperty *properties, TDiagramLegend &legend) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("LegendDetails"));
    dialog.setWindowTitle(QStringLiteral("Legend Details"));
    auto *host = new QWidget(&dialog);
    // Owned by the host widget and through it by the dialog, so it is destroyed with the dialog
    // and needs no delete.
    auto *details = new TFrm_PrintLegendDetails(host, PrintLegendProfileNumber(), properties);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(host);
    layout->addWidget(buttons);
    // On Cancel the caller's legend and the stored profile stay as they were.
    if (dialog.exec() != QDialog::Accepted)
      return false;
    // Saving comes first, because the legend is then built from ProgramSettings, which this call
    // fills from the edits.
    details->SaveLegendDetails();
    legend = LegendFromProfile(ProgramSettings, properties ? *properties : TKavroProperty());
    return true;
  };
}
