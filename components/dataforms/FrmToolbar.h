#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QIcon;
class QToolButton;
class TManualInterface;

// The small bar at the top of a data form: the main window's converters and calculator,
// printing of the host's report, the host's manual entry and help topic. Kinds append their
// own calculators at run time.
class TFrm_Toolbar : public QWidget {
public:
  using THandler = std::function<void()>;
  static constexpr int ButtonWidth = 23;
  static constexpr int ButtonHeight = 22;
  static constexpr int BarHeight = 30;

  // Builds the bar into the host panel and shows it.
  TFrm_Toolbar(QWidget *hostPanel, THandler pdfHandler, THandler previewHandler, THandler printHandler);
  ~TFrm_Toolbar() override;

  // A topic of blanks is none; Help is enabled only with a topic.
  void SetHelpTopic(const QString &topic);
  const QString &HelpTopic() const { return FHelpTopic; }
  // 0 is none; View Manual Entry is enabled only above 0.
  void SetManualPage(int entry);
  int ManualPage() const { return FManualPage; }
  QToolButton *AddButton(const QIcon &glyph, const QString &hint, THandler click);
  QFrame *AddSeparator();
  void AddInertiaCalculator();
  void AddInductionMachineCalculator();
  void AddWindingCalculator();

  void SBut_HelpClick();
  void SBut_ManualClick();
  void SBut_SelectPrinterClick();

private:
  QToolButton *MakeButton(const char *name, const QString &hint);
  QFrame *MakeSeparator(const char *name);
  // A main-window command's glyph for the button and its run for the click.
  void TakeMainCommand(QToolButton *button, const QString &command);
  void AddMainCommandButton(const QString &command, const QString &hint, const QString &picture);
  void Layout();

  QToolButton *SBut_ConvCurrentBase, *SBut_ConvImpedance, *SBut_ConvImpedanceBase, *SBut_ConvUnits;
  QFrame *Bev1;
  QToolButton *Sbut_MsCalc;
  QFrame *Bev2;
  QToolButton *SBut_Print, *SBut_PrintPreview, *SBut_SelectPrinter;
  QFrame *Bev3;
  QToolButton *SBut_pdf;
  QFrame *Bev4;
  QToolButton *SBut_Manual, *SBut_Help;

  QString FHelpTopic;
  int FManualPage = 0;
  int FNextX = 0;
  std::unique_ptr<TManualInterface> FManual;
};

// The main window's commands that the bar's buttons take over: a command's action by its name
// (none when there is no main window or no such command) and its run. The program's shell
// installs them; without them those buttons show their own pictures and do nothing.
struct TMainCommands {
  std::function<QAction *(const QString &name)> Command;
  std::function<void(const QString &name)> Run;
};
void SetMainCommands(TMainCommands commands);

// Where the help topics of the installation are: one HTML page a topic.
QString HelpTopicFile(const QString &topic);
