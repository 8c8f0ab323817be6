#include "protection/models/core/TuSettingColl.h"

#include <QByteArray>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

QString TuMessage(const std::function<void()> &action) {
  try {
    action();
  } catch (const Exception &e) {
    return e.Message();
  }
  return QString();
}

QString TuValues(const TTuSettingColl &list) {
  QStringList values;
  for (int i = 0; i < list.Count(); ++i)
    values << QString::number(list.GetValue(i));
  return values.join(' ');
}

} // namespace

TEST(TuSettingColl, ValuesArePositiveAndUniqueByTheRelativeTest) {
  TTuRatingColl ratings;
  const struct {
    double Value;
    const char *Message;
  } cases[] = {
      {0, "Please ensure that the rating is greater than zero"},
      {-5, "Please ensure that the rating is greater than zero"},
      {100, ""},
      {100, "The rating [100] has already been specified. Duplicates are not allowed."},
      {100.0004, "The rating [100] has already been specified. Duplicates are not allowed."},
      {100.001, ""},
      {50, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TuMessage([&] { ratings.AddValue(c.Value); }), c.Message) << c.Value;
  EXPECT_EQ(TuValues(ratings), "50 100 100.001");
  EXPECT_EQ(ratings.IndexOfValue(100.0004), 1);
  EXPECT_EQ(ratings.IndexAtOrAbove(60), 1);
  EXPECT_EQ(ratings.IndexAtOrAbove(100.0002), 1);
  EXPECT_EQ(ratings.IndexAtOrAbove(500), 0);
  EXPECT_TRUE(ratings.ContainsValue(50.0001));
}

TEST(TuSettingColl, AnEditOntoAnotherValueIsRefusedAndKeepsBoth) {
  TTuRatingColl ratings;
  for (double v : {63.0, 100.0, 160.0})
    ratings.AddValue(v);
  EXPECT_EQ(TuMessage([&] { ratings.SetValue(0, 160); }),
            "The rating [160] has already been specified. Duplicates are not allowed.");
  EXPECT_EQ(TuMessage([&] { ratings.SetValue(0, 0); }), "Please ensure that the rating is greater than zero");
  EXPECT_EQ(TuValues(ratings), "63 100 160");
  ratings.SetValue(0, 200);
  EXPECT_EQ(TuValues(ratings), "100 160 200");
  EXPECT_THROW(ratings.SetValue(3, 1), EqvBaseColl);
}

TEST(TuSettingColl, ListHoldsTwentyValuesAtMost) {
  TTuRatingColl ratings;
  for (int i = 1; i <= 20; ++i)
    ratings.AddValue(i);
  EXPECT_FALSE(TuMessage([&] { ratings.AddValue(21); }).isEmpty());
  EXPECT_EQ(ratings.Count(), 20);
}

TEST(TuSettingColl, BaseCurrentMultipliersOfOnlyOneAreNotWorthWriting) {
  TTuBaseCurrentMultiplierColl multipliers;
  EXPECT_EQ(multipliers.Label, "In");
  EXPECT_FALSE(multipliers.HasValues());
  multipliers.Reset();
  EXPECT_EQ(multipliers.Label, "Io");
  EXPECT_EQ(TuValues(multipliers), "1");
  EXPECT_FALSE(multipliers.HasValues());
  multipliers.AddValue(2);
  EXPECT_TRUE(multipliers.HasValues());
  multipliers.DeleteItem(0);
  EXPECT_TRUE(multipliers.HasValues());

  QString xml;
  QTextStream file(&xml);
  multipliers.WriteXml(file, 0);
  EXPECT_TRUE(xml.contains("<label>Io</label>")) << xml.toStdString();
  EXPECT_LT(xml.indexOf("<defaultvalue>"), xml.indexOf("<items>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("<value>2</value>")) << xml.toStdString();
}

TEST(TuSettingColl, BlobAndTextFormsRoundTrip) {
  TTuRatingColl ratings;
  for (double v : {250.0, 125.5, 400.0})
    ratings.AddValue(v);
  QByteArray blob;
  int position = 0;
  ratings.Save(blob, position);
  EXPECT_EQ(blob.size(), 4 + 3 * 8);
  TTuRatingColl read;
  position = 0;
  read.LoadFromBlob(blob, position);
  EXPECT_EQ(TuValues(read), "125.5 250 400");
  EXPECT_EQ(ratings.SaveToDelimitedString(), "3,125.5,250,400");

  TTuRatingColl fromText(0);
  fromText.LoadFromDelimitedString("2,10,5");
  EXPECT_EQ(TuValues(fromText), "5 10");
  EXPECT_TRUE(read.Differs(fromText));
  read.CopyFrom(fromText);
  EXPECT_FALSE(read.Differs(fromText));
}
