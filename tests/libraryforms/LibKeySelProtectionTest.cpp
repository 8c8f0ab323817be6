/*
 * Fills two small key libraries and checks what the relay, trip unit, fuse and breaker selection
 * dialogs show for them. A test stores keys with AddLibKey, giving library number, key id, name,
 * type code, subclass, column values and rating records, and then loads a dialog, which picks its
 * keys by type and subclass. Columns, captions and tree nodes are read back as text. Several tests
 * also store a key of a neighbouring subclass, which has to stay out of the list.
 */
#include "libraryforms/LibKeySelNonRelayPD.h"
#include "libraryforms/LibKeySelRelayPD.h"
#include "tests/support/LibKeySelFixture.h"

// Relays, trip units, fuses and breakers, each listing one library at a time.
class LibKeySelProtectionTest : public LibKeySelTest {};

TEST_F(LibKeySelProtectionTest, RelayDialogListsEveryRelayModelWithItsRating) {
  AddLibKey(1, 2, "R-IEC", 11, 4, {{"REALVAL1", 100.0}});
  AddLibKey(1, 3, "R-MS", 11, 40, {{"REALVAL1", 5.0}});
  AddLibKey(1, 4, "R-UDE", 11, 400, {{"REALVAL1", 7.0}});
  AddLibKey(1, 5, "R-MP", 11, 4000, {{"REALVAL1", 9.0}});
  AddLibKey(1, 6, "FUSE", 11, 11, {{"REALVAL1", 9.0}});
  auto form = LoadedForm<TFrm_LibKeySelRelayPD>();
  EXPECT_EQ(Captions(*form), QStringList({"Key Name", "Description", "Rating (A)"}));
  EXPECT_EQ(Column(*form), QStringList({"R-IEC", "R-MP", "R-MS", "R-UDE"}));
  // Rows come in key name order, so the blanks belong to R-MP and R-UDE: their REALVAL1 of 9 and 7
  // is stored but not shown as a rating, while subclasses 4 and 40 show 100 and 5.
  EXPECT_EQ(Column(*form, 2), QStringList({"100", "", "5", ""}));
  EXPECT_FALSE(form->BuildColumnMenu());
}

TEST_F(LibKeySelProtectionTest, ManufacturerNodeOfLibraryTwoListsOnlyItsKeys) {
  AddLibKey(1, 2, "R-A-CORRA", 11, 4, {{"REALVAL30", Corra}});
  AddLibKey(2, 2, "R-B-CORRA", 11, 40, {{"REALVAL30", Corra}});
  AddLibKey(2, 3, "R-B-NONE", 11, 4);
  auto form = LoadedForm<TFrm_LibKeySelRelayPD>();
  EXPECT_EQ(Nodes(*form), QStringList({"LibA", "  Corra", "LibB", "  <Miscellaneous>", "  Corra"}));
  // Corra also has a key in LibA, so the list has to be narrowed by library as well as by
  // manufacturer.
  Tree(*form).setCurrentItem(Node(*form, "LibB", "Corra"));
  EXPECT_EQ(Column(*form), QStringList({"R-B-CORRA"}));
  EXPECT_EQ(form->ManufacturerFilter(), Corra);
  Tree(*form).setCurrentItem(Node(*form, "LibB", "<Miscellaneous>"));
  EXPECT_EQ(Column(*form), QStringList({"R-B-NONE"}));
}

TEST_F(LibKeySelProtectionTest, TripUnitsOfOneReleaseWithTheRequiredColumnPositive) {
  AddLibKey(1, 2, "TU-ON", 11, 17, {{"INTVAL2", 3}});
  AddLibKey(1, 3, "TU-ZERO", 11, 17, {{"INTVAL2", 0}});
  AddLibKey(1, 4, "TU-EMPTY", 11, 17);
  AddLibKey(1, 5, "TU-THERMAL", 11, 18, {{"INTVAL2", 3}});
  auto all = LoadedForm<TFrm_LibKeySelTripUnitElectronicPD>(false);
  EXPECT_EQ(Column(*all), QStringList({"TU-EMPTY", "TU-ON", "TU-ZERO"}));
  EXPECT_EQ(Captions(*all), QStringList({"Key Name", "Description"}));
  EXPECT_EQ(all->FormClass(), &LibKeySelClass<TFrm_LibKeySelTripUnitElectronicPD>);

  TFrm_LibKeySelTripUnitElectronicPD phase;
  phase.SetLibrary(1, "LibA", Folder(1));
  // The column name is taken in lower case. Null and 0 both fail the test for a positive value,
  // which drops TU-EMPTY and TU-ZERO.
  phase.SetRequiredPositiveColumn("intval2");
  ASSERT_TRUE(phase.LoadKeys());
  EXPECT_EQ(Column(phase), QStringList({"TU-ON"}));
  // KEYNAME is a real column and still refused, as is a name that carries a condition.
  EXPECT_THROW(phase.SetRequiredPositiveColumn("KEYNAME"), ELibKeySel);
  EXPECT_THROW(phase.SetRequiredPositiveColumn("INTVAL2>0 OR 1=1"), ELibKeySel);
}

TEST_F(LibKeySelProtectionTest, FuseShowsTheSpanOfItsRatingRecords) {
  AddLibKey(1, 2, "F-RANGE", 11, 11, {{"REALVAL2", 0.415}},
            {{1, {{"REALVAL1", 100.0}}}, {2, {{"REALVAL1", 63.0}}}, {3, {{"REALVAL1", 160.0}}}});
  AddLibKey(1, 3, "F-ONE", 11, 11, {{"REALVAL2", 11.0}}, {{1, {{"REALVAL1", 80.0}}}});
  AddLibKey(1, 4, "F-NONE", 11, 11);
  AddLibKey(1, 5, "IR", 11, 12, {}, {{1, {{"REALVAL1", 5.0}}}});
  auto form = LoadedForm<TFrm_LibKeySelNonRelayPD_Fuse>();
  EXPECT_EQ(Captions(*form), QStringList({"Key Name", "Description", "Rated Voltage (kV)", "Ratings (A)"}));
  EXPECT_EQ(Column(*form), QStringList({"F-NONE", "F-ONE", "F-RANGE"}));
  EXPECT_EQ(Column(*form, 2), QStringList({"0", "11", "0.415"}));
  // The records 100, 63 and 160 give the span 63-160 although they are not stored in order, a
  // single record gives a bare 80, and a key without records shows -1.
  EXPECT_EQ(Column(*form, 3), QStringList({"-1", "80", "63-160"}));
  // Sorting by Ratings (A) orders by each key's smallest rating; the first click descends.
  ClickHeader(*form, 3);
  // The sort values are 80, 63 and -1; by its largest rating of 160, F-RANGE would have come
  // first.
  EXPECT_EQ(Column(*form), QStringList({"F-ONE", "F-RANGE", "F-NONE"}));
}

TEST_F(LibKeySelProtectionTest, McbShowsItsTripTypeFromTheLookupList) {
  AddLibKey(1, 2, "MCB-C", 11, 16, {{"INTVAL3", 2}}, {{1, {{"REALVAL1", 32.0}}}});
  AddLibKey(1, 3, "MCB-NONE", 11, 16, {}, {{1, {{"REALVAL1", 16.0}}}});
  auto form = LoadedForm<TFrm_LibKeySelNonRelayPD_MCB>();
  EXPECT_EQ(Captions(*form).last(), "Trip Type");
  // MCB-NONE has no INTVAL3 yet keeps its row with an empty text, so a key without a match in the
  // lookup list must not be dropped.
  EXPECT_EQ(Column(*form, 4), QStringList({"Type C", ""}));
  EXPECT_EQ(Column(*form, 3), QStringList({"32", "16"}));
  // Reloads ordered by a column that the lookup table shares, then by the one it stands for.
  ClickHeader(*form, 1);
  // Neither key has a manufacturer, so both belong to this node and a count of 2 shows that the
  // sorted reload kept them.
  Tree(*form).setCurrentItem(Node(*form, "LibA", "<Miscellaneous>"));
  EXPECT_EQ(Column(*form).size(), 2);
  ClickHeader(*form, 4);
  Tree(*form).setCurrentItem(Node(*form, "LibA"));
  EXPECT_EQ(Column(*form).size(), 2);
}

TEST_F(LibKeySelProtectionTest, SwitchBreakerShowsItsRatedCurrentAndMiscellaneousNode) {
  AddLibKey(1, 2, "ACB-ACME", 6, 1, {{"REALVAL30", Acme}, {"REALVAL1", 0.4}, {"REALVAL2", 630.0}});
  AddLibKey(1, 3, "ACB-NONE", 6, 1, {{"REALVAL1", 11.0}, {"REALVAL2", 1250.0}});
  AddLibKey(1, 4, "VCB", 6, 3, {{"REALVAL2", 800.0}});
  auto form = LoadedForm<TFrm_LibKeySelNonRelayPD_Switch_ACB>();
  EXPECT_EQ(Captions(*form), QStringList({"Key Name", "Description", "Rated Voltage (kV)", "Rated Current (A)"}));
  // The current is in REALVAL2 and the voltage in REALVAL1 here, unlike the fuse, whose voltage is
  // in REALVAL2.
  EXPECT_EQ(Column(*form, 3), QStringList({"630", "1250"}));
  EXPECT_EQ(Column(*form, 2), QStringList({"0.4", "11"}));
  EXPECT_EQ(Nodes(*form), QStringList({"LibA", "  <Miscellaneous>", "  Acme"}));
  Tree(*form).setCurrentItem(Node(*form, "LibA", "<Miscellaneous>"));
  EXPECT_EQ(Column(*form), QStringList({"ACB-NONE"}));
}
