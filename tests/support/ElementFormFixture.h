#pragma once

#include "elementforms/ElementMain.h"
#include "foundation/ElementNameDefaults.h"
#include "elementforms/ShowElementData.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/Controls.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/MasterNetworkTable.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <vector>

// Network 12, data state 3 (base 100 MVA, 50 Hz) in its diagram window, with busbar 1 of
// 11 kV (fault ratings 250 and 200 MVA) and busbar 2 of 33 kV (1000 and 1000 MVA), and an
// element defaults table naming breakers "CB" and bus sections "BS". The forms built so far
// are registered; every close notification is recorded. New breakers and bus sections take
// an operating time of 0.1 from the defaults. The network database records the state
// without dependent states.
class ElementFormTest : public DiagramWindowTest {
protected:
  struct TNotice {
    void *UserData;
    bool Changed;
    QString Name;
  };

  void SetUp() override {
    DiagramWindowTest::SetUp();
    const TMaker box = Box();
    UseHandlers({{tcBusbar, box},
                 {tcSwitch, box},
                 {tcBusSection, box},
                 {tcLine, box},
                 {tcCable, box},
                 {tcProtectionDevice, box}});
    {
      const TTablesHeld held(*this);
      AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"BASE", 100.0}, {"FREQ", 50.0}});
      AddElement(tcBusbar, 1, "BUS11", {{"REALVAL1", 11.0}, {"REALVAL3", 250.0}, {"REALVAL4", 200.0}});
      AddElement(tcBusbar, 2, "BUS33", {{"REALVAL1", 33.0}, {"REALVAL3", 1000.0}, {"REALVAL4", 1000.0}});
      AddGraphics(tcBusbar, 1, {100, 100}, {{100, 100}, {300, 100}});
      AddGraphics(tcBusbar, 2, {100, 300}, {{100, 300}, {300, 300}});
    }
    MakeFixtureFiles(QStringLiteral("ElementFormDefaults"), QDir::cleanPath(GetConfigurationFolder()), [](const QString &folder) {
      QDir().mkpath(folder);
      const TDatabase config(AddTrailingBackslash(folder));
      config.CreateTable(QLatin1String(ElementDefaultsTableName), WorkingTableSchema(TNetworkTableKind::ED));
      AppendDefaults(config, tcSwitch, 0, "CB", {{"REALVAL3", 0.1}});
      AppendDefaults(config, tcBusSection, 0, "BS", {{"REALVAL3", 0.1}});
    });
    // A full path, as the configuration gives it: the in-use register is written beside it.
    FMasterTable = std::make_unique<TMasterNetworkTable>(Root(), Net);
    AddMasterState(State, 0);
    RegisterStandardElementForms();
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    for (TElementMainForm *form : OpenForms()) {
      form->CloseWithResult(false);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ElementCopySource() = {};
    ProgramSettings.UseSourceNamesForCopy = false;
    FMasterTable.reset();
    DiagramWindowTest::TearDown();
  }

  // A data state of the network in the network database, derived from the parent state.
  void AddMasterState(int stateId, int parentState) { FMasterTable->AddState(stateId, parentState); }

  void AddDefaults(int tc, int seq, const QString &name, const TValues &more = {}) {
    AppendDefaults(TDatabase(AddTrailingBackslash(GetConfigurationFolder())), tc, seq, name, more);
  }
  static void AppendDefaults(const TDatabase &config, int tc, int seq, const QString &name, const TValues &more) {
    TValues values{{"TYPECODE", tc}, {"SEQNO", seq}, {"ELEMENT_NAME", name}};
    values.insert(values.end(), more.begin(), more.end());
    AppendTableRow(config, QLatin1String(ElementDefaultsTableName), values);
  }

  // An element with its graphics row, RECTYPE and PHASE 0.
  void AddStored(int tc, int seq, const QString &name, const TValues &more = {}) {
    AddElement(tc, seq, name, more);
    AddGraphics(tc, seq, {400 + 30 * seq, 200});
  }

  // The element forms now shown.
  static std::vector<TElementMainForm *> OpenForms() {
    std::vector<TElementMainForm *> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = dynamic_cast<TElementMainForm *>(w); form && form->isVisible())
        forms.push_back(form);
    return forms;
  }

  // Opens a form as the diagram window would; the form shown, or nullptr.
  TElementMainForm *OpenForm(int tc, int subtype, int seq, uint8_t mode, const TElementPlacement &placement = {},
                             int popupSlot = 0) {
    QString name;
    if (!ShowElementDataForm(popupSlot, Net, State, tc, subtype, seq, mode, Window, placement, name, this,
                             [this](void *user, bool changed, const QString &element) {
                               Notices.push_back({user, changed, element});
                             }))
      return nullptr;
    const std::vector<TElementMainForm *> forms = OpenForms();
    for (TElementMainForm *form : forms)
      if (form->GetTypeCode() == tc && form->SeqNo() == seq)
        return form;
    return nullptr;
  }

  template <class TControl = QWidget> static TControl *Control(QWidget *form, const char *name) {
    auto *control = form->findChild<TControl *>(QLatin1String(name));
    if (!control)
      throw std::runtime_error(std::string("no control ") + name);
    return control;
  }
  // Whether a control is shown when its page of the form is: a control of a page not chosen
  // is not visible, though the user sees it on choosing the page.
  static bool ShownOnItsPage(QWidget *form, const char *name) {
    QWidget *control = Control(form, name);
    QWidget *page = control;
    while (page->parentWidget() && !qobject_cast<QStackedWidget *>(page->parentWidget()))
      page = page->parentWidget();
    return control->isVisibleTo(page);
  }
  static void Click(QWidget *form, const char *button) { Control<QPushButton>(form, button)->click(); }
  static void Type(QWidget *form, const char *edit, const QString &text) { TypeIntoEdit(*form, edit, text); }

  // A value of the element's live row as the working table holds it.
  QVariant Stored(int tc, int seq, const char *field) {
    TTable t(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    t.Open();
    return t.Locate("TYPECODE;SEQNO;RECTYPE", {tc, seq, 0}) ? t.FieldByName(field).Value() : QVariant();
  }
  int RowCount(const QString &table) {
    TTable t(Folder(), table);
    t.Open();
    return t.RecordCount();
  }

  TNetDiagWin *Window = nullptr;
  std::vector<TNotice> Notices;

private:
  std::unique_ptr<TMasterNetworkTable> FMasterTable;
};
