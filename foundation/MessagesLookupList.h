#pragma once

#include "platform/tables/Query.h"

#include <QString>
#include <vector>

class TDatabase;

// The messages of one type and context of the catalogue, ordered by their text.
class TqvMessagesLookupQuery : public TQuery {
public:
  // The catalogue in the configuration folder of the product whose registry key is named.
  explicit TqvMessagesLookupQuery(const QString &AProductKeyName);
  explicit TqvMessagesLookupQuery(const TDatabase &ADatabase);
  void SetMessageType(int AType);
  void SetMessageContext(int AContext);

private:
  void SetText();
};

// One choice of a lookup list: the message number and its text (at most 80 characters).
struct TqvMessagesLookupItem {
  qint32 ID = 0;
  QString Text;
};

// The choices of a combo box or the coded values of an import file: the messages of
// type 12 of one context of the catalogue, ordered by their text.
class TqvMessagesLookupList {
public:
  static constexpr int MessageType = 12;
  static constexpr int MaxTextLength = 80;

  // Reads the list from the catalogue in the configuration folder of the product whose
  // registry key is named.
  TqvMessagesLookupList(int AContext, const QString &AProductKeyName);
  // Reads the list from the catalogue in the given folder.
  static TqvMessagesLookupList FromFolder(int AContext, const QString &AFolder);

  int Count() const { return static_cast<int>(FItems.size()); }
  const TqvMessagesLookupItem &GetItem(int AIndex) const;
  QString GetTextById(qint32 AId) const;
  qint32 GetIdByText(const QString &AText) const;

  // Writes the list as the table AName + ".DB" (ID, Description) in the folder, in place
  // of an older table of that name.
  void SaveToTable(const QString &AName, const QString &AFolder) const;
  static void DeleteTable(const QString &AName, const QString &AFolder);

private:
  TqvMessagesLookupList() = default;
  void Read(int AContext, const QString &AFolder);
  std::vector<TqvMessagesLookupItem> FItems;
};
