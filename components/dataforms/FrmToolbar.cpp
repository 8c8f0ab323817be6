/*
 * Builds a data form's button bar and routes its clicks. Print, preview and PDF go to handlers
 * given by the host, converters and the calculator go by name to commands shared program-wide
 * through SetMainCommands, and the rest are handled here. Positions are computed by hand: FNextX
 * marks the end of the left group, appended buttons and separators are placed there and move it
 * on, and Layout then pushes the fixed right-hand group behind it. Commands should be installed
 * before a bar is built, because glyphs are copied at construction, while the run function is
 * looked up at click time.
 */
#include "components/dataforms/FrmToolbar.h"

#include "components/reports/FrmPrinter.h"
#include "components/viewers/Frm_HTMLViewer.h"
#include "components/viewers/ManualInterface.h"
#include "foundation/MessageBoxes.h"
#include "foundation/QelAppRegistry.h"
#include "platform/base/Exception.h"
#include "components/ToolIcons.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QToolButton>

namespace {

constexpr int ToolbarButtonTop = 4;
constexpr int ToolbarSeparatorWidth = 2;
constexpr int ToolbarGap = 3;

} // namespace

namespace {

// The single shared command set, created empty on first use, so a bar built before SetMainCommands
// finds both functions unset and callers test them before calling.
TMainCommands &MainCommands() {
  static TMainCommands commands;
  return commands;
}

// Null both when no lookup is installed and when the lookup knows no such command, so callers need
// only one test.
QAction *MainCommand(const QString &name) { return MainCommands().Command ? MainCommands().Command(name) : nullptr; }

} // namespace

// Replaces both functions together. Bars already built run the new commands on their next click
// but keep the glyphs they have.
void SetMainCommands(TMainCommands commands) { MainCommands() = std::move(commands); }

// The topic goes into the path unchanged and existence is not checked here; SBut_HelpClick does
// that before opening the page.
QString HelpTopicFile(const QString &topic) {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/help/") + topic + QStringLiteral(".htm");
}

TFrm_Toolbar::TFrm_Toolbar(QWidget *hostPanel, THandler pdfHandler, THandler previewHandler, THandler printHandler)
    : QWidget(hostPanel) {
  setObjectName(QStringLiteral("Frm_Toolbar"));
  hostPanel->setFixedHeight(BarHeight);
  // The width is read from the panel once, here; nothing in this class follows a later resize of
  // the panel.
  setGeometry(0, 0, hostPanel->width(), BarHeight);
  auto *top = new QFrame(this);
  top->setObjectName(QStringLiteral("Bevel_Tbar2"));
  top->setFrameShape(QFrame::HLine);
  // Child widgets are clipped to their parent, so a line much longer than the bar simply spans its
  // full width.
  top->setGeometry(0, 0, 4000, 1);
  auto *bottom = new QFrame(this);
  bottom->setObjectName(QStringLiteral("Bevel_Tbar1"));
  bottom->setFrameShape(QFrame::HLine);
  bottom->setGeometry(0, BarHeight - 1, 4000, 1);

  SBut_ConvCurrentBase = MakeButton("SBut_ConvCurrentBase", QStringLiteral("Current Base Converter"));
  SBut_ConvImpedance = MakeButton("SBut_ConvImpedance", QStringLiteral("Impedance Converter"));
  SBut_ConvImpedanceBase = MakeButton("SBut_ConvImpedanceBase", QStringLiteral("Impedance Base Converter"));
  SBut_ConvUnits = MakeButton("SBut_ConvUnits", QStringLiteral("General Units Converter"));
  Bev1 = MakeSeparator("Bev1");
  Sbut_MsCalc = MakeButton("Sbut_MsCalc", QStringLiteral("Windows Calculator"));
  Bev2 = MakeSeparator("Bev2");
  SBut_Print = MakeButton("SBut_Print", QStringLiteral("Print"));
  SBut_PrintPreview = MakeButton("SBut_PrintPreview", QStringLiteral("Print Preview"));
  SBut_SelectPrinter = MakeButton("SBut_SelectPrinter", QStringLiteral("Select Printer"));
  Bev3 = MakeSeparator("Bev3");
  SBut_pdf = MakeButton("SBut_pdf", QStringLiteral("Create PDF"));
  Bev4 = MakeSeparator("Bev4");
  SBut_Manual = MakeButton("SBut_Manual", QStringLiteral("View Manual Entry"));
  SBut_Help = MakeButton("SBut_Help", QStringLiteral("Help"));

  // Only the left group is placed here, at x = 2, 25, 48 and 71 with 23-pixel buttons; Layout
  // places the others.
  int x = 2;
  for (QToolButton *b : {SBut_ConvCurrentBase, SBut_ConvImpedance, SBut_ConvImpedanceBase, SBut_ConvUnits}) {
    b->move(x, ToolbarButtonTop);
    x += ButtonWidth;
  }
  try {
    // Tried early but not required: on failure FManual stays null and SBut_ManualClick tries
    // again.
    FManual = std::make_unique<TManualInterface>(QLatin1String(TKavroRegistry::ProductKeyName));
  } catch (const std::exception &) {
    // Without an installation the manual cannot be shown; the click says so.
  }
  // QRect::right() is the last pixel inside, hence the + 1: the fourth button covers 71 to 93, so
  // appended buttons start at 94.
  FNextX = SBut_ConvUnits->geometry().right() + 1;
  // Both buttons start disabled until the host names a topic and a manual entry.
  SetHelpTopic(QString());
  SetManualPage(0);

  const std::pair<QToolButton *, const char *> takeOver[] = {
      {SBut_ConvCurrentBase, "Current"}, {SBut_ConvImpedance, "Z1"}, {SBut_ConvImpedanceBase, "Z2"},
      {SBut_ConvUnits, "Miscel Units"},  {Sbut_MsCalc, "calculator"}};
  // These five buttons take both the glyph and the click from the main window.
  for (const auto &[button, command] : takeOver)
    TakeMainCommand(button, QLatin1String(command));
  // These three borrow only the glyph; their clicks stay with the bar's own handlers connected
  // below.
  for (const auto &[button, command] : {std::pair{SBut_Print, "SBut_Print"}, {SBut_Help, "SBut_Help"}, {SBut_Manual, "Manuals"}})
    if (QAction *action = MainCommand(QLatin1String(command)))
      button->setIcon(action->icon());
  // A button whose command brought no picture shows its own.
  const std::pair<QToolButton *, const char *> ownPictures[] = {
      {SBut_ConvCurrentBase, "convcurrent"}, {SBut_ConvImpedance, "convimpedance"},
      {SBut_ConvImpedanceBase, "convimpedancebase"}, {SBut_ConvUnits, "convunits"},
      {Sbut_MsCalc, "accessories-calculator"}, {SBut_Print, "document-print"},
      {SBut_PrintPreview, "document-print-preview"}, {SBut_SelectPrinter, "printer"},
      {SBut_pdf, "pdf"}, {SBut_Manual, "accessories-dictionary"}, {SBut_Help, "help-browser"}};
  for (const auto &[button, picture] : ownPictures)
    if (button->icon().isNull())
      button->setIcon(ToolIcon(QLatin1String(picture)));
  // The handler is copied into the connection, so the caller's function objects need not outlive
  // the constructor; an empty handler makes the click do nothing.
  for (auto &[button, handler] : {std::pair{SBut_Print, printHandler}, {SBut_PrintPreview, previewHandler},
                                  {SBut_pdf, pdfHandler}})
    connect(button, &QToolButton::clicked, this, [h = handler] {
      if (h)
        h();
    });
  connect(SBut_SelectPrinter, &QToolButton::clicked, this, &TFrm_Toolbar::SBut_SelectPrinterClick);
  connect(SBut_Manual, &QToolButton::clicked, this, &TFrm_Toolbar::SBut_ManualClick);
  connect(SBut_Help, &QToolButton::clicked, this, &TFrm_Toolbar::SBut_HelpClick);
  Layout();
  show();
}

// Defined here, where TManualInterface is a complete type; the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
TFrm_Toolbar::~TFrm_Toolbar() = default;

// Sets the final y but leaves x at 0; the constructor or Layout supplies x. The bar owns the
// button as its parent.
QToolButton *TFrm_Toolbar::MakeButton(const char *name, const QString &hint) {
  auto *button = new QToolButton(this);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFixedSize(ButtonWidth, ButtonHeight);
  button->setToolTip(hint);
  button->move(0, ToolbarButtonTop);
  return button;
}

QFrame *TFrm_Toolbar::MakeSeparator(const char *name) {
  auto *separator = new QFrame(this);
  separator->setObjectName(QLatin1String(name));
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setFixedSize(ToolbarSeparatorWidth, ButtonHeight);
  separator->move(0, ToolbarButtonTop);
  return separator;
}

// A command without an action leaves the glyph as it was, but the click is connected regardless.
// Each call adds another connection, so call it once per button.
void TFrm_Toolbar::TakeMainCommand(QToolButton *button, const QString &command) {
  if (QAction *action = MainCommand(command))
    button->setIcon(action->icon());
  connect(button, &QToolButton::clicked, this, [command] {
    if (MainCommands().Run)
      MainCommands().Run(command);
  });
}

// Places the right-hand group from FNextX. With FNextX at 94, Bev1 goes to 97, the calculator to
// 102 and Bev2 to 128. Only x changes; y was set when the widgets were made.
void TFrm_Toolbar::Layout() {
  int x = FNextX + ToolbarGap;
  for (QWidget *w : std::initializer_list<QWidget *>{Bev1, Sbut_MsCalc, Bev2, SBut_Print, SBut_PrintPreview,
                                                      SBut_SelectPrinter, Bev3, SBut_pdf, Bev4, SBut_Manual}) {
    w->move(x, w->y());
    x = w->geometry().right() + 1 + ToolbarGap;
  }
  // Help sits directly against the manual button, without the gap.
  SBut_Help->move(SBut_Manual->geometry().right() + 1, SBut_Help->y());
  // Pending events are handled before Layout returns, so other handlers may run here; callers
  // therefore update FNextX first.
  QCoreApplication::processEvents();
}

void TFrm_Toolbar::SetHelpTopic(const QString &topic) {
  FHelpTopic = topic.trimmed();
  SBut_Help->setEnabled(!FHelpTopic.isEmpty());
}

// Negative entries are stored as given but disable the button just as 0 does.
void TFrm_Toolbar::SetManualPage(int entry) {
  FManualPage = entry;
  SBut_Manual->setEnabled(entry > 0);
}

// Appends at the end of the left group. From FNextX = 94 the button covers 94 to 116, FNextX
// becomes 117 and the right-hand group starts at 120.
QToolButton *TFrm_Toolbar::AddButton(const QIcon &glyph, const QString &hint, THandler click) {
  auto *button = new QToolButton(this);
  button->setAutoRaise(true);
  button->setFixedSize(SBut_Print->size());
  button->setIcon(glyph);
  button->setToolTip(hint);
  button->move(FNextX, SBut_Print->y());
  connect(button, &QToolButton::clicked, this, [h = std::move(click)] {
    if (h)
      h();
  });
  // A child added to a parent that is already visible stays hidden until shown explicitly.
  button->show();
  FNextX += button->width();
  Layout();
  return button;
}

QFrame *TFrm_Toolbar::AddSeparator() {
  auto *separator = new QFrame(this);
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setFixedSize(Bev1->size());
  separator->move(FNextX + ToolbarGap, Bev1->y());
  separator->show();
  // Leaves a gap on both sides: from 94 the separator stands at 97 and 98, and the next button
  // starts at 102.
  FNextX = separator->geometry().right() + 1 + ToolbarGap;
  Layout();
  return separator;
}

void TFrm_Toolbar::AddMainCommandButton(const QString &command, const QString &hint, const QString &picture) {
  AddSeparator();
  // The button gets no handler of its own and a null icon; TakeMainCommand adds the click, and the
  // still-null icon afterwards tells that the fallback picture is needed.
  QToolButton *button = AddButton(QIcon(), hint, {});
  TakeMainCommand(button, command);
  if (button->icon().isNull())
    button->setIcon(ToolIcon(picture));
}

void TFrm_Toolbar::AddInertiaCalculator() {
  // The command name is a lookup key passed on exactly as written, ampersand included; changing it
  // breaks the match with the main window's command.
  AddMainCommandButton(QStringLiteral("I&nertia Constant"), QStringLiteral("Inertia Constant Calculator"),
                       QStringLiteral("accessories-calculator"));
}

void TFrm_Toolbar::AddInductionMachineCalculator() {
  AddMainCommandButton(QStringLiteral("m_7_62"), QStringLiteral("Induction Machine Data Calculator"),
                       QStringLiteral("accessories-calculator"));
}

void TFrm_Toolbar::AddWindingCalculator() {
  AddMainCommandButton(QStringLiteral("3 winding transformer"),
                       QStringLiteral("3 Winding Tranformer Impedance Calculator"),
                       QStringLiteral("transformer3"));
}

void TFrm_Toolbar::SBut_HelpClick() {
  const QString file = HelpTopicFile(FHelpTopic);
  if (!QFileInfo::exists(file)) {
    ShowInfoMessage(QStringLiteral("The help topic %1 is not installed.").arg(FHelpTopic));
    return;
  }
  ShowHtmlViewer(file, FHelpTopic, window());
}

void TFrm_Toolbar::SBut_ManualClick() {
  try {
    // Retries a creation that failed in the constructor. If it throws again, FManual stays null,
    // the message is shown and the next click starts over.
    if (!FManual)
      FManual = std::make_unique<TManualInterface>(QLatin1String(TKavroRegistry::ProductKeyName));
    FManual->ShowManualPage(FManualPage);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_Toolbar::SBut_SelectPrinterClick() { ShowSelectPrinter(); }
