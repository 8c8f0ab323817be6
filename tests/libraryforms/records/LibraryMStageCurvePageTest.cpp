/*
 * Drives the curve page of the multi-stage device form without the form itself: a fake host stands
 * in for it and records what the page asks of it. The fixture builds a relay with one stage and
 * one curve, shows the curve on the page, works the controls as a user would and saves. Results
 * are read from three places: the page's controls, the curve object, and the host's record of
 * failed checks. Changing the curve type gives the curve new type-specific data, so tests take
 * their typed reference after the change.
 */
#include "libraryforms/records/LibraryMStageCurvePage.h"

#include "components/PageControl.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/mtCheck.h"
#include "components/pictures/qvImagePanel.h"
#include "foundation/MessageTable.h"
#include "libraryforms/records/LibraryForm.h"
#include "libraryforms/records/MsDevicePictures.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/CatalogueEnvTest.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The form as the curve page sees it: the setting editor is a record of where it was put and
// what it was told, its reading gives the setting the default a test asks for, and each
// failed check is kept with the control it named.
class TFakeCurveHost : public TMsCurvePageHost {
public:
  // Keeps the address and not a copy, so that a test can tell whether the page handed over the
  // curve's own setting. The host does not own it.
  void ShowSettingEditor(QWidget *host, const QString &, bool enabled, TMsSetting &setting) override {
    EditorHost = host;
    EditorEnabled = enabled;
    EditorSetting = &setting;
  }
  void EnableSettingEditor(bool enabled) override { EditorEnabled = enabled; }
  // A set SettingError makes the reading itself fail, before a typed default is applied. With
  // neither value set, the setting is left as it was.
  void ReadSettingEditor(TMsSetting &setting) override {
    if (SettingError)
      throw EMsSetting(*SettingError);
    if (TypedDefault)
      setting.SetDefaultValue(*TypedDefault);
  }
  QWidget *SettingDefaultEdit() const override { return nullptr; }
  QWidget *SettingLabelBox() const override { return nullptr; }
  void ShowSettingError(const QString &text) override { SettingErrors << text; }
  // The exception is thrown on after being recorded, because the page has to learn that the check
  // failed; swallowing it would let a save go on with a bad value. A check that passes does not
  // clear Failure, so the text of an earlier failure stays until a test clears it.
  void CheckCurve(const std::function<void()> &test, QWidget *control) override {
    try {
      test();
    } catch (const EmtCheckFailed &e) {
      Failure = e.Message();
      FailedControl = control;
      throw;
    }
  }
  void ShowCurveTab() override { ++CurveTabShown; }
  void CurveNameTyped(const QString &text) override { TypedName = text; }
  bool ViewMode() const override { return View; }
  QString LibraryName() const override { return QStringLiteral("Lib"); }
  QString DeviceName() const override { return QStringLiteral("Relay1"); }

  QWidget *EditorHost = nullptr;
  bool EditorEnabled = false;
  TMsSetting *EditorSetting = nullptr;
  QStringList SettingErrors;
  std::optional<float> TypedDefault;
  std::optional<QString> SettingError;
  QString Failure;
  QWidget *FailedControl = nullptr;
  int CurveTabShown = 0;
  QString TypedName;
  bool View = false;
};

class MsCurvePageTest : public CatalogueEnvTest {
protected:
  // Starts every test with a consistent curve. The stage setting runs from 0.5 to 2 in steps of
  // 0.1 with default 1, and the curve's current setting is a copy of it, so the curve counts as
  // following its stage. The time setting runs from 0.1 to 1 in steps of 0.05 with default 0.5.
  // The casts to TMsSetting_1 are unchecked and rely on new settings starting as that class.
  void SetUp() override {
    CatalogueEnvTest::SetUp();
    Page = std::make_unique<TMsCurvePage>(Host);
    Page->LoadCaptions();
    Stage = static_cast<TMsStage *>(Device.Stages().AddNew());
    static_cast<TMsSetting_1 &>(Stage->Setting()).SetRange(0.5f, 2, 0.1f);
    Stage->Setting().SetDefaultValue(1);
    Curve = static_cast<TMsCurve *>(Stage->Curves().AddNew());
    Curve->Name = QStringLiteral("Curve1");
    Curve->CurrentSetting().Assign(Stage->Setting());
    static_cast<TMsSetting_1 &>(Curve->TimeSetting()).SetRange(0.1f, 1, 0.05f);
    Curve->TimeSetting().SetDefaultValue(0.5f);
    Curve->TimeSetting().SetSettingLabel(QStringLiteral("t"));
  }
  void TearDown() override {
    // The page goes before the base class takes down the environment it was built in; left to the
    // member's own destruction it would outlive that environment.
    Page.reset();
    CatalogueEnvTest::TearDown();
  }

  void Show() { Page->ShowCurve(*Stage, *Curve); }
  bool Save() { return Page->SaveCurve(*Stage, *Curve); }
  // The user picks a curve type in the list.
  void ChooseType(int type) {
    Page->Cbo_CurveType->setCurrentIndex(type);
    // Changing a combo box's index in code does not emit activated, which Qt keeps for choices by
    // the user, so the signal is sent by hand.
    emit Page->Cbo_CurveType->activated(type);
  }
  void ShowPage(QWidget *page) { Page->PageControl3->setCurrentWidget(page); }
  bool TabShown(QWidget *page) const { return Page->PageControl3->isTabVisible(Page->PageControl3->indexOf(page)); }
  static void Type(TqvFloatEdit *edit, double value) { edit->SetValue(value); }
  // Both pictures are brought to one pixel format first, because images with equal pixels in
  // different formats can compare as unequal.
  bool SlopeShows(TReferenceLinePicture kind) const {
    return Page->SlopePicture->Picture().convertToFormat(QImage::Format_ARGB32) ==
           ReferenceLinePicture(kind).convertToFormat(QImage::Format_ARGB32);
  }
  // The cast is unchecked, so TCurveKind has to match the curve's type at the moment of the call.
  // Take the reference again after a type change instead of keeping the old one.
  template <class TCurveKind> TCurveKind &CurveAs() { return static_cast<TCurveKind &>(Curve->Curve()); }
  QString Text(int number) const { return GetMessageText(5, 8017, number); }

  TRecordedMessageBoxes Boxes;
  TFakeCurveHost Host;
  TMsDevice_Relay Device;
  TMsStage *Stage = nullptr;
  TMsCurve *Curve = nullptr;
  // Declared after Host, which it refers to, so that it is also destroyed before it.
  std::unique_ptr<TMsCurvePage> Page;
};

TEST_F(MsCurvePageTest, TheTypeListIsIndexedByCurveTypeAndAShownCurveStartsOnItsTimeSetting) {
  ASSERT_EQ(Page->Cbo_CurveType->count(), 10);
  // The curve type constants serve directly as list indices, so the order of the list must stay
  // that of the type values.
  EXPECT_EQ(Page->Cbo_CurveType->itemText(ctIecSI), Text(155));
  EXPECT_EQ(Page->Cbo_CurveType->itemText(ctDefiniteTime), Text(160));
  EXPECT_EQ(Page->Cbo_CurveType->itemText(ctDTGradient), "Definite Time with I^n * t");
  Show();
  EXPECT_EQ(Page->Ed_CurveName->text(), "Curve1");
  EXPECT_EQ(Page->PageControl3->currentWidget(), Page->Tab_CurveTimeSetting);
  EXPECT_EQ(Host.EditorHost, Page->Tab_CurveTimeSetting);
  EXPECT_EQ(Host.EditorSetting, &Curve->TimeSetting());
  EXPECT_TRUE(Page->TimeSettingShown());
  EXPECT_TRUE(TabShown(Page->Tab_CurveDataIEC));
  EXPECT_FALSE(TabShown(Page->Tab_CurveDataMP));
  // Setting the text left the caret at its end, so the typed X is appended.
  QTest::keyClicks(Page->Ed_CurveName, "X");
  EXPECT_EQ(Host.TypedName, "Curve1X");
}

TEST_F(MsCurvePageTest, ChangingTypeOneToEightAndBackGivesTheStandardInverseDefaults) {
  auto &iec = CurveAs<TCurve_Iec>();
  // Limits of 2 and 8 differ from the defaults 1.01 and 20, so the test would notice if they
  // survived the change of type and back.
  iec.SetMinMultiple(2);
  iec.SetMaxMultiple(8);
  Show();
  ChooseType(ctDTGradient);
  EXPECT_TRUE(TabShown(Page->Tab_CurveDataDTGradient));
  EXPECT_FALSE(TabShown(Page->Tab_CurveDataIEC));
  ChooseType(ctIecSI);
  auto &fresh = CurveAs<TCurve_Iec>();
  EXPECT_FLOAT_EQ(fresh.Alpha(), 0.02f);
  EXPECT_FLOAT_EQ(fresh.Beta(), 0.14f);
  EXPECT_DOUBLE_EQ(Page->Ed_CsmMinimum->Value(), 1.01);
  EXPECT_DOUBLE_EQ(Page->Ed_CsmMaximum->Value(), 20);
  EXPECT_DOUBLE_EQ(Page->Ed_CurveIndex->Value(), 0.02);
  EXPECT_FALSE(Page->Ed_CurveIndex->isEnabled()); // only the user-defined IDMTL takes its own
  ChooseType(ctIecUserDefined);
  EXPECT_TRUE(Page->Ed_CurveIndex->isEnabled());
}

TEST_F(MsCurvePageTest, IecAndEquationChecksRefuseWhatTheCurveCannotTake) {
  struct TCase {
    const char *What;
    int Type;
    std::function<void(TMsCurvePage &)> Enter;
    const char *FailureStart; // empty: the curve is taken
  };
  const std::vector<TCase> cases{
      {"minimum multiple 1", ctIecSI, [](TMsCurvePage &p) { Type(p.Ed_CsmMinimum, 1); },
       "Minimum current setting multiple (1) failed test: Must be greater than (1)"},
      {"maximum at the minimum", ctIecVI,
       [](TMsCurvePage &p) {
         Type(p.Ed_CsmMinimum, 2);
         Type(p.Ed_CsmMaximum, 2);
       },
       "Maximum current setting multiple (2) failed test: Must be greater than Minimum current setting multiple (2)"},
      {"user-defined index 0", ctIecUserDefined, [](TMsCurvePage &p) { Type(p.Ed_CurveIndex, 0); },
       "Curve index (0) failed test: Must be greater than (0)"},
      {"minimum multiple 1.5", ctIecSI, [](TMsCurvePage &p) { Type(p.Ed_CsmMinimum, 1.5); }, ""},
      {"equation minimum 1", ctEquation,
       [](TMsCurvePage &p) {
         p.PageControl3->setCurrentWidget(p.Tab_CurveDataEquation);
         Type(p.Ed_EqCsmMinimum, 1);
       },
       "Minimum current setting multiple (1) failed test: Must be greater than (1)"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    // The host keeps the last failure, which would otherwise show up in the output of a later
    // case.
    Host.Failure.clear();
    Show();
    ChooseType(c.Type);
    c.Enter(*Page);
    const bool saved = Save();
    // An empty FailureStart means that the save must succeed, as with a minimum multiple of 1.5.
    // The limits are strict: a minimum of exactly 1, or a maximum equal to the minimum of 2, is
    // refused.
    EXPECT_EQ(saved, QString(c.FailureStart).isEmpty()) << Host.Failure.toStdString();
    if (!saved) {
      EXPECT_TRUE(Host.Failure.startsWith(QString::fromUtf8(c.FailureStart))) << Host.Failure.toStdString();
    }
  }
}

TEST_F(MsCurvePageTest, AnEquationErrorPutsTheCaretWhereTheTextIsWrong) {
  Show();
  ChooseType(ctEquation);
  ShowPage(Page->Tab_CurveDataEquation);
  // Counted from 0, the closing bracket is character 23, the space 24 and the dollar sign 25,
  // which is the caret position expected below.
  Page->Ed_Equation->setText("TS * 0.14 / (M^0.02 - 1) $");
  EXPECT_FALSE(Save());
  EXPECT_EQ(Host.CurveTabShown, 1);
  EXPECT_EQ(Page->PageControl3->currentWidget(), Page->Tab_CurveDataEquation);
  // With the text selected, the user's next key would replace the whole equation instead of
  // correcting the faulty place.
  EXPECT_FALSE(Page->Ed_Equation->hasSelectedText());
  EXPECT_EQ(Page->Ed_Equation->cursorPosition(), 25); // before the "$"
  ASSERT_FALSE(Boxes.Texts().empty());

  // This text is well formed but lacks the time setting, so it is refused by a different rule, and
  // the message names TS.
  Page->Ed_Equation->setText("0.14 / (M^0.02 - 1)");
  EXPECT_FALSE(Save());
  EXPECT_TRUE(Boxes.Texts().back().contains("\"TS\""));
  Page->Ed_Equation->setText("TS * 13.5 / (M - 1)");
  EXPECT_TRUE(Save());
  EXPECT_EQ(CurveAs<TCurve_Equ>().Equation().Expression(), "TS * 13.5 / (M - 1)");
}

TEST_F(MsCurvePageTest, AMultiPointCurveNeedsThreePointsAndALogOffsetOnlyWithLogarithmicPoints) {
  Curve->SetCurveType(ctMultiPoint);
  auto &mp = CurveAs<TCurve_Mp>();
  TMpCurveBlock points;
  // Two points are one short of the minimum. Adding the third later needs no new block, since the
  // first two stay in it.
  points.Count = 2;
  points.X[0] = 2, points.Y[0] = 10, points.X[1] = 10, points.Y[1] = 1;
  mp.SetLibraryPoints(points);
  mp.SetConversionIndicator(1);
  mp.SetLogOffset(0.5f);
  Show();
  // The radio group counts from 0 and the stored indicator from 1: indicator 1, logarithmic
  // points, is item 0, and item 1 is saved as 2.
  EXPECT_EQ(Page->Rg_ConvInd->ItemIndex(), 0);
  EXPECT_TRUE(Page->Ed_LogOffset->isEnabled());
  EXPECT_DOUBLE_EQ(Page->Ed_LogOffset->Value(), 0.5);
  EXPECT_EQ(Page->But_MultiPointCurve->text(), "Edit Multi-Point Curve...");
  ShowPage(Page->Tab_CurveDataMP);
  EXPECT_FALSE(Save());
  EXPECT_EQ(Host.Failure, "The multi-point curve must contain at least 3 points (2) failed test: Must be greater "
                          "than or equal to (3)");
  EXPECT_EQ(Host.FailedControl, Page->But_MultiPointCurve);

  // Points that are not logarithmic take no offset, so the page clears the 0.5 and disables the
  // edit.
  Page->Rg_ConvInd->Buttons()->button(1)->click();
  EXPECT_FALSE(Page->Ed_LogOffset->isEnabled());
  EXPECT_DOUBLE_EQ(Page->Ed_LogOffset->Value(), 0);
  points.Count = 3;
  points.X[2] = 20, points.Y[2] = 0.1f;
  mp.SetLibraryPoints(points);
  EXPECT_TRUE(Save());
  EXPECT_EQ(mp.ConversionIndicator(), 2);
  EXPECT_FLOAT_EQ(mp.LogOffset(), 0);

  // Logarithmic points with no offset.
  Page->Rg_ConvInd->Buttons()->button(0)->click();
  EXPECT_FALSE(Save());
  EXPECT_TRUE(Host.Failure.startsWith(Text(259) + " (0) failed test"));
}

TEST_F(MsCurvePageTest, ANewMultiPointCurveOffersToAddItsPointsAndDrawsNothing) {
  Show();
  // A new multi-point curve has no points yet, which the button shows by offering to add instead
  // of edit, and the graph must cope with an empty set.
  ChooseType(ctMultiPoint);
  EXPECT_EQ(Page->But_MultiPointCurve->text(), "Add Multi-Point Curve...");
  EXPECT_EQ(Page->Rg_ConvInd->ItemIndex(), 1);
  ShowPage(Page->Tab_CurveGraph);
  EXPECT_EQ(Page->CurvePoints.Count, 0);
}

TEST_F(MsCurvePageTest, TheGraphShowsTheCurveAtUnitSettingsOnTheDecadesAroundIt) {
  auto &iec = CurveAs<TCurve_Iec>();
  // A multiplier other than 1 proves that the graph leaves it out: at 20 times the setting the
  // time must be about 2.27 s, not 0.3 of that, 0.68 s.
  iec.SetTimeMultiplier(0.3f);
  Show();
  ShowPage(Page->Tab_CurveGraph);
  ASSERT_EQ(Page->CurvePoints.Count, 50);
  // IEC standard inverse at unit time setting: t = 0.14 / (M^0.02 - 1).
  EXPECT_NEAR(Page->CurvePoints.X[0], 1.01, 1e-5);
  // The tolerance is wider at this end because M^0.02 - 1 is just about 0.0002 there, so a small
  // rounding of M shifts a time of some 700 s noticeably.
  EXPECT_NEAR(Page->CurvePoints.Y[0], 0.14 / (std::pow(1.01, 0.02) - 1), 0.05);
  EXPECT_NEAR(Page->CurvePoints.X[49], 20, 1e-4);
  EXPECT_NEAR(Page->CurvePoints.Y[49], 0.14 / (std::pow(20.0, 0.02) - 1), 1e-3);
  // Times from 2.27 s to 704 s, currents from 1.01 to 20; 1.01 lies within 1 % of a decade,
  // which counts as the decade itself, so the axis starts a decade lower.
  EXPECT_FLOAT_EQ(Page->CurveGraph->XAxis().Minimum, 0.1f);
  // The other limits go outward to the next decade: 20 to 100, 2.27 down to 1, and 704 up to 1000.
  EXPECT_FLOAT_EQ(Page->CurveGraph->XAxis().Maximum, 100);
  EXPECT_FLOAT_EQ(Page->CurveGraph->YAxis().Minimum, 1);
  EXPECT_FLOAT_EQ(Page->CurveGraph->YAxis().Maximum, 1000);
}

TEST_F(MsCurvePageTest, LeavingTheTimeSettingPageChecksItFirst) {
  Show();
  // The time setting ends at 1, so a default of 2 is out of range.
  Host.TypedDefault = 2;
  QTabBar *bar = Page->PageControl3->tabBar();
  Page->resize(600, 500);
  // The page must be laid out and visible before the tab rectangles are usable as targets for the
  // mouse.
  Page->show();
  const int graph = Page->PageControl3->indexOf(Page->Tab_CurveGraph);
  // The click goes through the tab bar as a user's would, and the page has to stay on the time
  // setting when the check fails.
  QTest::mouseClick(bar, Qt::LeftButton, {}, Page->PageControl3->TabRectangle(graph).center());
  EXPECT_EQ(Page->PageControl3->currentWidget(), Page->Tab_CurveTimeSetting);
  EXPECT_TRUE(Host.Failure.startsWith(Text(258) + " (2) failed test: Must be between or equal to " + Text(255) +
                                      " (0.1) and " + Text(256) + " (1)"))
      << Host.Failure.toStdString();

  // 0.12 lies between 0.1 and 1, so it passes the range check and fails just on the step: the
  // neighbouring valid values are 0.1 and 0.15.
  Host.TypedDefault = 0.12f; // not on a step of 0.05 from 0.1
  QTest::mouseClick(bar, Qt::LeftButton, {}, Page->PageControl3->TabRectangle(graph).center());
  EXPECT_EQ(Page->PageControl3->currentWidget(), Page->Tab_CurveTimeSetting);
  EXPECT_EQ(Host.Failure, Text(258) + " failed test: It must fall on a valid setting increment");

  Host.TypedDefault = 0.15f;
  Host.Failure.clear();
  QTest::mouseClick(bar, Qt::LeftButton, {}, Page->PageControl3->TabRectangle(graph).center());
  EXPECT_EQ(Page->PageControl3->currentWidget(), Page->Tab_CurveGraph) << Host.Failure.toStdString();

  // Here the editor's text cannot even be read. That error reaches the host through
  // ShowSettingError and not as a failed check, but it holds the user on the page just the same.
  Host.SettingError = QStringLiteral("Setting increment (7) failed test");
  ShowPage(Page->Tab_CurveTimeSetting);
  QTest::mouseClick(bar, Qt::LeftButton, {}, Page->PageControl3->TabRectangle(graph).center());
  EXPECT_EQ(Page->PageControl3->currentWidget(), Page->Tab_CurveTimeSetting);
  EXPECT_EQ(Host.SettingErrors, QStringList{"Setting increment (7) failed test"});
}

TEST_F(MsCurvePageTest, TheCurrentSettingFollowsTheStageUntilTheUserUnticksIt) {
  Show();
  ShowPage(Page->Tab_CurveCurrentSetting);
  // The box starts ticked because the fixture copied the stage's setting into the curve. While it
  // is ticked the editor shows the curve's setting but is disabled.
  EXPECT_TRUE(Page->Chk_UseDefaultCurrentSetting->isChecked());
  EXPECT_EQ(Host.EditorHost, Page->Pan_CurveCurrentSetting);
  EXPECT_FALSE(Host.EditorEnabled);
  EXPECT_EQ(Host.EditorSetting, &Curve->CurrentSetting());
  EXPECT_FALSE(Page->TimeSettingShown());

  Page->Chk_UseDefaultCurrentSetting->click();
  EXPECT_TRUE(Host.EditorEnabled);
  Curve->SetCurrentSettingType(mstUneven); // the user chose another type in the editor
  // Ticking the box again must bring back the stage's setting type as well as its values, or the
  // curve would stay uneven while claiming to follow the stage.
  Page->Chk_UseDefaultCurrentSetting->click();
  EXPECT_EQ(Curve->GetCurrentSettingType(), mstEqualInterval);
  EXPECT_FALSE(Curve->CurrentSetting().HasDifferences(Stage->Setting()));
  EXPECT_FALSE(Host.EditorEnabled);
}

TEST_F(MsCurvePageTest, AnInstantaneousCurveShowsOnlyItsCurrentSettingAndOperateTime) {
  Show();
  ChooseType(ctInstantaneous);
  EXPECT_FALSE(TabShown(Page->Tab_CurveTimeSetting));
  EXPECT_FALSE(TabShown(Page->Tab_CurveGraph));
  EXPECT_TRUE(TabShown(Page->Tab_CurveCurrentSetting));
  // The time setting page was the current one and is now hidden, so the page has to move to a tab
  // that remains.
  EXPECT_EQ(Page->PageControl3->currentWidget(), Page->Tab_CurveCurrentSetting);
  // The page is not shown in this test, so isVisible would be false for its children; isVisibleTo
  // tells whether the box would appear along with the page.
  EXPECT_TRUE(Page->Gb_InstOperateTime->isVisibleTo(Page.get()));
  EXPECT_DOUBLE_EQ(Page->Ed_InstOperateTime->Value(), 0.001);
  Type(Page->Ed_InstOperateTime, 0.05);
  EXPECT_TRUE(Save());
  EXPECT_FLOAT_EQ(CurveAs<TCurve_Instantaneous>().OperateTime(), 0.05f);
  ChooseType(ctIecSI);
  EXPECT_FALSE(Page->Gb_InstOperateTime->isVisibleTo(Page.get()));
  EXPECT_TRUE(TabShown(Page->Tab_CurveTimeSetting));
}

TEST_F(MsCurvePageTest, ATypedFacilityLabelIsKeptWhileTheCaptionsNameTheFacilityInGeneral) {
  Show();
  ChooseType(ctDTGradient);
  EXPECT_EQ(Page->Cbo_DTGradientLabel->currentText(), QStringLiteral("I\u00B2t"));
  EXPECT_EQ(Page->PageControl3->tabText(Page->PageControl3->indexOf(Page->Tab_CurveDataDTGradient)),
            QStringLiteral("I\u00B2t Data"));
  // The typed label is stored with the curve as it stands, while the captions switch from the
  // label to the general I^n * t, because the text is not one of the standard choice seen above.
  Page->Cbo_DTGradientLabel->setEditText("I4t");
  EXPECT_EQ(Page->GradientFacilityName(), "I^n * t");
  EXPECT_EQ(Page->Chk_DTGradientCanBeDisabled->text(), "I^n * t facility can be disabled");
  EXPECT_EQ(Page->Chk_DTGradientOnByDefault->text(), "Turn on the I^n * t facility by default");
  EXPECT_EQ(Page->Gb_DTGradientTimeWhenOff->title(), "Time to use when I^n * t facility is Off");
  ShowPage(Page->Tab_CurveDataDTGradient);
  EXPECT_TRUE(Save());
  EXPECT_EQ(CurveAs<TCurve_DTGradient>().GradientLabel(), "I4t");
}

TEST_F(MsCurvePageTest, TheReferenceLineChoosesTheValuesThePictureAndTheOffTimeRule) {
  Show();
  ChooseType(ctDTGradient);
  ShowPage(Page->Tab_CurveDataDTGradient);
  QWidget *page = Page->Tab_CurveDataDTGradient;
  // One row for each reference line: 0 defines the slope by two points, 1 locks it to current and
  // 2 to time. The flags say which group boxes appear, and just the current lock offers settings
  // for the composite.
  struct TCase {
    int Line;
    bool Locked, Points, Composite;
    const char *Breakaway;
    TReferenceLinePicture Picture;
  };
  const TCase cases[] = {
      {0, false, true, false, "", TReferenceLinePicture::None},
      {1, true, false, true, "Breakaway Value, T1 (s):", TReferenceLinePicture::Current},
      {2, true, false, false, "Breakaway Value, C2 (pu):", TReferenceLinePicture::Time},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Line);
    Page->Rg_DTGradientLockedTo->Buttons()->button(c.Line)->click();
    EXPECT_EQ(Page->Gb_DTGradientLocked->isVisibleTo(page), c.Locked);
    EXPECT_EQ(Page->Gb_DTGradientPoints->isVisibleTo(page), c.Points);
    EXPECT_EQ(Page->Gb_ApplySettingsToComposite->isVisibleTo(page), c.Composite);
    if (c.Line != 0) {
      EXPECT_EQ(Page->Lab_Breakaway->text(), c.Breakaway);
    }
    EXPECT_TRUE(SlopeShows(c.Picture));
  }
  // Applying the time setting to the composite is for a slope locked to current only.
  Page->Rg_DTGradientLockedTo->Buttons()->button(1)->click();
  Page->Chk_ApplyTimeSettingToSlope->click();
  EXPECT_TRUE(Page->Ed_FixedTimeSetting->isEnabled());
  EXPECT_TRUE(SlopeShows(TReferenceLinePicture::CurrentComposite));
  Type(Page->Ed_FixedTimeSetting, 0.2);
  Page->Rg_DTGradientLockedTo->Buttons()->button(2)->click();
  EXPECT_FALSE(Page->Chk_ApplyTimeSettingToSlope->isChecked());
  EXPECT_FALSE(Page->Ed_FixedTimeSetting->isEnabled());
  EXPECT_DOUBLE_EQ(Page->Ed_FixedTimeSetting->Value(), 0);

  // The off time at a multiple of setting, which "Time" bounds by the breakaway value C2.
  EXPECT_FALSE(Page->Rb_DTGradientUseTimeAtSetting->isEnabled());
  Page->Chk_DTGradientCanBeDisabled->click();
  ASSERT_TRUE(Page->Rb_DTGradientUseTimeAtSetting->isEnabled());
  Page->Rb_DTGradientUseTimeAtSetting->click();
  EXPECT_TRUE(Page->Ed_CsmToCalcOffTime->isEnabled());
  Type(Page->Ed_Breakaway, 10);
  // With the breakaway value at 10, a multiple of 12 is refused and 10 itself is accepted, so the
  // bound is inclusive.
  Type(Page->Ed_CsmToCalcOffTime, 12);
  EXPECT_FALSE(Save());
  EXPECT_EQ(Host.Failure, "Multiple of setting (12) failed test: Must be less than or equal to Breakaway Value, C2 "
                          "(pu) (10)");
  Type(Page->Ed_CsmToCalcOffTime, 10);
  EXPECT_TRUE(Save());
  const auto &curve = CurveAs<TCurve_DTGradient>();
  EXPECT_EQ(curve.ReferenceLine(), 2);
  EXPECT_TRUE(curve.GradientCanBeDisabled());
  EXPECT_EQ(curve.GradientOffTimeOption(), 1);
  EXPECT_FLOAT_EQ(curve.GradientOffSettingMultiple(), 10);

  // Unticking "can be disabled" goes back to the time setting and switches the facility on.
  Page->Chk_DTGradientOnByDefault->click();
  Page->Chk_DTGradientCanBeDisabled->click();
  EXPECT_TRUE(Page->Rb_DTGradientUseTimeSetting->isChecked());
  EXPECT_DOUBLE_EQ(Page->Ed_CsmToCalcOffTime->Value(), 0);
  // A facility that cannot be disabled has to be on, so the box is ticked and locked. The off-time
  // multiple of 10 goes back to 0 along with the choice that used it.
  EXPECT_TRUE(Page->Chk_DTGradientOnByDefault->isChecked());
  EXPECT_FALSE(Page->Chk_DTGradientOnByDefault->isEnabled());
}

TEST_F(MsCurvePageTest, ASlopeByTwoPointsNeedsThemInOrder) {
  Show();
  ChooseType(ctDTGradient);
  ShowPage(Page->Tab_CurveDataDTGradient);
  Page->Rg_DTGradientLockedTo->Buttons()->button(0)->click();
  // The slope falls from C1, T1 to C2, T2, so the second current must be higher and the second
  // time lower. C2 is checked first: 4 against 5 fails, and 50 passes.
  Type(Page->Ed_C1, 5);
  Type(Page->Ed_C2, 4);
  EXPECT_FALSE(Save());
  EXPECT_EQ(Host.Failure, "C2 (pu) (4) failed test: Must be greater than C1 (pu) (5)");
  Type(Page->Ed_C2, 50);
  // T1 was not typed and still holds its starting value of 1000, so 2000 for T2 is too high, while
  // 0.01 below is accepted.
  Type(Page->Ed_T2, 2000);
  EXPECT_FALSE(Save());
  EXPECT_EQ(Host.Failure, "T1 (s) (1000) failed test: Must be greater than T2 (s) (2000)");
  Type(Page->Ed_T2, 0.01);
  EXPECT_TRUE(Save());
  EXPECT_FLOAT_EQ(CurveAs<TCurve_DTGradient>().C1(), 5);
}

TEST_F(MsCurvePageTest, ACurveNameMustBeGivenAndUniqueInItsStage) {
  // Names are compared within a stage, so a second curve in the same one is needed to clash with.
  auto *other = static_cast<TMsCurve *>(Stage->Curves().AddNew());
  other->Name = QStringLiteral("Fast");
  Show();
  // Spaces alone count as no name.
  Page->Ed_CurveName->setText("  ");
  EXPECT_FALSE(Save());
  EXPECT_EQ(Host.Failure, "Curve name failed test: It must be specified");
  // Upper and lower case are not told apart, so FAST clashes with Fast.
  Page->Ed_CurveName->setText("FAST");
  EXPECT_FALSE(Save());
  EXPECT_EQ(Host.Failure, "Curve name failed test: It must be unique");
  EXPECT_EQ(Host.FailedControl, Page->Ed_CurveName);
  Page->Ed_CurveName->setText("Slow");
  EXPECT_TRUE(Save());
  EXPECT_EQ(Curve->Name, "Slow");
}

TEST_F(MsCurvePageTest, TheMultiPointButtonRefusesOtherCurveTypes) {
  Show();
  // Calls the handler directly, as the button's tab is hidden for the IEC curve shown here. The
  // handler has to check the curve type itself and report a mismatch.
  Page->But_MultiPointCurveClick();
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Boxes.Texts().back(), "Unable to create MP curve. Incorrect type of curve.");
}

} // namespace
