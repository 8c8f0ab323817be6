#pragma once

#include "library/manager/LibMan.h"
#include "library/manager/LibMan_Manager.h"
#include "tests/support/LibraryFormFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// What the record form of the last EditLibraryKey run was given.
struct TRecordFormInputs {
  int TypeCode = 0;
  int SubClass = 0;
  int EditMode = -1;
  int32_t LibCode = 0;
  int Runs = 0;
};

// The line form, recording its inputs when it loads.
class TRecordingLineForm : public TTestLineForm {
public:
  explicit TRecordingLineForm(TRecordFormInputs &inputs) : FInputs(inputs) {}
  bool LoadWindow() override {
    FInputs = {TypeCode, SubClass, EditMode, LibCode, FInputs.Runs + 1};
    return TTestLineForm::LoadWindow();
  }

private:
  TRecordFormInputs &FInputs;
};

// Key list windows on the library "Lib" with the installation's catalogue (whose manufacturers
// are Arvenor and Fenwold for cables, Dunmore and Fenwold for relays, Brightwell and Eskerby
// for breakers). Record forms of line, breaker and protection keys record their inputs.
class LibManTest : public LibraryFormTest {
protected:
  void SetUp() override {
    LibraryFormTest::SetUp();
    for (int typeCode : {2, 6, 11})
      RegisterLibraryForm(typeCode, [this](int, QWidget *owner) {
        auto form = std::make_unique<TRecordingLineForm>(Inputs);
        form->setParent(owner, form->windowFlags());
        return form;
      });
    SharedKeySelection().Clear();
    LibManCalls() = TLibManCalls();
  }
  void TearDown() override {
    for (int typeCode : {2, 6, 11})
      RegisterLibraryForm(typeCode, nullptr);
    SharedKeySelection().Clear();
    LibManCalls() = TLibManCalls();
    LibraryFormTest::TearDown();
  }

  template <class TWindow = TLibManForm> std::unique_ptr<TWindow> Window(int mode = TLibManForm::lmManager) {
    std::unique_ptr<TWindow> window;
    if constexpr (std::is_same_v<TWindow, TLibManForm>)
      window = std::make_unique<TWindow>(mode);
    else
      window = std::make_unique<TWindow>();
    window->SetLibraryPath(LibFolder() + "Lib");
    return window;
  }

  // Chooses the tree node of the kind; with a caption, the node of that caption.
  static bool ChooseNode(TLibManForm &window, int typeCode, int subClass, const QString &caption = QString()) {
    for (QTreeWidgetItemIterator it(window.ElemTree); *it; ++it) {
      const TLibManForm::TNode node = TLibManForm::NodeOf(**it);
      if (node.TypeCode == typeCode && node.SubClass == subClass && (caption.isEmpty() || (*it)->text(0) == caption)) {
        window.ElemTree->setCurrentItem(*it);
        return true;
      }
    }
    return false;
  }
  static QStringList Listed(const TLibManForm &window) {
    QStringList names;
    for (int i = 0; i < window.Listview1->topLevelItemCount(); ++i)
      names << window.Listview1->topLevelItem(i)->text(0);
    return names;
  }
  static QStringList Chosen(const TLibManForm &window) {
    QStringList names;
    for (int i = 0; i < window.Listview1->topLevelItemCount(); ++i)
      if (window.Listview1->topLevelItem(i)->isSelected())
        names << window.Listview1->topLevelItem(i)->text(0);
    return names;
  }
  static void Choose(TLibManForm &window, const QString &name) {
    window.Listview1->clearSelection();
    for (int i = 0; i < window.Listview1->topLevelItemCount(); ++i)
      if (window.Listview1->topLevelItem(i)->text(0) == name) {
        window.Listview1->topLevelItem(i)->setSelected(true);
        window.Listview1->setCurrentItem(window.Listview1->topLevelItem(i));
      }
  }

  TRecordFormInputs Inputs;
};
