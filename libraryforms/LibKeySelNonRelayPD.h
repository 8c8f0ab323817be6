/*
 * Declares the family in layers: a base with the shared query and cell texts, a Common layer that
 * owns the collection and does the listing, filling and sorting, and General and Switch, which
 * choose the columns and the source of the ratings. The classes at the end add a subclass number
 * and a bitmap. MCB branches off at the base, since its keys also carry a trip type. Subclass
 * numbers count within a type code: 11 is both General's type code and the subclass of Fuse.
 */
#pragma once

#include "libraryforms/LibKeySel.h"

// Forward declarations are enough for a reference parameter and for the unique_ptr members, as
// long as the constructors and destructors that handle them are defined where the types are
// complete.
class TLibKeyDataNonRelayPD;
class TLibKeySortedCollNonRelayPD;
class TLibKeySortedCollNonRelayPD_MCB;

// The key selection of protection devices that are not relays, and of switch circuit
// breakers: one library at a time through the explorer tree, with the rated voltage and
// the span of each key's current ratings.
class TFrm_LibKeySelNonRelayPD : public TFrm_LibKeySel {
protected:
  using TFrm_LibKeySel::TFrm_LibKeySel;
  bool ListsExplorerNode() const override { return true; }
  TColumnChooser ColumnChooser() const override { return TColumnChooser::FieldNames; }
  // The key query of the family: the select list, the rated voltage's column, and where the
  // ratings come from: the data rows after record 0 (their smallest and greatest REALVAL1)
  // or record 0's rating column alone.
  TKeyQuery RatingsQuery(const QString &ratingColumn, bool ratingsFromLaterRecords) const;
  // Description, rated voltage and ratings, by field index.
  static QString CellText(const TLibKeyDataNonRelayPD &key, int fieldIndex);
};

class TFrm_LibKeySelNonRelayPD_Common : public TFrm_LibKeySelNonRelayPD {
public:
  ~TFrm_LibKeySelNonRelayPD_Common() override;

protected:
  TFrm_LibKeySelNonRelayPD_Common(QWidget *owner, int typeCode, int subclass, const QString &kindBitmap);
  void FillKeyGrid() override;
  void ResortKeys() override;
  // Called from a derived LoadLibraryKeys; voltageColumn names the column of the query that holds
  // the rated voltage, REALVAL2 for General and REALVAL1 for Switch.
  void ListKeys(const TKeyQuery &spec, const QString &voltageColumn);

private:
  // Private, so General and Switch reach the keys through ListKeys, FillKeyGrid and ResortKeys.
  std::unique_ptr<TLibKeySortedCollNonRelayPD> FKeys;
};

// Fixes type code 11 and reads the ratings from the later records. The classes derived from it
// differ in subclass and bitmap alone, so a further device of this sort needs just a constructor.
class TFrm_LibKeySelNonRelayPD_General : public TFrm_LibKeySelNonRelayPD_Common {
protected:
  TFrm_LibKeySelNonRelayPD_General(QWidget *owner, int subclass, const QString &kindBitmap)
      : TFrm_LibKeySelNonRelayPD_Common(owner, 11, subclass, kindBitmap) {}
  const std::vector<TColumnSetup> &FamilyColumns() const override;
  void LoadLibraryKeys() override;
};

// Fixes type code 6. A key has one rated current, so both ends of its span are equal.
class TFrm_LibKeySelNonRelayPD_Switch : public TFrm_LibKeySelNonRelayPD_Common {
protected:
  TFrm_LibKeySelNonRelayPD_Switch(QWidget *owner, int subclass, const QString &kindBitmap)
      : TFrm_LibKeySelNonRelayPD_Common(owner, 6, subclass, kindBitmap) {}
  const std::vector<TColumnSetup> &FamilyColumns() const override;
  void LoadLibraryKeys() override;
};

// Not derived from Common, whose collection has no trip type; it therefore repeats the load, fill
// and sort steps on its own collection and shares RatingsQuery and CellText.
class TFrm_LibKeySelNonRelayPD_MCB : public TFrm_LibKeySelNonRelayPD {
public:
  explicit TFrm_LibKeySelNonRelayPD_MCB(QWidget *owner = nullptr);
  ~TFrm_LibKeySelNonRelayPD_MCB() override;

protected:
  const std::vector<TColumnSetup> &FamilyColumns() const override;
  void LoadLibraryKeys() override;
  void FillKeyGrid() override;
  void ResortKeys() override;

private:
  std::unique_ptr<TLibKeySortedCollNonRelayPD_MCB> FKeys;
};

// Subclass 11 starts a run that goes on to 15 in the classes below; 16 belongs to MCB, which sets
// it in its own constructor.
class TFrm_LibKeySelNonRelayPD_Fuse : public TFrm_LibKeySelNonRelayPD_General {
public:
  explicit TFrm_LibKeySelNonRelayPD_Fuse(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_General(owner, 11, "PD_Fuse.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_IR : public TFrm_LibKeySelNonRelayPD_General {
public:
  explicit TFrm_LibKeySelNonRelayPD_IR(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_General(owner, 12, "PD_IR.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_ARC : public TFrm_LibKeySelNonRelayPD_General {
public:
  explicit TFrm_LibKeySelNonRelayPD_ARC(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_General(owner, 13, "PD_ARC.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_DAR : public TFrm_LibKeySelNonRelayPD_General {
public:
  explicit TFrm_LibKeySelNonRelayPD_DAR(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_General(owner, 14, "PD_DAR.bmp") {}
};

// Not to be confused with Switch_MCCB: this form is type 11, subclass 15 and lists a span of
// ratings, while that one is type 6, subclass 2 and lists one rated current.
class TFrm_LibKeySelNonRelayPD_MCCB : public TFrm_LibKeySelNonRelayPD_General {
public:
  explicit TFrm_LibKeySelNonRelayPD_MCCB(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_General(owner, 15, "PD_MCCB.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_Switch_ACB : public TFrm_LibKeySelNonRelayPD_Switch {
public:
  explicit TFrm_LibKeySelNonRelayPD_Switch_ACB(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_Switch(owner, 1, "SW_ACB.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_Switch_MCCB : public TFrm_LibKeySelNonRelayPD_Switch {
public:
  explicit TFrm_LibKeySelNonRelayPD_Switch_MCCB(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_Switch(owner, 2, "SW_MCCB.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_Switch_VCB : public TFrm_LibKeySelNonRelayPD_Switch {
public:
  explicit TFrm_LibKeySelNonRelayPD_Switch_VCB(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_Switch(owner, 3, "SW_VCB.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_Switch_OCB : public TFrm_LibKeySelNonRelayPD_Switch {
public:
  explicit TFrm_LibKeySelNonRelayPD_Switch_OCB(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_Switch(owner, 4, "SW_OCB.bmp") {}
};

class TFrm_LibKeySelNonRelayPD_Switch_SCB : public TFrm_LibKeySelNonRelayPD_Switch {
public:
  explicit TFrm_LibKeySelNonRelayPD_Switch_SCB(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_Switch(owner, 5, "SW_SCB.bmp") {}
};

// The subclass 6 given here is apart from the type code 6 that Switch passes on; the two numbers
// go to different parameters.
class TFrm_LibKeySelNonRelayPD_Switch_RMUCB : public TFrm_LibKeySelNonRelayPD_Switch {
public:
  explicit TFrm_LibKeySelNonRelayPD_Switch_RMUCB(QWidget *owner = nullptr)
      : TFrm_LibKeySelNonRelayPD_Switch(owner, 6, "SW_RMUCB.bmp") {}
};
