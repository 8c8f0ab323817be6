#include "tools/common/ToolProgram.h"

#include "components/ValidatedEdits.h"
#include "components/foundation/QelAppSessionHelper.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/ProgramSettings.h"

#include <QPushButton>
#include <QTextStream>
#include <QWidget>

TToolChannelResponder::THandlers ToolWindowHandlers(QWidget &AWindow) {
  TToolChannelResponder::THandlers handlers;
  handlers.Caption = [&AWindow] { return AWindow.windowTitle(); };
  handlers.Activate = [&AWindow] {
    if (AWindow.isMinimized())
      AWindow.showNormal();
    AWindow.raise();
    AWindow.activateWindow();
  };
  handlers.Close = [&AWindow] { AWindow.close(); };
  return handlers;
}

bool RegisterOnlyCopy(TqvAppInstanceControl &AControl, const char *AMappingName, const QString &AProgram) {
  AControl.MappingName = QLatin1String(AMappingName);
  AControl.MaxInstances = 1;
  try {
    AControl.Loaded();
    return AControl.Registered();
  } catch (const std::exception &e) {
    QTextStream(stderr) << AProgram << ": " << MessageOf(e) << "\n";
    return true;
  }
}

void TakeSuiteSession(TQelAppSessionHelper &ASession, const QString &AProgram) {
  ASession.SetProductName(QStringLiteral("KAVRO"));
  // Each on its own: the settings' defaults serve a tool whose suite is not installed.
  const auto report = [&AProgram](const std::exception &e) {
    QTextStream(stderr) << AProgram << ": " << MessageOf(e) << "\n";
  };
  try {
    ASession.Loaded();
  } catch (const std::exception &e) {
    report(e);
  }
  try {
    LoadRegistryOptions();
  } catch (const std::exception &e) {
    report(e);
  }
}

TqvFloatEdit *BlankableFloatEdit(QWidget *AParent, const char *AName) {
  auto *edit = new TqvFloatEdit(AParent);
  edit->setObjectName(QLatin1String(AName));
  edit->SetHasBlankValue(true);
  edit->SetBlankValue(DefaultBlankValue);
  return edit;
}

QPushButton *NamedButton(QWidget *AParent, const char *AName, const QString &ACaption) {
  auto *button = new QPushButton(ACaption, AParent);
  button->setObjectName(QLatin1String(AName));
  return button;
}
