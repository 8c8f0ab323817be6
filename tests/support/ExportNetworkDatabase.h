#pragma once

#include "foundation/BlobRoutines.h"
#include "foundation/ProgramSettings.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QPoint>

#include <vector>

// A network database "Nets" holding network 5 with its base state 0 and the templates the
// network export copies, in a test's own folders; states, elements and graphics rows are
// added by the test.
class ExportNetworkTest : public TempEnvTest {
protected:
  static constexpr int Net = 5;
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(WorkFolder());
    WriteNetworkTemplates(Root() + "/templates");
    FSavedTemplates = ProgramSettings.TemplateFolder;
    ProgramSettings.TemplateFolder = Root() + "/templates";
    CreateNetworkDatabase(DbFolder(), "Nets");
    AppendTableRow(Db(), "Nets_NT.DB", {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Net A"}, {"EXVAL4", 1}});
    State(0, 0, "Base");
  }
  void TearDown() override {
    ProgramSettings.TemplateFolder = FSavedTemplates;
    TempEnvTest::TearDown();
  }
  QString DbFolder() const { return Root() + "/nets"; }
  QString WorkFolder() const { return Root() + "/export"; }
  TDatabase Db() const { return TDatabase(DbFolder()); }

  void State(int state, int parent, const QString &name) {
    AppendTableRow(Db(), "Nets_NT.DB",
                   {{"NETID", Net}, {"STATEID", state}, {"RECTYPE", 2}, {"NAME", name}, {"PSTATE", parent},
                    {"BASE", 100.0}, {"FREQ", 50.0}, {"CONVTOL", 0.0001}, {"ITERCOUNT", 40}});
  }
  // An element row of a state; RECTYPE 0 unless given.
  void Element(int state, int tc, int seq, const QString &name, const TRowValues &more = {}) {
    TRowValues values{{"NETID", Net}, {"STATEID", state}, {"TYPECODE", tc}, {"SEQNO", seq},
                      {"PHASE", 0},   {"RECTYPE", 0},     {"ELEMENT_NAME", name}};
    values.insert(values.end(), more.begin(), more.end());
    AppendTableRow(Db(), "Nets_ED.DB", values);
  }
  void Graphics(int tc, int seq, const TRowValues &more = {}) {
    TRowValues values{{"NETID", Net}, {"TYPECODE", tc}, {"SEQNO", seq}, {"PHASE", 0}, {"RECTYPE", 0}};
    values.insert(values.end(), more.begin(), more.end());
    AppendTableRow(Db(), "Nets_GR.DB", values);
  }
  static QByteArray Points(const std::vector<QPoint> &points) {
    QByteArray blob;
    int offset = 0;
    for (const QPoint &p : points) {
      offset += WriteIntegerToBlob(blob, p.x(), offset);
      offset += WriteIntegerToBlob(blob, p.y(), offset);
    }
    return blob;
  }

private:
  QString FSavedTemplates;
};
