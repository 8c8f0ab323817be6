#include "platform/officefiles/PdfConversion.h"

#include "platform/officefiles/OfficeFileError.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the conversion with PATH holding only the folder given, and puts PATH back.
class PdfConversionTest : public ::testing::Test {
protected:
  void SetUp() override { FPath = qgetenv("PATH"); }
  void TearDown() override { qputenv("PATH", FPath); }
  void UsePath(const QString &folder) { qputenv("PATH", folder.toLocal8Bit()); }
  QTemporaryDir FDir;
  QByteArray FPath;
};

TEST_F(PdfConversionTest, WithoutLibreOfficeSavingAsPdfIsNotAvailable) {
  UsePath(FDir.path() + "/empty");
  EXPECT_FALSE(PdfConversionAvailable());
  try {
    ConvertToPdf(FDir.path() + "/report.docx", FDir.path() + "/report.pdf");
    ADD_FAILURE() << "converted without LibreOffice";
  } catch (const EOfficeFile &e) {
    EXPECT_TRUE(e.Message().contains("not available")) << e.what();
  }
}

TEST_F(PdfConversionTest, LibreOfficeIsRunHeadlessIntoAFolderOfItsOwn) {
  // A stand-in for LibreOffice that records its arguments and writes the PDF it is asked for.
  const QString bin = FDir.path() + "/bin";
  QDir().mkpath(bin);
  QFile script(bin + "/soffice");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\n"
               "echo \"$@\" > \"" + FDir.path().toUtf8() + "/args.txt\"\n"
               "prev=''; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"; done\n"
               "name=\"${last##*/}\"; printf '%%PDF-1.4' > \"$out/${name%.*}.pdf\"\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile document(FDir.path() + "/report.docx");
  ASSERT_TRUE(document.open(QIODevice::WriteOnly));
  document.close();
  UsePath(bin);
  ASSERT_TRUE(PdfConversionAvailable());
  ConvertToPdf(FDir.path() + "/report.docx", FDir.path() + "/out.pdf");
  QFile pdf(FDir.path() + "/out.pdf");
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.readAll(), "%PDF-1.4");
  QFile args(FDir.path() + "/args.txt");
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  const QString recorded = QString::fromUtf8(args.readAll());
  EXPECT_TRUE(recorded.contains("--headless --norestore --convert-to pdf --outdir"));
  EXPECT_TRUE(recorded.contains("-env:UserInstallation=file://"));
  EXPECT_TRUE(recorded.trimmed().endsWith(FDir.path() + "/report.docx"));
}

} // namespace
