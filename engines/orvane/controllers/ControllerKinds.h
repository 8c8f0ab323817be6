#pragma once
// The block kinds the transient engine steps itself, by the head-record storage of each kind:
// where each parameter and each input's source stands in the record, and its default. The model
// library's classes read those records and initialise the kinds; the second-order filter, whose
// model class carries its data but does not evaluate it, has an evaluating class here.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TRecObj;
class TbMain;

namespace orvane::controllers {

// A field of a kind's head record after the tag and TS code: an input's source sequence number
// (I4), an integer (I4) or a real (R4, read back to 6 significant digits).
enum class FieldType { Source, Integer, Real };

struct KindField {
    const char *name; // the parameter's name; "input1".. for sources
    int offset;       // byte offset in the head record
    FieldType type;
    double defaultValue;
};

struct EvaluatedKind {
    const char *name; // the registry name
    uint8_t bCode;
    std::span<const KindField> fields;
};

// The kinds this engine evaluates, in registry order.
std::span<const EvaluatedKind> EvaluatedKinds();
const EvaluatedKind *FindEvaluatedKind(std::string_view name);
const EvaluatedKind *FindEvaluatedKind(uint8_t bCode);

// A head record's fields by the kind's table: the sources in input order, the other fields'
// values in table order.
void ReadKindFields(const EvaluatedKind &kind, TRecObj &record, std::vector<int32_t> &sources,
                    std::vector<double> &values);

// A value in a message: six significant digits.
std::string MessageNumber(double v);

// The marker a summer's head record carries after its three sources.
inline constexpr int32_t SummerMarker = 43981;
// A summer's sector that the output leaves through.
inline constexpr int32_t OutputSectorCode = -303;
// The signal number of a signal block whose signal was never chosen.
inline constexpr int32_t NoSignal = 290662;

// The block of a head record with its sequence number and the model's type: made by the
// engine's own class for the second-order filter, else by the block registry (null after its
// error box).
std::unique_ptr<TbMain> CreateEvaluatedBlock(int32_t tsCode, TRecObj &record, int seqNo, uint8_t simType);

} // namespace orvane::controllers
