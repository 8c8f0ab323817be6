#include "engines/orvane/controllers/ControllerModel.h"

#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/core/laColls.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/bMain.h"
#include "engines/orvane/ControllerArena.h"
#include "engines/orvane/OrvaneRecords.h"
#include "engines/orvane/controllers/ControllerKinds.h"
#include "foundation/MessageBoxes.h"
#include "platform/base/Exception.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>

namespace orvane {

namespace {

// The header record's fields the engine reads.
constexpr int HeaderVersionOffset = 48;
constexpr int HeaderSignatureOffset = 56;
constexpr int HeaderKeyOffset = 96;
constexpr int HeaderSimTypeOffset = 108;
constexpr int32_t CurrentLayoutVersion = 4;
constexpr const char *Signature = "This is a simulation----";
// Kinds that carry their data but evaluate nothing: the formula kinds, FunctionA (a placeholder
// to be deleted) and the gas-turbine kinds LM6000PA, LM6000PC and LM2500. Refused at load
// whichever class is registered for them.
constexpr uint8_t NotEvaluated[] = {51, 52, 57, 58, 59, 62};
constexpr uint8_t TimeBlockCode = 63;
// Rounds of forward and backward passes that initialisation allows before it gives up.
constexpr int MaxInitialisationRounds = 10000;

// The message boxes a block kind shows while the engine works: recorded, answered at once with
// their default, and turned into a refusal by the caller.
class RecordedBoxes : public TMessageBoxService {
public:
    RecordedBoxes() : previous_(SetMessageBoxService(this)) {}
    ~RecordedBoxes() override { SetMessageBoxService(previous_); }
    TMessageButton Ask(const TMessageRequest &request) override
    {
        texts.push_back(request.Text.toStdString());
        return DefaultAnswer(request);
    }
    std::vector<std::string> texts;

private:
    TMessageBoxService *previous_;
};

std::string KindName(uint8_t bCode)
{
    const int index = FindIndexOfbCode(bCode);
    return index < 0 ? "code " + std::to_string(bCode) : BlockKindRows()[size_t(index)].Name;
}

} // namespace

struct ControllerModel::Blocks {
    TBlockColl all;
};

EngineCodedError ControllerModel::error(int seqNo, const std::string &why) const
{
    std::string where = element_ + ", model " + (key_.empty() ? std::string("(no key)") : key_);
    if (seqNo > 0) {
        where += ", block " + std::to_string(seqNo);
        if (const TbMain *b = block(seqNo))
            where += " (" + KindName(b->bCode) + ")";
    }
    return EngineCodedError(kErrorController, where + ": " + why);
}

ControllerModel::ControllerModel(std::string element, const TBloxRecCollection &records)
    : element_(std::move(element)), blocks_(std::make_unique<Blocks>())
{
    if (records.Count() == 0)
        throw error(0, "the model has no records");
    const TRecObj &head = records.Item(0);
    if (std::memcmp(head.Data() + HeaderSignatureOffset, Signature, std::strlen(Signature)) != 0)
        throw error(0, "the first record is not a model's header");
    key_.assign(reinterpret_cast<const char *>(head.Data() + HeaderKeyOffset), RecObjKeyNameSize);
    key_ = key_.substr(0, key_.find('\0'));
    while (!key_.empty() && key_.back() == ' ')
        key_.pop_back();
    simType_ = head.ReadI4(HeaderSimTypeOffset);
    if (head.ReadI4(HeaderVersionOffset) < CurrentLayoutVersion)
        throw error(0, "a legacy model (layout " + std::to_string(head.ReadI4(HeaderVersionOffset)) +
                           ") must be opened and saved in the model editor before it can run");

    RecordedBoxes boxes;
    const int count = records.Count();
    int i = 1;
    while (i < count) {
        TRecObj record = records.Item(i);
        const int32_t type = record.ReadI4(RecObjTypeOffset);
        if (type == RecObjConnectionType) {
            ++i;
            continue;
        }
        const int seqNo = blocks_->all.Count() + 1;
        if (type == RecObjBodyType || type == RecObjEndType)
            throw error(0, "record " + std::to_string(i + 1) + " is a block's body or end record where block " +
                               std::to_string(seqNo) + "'s head record should stand");
        const int index = FindIndexOfTSCode(type);
        if (index < 0)
            throw error(0, "block " + std::to_string(seqNo) + " has the type code " + std::to_string(type) +
                               ", which no block kind has");
        const uint8_t bCode = BlockKindRows()[size_t(index)].bCode;
        if (std::find(std::begin(NotEvaluated), std::end(NotEvaluated), bCode) != std::end(NotEvaluated) ||
            (!controllers::FindEvaluatedKind(bCode) && !BlockKindRegistered(bCode)))
            throw EngineCodedError(kErrorController, element_ + ", model " + key_ + ", block " +
                                                         std::to_string(seqNo) + " (" + KindName(bCode) +
                                                         "): this engine does not evaluate blocks of this kind");
        ControllerPlan::Block planned;
        // A delay keeps its samples in its class; the step form takes the other kinds here.
        if (const controllers::EvaluatedKind *kind = controllers::FindEvaluatedKind(bCode); kind && bCode != 22) {
            TRecObj fields = record;
            std::vector<int32_t> sources;
            controllers::ReadKindFields(*kind, fields, sources, planned.parameters);
            planned.flat = true;
        }
        std::unique_ptr<TbMain> b = controllers::CreateEvaluatedBlock(type, record, seqNo, uint8_t(simType_));
        if (!b || !boxes.texts.empty())
            throw EngineCodedError(kErrorController, element_ + ", model " + key_ + ", block " + std::to_string(seqNo) +
                                                         " (" + KindName(bCode) + "): " +
                                                         (boxes.texts.empty() ? "the block cannot be read" : boxes.texts.front()));
        ++i;
        for (int number = 1; i < count && records.Item(i).ReadI4(RecObjTypeOffset) == RecObjBodyType; ++number, ++i) {
            TRecObj body = records.Item(i);
            b->GetDataFromBodyRecord(number, body);
        }
        if (i >= count || records.Item(i).ReadI4(RecObjTypeOffset) != RecObjEndType)
            throw EngineCodedError(kErrorController, element_ + ", model " + key_ + ", block " + std::to_string(seqNo) +
                                                         " (" + KindName(bCode) + "): its end record is missing");
        ++i;
        tsCodes_.push_back(type);
        planned.block = b.get();
        planned_.push_back(std::move(planned));
        blocks_->all.Insert(std::move(b));
        if (!boxes.texts.empty())
            throw error(seqNo, boxes.texts.front());
    }
    if (blocks_->all.Count() == 0)
        throw error(0, "the model has no blocks");
    bySeq_.assign(size_t(blocks_->all.Count()) + 1, nullptr);
    for (const auto &b : blocks_->all)
        bySeq_[size_t(b->SeqNo)] = b.get();
    for (const auto &b : blocks_->all) {
        for (int k = 1; k <= MaxBlockInputs; ++k) {
            const int source = b->Inputs[size_t(k)].SourceSeqNo;
            if (source != NoSourceBlock && !block(std::abs(source)))
                throw error(b->SeqNo, "input " + std::to_string(k) + " comes from block " + std::to_string(std::abs(source)) +
                                          ", which the model does not have");
        }
        if (b->bCode == 10 || b->bCode == 11 || b->bCode == 14 || b->bCode == 15) {
            // The signal number stands after the tag and TS code (after input 1's source for
            // an Output block).
            TRecObj written;
            b->WriteBodyRecords(written);
            signals_.push_back({b->SeqNo, written.ReadI4(b->bCode == 11 ? 12 : 8), b->bCode});
        }
        if (b->bCode == 11 && b->Inputs[1].SourceSeqNo == NoSourceBlock)
            throw error(b->SeqNo, "the output block has no input");
    }
    if (!boxes.texts.empty())
        throw error(0, boxes.texts.front());
}

ControllerModel::~ControllerModel() = default;

void ControllerPlanRelease::operator()(ControllerPlan *plan) const
{
    if (inArena)
        plan->~ControllerPlan();
    else
        delete plan;
}

int ControllerModel::blockCount() const { return blocks_->all.Count(); }

TbMain *ControllerModel::block(int seqNo) const
{
    return seqNo > 0 && size_t(seqNo) < bySeq_.size() ? bySeq_[size_t(seqNo)] : nullptr;
}

void ControllerModel::checkBlockRecords(const TTSModelBlocksRec &records) const
{
    if (records.Count != static_cast<int32_t>(tsCodes_.size()))
        throw error(0, "the block records give " + std::to_string(records.Count) + " blocks, the model's list " +
                           std::to_string(tsCodes_.size()));
    for (int k = 0; k < records.Count; ++k) {
        int32_t code = 0;
        std::memcpy(&code, records.Records[k] + 4, sizeof code);
        if (code != tsCodes_[size_t(k)])
            throw error(k + 1, "the block record gives the type code " + std::to_string(code) + ", the model's list " +
                                   std::to_string(tsCodes_[size_t(k)]));
    }
}

void ControllerModel::setSource(int seqNo, double value)
{
    if (initialised_) {
        plan_->setValue(seqNo, value);
        return;
    }
    TbMain *b = block(seqNo);
    if (!b)
        throw error(0, "no block " + std::to_string(seqNo));
    b->Inputs[0].Value = value;
    b->Inputs[0].Known = true;
}

void ControllerModel::setInitialOutput(int seqNo, double value)
{
    TbMain *b = block(seqNo);
    if (!b || b->bCode != 11)
        throw error(seqNo, "is not an output block");
    b->Inputs[1].Value = value;
    b->Inputs[1].Known = true;
    b->Inputs[0].Value = value;
    b->Inputs[0].Known = true;
}

void ControllerModel::reset()
{
    for (const auto &b : blocks_->all)
        b->ClearValues();
    initialised_ = false;
}

void ControllerModel::setSetPoints(double value)
{
    for (const auto &b : blocks_->all)
        if (b->bCode == 12) {
            TBInput &out = b->Inputs[0];
            out.Value = out.PrevValue = value;
            out.Known = true;
            if (initialised_) {
                plan_->setValue(b->SeqNo, value);
                plan_->setPrevious(b->SeqNo, value);
            }
        }
}

// Values pass along each connection of the block's inputs: a known source output to the input,
// a known input back to a source whose output is not yet known.
bool ControllerModel::transfer(TbMain &b)
{
    bool changed = false;
    for (int k = 1; k <= MaxBlockInputs; ++k) {
        TBInput &in = b.Inputs[size_t(k)];
        if (in.SourceSeqNo == NoSourceBlock)
            continue;
        TBInput &out = block(std::abs(in.SourceSeqNo))->Inputs[0];
        if (out.Known) {
            changed = changed || !in.Known;
            in.Value = out.Value;
            in.Known = true;
        } else if (in.Known) {
            out.Value = in.Value;
            out.Known = true;
            changed = true;
        }
    }
    return changed;
}

void ControllerModel::assignLevels()
{
    const TBlockColl &all = blocks_->all;
    for (const auto &b : all)
        b->Level = 0;
    for (;;) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (const auto &b : all)
                changed = b->SetLevel(false, 0, all) || changed;
        }
        int top = 0;
        TbMain *unset = nullptr;
        for (const auto &b : all) {
            top = std::max(top, b->Level);
            if (b->Level == 0 && !unset)
                unset = b.get();
        }
        if (!unset)
            break;
        // A loop stops the count: the first summer in it is forced one level above the rest.
        bool forced = false;
        for (const auto &b : all)
            if (b->Level == 0 && b->MaxInputs > 1 && b->SetLevel(true, top + 1, all)) {
                forced = true;
                break;
            }
        if (!forced)
            throw error(unset->SeqNo, "no evaluation level can be found: its inputs form a loop without a summer "
                                      "or come from no source");
    }
    order_.clear();
    for (const auto &b : all)
        order_.push_back(b.get());
    std::stable_sort(order_.begin(), order_.end(), [](const TbMain *a, const TbMain *b) { return a->Level < b->Level; });
}

void ControllerModel::initialise(ControllerArena *arena)
{
    RecordedBoxes boxes;
    const TBlockColl &all = blocks_->all;
    int current = 0;
    try {
        // A time block starts the run at time 0.
        for (const auto &b : all)
            if (b->bCode == TimeBlockCode && !b->Inputs[0].Known)
                b->SetOutput(0.0);
        assignLevels();
        for (int round = 0;; ++round) {
            if (round > MaxInitialisationRounds)
                throw error(0, "the initialisation does not settle");
            bool changed = false;
            // Forward, in level order.
            for (TbMain *b : order_) {
                current = b->SeqNo;
                changed = transfer(*b) || changed;
                b->HasInputs();
                if (b->Inputs[0].Known || b->MaxInputs == 0 || b->bCode == bCodeIntegrator || b->bCode == bCodePID)
                    continue;
                if (b->CanCalculateOutput() && b->noInputs() > 0) {
                    b->SetOutput(b->OutputValueFromInputs());
                    changed = true;
                }
            }
            // Backward, from the outputs known.
            for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
                TbMain *b = *it;
                current = b->SeqNo;
                if (b->MaxInputs == 0 || b->bCode == 11)
                    continue;
                if (b->Inputs[0].Known && !b->AllInputsResolved() && b->CanAndHaveSetUnknownInputValue())
                    changed = true;
                changed = transfer(*b) || changed;
            }
            if (changed)
                continue;
            // Nothing moves: an integrator, a PID or an initial value takes its input anyway.
            for (TbMain *b : order_) {
                current = b->SeqNo;
                for (int k = 1; k <= MaxBlockInputs && !changed; ++k) {
                    TBInput &in = b->Inputs[size_t(k)];
                    if (in.SourceSeqNo == NoSourceBlock || in.Known)
                        continue;
                    double value = 0;
                    bool mismatch = false;
                    if (b->CanSetInputValueAnyway(in.SourceSeqNo, value, mismatch, all)) {
                        in.Value = value;
                        in.Known = true;
                        changed = true;
                    }
                }
            }
            if (!changed)
                break;
        }
        for (TbMain *b : order_) {
            current = b->SeqNo;
            if (b->InputOrOutputUnresolved() || !b->AllInputsResolved())
                throw error(b->SeqNo, "its value cannot be found from the element's initial state");
        }
        for (TbMain *b : order_) {
            current = b->SeqNo;
            if (b->MaxInputs == 0 || b->bCode == 11)
                continue;
            const double mismatch = b->OutputMismatch();
            if (!(std::abs(mismatch) <= b->Tolerance))
                throw error(b->SeqNo, "it does not start in steady state: its output differs by " + controllers::MessageNumber(mismatch) +
                                          " from the value its inputs give (tolerance " + controllers::MessageNumber(b->Tolerance) + ")");
        }
        for (TbMain *b : order_) {
            current = b->SeqNo;
            b->InitialiseStates();
            for (TBInput &slot : b->Inputs)
                slot.PrevValue = slot.Value;
        }
        std::vector<ControllerPlan::Block> levelOrder;
        for (TbMain *b : order_) {
            levelOrder.push_back(planned_[size_t(b->SeqNo) - 1]);
            levelOrder.back().flat = levelOrder.back().flat && !byClasses_;
        }
        plan_.reset();
        plan_ = arena ? decltype(plan_)(arena->make<ControllerPlan>(), ControllerPlanRelease{true})
                      : decltype(plan_)(new ControllerPlan(), ControllerPlanRelease{false});
        plan_->build(levelOrder, blockCount(), arena);
        plan_->load();
        initialised_ = true;
    } catch (const ControllerPlan::Failure &f) {
        throw error(f.seqNo, f.why);
    } catch (const EngineCodedError &) {
        throw;
    } catch (const std::exception &e) {
        throw error(current, MessageOf(e).toStdString());
    }
    if (!boxes.texts.empty())
        throw error(current, boxes.texts.front());
}

void ControllerModel::beginStep(double t, double h, double maxStep)
{
    if (plan_)
        plan_->beginStep(t, h, maxStep);
}

double ControllerModel::iterate(double time)
{
    try {
        return plan_ ? plan_->iterate(time) : 0.0;
    } catch (const ControllerPlan::Failure &f) {
        throw error(f.seqNo, f.why);
    }
}

void ControllerModel::accept(double h, double hNext, double t)
{
    try {
        if (plan_)
            plan_->accept(h, hNext, t);
    } catch (const ControllerPlan::Failure &f) {
        throw error(f.seqNo, f.why);
    }
}

void ControllerModel::reject(double t)
{
    if (plan_)
        plan_->reject(t);
}

double ControllerModel::output(int seqNo) const
{
    const TbMain *b = block(seqNo);
    if (!b)
        return 0.0;
    // Once a step is taken the output holds its prediction for the next; the value reached is
    // the old one.
    if (initialised_)
        return plan_->stepped() ? plan_->previous(seqNo) : plan_->value(seqNo);
    return b->Inputs[0].Value;
}

std::string ControllerModel::resultsFile() const
{
    std::string out;
    for (const auto &b : blocks_->all) {
        TRecObj r;
        r.AddI4(b->SeqNo);
        r.AddI4(b->bCode);
        r.AddI4(0);
        r.AddR4(b->Inputs[0].Known ? output(b->SeqNo) : UndefinedValue);
        out.append(reinterpret_cast<const char *>(r.Data()), RecObjSize);
    }
    return out;
}

std::string ControllerModel::resultsFileName(int seqNo) const
{
    std::string name = key_;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            c = '_';
    return name + std::to_string(seqNo) + ".UFL";
}

std::vector<ControllerBlockValue> ControllerModel::values() const
{
    std::vector<ControllerBlockValue> out;
    for (const auto &b : blocks_->all)
        out.push_back({b->SeqNo, KindName(b->bCode), output(b->SeqNo)});
    return out;
}

} // namespace orvane
