#include "libraryforms/records/LibraryTimeVariantFunction.h"

#include "libraryforms/records/LibraryRecordForms.h"
#include "protection/models/Frm_MPCurve.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordFormFixture.h"

#include <QRadioButton>
#include <QtEndian>

namespace {

// A curve in the layout of keys of VERSION 10 and below: the fixed block of singles.
QByteArray OlderCurve(std::initializer_list<std::pair<float, float>> points) {
  TMpCurveBlock block;
  for (const auto &[x, y] : points) {
    block.X[block.Count] = x;
    block.Y[block.Count] = y;
    ++block.Count;
  }
  return block.ToBytes();
}

// The points of a curve in the newer layout: a count, then 24-byte records of x and y as doubles.
std::vector<std::pair<double, double>> NewerPoints(const QByteArray &blob) {
  std::vector<std::pair<double, double>> points;
  const int count = qFromLittleEndian<qint32>(blob.constData());
  if (blob.size() != 4 + 24 * count)
    return points;
  for (int i = 0; i < count; ++i)
    points.emplace_back(qFromLittleEndian<double>(blob.constData() + 4 + 24 * i),
                        qFromLittleEndian<double>(blob.constData() + 12 + 24 * i));
  return points;
}

} // namespace

class LibraryTimeVariantFunctionTest : public RecordFormTest {
protected:
  void AddFunction(int subClass, double version, const QByteArray &curve, int windSpeed = 0) {
    AddKey(LibFolder(), "Lib", 2, "TVF", 19, subClass, 1);
    AddData(LibFolder(), "Lib", 2, 1, 0, 19, subClass,
            {{"VERSION", version}, {"INTVAL1", windSpeed}, {"EXTRADATA1", curve}});
  }
  QByteArray StoredCurve(int version) { return DataValue(2, version, "EXTRADATA1").toByteArray(); }
};

TEST_F(LibraryTimeVariantFunctionTest, AnOlderKeyIsReadInItsLayoutAndItsNewVersionWrittenInTheNewer) {
  AddFunction(0, 10, OlderCurve({{0, 1}, {0.5f, 0.5f}, {1, 0.75f}}));
  {
    auto form = Load<TLibraryTvfTorqueForm>(19, 0, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    TMpChartData &curve = form->Chart()->ChartData();
    ASSERT_EQ(curve.GetCount(), 3);
    EXPECT_EQ(curve.GetY(1), 0.5);
    curve.AddPoint(0.25, 0.9);
    ASSERT_TRUE(Accept(*form, {}));
  }
  EXPECT_EQ(DataValue(2, 2, "VERSION").toDouble(), 13.0);
  const std::vector<std::pair<double, double>> expected = {{0, 1}, {0.25, 0.9}, {0.5, 0.5}, {1, 0.75}};
  EXPECT_EQ(NewerPoints(StoredCurve(2)), expected);
  EXPECT_EQ(StoredCurve(1), OlderCurve({{0, 1}, {0.5f, 0.5f}, {1, 0.75f}})) << "the older version stays";

  auto reopened = Load<TLibraryTvfTorqueForm>(19, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(reopened->Chart()->ChartData().GetCount(), 4);
  ASSERT_TRUE(Accept(*reopened, {}));
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2) << "nothing changed: no version";
}

TEST_F(LibraryTimeVariantFunctionTest, TheWindSpeedChoiceAloneIsAChange) {
  TMpChartData_WV wind;
  wind.AddPoint(0, 8);
  wind.AddPoint(60, 12);
  AddFunction(1, 13, QByteArray());
  {
    TTable t(TDatabase(LibFolder()), "Lib_LD.DB");
    t.Open();
    ASSERT_TRUE(t.FindKey({2, 1, 0}));
    wind.SaveToField(t, "EXTRADATA1");
    t.Post();
  }
  const QByteArray stored = StoredCurve(1);
  auto form = Load<TLibraryTvfWindForm>(19, 1, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(form->Rg_WindSpeed.ItemIndex(), 0);
  EXPECT_EQ(form->findChild<QRadioButton *>("Rg_WindSpeed_Item1")->text(), GetMessageText(5, 8018, 11));
  EXPECT_FALSE(form->RecordHasChanged());
  form->findChild<QRadioButton *>("Rg_WindSpeed_Item2")->click();
  EXPECT_TRUE(form->RecordHasChanged());
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(DataValue(2, 2, "INTVAL1").toInt(), 2);
  EXPECT_EQ(StoredCurve(2), stored);
}

TEST_F(LibraryTimeVariantFunctionTest, TheViewHidesTheEditorAndWritesNoCurve) {
  AddFunction(0, 10, OlderCurve({{0, 1}, {1, 0.5f}}));
  auto form = Load<TLibraryTvfTorqueForm>(19, 0, TLibraryForm::emView, 2);
  ASSERT_TRUE(Loaded);
  form->show();
  EXPECT_FALSE(form->But_EditMP->isVisible());
  EXPECT_EQ(form->Chart()->ChartData().GetCount(), 2);
  EXPECT_TRUE(form->ValidateRecord());
  EXPECT_EQ(Libraries.back()->DataTable().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(StoredCurve(1), OlderCurve({{0, 1}, {1, 0.5f}}));
}

TEST_F(LibraryTimeVariantFunctionTest, ANewKeyGetsItsCurveFromTheEditorAndIsReopened) {
  InstallLibraryRecordForms();
  EXPECT_NE(dynamic_cast<TLibraryTvfTorqueForm *>(CreateLibraryForm(19, 0).get()), nullptr);
  EXPECT_NE(dynamic_cast<TLibraryTvfWindForm *>(CreateLibraryForm(19, 1).get()), nullptr);
  const QString csv = Root() + "/torque.csv";
  {
    QFile file(csv);
    file.open(QIODevice::WriteOnly);
    file.write("! time, torque\n0,0.2\n0.5,1\n1,0.2\n");
  }
  int keyId = 0;
  {
    auto form = Load<TLibraryTvfTorqueForm>(19, 0, TLibraryForm::emAdd);
    ASSERT_TRUE(Loaded);
    keyId = NextKeyId;
    EXPECT_FALSE(Accept(*form, {{"DBEdit_KeyName", "PULSE"}})) << "no curve yet";
    EXPECT_FALSE(OnlyMessage().isEmpty());
    TModalDialogAnswerer answer([&](QDialog &dialog) {
      auto *editor = dynamic_cast<TFrm_MPCurve *>(&dialog);
      ASSERT_NE(editor, nullptr);
      editor->LoadFromFile(csv);
      editor->But_OKClick();
    });
    Click(*form, "But_EditMP");
    EXPECT_EQ(answer.Seen.size(), 1);
    EXPECT_EQ(form->Chart()->ChartData().GetCount(), 3);
    ASSERT_TRUE(Accept(*form, {})) << OnlyMessage().toStdString();
  }
  auto reopened = Load<TLibraryTvfTorqueForm>(19, 0, TLibraryForm::emEdit, keyId);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(reopened->Chart()->ChartData().GetCount(), 3);
  EXPECT_EQ(reopened->Chart()->ChartData().GetY(1), 1.0);
}
