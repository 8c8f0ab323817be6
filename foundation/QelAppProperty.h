#pragma once

#include <QString>
#include <vector>

class TKavroInfo;
struct TProgramSettings;

// One named value that texts can hold as "[Name]".
struct TAppPropertyRec {
  static constexpr int NameLength = 30;
  static constexpr int DescriptionLength = 50;
  static constexpr int ValueLength = 250;
  QString Name;
  QString Description;
  QString Value;
  bool Listed = false; // offered when the user inserts a property into a text
};

// Named values of the program (folders, date and time, the user's names) that replace
// their bracketed names in report headers, diagram texts and title blocks.
class TQelAppProperty {
public:
  // The folders are those of the product whose registry key is named.
  explicit TQelAppProperty(const QString &AProductKeyName);
  virtual ~TQelAppProperty();

  // Inserts a property in name order and returns its index; texts longer than their
  // fields are cut. A name that exists already keeps its property.
  int AddProperty(const QString &AName, const QString &ADescription, bool AListed, const QString &AValue);
  int GetCount() const { return static_cast<int>(FItems.size()); }
  const TAppPropertyRec &GetItem(int AIndex) const;
  int IndexOf(const QString &AName) const;
  bool Exists(const QString &AName) const { return IndexOf(AName) >= 0; }
  QString GetValue(const QString &AName) const;
  void SetValue(const QString &AName, const QString &AValue);
  virtual void SetUser(const QString &AUserName, const QString &AFullName, const QString &ACompanyName);
  QString ExpandText(const QString &AText) const;

private:
  std::vector<TAppPropertyRec> FItems; // by name, ignoring case
};

// The main program's properties: the engines' versions and the names of what is open.
class TKavroProperty : public TQelAppProperty {
public:
  TKavroProperty();
  void SetDatabaseName(const QString &AName);
  void SetUserFromProfile(const TProgramSettings &ASettings);
  void SetNetworkNames(const QString &ANetworkName, const QString &ADataStateName);
  void SetStudyNames(const QString &AStudyName, int AStudyType);

private:
  explicit TKavroProperty(const TKavroInfo &AInfo);
};
