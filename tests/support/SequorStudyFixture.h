#pragma once

#include "companions/sequor/FrmSequor.h"
#include "foundation/ElementTypes.h"
#include "tests/support/ProtectionStageRows.h"
#include "tests/support/WorkingTablesFixture.h"

#include <QApplication>

// The sequence-of-operation window the library made, shown or hidden; none when it has none.
inline TFrm_Sequor *SequorWindowOfLibrary() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *form = dynamic_cast<TFrm_Sequor *>(w))
      return form;
  return nullptr;
}

// A protection co-ordination study of network 12, data state 3 in the working tables: the
// network's and data state's names, the study's title, and rows a test adds stage by stage.
class SequorStudyTest : public WorkingTablesTest {
protected:
  static constexpr int Study = 4;
  static constexpr int ProtectionStudy = 5;

  void SetUp() override {
    WorkingTablesTest::SetUp();
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net),
           {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Northbury"}});
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net),
           {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"NAME", "Summer"}});
    AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", ProtectionStudy}, {"STUDYSEQ", Study},
            {"STUDY_TITLE", "Feeder 2 fault"}});
  }

  // A stage's summary row: duration and finish time in seconds, the breakers it opened.
  void AddStage(int stage, double duration, double finish, const QByteArray &opened = ProtectionBreakerBlob({}),
                const TValues &more = {}) {
    TValues values{{"NETID", Net},       {"STATEID", State},      {"STUDYTYPE", ProtectionStudy},
                   {"STUDYSEQ", Study},  {"STUDYSTAGE", stage},   {"REALVAL17", duration},
                   {"REALVAL18", finish}, {"EXTRADATA1", opened}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State), values);
  }
  // A protection device's result row at a stage with its status.
  void AddDevice(int stage, int device, int status, int studyType = ProtectionStudy) {
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", studyType}, {"STUDYSEQ", Study},
            {"STUDYSTAGE", stage}, {"TYPECODE", tcProtectionDevice}, {"SEQNO", device}, {"INTVAL2", status}});
  }
  // A protection device's row keeps its library subclass in INTVAL1; INTVAL3 holds its number of
  // elements.
  void AddDeviceElement(int seqno, const QString &name, int subclass) {
    AddElement(tcProtectionDevice, seqno, name, {{"INTVAL1", subclass}, {"INTVAL3", 1}});
  }
  void AddBreakerElement(int seqno, const QString &name, int subclass) {
    AddElement(tcSwitch, seqno, name, {{"INTVAL3", subclass}});
  }
  static TProtectionCbResult Opened(int breaker, int device, float time) {
    return TProtectionCbResult{breaker, tcSwitch, device, time};
  }
};
