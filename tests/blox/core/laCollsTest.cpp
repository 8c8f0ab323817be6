#include "blox/core/laColls.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

QByteArray PatternBytes(int count) {
  QByteArray bytes(count, '\0');
  for (int i = 0; i < count; ++i)
    bytes[i] = char(i * 7 + 3);
  return bytes;
}

void WriteFile(const QString &name, const QByteArray &bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray ReadFile(const QString &name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray CollectionBytes(const TBloxRecCollection &c) {
  QByteArray bytes;
  for (int i = 0; i < c.Count(); ++i)
    bytes.append(reinterpret_cast<const char *>(c.Item(i).Data()), RecObjSize);
  return bytes;
}

} // namespace

TEST(laColls, CollectionsAreMadeAfreshAndEmpty) {
  ASSERT_TRUE(CreateOrClearBloxRecCollection());
  BloxRecCollection()->Add(TRecObj());
  LegacyGraphicsCollection()->Add(TRecObj());
  ASSERT_TRUE(CreateOrClearBloxRecCollection());
  EXPECT_EQ(BloxRecCollection()->Count(), 0);
  EXPECT_EQ(LegacyGraphicsCollection()->Count(), 0);
  EXPECT_THROW(BloxRecCollection()->Item(0), EBloxRecCollection);
}

TEST(laColls, ModelFilesLoadWholeOrNotAtAll) {
  QTemporaryDir dir;
  struct Case {
    const char *Name;
    int Bytes; // -1: no file is written
    bool Loaded;
    int Records;
    QString Box;
  } cases[] = {
      {"three.dta", 3 * RecObjSize, true, 3, {}},
      {"empty.dta", 0, true, 0, {}},
      {"damaged.dta", 1000, false, 1, "File length error in LoadFromFile - "},
      {"short.dta", 255, false, 1, "File length error in LoadFromFile - "},
      {"missing.dta", -1, false, 1, "Exception raised in LoadFromFile("},
      {"", -1, false, 1, "Exception raised in LoadFromFile("}, // the folder itself
  };
  for (const Case &c : cases) {
    const QString name = dir.filePath(QLatin1String(c.Name));
    if (c.Bytes >= 0)
      WriteFile(name, PatternBytes(c.Bytes));
    CreateOrClearBloxRecCollection();
    TRecObj previous;
    previous.AddI4(42);
    BloxRecCollection()->Add(previous);
    TRecordedMessageBoxes boxes;
    EXPECT_EQ(LoadFromFile(name), c.Loaded) << c.Name;
    ASSERT_EQ(BloxRecCollection()->Count(), c.Records) << c.Name;
    if (c.Loaded)
      EXPECT_EQ(CollectionBytes(*BloxRecCollection()), PatternBytes(c.Bytes)) << c.Name;
    else
      EXPECT_TRUE(BloxRecCollection()->Item(0) == previous) << c.Name << ": the model in hand is kept";
    if (c.Box.isEmpty()) {
      EXPECT_TRUE(boxes.Texts().empty()) << c.Name;
    } else {
      ASSERT_EQ(boxes.Texts().size(), 1u) << c.Name;
      EXPECT_TRUE(boxes.Texts()[0].startsWith(c.Box)) << boxes.Texts()[0];
      EXPECT_TRUE(boxes.Texts()[0].contains(name)) << c.Name;
    }
  }
}

TEST(laColls, SavedModelsReadBackByteForByte) {
  QTemporaryDir dir;
  const QString name = dir.filePath("model.dta");
  TBloxRecCollection records;
  for (int i = 0; i < 5; ++i) {
    TRecObj r;
    r.AddBase(TitleTag("LAG"), 1 + i);
    r.AddR4(-3030.3);
    r.AddTitle(QString::fromUtf8("Lag ä %1").arg(i));
    r.AddLastI4(i + 2);
    records.Add(r);
  }
  WriteFile(name, "an older model");
  TRecordedMessageBoxes boxes;
  ASSERT_TRUE(SaveToFile(records, name));
  EXPECT_EQ(ReadFile(name), CollectionBytes(records));
  ASSERT_TRUE(LoadFromFile(name));
  EXPECT_EQ(CollectionBytes(*BloxRecCollection()), CollectionBytes(records));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(laColls, AFailedSaveKeepsTheOldFileAndReports) {
  QTemporaryDir dir;
  const QString name = dir.filePath("model.dta");
  WriteFile(name, "an older model");
  TBloxRecCollection records;
  for (int i = 0; i < 40; ++i)
    records.Add(TRecObj());
  TRecordedMessageBoxes boxes;
  {
    TFileSizeLimit limit(4 * RecObjSize);
    EXPECT_FALSE(SaveToFile(records, name));
  }
  EXPECT_EQ(ReadFile(name), QByteArray("an older model"));
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains(name));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"model.dta"}) << "no half-written file is left";

  EXPECT_FALSE(SaveToFile(records, dir.filePath("no such folder/model.dta")));
  EXPECT_EQ(boxes.Texts().size(), 2u);
}
