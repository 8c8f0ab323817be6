#include "foundation/QelAppProperty.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "platform/base/Exception.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

const QString CurrentTimeName = QStringLiteral("CurrentTime");

QString LongTimeText(const QTime &t) {
  QString format = QLocale().timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  return QLocale().toString(t, format.trimmed());
}

} // namespace

TQelAppProperty::TQelAppProperty(const QString &AProductKeyName) {
  FItems.reserve(3);
  const TQelAppRegistry product(AProductKeyName, false);
  AddProperty(QStringLiteral("SYSDIR"), QStringLiteral("Installation folder."), true, product.InstallFolder());
  AddProperty(QStringLiteral("UTILSDIR"), QStringLiteral("Utilities folder."), false, product.UtilsFolder());
  AddProperty(QStringLiteral("CurrentDate"), QStringLiteral("Current date."), true,
              QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
  AddProperty(CurrentTimeName, QStringLiteral("Current time."), true, LongTimeText(QTime::currentTime()));
  AddProperty(QStringLiteral("UserName"), QStringLiteral("Current user's name."), true, QStringLiteral("UserName"));
  AddProperty(QStringLiteral("UserFullName"), QStringLiteral("Current user's full name."), true,
              QStringLiteral("UserFullName"));
  AddProperty(QStringLiteral("CompanyName"), QStringLiteral("Current user's company name."), true,
              QStringLiteral("CompanyName"));
}

TQelAppProperty::~TQelAppProperty() = default;

int TQelAppProperty::AddProperty(const QString &AName, const QString &ADescription, bool AListed,
                                 const QString &AValue) {
  const QString name = AName.left(TAppPropertyRec::NameLength);
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), name, [](const TAppPropertyRec &r, const QString &n) {
    return r.Name.compare(n, Qt::CaseInsensitive) < 0;
  });
  if (at != FItems.end() && at->Name.compare(name, Qt::CaseInsensitive) == 0)
    return static_cast<int>(at - FItems.begin());
  const auto inserted = FItems.insert(at, {name, ADescription.left(TAppPropertyRec::DescriptionLength),
                                           AValue.left(TAppPropertyRec::ValueLength), AListed});
  return static_cast<int>(inserted - FItems.begin());
}

const TAppPropertyRec &TQelAppProperty::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= GetCount())
    throw Exception(QStringLiteral("TQelAppProperty.GetItem: invalid index [%1]: max allowed is %2")
                        .arg(AIndex)
                        .arg(GetCount() - 1));
  return FItems[static_cast<size_t>(AIndex)];
}

int TQelAppProperty::IndexOf(const QString &AName) const {
  const QString name = AName.left(TAppPropertyRec::NameLength);
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Name.compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

QString TQelAppProperty::GetValue(const QString &AName) const {
  const int i = IndexOf(AName);
  if (i < 0)
    return {};
  if (FItems[static_cast<size_t>(i)].Name.compare(CurrentTimeName, Qt::CaseInsensitive) == 0)
    return LongTimeText(QTime::currentTime());
  return FItems[static_cast<size_t>(i)].Value;
}

void TQelAppProperty::SetValue(const QString &AName, const QString &AValue) {
  const int i = IndexOf(AName);
  if (i >= 0)
    FItems[static_cast<size_t>(i)].Value = AValue.left(TAppPropertyRec::ValueLength);
}

void TQelAppProperty::SetUser(const QString &AUserName, const QString &AFullName, const QString &ACompanyName) {
  SetValue(QStringLiteral("UserName"), AUserName);
  SetValue(QStringLiteral("UserFullName"), AFullName);
  SetValue(QStringLiteral("CompanyName"), ACompanyName);
}

QString TQelAppProperty::ExpandText(const QString &AText) const {
  QString result;
  QString rest = AText;
  for (qsizetype open = rest.indexOf(QLatin1Char('[')); open >= 0; open = rest.indexOf(QLatin1Char('['))) {
    result += rest.left(open);
    rest.remove(0, open + 1);
    const qsizetype close = rest.indexOf(QLatin1Char(']'));
    if (close < 0) {
      result += QLatin1Char('[') + rest;
      return result;
    }
    const QString name = rest.left(close);
    const QString value = Exists(name) ? GetValue(name) : QString();
    result += value.isEmpty() ? QLatin1Char('[') + name + QLatin1Char(']') : value;
    rest.remove(0, close + 1);
  }
  return result + rest;
}

TKavroProperty::TKavroProperty() : TKavroProperty(TKavroInfo(true)) {}

TKavroProperty::TKavroProperty(const TKavroInfo &AInfo) : TQelAppProperty(AInfo.GetRegKeyName()) {
  const TVersionNumbers &v = AInfo.VersionNumbers();
  const struct {
    const char *Name;
    const char *Description;
    QString Value;
  } added[] = {
      {"LoadflowVersionNum", "Loadflow version number.", v.Vostrel},
      {"FaultVersionNum", "Fault version number.", v.Quindar},
      {"IEC909VersionNum", "IEC909 version number.", v.Tessik},
      {"ProtectionVersionNum", "Protection co-ordination version number.", v.Galdric},
      // The arc-flash study runs on the protection engine.
      {"ArcFlashVersionNum", "Arc flash risk assessment version number.", v.Galdric},
      {"InjectionVersionNum", "Harmonic injection version number.", v.Humbrel},
      {"ImpedanceVersionNum", "Harmonic impedance version number.", v.Cassomer},
      {"TransientVersionNum", "Transient stability version number.", v.Orvane},
      {"DatabaseName", "Name of currently opened database.", QStringLiteral("DatabaseName")},
      {"NetworkName", "Name of the network being displayed.", QStringLiteral("NetworkName")},
      {"DataStateName", "Name of the currently active data state.", QStringLiteral("DataStateName")},
      {"StudyName", "Name of the study whose results are displayed.", QStringLiteral("StudyName")},
      {"StudyType", "Type of study whose results are displayed.", QStringLiteral("StudyType")},
  };
  for (const auto &p : added)
    AddProperty(QLatin1String(p.Name), QLatin1String(p.Description), true, p.Value);
}

void TKavroProperty::SetDatabaseName(const QString &AName) {
  SetValue(QStringLiteral("DatabaseName"), AName);
}

void TKavroProperty::SetUserFromProfile(const TProgramSettings &ASettings) {
  SetUser(ASettings.UserName, ASettings.FullName, ASettings.Company);
}

void TKavroProperty::SetNetworkNames(const QString &ANetworkName, const QString &ADataStateName) {
  SetValue(QStringLiteral("NetworkName"), ANetworkName);
  SetValue(QStringLiteral("DataStateName"), ADataStateName);
}

void TKavroProperty::SetStudyNames(const QString &AStudyName, int AStudyType) {
  SetValue(QStringLiteral("StudyName"), AStudyName);
  SetValue(QStringLiteral("StudyType"), StudyTypeName(AStudyType));
}
