// The fault engine's records as the study lays them out: the set-up byte for byte, the
// result records as runs of 4-byte values in the study's order.

#include "engines/quindar/QuindarRecords.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct RecordField {
    const char *name;
    size_t offset;
    size_t expected;
};

TEST(QuindarRecords, SetupRecordIsLaidOutByteForByte)
{
    EXPECT_EQ(sizeof(TQfSetupData), 251u);
    EXPECT_EQ(sizeof(TQfSetupData), static_cast<size_t>(QfSetupRecordSize));
    const RecordField fields[] = {
        {"NetworkName", offsetof(TQfSetupData, NetworkName), 0},
        {"DataStateName", offsetof(TQfSetupData, DataStateName), 40},
        {"StudyTitle", offsetof(TQfSetupData, StudyTitle), 80},
        {"UserId", offsetof(TQfSetupData, UserId), 160},
        {"ChangeId", offsetof(TQfSetupData, ChangeId), 172},
        {"ChangeDate", offsetof(TQfSetupData, ChangeDate), 184},
        {"LocationOption", offsetof(TQfSetupData, LocationOption), 195},
        {"FaultType", offsetof(TQfSetupData, FaultType), 199},
        {"ElementTypeCode", offsetof(TQfSetupData, ElementTypeCode), 203},
        {"ElementSeqno", offsetof(TQfSetupData, ElementSeqno), 207},
        {"Position", offsetof(TQfSetupData, Position), 211},
        {"FaultResistance", offsetof(TQfSetupData, FaultResistance), 215},
        {"FaultReactance", offsetof(TQfSetupData, FaultReactance), 219},
        {"EarthResistance", offsetof(TQfSetupData, EarthResistance), 223},
        {"EarthReactance", offsetof(TQfSetupData, EarthReactance), 227},
        {"ReactanceOption", offsetof(TQfSetupData, ReactanceOption), 231},
        {"OutputOption", offsetof(TQfSetupData, OutputOption), 235},
        {"RealVal6", offsetof(TQfSetupData, RealVal6), 239},
        {"CalculationMode", offsetof(TQfSetupData, CalculationMode), 243},
        {"MotorContribution", offsetof(TQfSetupData, MotorContribution), 247},
    };
    for (const RecordField &field : fields)
        EXPECT_EQ(field.offset, field.expected) << field.name;
}

TEST(QuindarRecords, ResultRecordsHoldTheStudysValuesInOrder)
{
    // Value index times four: the study stores value k of a record in the column its
    // descriptor list names for k.
    const RecordField fields[] = {
        {"busbar size", sizeof(TQfBusbarResult), 16 * 4},
        {"busbar REALVAL15", offsetof(TQfBusbarResult, RealVal15), 15 * 4},
        {"branch size", sizeof(TQfBranchResult), 32 * 4},
        {"branch first end", offsetof(TQfBranchResult, End1), 1 * 4},
        {"branch INTVAL1", offsetof(TQfBranchResult, IntVal1), 15 * 4},
        {"branch value 16", offsetof(TQfBranchResult, NotStored), 16 * 4},
        {"branch second end", offsetof(TQfBranchResult, End2), 17 * 4},
        {"branch INTVAL2", offsetof(TQfBranchResult, IntVal2), 31 * 4},
        {"winding size", sizeof(TQfWindingResult), 15 * 4},
        {"winding INTVAL1", offsetof(TQfWindingResult, IntVal1), 14 * 4},
        {"internal size", sizeof(TQfWindingInternalResult), 14 * 4},
        {"one-port size", sizeof(TQfOnePortResult), 16 * 4},
        {"one-port INTVAL1", offsetof(TQfOnePortResult, IntVal1), 15 * 4},
        {"neutral earth size", sizeof(TQfNeutralEarthResult), 5 * 4},
        {"neutral earth REALVAL4", offsetof(TQfNeutralEarthResult, RealVal4), 4 * 4},
        {"summary size", sizeof(TQfSummaryResult), 19 * 4},
        // The transformer's references are real pointers on this platform.
        {"transformer windings", offsetof(TQfTxResult, Windings), alignof(void *)},
        {"transformer internal", offsetof(TQfTxResult, Internal), alignof(void *) + 4 * sizeof(void *)},
    };
    for (const RecordField &field : fields)
        EXPECT_EQ(field.offset, field.expected) << field.name;
}

} // namespace
