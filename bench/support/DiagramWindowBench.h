#pragma once

#include "diagram/NetDiagWin.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "shell/Startup.h"
#include "tests/support/MasterNetworkTable.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <stdexcept>

// Diagram windows of the main window on generated working tables, in a temporary folder of
// their own. Busbars and lines are drawn by a plain box handler, so the figures measured are
// the diagram's own work and the table layer's, not any element kind's drawing.

// A box of the record's size, its symbol hot spot the box.
class TBenchBox : public TElement {
public:
  explicit TBenchBox(int32_t typecode) : TElement(typecode, 1) {}
  bool RetiresOwnRowsOnly() const override { return true; }
  void ReadTypeFields(TDrawElementRec &rec, TTable &, TTable &) override {
    rec.Width = rec.Typecode == tcBusbar ? 120 : 20;
    rec.Height = rec.Typecode == tcBusbar ? 4 : 20;
  }
  void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &, int, int,
                         THotspotCollection &hotspots) const override {
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkSymbol, rec.SymbolX, rec.SymbolY, rec.SymbolX + rec.Width,
                        rec.SymbolY + rec.Height);
  }
};

struct TDiagramWindowBench {
  QTemporaryDir Root;
  std::unique_ptr<TRecordedMessageBoxes> Boxes;
  std::unique_ptr<TMasterNetworkTable> Master;
  std::unique_ptr<TMainAppWin> Main;

  // The working folder and the installation's configuration, before any table is written.
  TDiagramWindowBench() {
    QDir().mkpath(Working());
    QDir().mkpath(Root.path() + "/work");
    TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
    TSession::Default().AddAlias(QString(ConfigDBAlias), QCoreApplication::applicationDirPath() + "/../data/Configuration");
  }
  QString Working() const { return Root.path() + "/working"; }

  // The empty working tables of a network and one of its data states.
  void CreateWorkingTables(int net, int state) const {
    const TDatabase db(Working());
    for (TNetworkTableKind kind : NetworkTableKinds)
      db.CreateTable(WorkingTableName(kind, net, IsStateKeyedKind(kind) ? state : 0), WorkingTableSchema(kind));
  }

  // The main window, once the working tables hold the networks; the master network table
  // lists the network and data state. The element kinds given are drawn as boxes, others not
  // at all.
  void StartMainWindow(int net, int state, std::initializer_list<int32_t> boxed = {tcBusbar, tcLine}) {
    Boxes = std::make_unique<TRecordedMessageBoxes>();
    Master = std::make_unique<TMasterNetworkTable>(Root.path(), net);
    Master->AddState(state, 0);
    InstallMessageCatalogue();
    RegisterInstallation("KAVRO");
    for (int32_t tc = 1; tc <= ElementHandlerCount; ++tc)
      SetElementFactory(tc, {});
    for (int32_t tc : boxed)
      SetElementFactory(tc, [](int32_t code) { return std::make_unique<TBenchBox>(code); });
    InitElements();
    MainWindowState = {};
    InstallDiagramWindows();
    Main = std::make_unique<TMainAppWin>();
    Main->LoadWindow();
  }

  // A network's window; raises with what the user was told when it does not open.
  TNetDiagWin *Open(int net, int state, const QString &name) {
    auto *window = static_cast<TNetDiagWin *>(Main->Open(net, state, name, QStringLiteral("Base")));
    if (!window) {
      QString shown;
      for (const QString &text : Boxes->Texts())
        shown += text + QLatin1Char('\n');
      throw std::runtime_error(("the generated network did not open: " + shown).toStdString());
    }
    return window;
  }
};
