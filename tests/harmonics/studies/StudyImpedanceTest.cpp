// The harmonic impedance study's set-up form and run, on the recording impedance engine.
#include "harmonics/studies/StudyImpedance.h"

#include "harmonics/studies/ImpedanceFacade.h"
#include "tests/support/RecordingImpedanceEngine.h"
#include "tests/support/StudyFormFixture.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>

#include <optional>

namespace {

class StudyImpedanceTest : public StudyFormTest {
protected:
  void SetUp() override {
    StudyFormTest::SetUp();
    AddLoadFlow(0);
    for (int seq = 3; seq <= 8; ++seq)
      AddElement(tcBusbar, seq, QStringLiteral("BB%1").arg(seq), {{"REALVAL1", 11.0}});
  }
  TFrm_StudyImpedance *OpenImpedance(int seq = NewStudySeq) {
    auto *form = new TFrm_StudyImpedance(Window);
    ShowStudyForm(*Window, seq, form);
    return form;
  }
  static void SetRange(TFrm_StudyImpedance &form, const QString &offset, const QString &minimum, const QString &maximum,
                       const QString &interval) {
    form.DBEdit_HarmOff->setText(offset);
    form.DBEdit_HarmMin->setText(minimum);
    form.DBEdit_HarmMax->setText(maximum);
    form.DBEdit_HarmInt->setText(interval);
  }
  static void ChooseKind(TFrm_StudyImpedance &form, int kind) {
    form.StudyOptionItems->button(kind)->click();
  }
  int StudyRows(const char *prefix) {
    int count = 0;
    for (const QString &row : Rows(prefix))
      if (row.section('|', 2, 2) == QLatin1String("6") && row.section('|', prefix[0] == 'E' ? 8 : 5, prefix[0] == 'E' ? 8 : 5) == "0")
        ++count;
    return count;
  }

  TRecordingImpedanceEngineBinding Engine;
};

} // namespace

TEST_F(StudyImpedanceTest, AStoredStudyDropsItsDeletedBusbarsAndClosesUp) {
  AddElement(tcBusbar, 9, "GONE", {{"RECTYPE", -1}});
  AddSetup(State, 1, "Stored",
           {{"REALVAL1", 1.0}, {"REALVAL2", 50.0}, {"REALVAL3", 0.1}, {"REALVAL5", 0.0}, {"INTVAL1", 4}, {"INTVAL2", 9},
            {"INTVAL3", 9}, {"INTVAL4", 4}, {"INTVAL5", 12}, {"INTVAL6", 3}, {"INTVAL9", 2}, {"INTVAL10", 1}},
           stHarmonicImpedance);
  TFrm_StudyImpedance *form = OpenImpedance(1);
  const TImpedanceSettings &s = form->Settings();
  EXPECT_EQ(s.InjectionBusbar, 0);
  EXPECT_EQ(s.TransferCount, 2);
  EXPECT_EQ(s.TransferBusbars, (std::array<int32_t, 6>{4, 3, 0, 0, 0, 0}));
  EXPECT_EQ(form->Label_TransBusbars->text(), "BB4, BB3");
  EXPECT_EQ(form->Label_InjBusbar->text(), GetMessageText(5, 8021, 34));
  EXPECT_EQ(form->OutputUnitsItems->checkedId(), 1);
  EXPECT_EQ(form->OutputOptionItems->checkedId(), 0);
}

TEST_F(StudyImpedanceTest, TheBusbarChoiceAsksMovesRefusesTheSeventhAndTogglesOff) {
  TFrm_StudyImpedance *form = OpenImpedance();
  ASSERT_TRUE(form->MakeInjectionBusbar(1, true));
  // The injection busbar as a transfer busbar: No keeps both, Yes moves it.
  Boxes.QueueAnswer(mbNo);
  EXPECT_FALSE(form->ToggleTransferBusbar(1, true));
  EXPECT_EQ(form->Settings().InjectionBusbar, 1);
  EXPECT_EQ(form->Settings().TransferCount, 0);
  Boxes.QueueAnswer(mbYes);
  EXPECT_TRUE(form->ToggleTransferBusbar(1, true));
  EXPECT_EQ(form->Settings().InjectionBusbar, 0);
  EXPECT_EQ(form->Settings().TransferBusbars[0], 1);
  // A transfer busbar made the injection busbar asks too.
  Boxes.QueueAnswer(mbNo);
  EXPECT_FALSE(form->MakeInjectionBusbar(1, true));
  EXPECT_EQ(form->Settings().TransferCount, 1);
  for (int seq = 2; seq <= 6; ++seq)
    EXPECT_TRUE(form->ToggleTransferBusbar(seq, false));
  ASSERT_EQ(form->Settings().TransferCount, 6);
  Boxes.Clear();
  EXPECT_TRUE(form->ToggleTransferBusbar(7, false));
  EXPECT_EQ(form->Settings().TransferCount, 6);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "No more transfer busbars can be selected as the maximum (6) has been reached.");
  // A chosen busbar picked again goes, and the rest close up.
  EXPECT_FALSE(form->ToggleTransferBusbar(3, true));
  EXPECT_EQ(form->Settings().TransferBusbars, (std::array<int32_t, 6>{1, 2, 4, 5, 6, 0}));
  EXPECT_EQ(form->Label_TransBusbars->text(), "BB1, BB2, BB4, BB5, BB6");
  // Without confirmation a transfer busbar becomes the injection busbar at once.
  EXPECT_TRUE(form->MakeInjectionBusbar(2, false));
  EXPECT_EQ(form->Settings().TransferBusbars, (std::array<int32_t, 6>{1, 4, 5, 6, 0, 0}));
  EXPECT_EQ(form->Label_InjBusbar->text(), "BB2");
}

TEST_F(StudyImpedanceTest, ASurveyClearsAndDisablesTheBusbarsAndSwitchingBackRestoresNothing) {
  TFrm_StudyImpedance *form = OpenImpedance();
  form->MakeInjectionBusbar(1, false);
  form->ToggleTransferBusbar(2, false);
  ChooseKind(*form, ImpedanceSurvey);
  EXPECT_EQ(form->Settings().InjectionBusbar, 0);
  EXPECT_EQ(form->Settings().TransferCount, 0);
  for (QWidget *control : std::initializer_list<QWidget *>{form->Label_InjBusbar, form->Label_TransBusbars,
                                                           form->Button_SelInjBusbar, form->Button_SelTransBusbars,
                                                           form->RadioGroup_OutputOption})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_EQ(form->OutputOptionItems->checkedId(), 0);
  ChooseKind(*form, ImpedanceSinglePoint);
  EXPECT_TRUE(form->Button_SelInjBusbar->isEnabled());
  EXPECT_EQ(form->Settings().InjectionBusbar, 0);
  EXPECT_EQ(form->Settings().TransferCount, 0);
  EXPECT_EQ(form->OutputOptionItems->checkedId(), 1);
}

TEST_F(StudyImpedanceTest, TheSetupChecksRefuseWhatCannotBeScanned) {
  EXPECT_EQ(ImpedancePointCount(1, 50, 0.1), 491);
  const struct {
    const char *Offset, *Min, *Max, *Interval;
    int Kind;
    const char *Refusal; // none: passes
  } cases[] = {
      {"0", "1", "50", "0.1", 0, nullptr},
      {"0", "1", "400.9", "0.1", 0, nullptr}, // 4000 points
      {"0", "1", "401", "0.1", 0, "The number of intervals {((Maximum harmonic number - Minimum harmonic number)/Harmonic interval) + 1} must be less than or equal to 4000"},
      {"-10", "1", "50", "1", 0, nullptr},
      {"10", "1", "50", "1", 0, nullptr},
      {"10.5", "1", "50", "1", 0, "The Harmonic offset (%) must be from -10 to 10."},
      {"0", "0", "50", "1", 0, "The Minimum harmonic number must be greater than 0."},
      {"0", "5", "5", "1", 0, "The Maximum harmonic number must be greater than Minimum harmonic number."},
      {"0", "1", "50", "0", 0, "The Harmonic interval must be greater than 0."},
      {"0", "1", "50", "-1", 0, "The Harmonic interval must be greater than 0."},
      {"0", "1", "50", "x", 0, "The Harmonic interval must be a number"},
      {"0", "1", "50", "1", 1, nullptr}, // a survey needs no injection busbar
  };
  TFrm_StudyImpedance *form = OpenImpedance();
  EnterText(*form->DBEd_StudyTitle, "Scan");
  form->MakeInjectionBusbar(1, false);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Offset) + " " + c.Min + " " + c.Max + " " + c.Interval);
    ChooseKind(*form, c.Kind);
    if (c.Kind == 0)
      form->MakeInjectionBusbar(1, false);
    SetRange(*form, c.Offset, c.Min, c.Max, c.Interval);
    const std::optional<QString> refusal = Refusal(*form);
    if (!c.Refusal)
      EXPECT_FALSE(refusal) << refusal->toStdString();
    else
      EXPECT_TRUE(refusal && refusal->startsWith(QLatin1String(c.Refusal))) << (refusal ? refusal->toStdString() : "passed");
  }
  ChooseKind(*form, 0);
  SetRange(*form, "0", "1", "50", "1");
  EXPECT_EQ(Refusal(*form), QStringLiteral("Please select an injection Busbar"));
}

TEST_F(StudyImpedanceTest, ARunStoresTheSummaryCurvesByteForByteAndEveryBusbarsCurve) {
  Engine.Run->Fill(3, 2, 2);
  TFrm_StudyImpedance *form = OpenImpedance();
  EnterText(*form->DBEd_StudyTitle, "Scan");
  form->MakeInjectionBusbar(1, false);
  form->ToggleTransferBusbar(2, false);
  form->ToggleTransferBusbar(3, false);
  SetRange(*form, "5", "1", "3", "1");
  ASSERT_TRUE(Run(form)) << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
  EXPECT_EQ(Engine.Run->Calls.join(','), "PassTDFBlock,SetupCalculation,SolveCalculation,GetSummaryResults,GetFileNames,"
                                         "GetBusbarResult,GetBusbarResult,GetBusbarResult");
  const TImpedanceSetupRec &setup = Engine.Run->Setup;
  EXPECT_EQ(setup.InjectionBusbar, 1);
  EXPECT_EQ(setup.TransferCount, 2);
  EXPECT_EQ(setup.TransferBusbars[1], 3);
  EXPECT_EQ(setup.TransferBusbars[2], 0);
  EXPECT_FLOAT_EQ(setup.Offset, 5);
  EXPECT_EQ(setup.OutputOption, 2);
  EXPECT_EQ(QByteArray(setup.StudyTitle, 5), "Scan ");

  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  sr.Open();
  ASSERT_TRUE(sr.FindKey({Net, State, 6, 1, 0, 0}));
  EXPECT_EQ(sr.FieldByName("INTVAL1").AsInteger(), 3);
  EXPECT_EQ(sr.FieldByName("INTVAL2").AsInteger(), 2);
  EXPECT_FLOAT_EQ(sr.FieldByName("REALVAL4").AsFloat(), 99.5f);
  const QByteArray blob = sr.FieldByName("EXTRADATA1").AsBytes();
  ASSERT_EQ(blob.size(), 124); // 4N + 12 + 8N + 4 + T(12 + 8N), N 3, T 2
  const auto single = [&](int at) { return qFromLittleEndian<float>(blob.constData() + at); };
  EXPECT_FLOAT_EQ(single(8), 3.0f);                           // the third harmonic number
  EXPECT_EQ(blob.mid(12, 12), QByteArray("INJ         "));     // blank-filled name
  EXPECT_FLOAT_EQ(single(24), 10.0f);                          // its first magnitude
  EXPECT_EQ(qFromLittleEndian<int32_t>(blob.constData() + 48), 2); // T
  EXPECT_EQ(blob.mid(52, 12), QByteArray("TR1         "));
  EXPECT_EQ(blob.mid(88, 12), QByteArray("TR2         "));
  EXPECT_FLOAT_EQ(single(124 - 8), 23.0f);                     // TR2's last magnitude, 21 + 2

  TTable er(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ER, Net, State));
  er.Open();
  for (int seq = 1; seq <= 2; ++seq) {
    ASSERT_TRUE(er.FindKey({Net, State, 6, 1, 0, tcBusbar, seq, 0, 0})) << seq;
    const QByteArray curve = er.FieldByName("EXTRADATA").AsBytes();
    ASSERT_EQ(curve.size(), 24);
    EXPECT_FLOAT_EQ(qFromLittleEndian<float>(curve.constData() + 16), float(seq + 2));
  }
  EXPECT_EQ(ShownResults, (std::vector<TStudyCall>{{6, 1, 0}}));
}

// Each failure tells the user with its entry and code and keeps nothing of the run.
TEST_F(StudyImpedanceTest, AnEngineFailureIsToldAndStoresNothing) {
  const struct {
    const char *Entry;
    int32_t Code;
    int After;
    QString Told;
  } cases[] = {
      {"SolveCalculation", 7, 0, GetMessageText(5, 8021, 58).replace('*', "7")},
      {"SetupCalculation", 12, 0, QStringLiteral("Error in SetupCalculation. Error No.12")},
      {"GetSummaryResults", 3, 0, GetMessageText(5, 8021, 63).replace('*', "3")},
      {"GetFileNames", 4, 0, GetMessageText(5, 8021, 64).replace("\\n", "\n") + "TFrm_StudyImpedance.GetResultFiles: Unable to load results files."},
      {"GetBusbarResult", 5, 2, QStringLiteral("Error in GetBusbarResult. Error No.5")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Entry);
    Engine.Run->Fill(3, 0, 4);
    Engine.Run->FailingEntry = QLatin1String(c.Entry);
    Engine.Run->FailCode = c.Code;
    Engine.Run->FailAfter = c.After;
    Engine.Run->Calls.clear();
    Boxes.Clear();
    TFrm_StudyImpedance *form = OpenImpedance();
    EnterText(*form->DBEd_StudyTitle, QStringLiteral("Run %1").arg(c.Entry));
    ChooseKind(*form, ImpedanceSurvey);
    EXPECT_TRUE(Run(form));
    ASSERT_FALSE(Boxes.Texts().empty());
    EXPECT_EQ(Boxes.Texts().back(), c.Told);
    EXPECT_EQ(StudyRows("SR"), 0);
    EXPECT_EQ(StudyRows("ER"), 0);
    EXPECT_TRUE(ShownResults.empty());
  }
}
