#include "network/core/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <gtest/gtest.h>

TEST(ClipboardFormats, FiveDistinctFormatsThatCarryTheirRegisteredNames) {
  const QList<std::pair<const char *, QString>> formats = {
      {CF_KAVRO_SECF, "CF_KAVRO_SECF"},       {CF_KAVRO_TXCF, "CF_KAVRO_TXCF"},
      {CF_KAVRO_BLCF, "CF_KAVRO_BLCF"},       {CF_KAVRO_MSSTAGE, "CF_KAVRO_MSSTAGE"},
      {CF_KAVRO_MSCURVE, "CF_KAVRO_MSCURVE"}};
  QSet<QString> seen;
  for (const auto &[mime, name] : formats) {
    EXPECT_TRUE(QString(mime).endsWith(name)) << mime;
    EXPECT_TRUE(QString(mime).startsWith("application/x-")) << mime;
    seen.insert(mime);
  }
  EXPECT_EQ(seen.size(), 5);
}

TEST(ClipboardFormats, CopiedBlockComesBackUnderItsOwnFormatOnly) {
  auto *data = new QMimeData;
  const QByteArray block = QByteArray::fromHex("0102030400ff");
  data->setData(CF_KAVRO_BLCF, block);
  QGuiApplication::clipboard()->setMimeData(data);
  const QMimeData *back = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->data(CF_KAVRO_BLCF), block);
  EXPECT_FALSE(back->hasFormat(CF_KAVRO_SECF));
}
