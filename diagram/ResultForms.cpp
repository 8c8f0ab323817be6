#include "diagram/ResultForms.h"

#include "diagram/NetDiagWin.h"
#include "shell/StudyEntryPoints.h"

#include <QVariant>
#include <QWidget>

#include <map>

namespace {

// The property that marks a window's result form with its study type.
constexpr const char *ResultFormType = "ResultFormStudyType";

std::map<int, TResultFormMaker> &ResultFormMakers() {
  static std::map<int, TResultFormMaker> makers;
  return makers;
}

QList<QWidget *> ResultFormsOf(const TNetDiagWin &window) {
  QList<QWidget *> forms;
  for (QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
    if (child->property(ResultFormType).isValid())
      forms << child;
  return forms;
}

} // namespace

void RegisterResultForm(int studyType, TResultFormMaker maker) {
  if (maker)
    ResultFormMakers()[studyType] = std::move(maker);
  else
    ResultFormMakers().erase(studyType);
}

bool HasResultForm(int studyType) { return ResultFormMakers().count(studyType) > 0; }

QWidget *FindResultForm(const TNetDiagWin &window, int studyType) {
  QWidget *form = nullptr;
  for (QWidget *kept : ResultFormsOf(window))
    if (kept->property(ResultFormType).toInt() == studyType)
      form = kept;
  return form;
}

void ShowResultForm(TNetDiagWin &window, int studyType) {
  QWidget *form = FindResultForm(window, studyType);
  if (!form) {
    const auto it = ResultFormMakers().find(studyType);
    if (it == ResultFormMakers().end()) {
      ShowNotAvailableYet(QStringLiteral("The results window of this study"));
      return;
    }
    form = it->second(window);
    if (!form)
      return;
    form->setProperty(ResultFormType, studyType);
  }
  if (form->property(ResultFormStaysHidden).toBool())
    return;
  form->show();
  form->raise();
  form->activateWindow();
}

void CloseResultForms(TNetDiagWin &window) {
  for (QWidget *form : ResultFormsOf(window))
    form->close();
}
