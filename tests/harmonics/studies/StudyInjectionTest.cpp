// The harmonic injection study's set-up form and run, on the recording injection engine.
#include "harmonics/studies/StudyInjection.h"

#include "components/qvGrid.h"
#include "foundation/BlobRoutines.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "harmonics/studies/HarmonicWaveformInterface.h"
#include "components/listings/DllInterfacePrinter.h"
#include "harmonics/studies/HarmonicWaveforms.h"
#include "platform/charts/ChartAxis.h"
#include "network/StudyData.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordingInjectionEngine.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/StudyFormFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QCheckBox>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtEndian>

#include <optional>

namespace {

constexpr int HarmonicKeyId = 5;
constexpr int TransformerKeyId = 6;

// One source of the set-up row's blob, 32 bytes.
QByteArray SourceEntry(int32_t typeCode, int32_t seqNo, float setting, int32_t keyCode, bool loadFlowCurrent,
                       float current) {
  QByteArray e(TInjSrcColl::EntrySize, '\0');
  WriteIntegerToBlob(e, typeCode, 0);
  WriteIntegerToBlob(e, seqNo, 4);
  WriteSingleToBlob(e, setting, 8);
  WriteIntegerToBlob(e, 1, 16);
  WriteIntegerToBlob(e, keyCode, 20);
  WriteBooleanToBlob(e, loadFlowCurrent, 24);
  WriteSingleToBlob(e, current, 28);
  return e;
}

float SingleAt(const QByteArray &blob, int offset) { return qFromLittleEndian<float>(blob.constData() + offset); }

// The fixture network with a load flow and shunt F1 on busbar 1 drawing 125 A; transformer T1 has three
// windings and a key with factor K data (q 1.7, e 0.05, core-constructed); the library holds
// a spectrum in amperes of the 5th and 7th harmonics.
class StudyInjectionTest : public StudyFormTest {
protected:
  void SetUp() override {
    StudyFormTest::SetUp();
    AddLoadFlow(0);
    QByteArray spectrum;
    WriteIntegerToBlob(spectrum, 2, 0);
    for (const float h : {5.0f, 7.0f}) {
      WriteSingleToBlob(spectrum, h, int(spectrum.size()));
      WriteSingleToBlob(spectrum, 20 / h, int(spectrum.size()));
      WriteSingleToBlob(spectrum, 0, int(spectrum.size()));
    }
    HarmonicKey = AddLibraryRecord(HarmonicKeyId, tcHarmonicData, 0,
                                   {{"INTVAL1", 0}, {"REALVAL1", 100.0}, {"EXTRADATA1", spectrum}});
    const int32_t txKey = AddLibraryRecord(TransformerKeyId, tcTransformer, 0,
                                           {{"REALVAL1", 1.7}, {"REALVAL2", 0.05}, {"INTVAL3", 1}});
    AddElement(tcTransformer, 1, "T1", {{"INTVAL2", 3}, {"KEY1LIB", 1}, {"KEY1CODE", txKey}});
    AddElement(tcShunt, 1, "F1", {{"BUSBAR1", 1}});
    LoadFlowRow(tcShunt, 1, {{"REALVAL3", 0.125}});
  }
  // A load-flow result row of an element.
  void LoadFlowRow(int typeCode, int seqNo, const TValues &values) {
    TValues all{{"NETID", Net},          {"STATEID", State}, {"STUDYTYPE", 1}, {"STUDYSEQ", 0}, {"STUDYSTAGE", 0},
                {"TYPECODE", typeCode}, {"SEQNO", seqNo},   {"PHASE", 0},     {"RECTYPE", 0}};
    all.insert(all.end(), values.begin(), values.end());
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State), all);
  }

  // A stored injection study (number 1) of the sources' entries, the rest of its set-up given.
  void StoreStudy(const QByteArray &sources, int count, const TValues &more = {}) {
    TValues values{{"INTVAL1", 2}, {"INTVAL2", count}, {"INTVAL4", 2}, {"REALVAL1", 90.0}, {"REALVAL2", 90.0},
                   {"EXTRADATA1", sources}};
    values.insert(values.end(), more.begin(), more.end());
    AddSetup(State, 1, "Injection", values, stHarmonicInjection);
  }
  TFrm_StudyInjection *OpenInjection(int seq = NewStudySeq) {
    auto *form = new TFrm_StudyInjection(Window);
    ShowStudyForm(*Window, seq, form);
    return form;
  }
  // A stored study of shunt F1 as a source of the key with the load-flow current.
  TFrm_StudyInjection *OpenWithLoadFlowSource() {
    StoreStudy(SourceEntry(tcShunt, 1, 2.5f, HarmonicKey, true, 0), 1);
    return OpenInjection(1);
  }
  // A new study titled, with shunt F1 as a source of the key scaled by 2.5, as the source
  // dialog adds it.
  TFrm_StudyInjection *OpenWithShuntSource(const QString &title) {
    TFrm_StudyInjection *form = OpenInjection();
    EnterText(*form->DBEd_StudyTitle, title);
    EXPECT_NE(form->Sources().AddSource(tcShunt, 1, false, 0, 2.5f, HarmonicKey, 1), nullptr);
    form->RefreshSourceGrid();
    return form;
  }
  int StudyRows(const char *prefix) {
    int count = 0;
    for (const QString &row : Rows(prefix))
      if (row.section('|', 2, 2) == QLatin1String("3"))
        ++count;
    return count;
  }
  TTable &ResultRow(int typeCode, int seqNo) {
    if (!Er) {
      Er = std::make_unique<TTable>(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
      Er->Open();
    }
    EXPECT_TRUE(Er->FindKey({Net, State, stHarmonicInjection, 1, 0, typeCode, seqNo, 0, 0}))
        << "no result of " << typeCode << "/" << seqNo;
    return *Er;
  }

  // A run of the shunt source at 60 Hz with the waveforms of line 1's first end, busbar 2 and
  // busbar 1 chosen; false when the run failed.
  bool RunWithThreeWaveforms() {
    SetRow(WorkingTableName(TNetworkTableKind::NT, Net), {Net, State, 2}, {{"FREQ", 60.0}, {"BASE", 100.0}});
    LoadFlowRow(tcBusbar, 1, {{"REALVAL2", 11.0}, {"REALVAL3", 0.0}});
    LoadFlowRow(tcBusbar, 2, {{"REALVAL2", 0.4}, {"REALVAL3", -30.0}});
    LoadFlowRow(tcLine, 1, {{"REALVAL3", 0.1}, {"REALVAL13", -10.0}});
    TRecordedInjectionRun &run = *Engine.Run;
    run.Fill(3);
    run.Results = {{tcBusbar, {1, 2}}, {tcLine, {1}}};
    TFrm_StudyInjection *form = OpenWithShuntSource("Waves");
    for (const auto &[typeCode, seqNo] : {std::pair{201, 1}, std::pair{1, 2}, std::pair{1, 1}})
      form->Waveforms().AddHarmonicWaveform(typeCode, seqNo);
    form->RefreshWaveformGrid();
    EXPECT_EQ(form->Sg_HarmWave->GetCellText(3, 1), "100 (A)");
    if (!Run(form)) {
      ADD_FAILURE() << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
      return false;
    }
    return true;
  }

  int32_t HarmonicKey = 0;
  std::unique_ptr<TTable> Er;
  TRecordingInjectionEngineBinding Engine;
};

} // namespace

TEST_F(StudyInjectionTest, AStoredStudyShowsItsSourceAndSettings) {
  StoreStudy(SourceEntry(tcShunt, 1, 2.5f, HarmonicKey, false, 0), 1,
             {{"INTVAL1", 3}, {"INTVAL3", 1}, {"INTVAL4", 1}, {"REALVAL3", -4.5}});
  TFrm_StudyInjection *form = OpenInjection(1);
  ASSERT_EQ(form->Sources().Count(), 1);
  EXPECT_EQ(form->windowTitle(), GetMessageText(5, 8026, 11));
  EXPECT_EQ(form->Sg_InjSum->GetCellText(0, 1), "1");
  EXPECT_EQ(form->Sg_InjSum->GetCellText(3, 1), "F1");
  EXPECT_EQ(form->Sg_InjSum->GetCellText(4, 1), "2.5 " + GetMessageText(5, 8026, 5));
  EXPECT_EQ(form->Sg_InjSum->GetCellText(5, 1), GetMessageText(5, 8026, 4)); // a spectrum in amperes
  EXPECT_TRUE(form->Sg_InjSum->GetCellText(3, 2).isEmpty());
  EXPECT_EQ(form->OutputOptionItems->checkedId(), 2);
  EXPECT_EQ(form->TripindItems->checkedId(), 1);
  EXPECT_EQ(form->TifItems->checkedId(), 1);
  EXPECT_EQ(form->DBEdit_HarmOff->text(), "-4.5");
  EXPECT_TRUE(form->DBEdit_cLimit->isEnabled());
  form->OutputOptionItems->button(0)->click();
  EXPECT_FALSE(form->DBEdit_cLimit->isEnabled());
  EXPECT_FALSE(form->Gb_Thresholds->isEnabled());
}

// The checks: a source first, then the offset, and the thresholds only for the third option.
TEST_F(StudyInjectionTest, TheChecksWantASourceAndTheThresholdsOnlyForTheThirdOption) {
  TFrm_StudyInjection *empty = OpenInjection();
  EnterText(*empty->DBEd_StudyTitle, "Empty");
  empty->PageControl1->setCurrentWidget(empty->Tab_AddData);
  EXPECT_EQ(Refusal(*empty), GetMessageText(5, 8026, 43));
  EXPECT_EQ(empty->PageControl1->currentWidget(), empty->Tab_InjSum);
  empty->close();

  const struct {
    int Option;
    const char *Offset, *Current, *Voltage;
    const char *Refusal;
  } cases[] = {
      {2, "0", "x", "500", nullptr}, // thresholds not looked at
      {3, "0", "200", "0", nullptr},
      {3, "0", "200.5", "90", "The Current threshold (%) must be from 0 to 200."},
      {3, "0", "90", "-1", "The Voltage threshold (%) must be from 0 to 200."},
      {1, "-10", "", "", nullptr},
      {1, "10.5", "", "", "The Harmonic offset (%) must be from -10 to 10."},
  };
  TFrm_StudyInjection *form = OpenWithShuntSource("Checked");
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Offset) + " " + c.Current + " " + c.Voltage);
    form->OutputOptionItems->button(c.Option - 1)->click();
    form->DBEdit_HarmOff->setText(c.Offset);
    form->DBEdit_cLimit->setText(c.Current);
    form->DBEdit_vLimit->setText(c.Voltage);
    const std::optional<QString> refusal = Refusal(*form);
    if (!c.Refusal)
      EXPECT_FALSE(refusal) << refusal->toStdString();
    else
      EXPECT_EQ(refusal.value_or("passed"), QString::fromUtf8(c.Refusal));
  }
}

// Edit then Cancel leaves the source and its load-flow current as they were, though the load
// flow has changed since; a second source on the element is refused without the dialog.
TEST_F(StudyInjectionTest, EditThenCancelKeepsTheSourceAndASecondSourceIsRefused) {
  TFrm_StudyInjection *form = OpenWithLoadFlowSource();
  ASSERT_EQ(form->Sources().Count(), 1);
  EXPECT_FLOAT_EQ(form->Sources().GetItem(0).Value, 125);
  SetRow(WorkingTableName(TNetworkTableKind::ER, Net, State), {Net, State, 1, 0, 0, tcShunt, 1, 0, 0},
         {{"REALVAL3", 0.2}});
  {
    TModalDialogAnswerer cancel;
    form->SelectRow(1);
    form->But_EditClick();
    EXPECT_EQ(cancel.Seen.size(), 1);
  }
  ASSERT_EQ(form->Sources().Count(), 1);
  const TInjSourceRec &kept = form->Sources().GetItem(0);
  EXPECT_EQ(kept.KeyCode, HarmonicKey);
  EXPECT_FLOAT_EQ(kept.Value, 125);
  EXPECT_FLOAT_EQ(kept.Setting, 2.5f);

  Boxes.Clear();
  TModalDialogAnswerer none;
  EXPECT_FALSE(form->AddSourceElement(tcShunt, 1));
  EXPECT_TRUE(none.Seen.isEmpty());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "Element has already been selected, only one injection may be applied to each element");
  EXPECT_EQ(form->Sources().Count(), 1);
}

// A run hands the engine the set-up, the transformer's factor K data and the source, and
// stores the summary row and a row per result record: a winding row per winding of the
// three-winding transformer, and the shunt that is also a source written by its injection
// record and then by its shunt record.
TEST_F(StudyInjectionTest, ARunStoresTheSummaryAndEveryResultRow) {
  TRecordedInjectionRun &run = *Engine.Run;
  run.Fill(3);
  run.SourceResults = {{tcShunt, 1}};
  run.Results = {{tcBusbar, {1, 2}}, {tcLine, {1}}, {tcTransformer, {1}}, {tcShunt, {1}}};
  run.TxWindings = {{1, 3}};
  TFrm_StudyInjection *form = OpenWithShuntSource("Injection");
  ASSERT_TRUE(Run(form)) << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << text.toStdString();
  EXPECT_EQ(run.Calls.join(','),
            "PassTDFBlock,SetupCalculation,LoadTxData,LoadInjection,SolveCalculation,GetHarmonicNumbers,"
            "GetInjectionResult,GetBusbarResult,GetLineResult,GetCableResult,GetSeriesElementResult,GetTxResult,"
            "GetIndMachineResult,GetSyncMachineResult,GetShuntResult,GetWtgResult,GetFileNames");
  const TInjectionSetupRec &setup = run.Setup;
  EXPECT_EQ(QByteArray(setup.StudyTitle, 10), "Injection ");
  EXPECT_EQ(setup.StudyType, 3);
  EXPECT_EQ(setup.SourceCount, 1);
  EXPECT_EQ(setup.OutputOption, 2);
  EXPECT_EQ(setup.TifWeighting, 2);
  EXPECT_FLOAT_EQ(setup.VoltageThreshold, 90);
  EXPECT_EQ(setup.PccBusbar, 0);
  ASSERT_EQ(run.Transformers.size(), 1u);
  EXPECT_EQ(run.Transformers[0].Seqno, 1);
  EXPECT_FLOAT_EQ(run.Transformers[0].Q, 1.7f);
  EXPECT_FLOAT_EQ(run.Transformers[0].E, 0.05f);
  EXPECT_EQ(run.Transformers[0].CoreConstruction, 1);
  ASSERT_EQ(run.Sources.size(), 1u);
  const TInjectionLoadRec &source = run.Sources[0];
  EXPECT_EQ(source.TypeCode, tcShunt);
  EXPECT_EQ(source.Kind, InjectionScaled);
  EXPECT_FLOAT_EQ(source.Value, 2.5f);
  EXPECT_EQ(QByteArray(source.KeyName, 5), "KEY5 ");
  ASSERT_EQ(run.Spectra[0].size(), 2u);
  EXPECT_FLOAT_EQ(run.Spectra[0][1].Harmonic, 7);
  EXPECT_FLOAT_EQ(run.Spectra[0][1].Magnitude, 20.0f / 7);

  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  sr.Open();
  ASSERT_TRUE(sr.FindKey({Net, State, stHarmonicInjection, 1, 0, 0}));
  EXPECT_EQ(sr.FieldByName("INTVAL1").AsInteger(), 3);
  const QByteArray orders = sr.FieldByName("EXTRADATA1").AsBytes();
  ASSERT_EQ(orders.size(), 12);
  EXPECT_FLOAT_EQ(SingleAt(orders, 8), 9);

  for (int w = 1; w <= 3; ++w) {
    TTable &row = ResultRow(40 + w, 1);
    EXPECT_FLOAT_EQ(row.FieldByName("REALVAL1").AsFloat(), float(w));
    EXPECT_FLOAT_EQ(row.FieldByName("REALVAL5").AsFloat(), 90);
    const QByteArray pairs = row.FieldByName("EXTRADATA").AsBytes();
    ASSERT_EQ(pairs.size(), 24);
    EXPECT_FLOAT_EQ(SingleAt(pairs, 16), float(100 * w + 2));
  }
  EXPECT_FALSE(Er->FindKey({Net, State, stHarmonicInjection, 1, 0, 44, 1, 0, 0}));

  TTable &machine = ResultRow(tcShunt, 1);
  EXPECT_EQ(machine.FieldByName("INTVAL10").AsInteger(), 0);
  EXPECT_FLOAT_EQ(machine.FieldByName("REALVAL1").AsFloat(), 0.75f);
  EXPECT_FLOAT_EQ(SingleAt(machine.FieldByName("EXTRADATA").AsBytes(), 0), 9);

  TTable &busbar = ResultRow(tcBusbar, 2);
  EXPECT_FLOAT_EQ(busbar.FieldByName("REALVAL3").AsFloat(), 4.5f);
  const QByteArray items = busbar.FieldByName("EXTRADATA").AsBytes();
  ASSERT_EQ(items.size(), 48);
  EXPECT_FLOAT_EQ(SingleAt(items, 16 + 8), 1); // the second harmonic's volts

  TTable &line = ResultRow(tcLine, 1);
  EXPECT_FLOAT_EQ(line.FieldByName("REALVAL3").AsFloat(), 3);
  EXPECT_FLOAT_EQ(line.FieldByName("REALVAL4").AsFloat(), 4);
  const QByteArray ends = line.FieldByName("EXTRADATA").AsBytes();
  ASSERT_EQ(ends.size(), 48);
  // Per harmonic end 1's pair, then end 2's: the second harmonic's 11 A at -1 and 21 A at -1.
  EXPECT_FLOAT_EQ(SingleAt(ends, 16), 11);
  EXPECT_FLOAT_EQ(SingleAt(ends, 20), -1);
  EXPECT_FLOAT_EQ(SingleAt(ends, 24), 21);
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{stHarmonicInjection, 1, 0}}));

  // The set-up row keeps the source and an empty waveform list.
  ExpectStoredSetup(stHarmonicInjection, 1, "Injection", {{"INTVAL2", 1}, {"INTVAL1", 2}});
}

// Each failure is told and keeps nothing of the run.
TEST_F(StudyInjectionTest, AnEngineFailureIsToldAndStoresNothing) {
  const struct {
    const char *Entry;
    int32_t Code;
    QString Told;
  } cases[] = {
      {"GetFileNames", 4, GetMessageText(5, 8021, 59).replace('*', "4")},
      {"SolveCalculation", 6, GetMessageText(5, 8021, 58).replace('*', "6")},
      {"LoadInjection", 24, QStringLiteral("Error in LoadInjection. Error No.24")},
      {"GetTxResult", 5, QStringLiteral("Error in GetTxResult. Error No.5")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Entry);
    TRecordedInjectionRun &run = *Engine.Run;
    run.Fill(2);
    run.SourceResults = {{tcShunt, 1}};
    run.Results = {{tcBusbar, {1}}, {tcTransformer, {1}}};
    run.TxWindings = {{1, 3}};
    run.FailingEntry = QLatin1String(c.Entry);
    run.FailCode = c.Code;
    Boxes.Clear();
    TFrm_StudyInjection *form = OpenWithShuntSource(QStringLiteral("Run %1").arg(c.Entry));
    EXPECT_TRUE(Run(form));
    ASSERT_FALSE(Boxes.Texts().empty());
    EXPECT_EQ(Boxes.Texts().back(), c.Told);
    EXPECT_EQ(StudyRows("SR"), 0);
    EXPECT_EQ(StudyRows("ER"), 0);
    EXPECT_TRUE(ShownResults.empty());
  }
}

// The list of waveforms holds ten elements: an eleventh is refused with a message, a listed one
// picked again goes, and an element not in the data state is passed over.
TEST_F(StudyInjectionTest, TheWaveformListHoldsTenElements) {
  for (int seq = 1; seq <= 11; ++seq) {
    if (seq > 2)
      AddElement(tcBusbar, seq, QStringLiteral("BB%1").arg(seq), {{"REALVAL1", 11.0}});
    LoadFlowRow(tcBusbar, seq, {{"REALVAL2", 11.0}, {"REALVAL3", -float(seq)}});
  }
  TFrm_StudyInjection *form = OpenInjection();
  THarmonicWaveformInterface &list = form->Waveforms();
  for (int seq = 1; seq <= 10; ++seq)
    list.AddHarmonicWaveform(tcBusbar, seq);
  ASSERT_EQ(list.Count(), 10);
  Boxes.Clear();
  list.AddHarmonicWaveform(tcBusbar, 11);
  EXPECT_EQ(list.Count(), 10);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "No more than 10 elements can be selected.");
  list.AddHarmonicWaveform(tcBusbar, 3);
  EXPECT_EQ(list.Count(), 9);
  EXPECT_FALSE(list.IsSelectedBusbar(3));
  list.AddHarmonicWaveform(tcBusbar, 99);
  EXPECT_EQ(list.Count(), 9);
  form->RefreshWaveformGrid();
  EXPECT_EQ(form->Sg_HarmWave->GetCellText(2, 1), "BB1");
  EXPECT_EQ(form->Sg_HarmWave->GetCellText(3, 1), "11000 (V)");
  EXPECT_EQ(form->Sg_HarmWave->GetCellText(4, 3), "-4 (°)");
  EXPECT_TRUE(form->Sg_HarmWave->GetCellText(2, 10).isEmpty());
}

// After a run the waveform window shows the study's list: two busbars and a line's end picked
// in any order come out busbars first, each in its own colour on the charts, the line's current
// on an axis of its own; the time axis spans the data state's 60 Hz cycle; a reference busbar at
// 0 degrees draws the waveforms as they are; closing after a change asks once.
TEST_F(StudyInjectionTest, TheWaveformWindowShowsTheRunsList) {
  const auto colours = ProgramSettings.GraphLineColours;
  ProgramSettings.GraphLineColours = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(RunWithThreeWaveforms());

  // Busbar 1 stands at 0 degrees in the load flow's frame, its harmonics too.
  SetRow(WorkingTableName(TNetworkTableKind::ER, Net, State), {Net, State, stHarmonicInjection, 1, 0, tcBusbar, 1, 0, 0},
         {{"REALVAL3", 0.0}});
  ShowHarmonicWaveform(Window);
  auto *waves = Window->findChild<THarmonicWaveforms *>(QStringLiteral("HarmonicWaveforms"));
  ASSERT_NE(waves, nullptr);
  EXPECT_TRUE(waves->isVisible());
  EXPECT_EQ(waves->Elements(), (std::vector<TWaveformElement>{{1, 1}, {1, 2}, {201, 1}}));
  EXPECT_EQ(waves->lab_WaveformsInfo->text(), "3 waveforms have been selected (2 voltage and 1 current)");
  for (QWidget *sheet : {waves->VandISheet, waves->VSheet, waves->ISheet})
    EXPECT_TRUE(waves->ChartPageControl->isTabVisible(waves->ChartPageControl->indexOf(sheet)));
  ASSERT_EQ(waves->VandIChart->SeriesCount(), 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(waves->VandIChart->SeriesOf(k)->LinePen.color(), ColourToQColor(ProgramSettings.GraphLineColours[size_t(k)]));
  EXPECT_EQ(waves->VChart->SeriesOf(1)->LinePen.color(), ColourToQColor(0x00FF00));
  EXPECT_EQ(waves->IChart->SeriesOf(0)->LinePen.color(), ColourToQColor(0xFF0000));
  ASSERT_NE(waves->VandIChart->SeriesOf(2)->CustomVertAxis, nullptr);
  EXPECT_EQ(waves->VandIChart->SeriesOf(2)->CustomVertAxis->Title, "Magnitude (A)");
  EXPECT_EQ(waves->VandIChart->SeriesOf(0)->CustomVertAxis, nullptr);
  EXPECT_NEAR(waves->VandIChart->BottomAxis().Maximum(), 16.683, 0.0005);
  EXPECT_NEAR(waves->VandIChart->SeriesOf(0)->XValue(511), 1000.0 / 60, 1e-3);
  EXPECT_FALSE(waves->rad_Adjacent->isEnabled());
  EXPECT_TRUE(waves->rad_Selectable->isEnabled());
  waves->grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_waveforms_three.png");

  // Busbar 1 at 0 degrees as the reference leaves every waveform as drawn.
  std::vector<double> drawn;
  for (int i = 0; i < 512; ++i)
    drawn.push_back(waves->VandIChart->SeriesOf(1)->YValue(i));
  Boxes.Clear();
  EXPECT_FALSE(waves->PickReferenceBusbar(5));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "Please select a busbar that is flashing.");
  ASSERT_TRUE(waves->PickReferenceBusbar(1));
  EXPECT_EQ(waves->Reference(), THarmonicWaveforms::RefSelected);
  for (int i = 0; i < 512; i += 37)
    EXPECT_NEAR(waves->VandIChart->SeriesOf(1)->YValue(i), drawn[size_t(i)], 1e-6) << i;
  // The export: per element its spectrum with the phases of the reference, then the waveforms
  // as the chart holds them, 512 points after its two comment lines.
  const QStringList all = waves->ExportLines(2);
  ASSERT_GE(all.size(), 4);
  EXPECT_EQ(all[0], "Harmonic Waveforms - All Data");
  EXPECT_EQ(all[1], "Frequency-domain Data");
  EXPECT_EQ(all[2], "\"Element Name: BB1 (" + waves->VandIChart->Waveforms().GetResults(0)->ElementTypeName + ")\"");
  EXPECT_EQ(all[3], "\"Harmonic Number\",\"Magnitude (V)\",\"Phase (degrees)\"");
  // Busbar 1: its fundamental and three harmonics; the 7th (the second) 1 V at -1 degree.
  EXPECT_EQ(all[6], "7,1,-1");
  const int timeAt = int(all.indexOf(QStringLiteral("Time-domain Data")));
  ASSERT_GT(timeAt, 0);
  EXPECT_EQ(all.size() - timeAt - 1, 2 + 512);
  EXPECT_EQ(waves->ExportLines(7)[0], "Harmonic Waveforms - All Data");
  EXPECT_EQ(waves->ExportLines(0).size(), 1 + 2 + 512);
  waves->check_SuppressPhaseInfo->click();
  EXPECT_EQ(waves->ExportLines(1)[5], "7,1,0");
  EXPECT_TRUE(waves->lab_SuppressedPhase->isVisible());
  EXPECT_FALSE(waves->tb_ExportData->isEnabled());
  EXPECT_FALSE(waves->rad_Selectable->isEnabled());
  EXPECT_TRUE(waves->rad_Fundamental->isChecked());

  // A changed list is offered for saving once.
  waves->Selection().AddHarmonicWaveform(1, 2);
  Boxes.Clear();
  Boxes.QueueAnswer(mbYes);
  waves->But_CloseClick();
  EXPECT_FALSE(waves->isVisible());
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  waves->But_CloseClick();
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  ss.Open();
  ASSERT_TRUE(ss.FindKey({Net, State, stHarmonicInjection, 1, 0}));
  EXPECT_EQ(ReadWaveformSelection(ss.FieldByName("EXTRADATA2").AsBytes()), (std::vector<TWaveformElement>{{201, 1}, {1, 1}}));
  ProgramSettings.GraphLineColours = colours;
}

TEST_F(StudyInjectionTest, TheWaveformWindowPrintsCopiesAndSavesItsCharts) {
  const auto colours = ProgramSettings.GraphLineColours;
  ProgramSettings.GraphLineColours = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(RunWithThreeWaveforms());
  RegisterHarmonicWaveformDrawing();
  ShowHarmonicWaveform(Window);
  auto *waves = Window->findChild<THarmonicWaveforms *>(QStringLiteral("HarmonicWaveforms"));
  ASSERT_NE(waves, nullptr);
  // The print hands the library the graph kind, the study's title, the four charts it may
  // offer and the two drawing routines.
  std::optional<TGraphPrintRequest> asked;
  waves->PrintRoutine = [&](const TGraphPrintRequest &request) { asked = request; };
  waves->tb_Print->click();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->Value, 3);
  EXPECT_EQ(asked->Extra, THarmonicWaveforms::PrintAllWaveforms | THarmonicWaveforms::PrintVoltagesAndCurrents |
                              THarmonicWaveforms::PrintVoltages | THarmonicWaveforms::PrintCurrents);
  EXPECT_TRUE(asked->Legend);
  const auto page = [&](int sideBySide, int choice) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter canvas(&image);
    asked->GraphRoutine(canvas, sideBySide, choice, false, 1.0, image.rect());
    return image;
  };
  const auto inked = [](const QImage &image, const QRect &part) {
    for (int y = part.top(); y <= part.bottom(); y += 2)
      for (int x = part.left(); x <= part.right(); x += 2)
        if (image.pixelColor(x, y) != QColor(Qt::white))
          return true;
    return false;
  };
  // A choice outside 0 to 3 prints all the waveforms.
  EXPECT_EQ(page(0, 7), page(0, 0));
  // Voltages and currents side by side, or one above the other.
  const QImage sides = page(1, 1), stacked = page(0, 1);
  EXPECT_NE(sides, stacked);
  EXPECT_TRUE(inked(sides, QRect(0, 0, 400, 600)) && inked(sides, QRect(400, 0, 400, 600)));
  EXPECT_TRUE(inked(stacked, QRect(0, 0, 800, 300)) && inked(stacked, QRect(0, 300, 800, 300)));
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  sides.save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_waveforms_print_sides.png");
  // The legend: each waveform a line in its colour, in black when monochrome.
  const auto legend = [&](bool monochrome) {
    QImage image(800, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter canvas(&image);
    waves->ResetLegendTop();
    asked->LegendRoutine(canvas, 0, 0, monochrome, 1.0, image.rect());
    return image;
  };
  const QImage colour = legend(false), mono = legend(true);
  bool red = false, black = false;
  for (int y = 0; y < 300; ++y) {
    red = red || colour.pixelColor(760, y) == QColor(Qt::red);
    black = black || mono.pixelColor(760, y) == QColor(Qt::black);
  }
  EXPECT_TRUE(red) << "the first waveform's line in its colour";
  EXPECT_TRUE(black) << "in black when monochrome";
  mono.save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_waveforms_legend_mono.png");
  // Copied as the graph with its legend.
  QApplication::clipboard()->clear();
  Boxes.Clear();
  waves->tb_CopyGraphsToClipboard->click();
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts()[0].toStdString();
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());
  ProgramSettings.GraphLineColours = colours;
}
