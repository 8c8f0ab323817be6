#pragma once

#include <QStringList>

// The bookmark names a hazard label template may hold, which are also the columns of the
// label data file, for an edition of the safety standard (1 to 3). The first edition adds
// the prohibited approach boundary, the hazard/risk category and the category distances.
class TArcFlashLabelBookmarkNames : public QStringList {
public:
  explicit TArcFlashLabelBookmarkNames(int AEdition);
};

// The names of labels published from a network: the network, data state and the user's
// short name as well.
class TArcFlashLabelBookmarkNames_Main : public TArcFlashLabelBookmarkNames {
public:
  explicit TArcFlashLabelBookmarkNames_Main(int AEdition);
};
