#include "protection/models/core/MsSetting.h"

#include "foundation/BlobRoutines.h"
#include "office/foundation/DelimitedString.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <map>

namespace {

// The setting grid as a plain table of texts.
class SettingCellsTable : public TMsSettingCells {
public:
  explicit SettingCellsTable(std::vector<QStringList> rows = {}) : Rows(std::move(rows)) {}
  int RowCount() const override { return int(Rows.size()); }
  void SetRowCount(int count) override { Rows.resize(size_t(count)); }
  QString GetCell(int col, int row) const override { return Rows[size_t(row)].value(col); }
  void SetCell(int col, int row, const QString &text) override {
    QStringList &r = Rows[size_t(row)];
    while (r.size() <= col)
      r << QString();
    r[col] = text;
  }
  std::vector<QStringList> Rows;
};

std::vector<float> AllowedValues(TMsSetting &s) {
  s.BuildValueList();
  std::vector<float> values;
  for (int i = 0; i < s.GetValueCount(); ++i)
    values.push_back(s.GetValue(i));
  return values;
}

QString SettingMessage(const std::function<void()> &action) {
  try {
    action();
  } catch (const EMsSetting &e) {
    return e.Message();
  }
  return QString();
}

TDelimitedString SettingLine(const QString &text) {
  TDelimitedString line;
  line.SetText(text);
  return line;
}

QByteArray SettingBlob(const TMsSetting &s) {
  QByteArray blob;
  int offset = 0;
  s.SaveToBlobField(blob, offset);
  EXPECT_EQ(offset, blob.size());
  return blob;
}

} // namespace

TEST(MsSetting, FactoryMakesEachKindWithItsDefaults) {
  const struct {
    int Code;
    const char *TypeName;
    float Minimum, Maximum;
    int Values;
  } cases[] = {{mstMultiRange, "MultiRange", 0.1f, 4, 91 + 20 + 20},
               {mstEqualInterval, "EqualInterval", 0.1f, 10, 991},
               {mstContinuous, "Continuous", 0.1f, 10, 5001},
               {mstUneven, "Uneven", 0.5f, 4, 11},
               {mstLabel, "Label", 0.2f, 1, 9},
               {mstFixed, "Fixed", 1, 1, 1}};
  for (const auto &c : cases) {
    const auto s = CreateMsSetting(c.Code, MsCurrentQuantity);
    EXPECT_EQ(s->SettingType(), c.Code);
    EXPECT_EQ(s->TypeName(), c.TypeName);
    EXPECT_FLOAT_EQ(s->Minimum(), c.Minimum) << c.TypeName;
    EXPECT_FLOAT_EQ(s->Maximum(), c.Maximum) << c.TypeName;
    EXPECT_EQ(AllowedValues(*s).size(), size_t(c.Values)) << c.TypeName;
    EXPECT_EQ(s->UnitText(), "A");
  }
  EXPECT_FLOAT_EQ(TMsSetting_Continuous(MsTimeQuantity).Increment(), 0.00198f);
  EXPECT_EQ(TMsSetting_Continuous(MsTimeQuantity).UnitText(), "s");
  EXPECT_EQ(ThrownMessage<Exception>([&] { CreateMsSetting(6, MsCurrentQuantity); }),
            "CreateMsSetting: Invalid setting type (6)");
}

TEST(MsSetting, MultiRangeListsEachSharedLimitOnce) {
  TMsSetting_MultiRange s(MsCurrentQuantity);
  s.SetRanges({{0.1f, 1, 0.1f}, {1, 2, 0.5f}});
  const std::vector<float> values = AllowedValues(s);
  const std::vector<float> expected = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.5f, 2.0f};
  ASSERT_EQ(values.size(), expected.size());
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_FLOAT_EQ(values[i], expected[i]) << i;

  const struct {
    float Value;
    bool Valid;
  } cases[] = {{0.3f, true}, {1.0f, true}, {1.5f, true}, {1.25f, false}, {0.05f, false}, {2.5f, false}};
  for (const auto &c : cases)
    EXPECT_EQ(s.IsValidValue(c.Value), c.Valid) << c.Value;
}

TEST(MsSetting, PositionFindsTheAllowedValueAtOrBelow) {
  TMsSetting_Uneven s(MsCurrentQuantity);
  EXPECT_EQ(SettingMessage([&] { s.Position(1); }), "TMsSetting.Position: Setting collection not filled.");
  s.SetValues({1.0f, 1.2f, 1.5f});
  s.BuildValueList();
  const struct {
    float Value;
    int Index;
  } cases[] = {{1.26f, 1}, {0.5f, 0}, {9, 2}, {1.2f, 1}, {1.5f, 2}, {1.199999f, 1}};
  for (const auto &c : cases)
    EXPECT_EQ(s.Position(c.Value), c.Index) << c.Value;
  EXPECT_EQ(SettingMessage([&] { s.GetValue(3); }), "TMsSetting.GetValue: Invalid ItemIndex.");
  s.FreeValueList();
  EXPECT_EQ(s.GetValueCount(), 0);
  EXPECT_EQ(SettingMessage([&] { s.Position(1); }), "TMsSetting.Position: Setting collection not set.");
  EXPECT_EQ(SettingMessage([&] { s.GetValue(0); }), "TMsSetting.GetValue: Setting collection not set.");
}

TEST(MsSetting, IncrementMustGiveWholeSteps) {
  TMsSetting_EqualInterval s(MsCurrentQuantity);
  const struct {
    float Increment;
    const char *Message;
  } cases[] = {
      {0.4f, "Setting increment (0.4) failed test: Please ensure that its value gives rise to an integer number of "
             "steps."},
      {0.15f, ""},
      {0, "Setting increment (0) failed test: Please ensure that it is greater than zero."},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SettingMessage([&] { s.CheckIncrement(0.1f, 1, c.Increment); }), c.Message) << c.Increment;
  EXPECT_EQ(SettingMessage([&] { s.CheckMinMax(0, 1); }),
            "Minimum setting (0) failed test: Please ensure that it is greater than zero.");
  EXPECT_EQ(SettingMessage([&] { s.CheckMinMax(2, 1); }),
            "Maximum setting (1) failed test: Please ensure that it is greater than or equal to the minimum setting "
            "(2).");
  s.SetZeroAllowed(true);
  EXPECT_EQ(SettingMessage([&] { s.CheckMinMax(0, 1); }), "");

  s.SetRange(0.1f, 1, 0.15f);
  EXPECT_TRUE(s.IsValidValue(0.4f));
  EXPECT_FALSE(s.IsValidValue(0.5f));
}

TEST(MsSetting, ContinuousRangeOfOneValueStepsByAHundredth) {
  TMsSetting_Continuous s(MsCurrentQuantity);
  s.SetRange(2, 2, 0);
  EXPECT_FLOAT_EQ(s.Increment(), 0.01f);
  EXPECT_EQ(AllowedValues(s), std::vector<float>{2.0f});
  s.SetRange(0.1f, 0.2f, 0);
  EXPECT_FLOAT_EQ(s.Increment(), 1e-4f);
}

TEST(MsSetting, DisplayFormatsLabelsAndAbsoluteValues) {
  TMsSetting_Label labels(MsCurrentQuantity);
  labels.SetDisplayAbsolute(true);
  EXPECT_FALSE(labels.DisplayAbsolute());
  EXPECT_EQ(labels.FormatValue(0.4f), "C");
  EXPECT_EQ(labels.FormatValue(0.45f), "????");

  TMsSetting_EqualInterval current(MsCurrentQuantity);
  current.SetSettingLabel("I>");
  current.SetBaseValue(200);
  EXPECT_EQ(current.DescribeValue(1.5f), "I>: 1.5");
  current.SetDisplayAbsolute(true);
  EXPECT_EQ(current.DescribeValue(1.5f), "I>: 300 A");
  EXPECT_EQ(current.GetRangeText(), "(20-2000)");
}

TEST(MsSetting, FixedSettingsInScheduleFollowTheFileVersion) {
  const struct {
    const char *Name;
    int Kind;
    const char *Version;
    const char *Line;
    bool Included;
  } cases[] = {
      {"time, 3.9.1 file", MsTimeQuantity, "3.9.1", "\"Fixed\",0.5,\"t\"", false},
      {"current, 3.9.1 file", MsCurrentQuantity, "3.9.1", "\"Fixed\",0.5,\"I\"", true},
      {"time, 3.9.2 file saying yes", MsTimeQuantity, "3.9.2", "\"Fixed\",0.5,\"t\",False,True", true},
      {"current, 3.9.2 file saying no", MsCurrentQuantity, "3.10.0", "\"Fixed\",0.5,\"I\",False,False", false},
  };
  for (const auto &c : cases) {
    TMsSetting_Fixed s(c.Kind);
    bool failed = false;
    QStringList errors;
    s.ImportFromText(SettingLine(c.Line), 1, failed, c.Version, 7, errors);
    EXPECT_FALSE(failed) << c.Name << errors.join("\n");
    EXPECT_EQ(s.GetIncludeInSchedule(), c.Included) << c.Name;
    EXPECT_FLOAT_EQ(s.Minimum(), 0.5f);
    EXPECT_FLOAT_EQ(s.Maximum(), 0.5f);
  }
  TMsSetting_EqualInterval stepped(MsTimeQuantity);
  stepped.SetIncludeInSchedule(false);
  EXPECT_TRUE(stepped.GetIncludeInSchedule());
}

TEST(MsSetting, TextFormRoundTripsThroughEachVersion) {
  TMsSetting_MultiRange multi(MsCurrentQuantity);
  multi.SetSettingLabel("I>");
  multi.SetDefaultValue(1.5f);
  EXPECT_EQ(multi.WriteToText(), "\"MultiRange\",1.5,\"I>\",False,3,0.1,1,0.01,1,2,0.05,2,4,0.1");
  TMsSetting_Label labels(MsTimeQuantity);
  labels.SetItems({{0.1f, "Low"}, {0.2f, "High"}});
  EXPECT_EQ(labels.WriteToText(), "\"Label\",1,\"\",False,2,0.1,\"Low\",0.2,\"High\"");

  const struct {
    const char *Version;
    const char *Line;
    int BaseFields;
    const char *Label;
  } cases[] = {
      {"3.9.0", "\"EqualInterval\",2,0.5,5,0.5", 1, ""},
      {"3.9.1", "\"EqualInterval\",2,\"Is\",0.5,5,0.5", 2, "Is"},
      {"3.9.2", "\"EqualInterval\",2,\"Is\",True,0.5,5,0.5", 3, "Is"},
  };
  for (const auto &c : cases) {
    TMsSetting_EqualInterval s(MsCurrentQuantity);
    bool failed = false;
    QStringList errors;
    s.ImportFromText(SettingLine(c.Line), 1, failed, c.Version, 3, errors);
    EXPECT_FALSE(failed) << c.Version << errors.join("\n");
    EXPECT_EQ(s.BaseFieldCount(), c.BaseFields);
    EXPECT_EQ(s.SettingLabel(), c.Label);
    EXPECT_FLOAT_EQ(s.DefaultValue(), 2);
    EXPECT_FLOAT_EQ(s.Minimum(), 0.5f);
    EXPECT_FLOAT_EQ(s.Maximum(), 5);
    EXPECT_FLOAT_EQ(s.Increment(), 0.5f);
  }

  TMsSetting_MultiRange read(MsCurrentQuantity);
  bool failed = false;
  QStringList errors;
  read.ImportFromText(SettingLine(multi.WriteToText()), 1, failed, "4.0.0", 1, errors);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(read.HasDifferences(multi));
}

TEST(MsSetting, ImportRecordsBadLinesInsteadOfRaising) {
  const struct {
    const char *Name;
    int Type;
    const char *Line;
    const char *Error;
  } cases[] = {
      {"too few fields", mstEqualInterval, "\"EqualInterval\",1,\"I\",False",
       "Error on line (9): Incorrect number of setting fields (3): Expecting 4 fields"},
      {"range count beyond the line", mstMultiRange, "\"MultiRange\",1,\"I\",False,2,0.1,1,0.1",
       "Error on line (9): Incorrect number of setting fields (7): Expecting 8 fields"},
      {"duplicate value", mstUneven, "\"Uneven\",1,\"I\",False,3,1,2,1",
       "Error on line (9): Setting value (1) failed test: Duplicate values are not allowed."},
      {"duplicate range", mstMultiRange, "\"MultiRange\",1,\"I\",False,2,0.1,1,0.1,0.5,1,0.1",
       "Error on line (9): Setting range failed test: Please ensure that they are unique."},
  };
  for (const auto &c : cases) {
    const auto s = CreateMsSetting(c.Type, MsCurrentQuantity);
    bool failed = false;
    QStringList errors;
    s->ImportFromText(SettingLine(c.Line), 1, failed, "3.9.2", 9, errors);
    EXPECT_TRUE(failed) << c.Name;
    EXPECT_TRUE(errors.contains(c.Error)) << c.Name << ": " << errors.join(" | ");
  }
}

TEST(MsSetting, ValidateHandsTheCheckFailuresToTheCaller) {
  TMsSetting_MultiRange s(MsCurrentQuantity);
  s.SetRanges({{0.1f, 1, 0.4f}, {1.5f, 2, 0.5f}});
  s.SetDefaultValue(3);
  bool failed = false;
  QStringList errors;
  s.Validate("Stage 1 ", 12, failed, errors);
  EXPECT_TRUE(failed);
  const QString all = errors.join("\n");
  EXPECT_TRUE(all.contains("Error on line (12): Stage 1 Default setting")) << all;
  EXPECT_TRUE(all.contains("Stage 1 Setting increment (0.4) failed test")) << all;
  EXPECT_TRUE(all.contains("Stage 1 Minimum setting for range No.1")) << all;

  TMsSetting_Label labels(MsCurrentQuantity);
  labels.SetItems({{0.5f, " "}});
  labels.SetDefaultValue(0.5f);
  failed = false;
  errors.clear();
  labels.Validate("", 1, failed, errors);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(errors.join("\n").contains("setting label")) << errors.join("\n");

  TMsSetting_Fixed fixed(MsTimeQuantity);
  fixed.SetDefaultValue(-1);
  EXPECT_FLOAT_EQ(fixed.DefaultValue(), 1);
  failed = false;
  fixed.Validate("", 1, failed, errors);
  EXPECT_TRUE(failed);
}

// A list of values whose first is not above zero fails its check, whichever list it is.
TEST(MsSetting, AListStartingAtZeroFailsValidation) {
  const struct {
    int Type;
    const char *Line;
    bool Fails;
  } cases[] = {{mstUneven, "\"Uneven\",0.5,\"I\",False,3,0,0.5,1", true},
               {mstUneven, "\"Uneven\",0.5,\"I\",False,3,0.1,0.5,1", false},
               {mstLabel, "\"Label\",0.5,\"I\",False,2,0,\"A\",0.5,\"B\"", true}};
  for (const auto &c : cases) {
    const auto s = CreateMsSetting(c.Type, MsCurrentQuantity);
    bool failed = false;
    QStringList errors;
    s->ImportFromText(SettingLine(c.Line), 1, failed, "4.0.0", 3, errors);
    ASSERT_FALSE(failed) << c.Line << ": " << errors.join(" | ").toStdString();
    s->Validate("", 3, failed, errors);
    EXPECT_EQ(failed, c.Fails) << c.Line;
    EXPECT_EQ(errors.join("\n").contains("setting value"), c.Fails) << errors.join(" | ").toStdString();
  }
}

TEST(MsSetting, BlobRoundTripsEveryKind) {
  for (int type = mstMultiRange; type <= mstFixed; ++type) {
    const auto s = CreateMsSetting(type, MsTimeQuantity);
    s->SetSettingLabel("tx");
    s->SetDefaultValue(0.5f);
    s->SetDisplayAbsolute(true);
    s->SetIncludeInSchedule(false);
    // Something follows the setting in a row's blob; reading must stop where the setting ends.
    QByteArray blob = SettingBlob(*s);
    const int end = int(blob.size());
    WriteIntegerToBlob(blob, 4242, end);

    const auto read = CreateMsSetting(type, MsCurrentQuantity);
    int offset = 0;
    read->LoadFromBlobField(blob, offset);
    EXPECT_EQ(offset, end) << type;
    EXPECT_FALSE(read->HasDifferences(*s)) << type;
    EXPECT_EQ(read->SettingLabel(), "tx");
    EXPECT_FLOAT_EQ(read->DefaultValue(), 0.5f);
  }
  TMsSetting_Label labels(MsCurrentQuantity);
  labels.SetItems({{0.25f, "Lowest"}, {0.5f, "Mid"}});
  const QByteArray blob = SettingBlob(labels);
  EXPECT_EQ(blob.right(22).mid(4, 4), QByteArray("\x06Low", 4));
}

TEST(MsSetting, BlobOfTheOldestFormOrANewerVersionOrCutShort) {
  QByteArray oldest;
  WriteSingleToBlob(oldest, 2.5f, 0);
  WriteSingleToBlob(oldest, 1, 4);
  WriteSingleToBlob(oldest, 4, 8);
  WriteSingleToBlob(oldest, 0.5f, 12);
  TMsSetting_EqualInterval s(MsCurrentQuantity);
  int offset = 0;
  s.LoadFromBlobField(oldest, offset);
  EXPECT_EQ(offset, 16);
  EXPECT_FLOAT_EQ(s.DefaultValue(), 2.5f);
  EXPECT_FLOAT_EQ(s.Minimum(), 1);
  EXPECT_FLOAT_EQ(s.Increment(), 0.5f);

  QByteArray newer;
  WriteIntegerToBlob(newer, 12101, 0);
  WriteIntegerToBlob(newer, 4, 4);
  offset = 0;
  EXPECT_EQ(SettingMessage([&] { s.LoadFromBlobField(newer, offset); }),
            "TMsSetting.LoadFromBlobField: Blob version [4] not recognised. Perhaps the setting information was "
            "created by a newer version of KAVRO");

  TMsSetting_Uneven uneven(MsCurrentQuantity);
  const QByteArray full = SettingBlob(uneven);
  offset = 0;
  EXPECT_EQ(SettingMessage([&] { uneven.LoadFromBlobField(full.left(full.size() - 1), offset); }),
            "TMsSetting.CheckBlobSize: Incorrect blob size: Expected: 44 Actual: 43");
  QByteArray huge = full;
  WriteIntegerToBlob(huge, 0x7fffffff, int(full.size()) - 48);
  offset = 0;
  EXPECT_EQ(SettingMessage([&] { uneven.LoadFromBlobField(huge, offset); }),
            "TMsSetting.CheckBlobSize: Incorrect blob size: Expected: 8589934588 Actual: 44");
  EXPECT_EQ(uneven.ItemCount(), 11);

  // A damaged step must not turn into an endless list of values.
  QByteArray zeroStep = oldest;
  WriteSingleToBlob(zeroStep, 0, 12);
  offset = 0;
  s.LoadFromBlobField(zeroStep, offset);
  EXPECT_FALSE(SettingMessage([&] { s.BuildValueList(); }).isEmpty());
}

TEST(MsSetting, AssignCarriesWhatTheKindsShare) {
  TMsSetting_Uneven uneven(MsCurrentQuantity);
  std::vector<float> many;
  for (int i = 1; i <= 100; ++i)
    many.push_back(i * 0.125f);
  uneven.SetValues(many);
  uneven.SetSettingLabel("I>>");
  TMsSetting_Label labels(MsCurrentQuantity);
  labels.Assign(uneven);
  ASSERT_EQ(labels.ItemCount(), 100);
  EXPECT_EQ(labels.Items()[0].Label, "0.125");
  EXPECT_EQ(labels.Items()[99].Label, "12.5");
  EXPECT_EQ(labels.SettingLabel(), "I>>");

  TMsSetting_MultiRange multi(MsCurrentQuantity);
  multi.Assign(uneven);
  EXPECT_EQ(multi.SettingLabel(), "I>>");
  EXPECT_EQ(multi.ItemCount(), 3);
  EXPECT_FLOAT_EQ(multi.Maximum(), 4);

  TMsSetting_Fixed fixed(MsCurrentQuantity);
  fixed.Assign(uneven);
  EXPECT_FLOAT_EQ(fixed.Maximum(), 12.5f);
}

TEST(MsSetting, CompareWritesChangeLinesInOrder) {
  TMsSetting_Uneven oldSetting(MsCurrentQuantity);
  TMsSetting_Uneven newSetting(MsCurrentQuantity);
  newSetting.SetValues({0.5f, 0.6f, 0.75f});
  newSetting.SetSettingLabel("I>");
  QStringList lines;
  newSetting.Compare(&oldSetting, lines);
  EXPECT_EQ(lines, QStringList({"Setting label: New value <I>>: Old value <>",
                                "Number of values: New value <3>: Old value <11>",
                                "Setting No.2: New value <0.75>: Old value <0.7>"}));
  lines.clear();
  TMsSetting_Fixed fixed(MsCurrentQuantity);
  fixed.Compare(&oldSetting, lines);
  EXPECT_EQ(lines, QStringList({"Type of setting: New value <5>: Old value <3>"}));
  EXPECT_EQ(SettingMessage([&] { fixed.Compare(nullptr, lines); }), "TMsSetting.Compare: AOrgSetting set Nil");
}

TEST(MsSetting, GridExchangeChecksRowsAndRefusedEditsKeepTheSetting) {
  TMsSetting_MultiRange multi(MsCurrentQuantity);
  SettingCellsTable shown;
  multi.ShowInGrid(shown);
  ASSERT_EQ(shown.RowCount(), 3);
  EXPECT_EQ(shown.Rows[1], QStringList({"1", "2", "0.05"}));

  const struct {
    const char *Name;
    std::vector<QStringList> Rows;
    const char *Message;
  } cases[] = {
      {"gap between ranges",
       {{"0.1", "1", "0.1"}, {"1.5", "2", "0.5"}},
       "Setting Range No.1: The minimum value (1.5) failed test. It should be the same as the previous range's "
       "maximum value (1)"},
      {"steps do not fit", {{"0.1", "1", "0.4"}}, "Setting increment (0.4) failed test: Please ensure that its value "
                                                 "gives rise to an integer number of steps."},
      {"not a number", {{"abc", "1", "0.1"}}, "'abc' is not a valid floating point value"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SettingMessage([&] { multi.LoadFromGrid(SettingCellsTable(c.Rows)); }), c.Message) << c.Name;
    EXPECT_EQ(multi.ItemCount(), 3) << c.Name;
  }
  multi.LoadFromGrid(SettingCellsTable({{"0.5", "1", "0.1"}, {"1", "3", "0.5"}}));
  EXPECT_FLOAT_EQ(multi.Minimum(), 0.5f);
  EXPECT_FLOAT_EQ(multi.Maximum(), 3);

  TMsSetting_Label labels(MsCurrentQuantity);
  EXPECT_EQ(SettingMessage([&] { labels.LoadFromGrid(SettingCellsTable({{"0.1", "A"}, {"0.2", " "}})); }),
            "Setting No.1: Please specify a setting label");
  EXPECT_EQ(SettingMessage([&] { labels.LoadFromGrid(SettingCellsTable({{"0.1", "A"}, {"0.1", "B"}})); }),
            "Setting failed test: Please remove duplicate values.");
  EXPECT_EQ(labels.ItemCount(), 9);

  TMsSetting_EqualInterval stepped(MsCurrentQuantity);
  stepped.LoadFromGrid(SettingCellsTable({QStringList{"1", "5", "0.25"}}));
  EXPECT_FLOAT_EQ(stepped.Increment(), 0.25f);
  TMsSetting_Continuous continuous(MsCurrentQuantity);
  continuous.LoadFromGrid(SettingCellsTable({QStringList{"1", "51"}}));
  EXPECT_FLOAT_EQ(continuous.Increment(), 0.01f);
}
