#include "bench/orvane/ModelCase.h"

#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/BloxText.h"
#include "blox/model/bMain.h"
#include "engines/orvane/controllers/ControllerKinds.h"
#include "engines/orvane/controllers/ControllerModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <set>

namespace orvane::bench {

namespace {

using controllers::EvaluatedKind;
using controllers::FieldType;

[[noreturn]] void Refuse(const std::string &what) { throw std::runtime_error(what); }

// Field 10 of a block's text line holds its first input's source, the next ones the others'.
constexpr int FirstSourceField = 10;

std::string BlockName(int seq, const std::string &kind) { return "block " + std::to_string(seq) + " (" + kind + ")"; }

// The head records of kinds the interpreter steps by their classes: an external parameter's
// number (1 to 11), the wind-speed converter's source and its curve's selector (1 to 5).
constexpr controllers::KindField ParameterFields[] = {{"signal", 8, FieldType::Integer, 1.0}};
constexpr controllers::KindField TurbineSpeedFields[] = {{"input1", 8, FieldType::Source, 0.0},
                                                         {"CurveSelector", 12, FieldType::Real, -1.0}};
constexpr EvaluatedKind ClassKinds[] = {{"ExternalParameter", 14, ParameterFields},
                                        {"GeTurbineSpeed", 65, TurbineSpeedFields}};

const EvaluatedKind *FindKindRecord(const std::string &name)
{
    if (const EvaluatedKind *kind = controllers::FindEvaluatedKind(name))
        return kind;
    for (const EvaluatedKind &kind : ClassKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

// The model's header record, as the model editor writes it.
TRecObj HeaderRecord(int blockCount, int simType, const std::string &key)
{
    TRecObj r;
    r.AddChars(QStringLiteral("bench_orvane model"), 32);
    r.AddI4(blockCount);
    for (int i = 1; i <= 3; ++i)
        r.AddI4(NoSourceBlock);
    r.AddI4(4); // the current layout
    r.AddI4(1);
    r.AddChars(QStringLiteral("This is a simulation----"), 24);
    r.AddI4(NoSourceBlock);
    r.AddI4(NoSourceBlock);
    r.AddI4(1); // a model to edit
    r.AddI4(0);
    r.AddChars(QString::fromStdString(key), RecObjKeyNameSize);
    r.AddI4(simType);
    r.AddLastI4(2);
    return r;
}

TRecObj EndRecord(const QString &label)
{
    TRecObj r;
    r.AddType(RecObjEndType);
    r.AddTitle(label);
    r.AddI4(0);
    r.AddI4(0);
    r.AddI4(0);
    r.AddI4(0);
    r.AddR4(UndefinedValue);
    return r;
}

// The head record of a kind the engine keeps no field table for, as its class writes it: its
// text line with the inputs' sources from field 10 on and the given fields (by their number in
// the line) put in, read back by a new block of the kind.
TRecObj RecordByItsClass(const TBlockKindRow &row, int seq, const std::vector<int> &inputs, const QJsonObject &fields,
                         const std::string &name)
{
    const std::unique_ptr<TbMain> made = CreateBlock(row.bCode, seq, QString(), nullptr);
    if (!made)
        Refuse(name + ": the kind's class cannot be made");
    if (inputs.size() > size_t(made->MaxInputs))
        Refuse(name + ": " + std::to_string(inputs.size()) + " inputs given, the kind takes " +
               std::to_string(made->MaxInputs));
    if (made->MaxInputs > 0 && inputs.empty())
        Refuse(name + ": its input is missing");
    QString text;
    made->WriteParametersAsText(text);
    TDelimitedString line = SplitBloxTextLine(text);
    for (size_t k = 0; k < inputs.size(); ++k)
        line.SetStrField(FirstSourceField + int(k), QString::number(inputs[k]));
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        bool number = false;
        const int field = it.key().toInt(&number);
        if (!number || field < FirstSourceField + made->MaxInputs || field >= line.Count() || !it.value().isDouble())
            Refuse(name + ": no field " + it.key().toStdString() + " of the kind's text line takes a number");
        line.SetStrField(field, BloxTextNumber(it.value().toDouble()));
    }
    const std::unique_ptr<TbMain> block = CreateBlock(row.bCode, seq, line.Text(), nullptr);
    if (!block)
        Refuse(name + ": the kind's class does not read its text line");
    TRecObj head;
    block->WriteBodyRecords(head);
    return head;
}

TimeFunction ReadFunction(const QJsonValue &v, const std::string &what)
{
    TimeFunction f;
    for (const QJsonValue &p : v.toArray()) {
        const QJsonArray pair = p.toArray();
        if (pair.size() != 2)
            Refuse(what + ": each point is [t, value]");
        f.emplace_back(pair[0].toDouble(), pair[1].toDouble());
    }
    if (f.empty())
        Refuse(what + ": no points");
    for (size_t k = 1; k < f.size(); ++k)
        if (f[k].first < f[k - 1].first)
            Refuse(what + ": the times must not fall");
    return f;
}

} // namespace

double TimeFunctionValue(const TimeFunction &f, double t)
{
    if (f.empty())
        return 0.0;
    if (t < f.front().first)
        return f.front().second;
    // The last point at or before t: at a step, the later value.
    size_t k = 0;
    while (k + 1 < f.size() && f[k + 1].first <= t)
        ++k;
    if (k + 1 == f.size() || f[k + 1].first == f[k].first)
        return f[k].second;
    const double s = (t - f[k].first) / (f[k + 1].first - f[k].first);
    return f[k].second + s * (f[k + 1].second - f[k].second);
}

ModelCase ParseModelCase(const std::string &json)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parse);
    if (!doc.isObject())
        Refuse("the model file is not a JSON object: " + parse.errorString().toStdString());
    const QJsonObject o = doc.object();
    ModelCase m;
    m.simType = o.value("sim_type").toInt(0);
    m.step = o.value("step_s").toDouble(0.001);
    m.end = o.value("end_s").toDouble(1.0);
    m.outputStep = o.value("output_step_s").toDouble(m.step);
    if (o.contains("key"))
        m.key = o.value("key").toString().toStdString();
    if (!(m.step > 0) || !(m.end > 0) || !(m.outputStep > 0))
        Refuse("step_s, end_s and output_step_s must be above 0");

    const QJsonArray blocks = o.value("blocks").toArray();
    if (blocks.isEmpty())
        Refuse("the model has no blocks");
    std::set<int> seqs;
    for (int k = 0; k < blocks.size(); ++k) {
        const int seq = blocks[k].toObject().value("seq").toInt(k + 1);
        if (seq != k + 1)
            Refuse("block " + std::to_string(seq) + ": blocks are numbered 1, 2, ... in order");
        seqs.insert(seq);
    }
    m.blocks = int(blocks.size());
    m.records.Add(HeaderRecord(m.blocks, m.simType, m.key));
    for (int k = 0; k < blocks.size(); ++k) {
        const QJsonObject b = blocks[k].toObject();
        const int seq = k + 1;
        const std::string kind = b.value("kind").toString().toStdString();
        const EvaluatedKind *ek = FindKindRecord(kind);
        const int index = FindIndexOfName(QString::fromStdString(kind));
        if (index < 0)
            Refuse(BlockName(seq, kind) + ": no block kind has this name");
        const TBlockKindRow &row = BlockKindRows()[size_t(index)];
        const std::string name = BlockName(seq, kind);
        // Keys the block may carry: its kind's parameters and the common ones.
        std::set<std::string> known = {"seq", "kind", "inputs", "label"};
        std::vector<int> inputs;
        for (const QJsonValue &v : b.value("inputs").toArray()) {
            const int source = v.toInt();
            if (!seqs.count(std::abs(source)))
                Refuse(name + ": input from block " + std::to_string(source) + ", which the model does not have");
            inputs.push_back(source);
        }
        TRecObj head;
        head.AddBase(TitleTag(QString::fromStdString(kind)), row.TSCode);
        if (ek) {
            size_t input = 0;
            int sources = 0;
            for (const controllers::KindField &f : ek->fields) {
                known.insert(f.name);
                if (f.type == FieldType::Source) {
                    ++sources;
                    head.AddI4(input < inputs.size() ? inputs[input++] : NoSourceBlock);
                    continue;
                }
                const QJsonValue v = b.value(QLatin1String(f.name));
                const double value = v.isUndefined() ? f.defaultValue : v.toDouble();
                if (f.type == FieldType::Integer)
                    head.AddI4(static_cast<int32_t>(std::lround(value)));
                else
                    head.AddR4(value);
            }
            if (inputs.size() > size_t(sources))
                Refuse(name + ": " + std::to_string(inputs.size()) + " inputs given, the kind takes " +
                       std::to_string(sources));
            if (sources > 0 && inputs.empty())
                Refuse(name + ": its input is missing");
        } else if (BlockKindRegistered(row.bCode) && (!inputs.empty() || b.contains(QLatin1String("fields")))) {
            known.insert("fields");
            head = RecordByItsClass(row, seq, inputs, b.value("fields").toObject(), name);
        } else if (!inputs.empty()) {
            Refuse(name + ": this kind's record form is not known to the reader");
        }
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!known.count(it.key().toStdString()))
                Refuse(name + ": no parameter " + it.key().toStdString());
        m.records.Add(head);
        m.records.Add(EndRecord(b.value("label").toString(QString::fromStdString(kind))));
    }
    const QJsonObject drive = o.value("drive").toObject();
    for (auto it = drive.begin(); it != drive.end(); ++it) {
        const int seq = it.key().toInt();
        if (!seqs.count(seq))
            Refuse("drive: no block " + it.key().toStdString());
        m.drive[seq] = ReadFunction(it.value(), "drive of block " + it.key().toStdString());
    }
    const QJsonObject initial = o.value("initial").toObject();
    for (auto it = initial.begin(); it != initial.end(); ++it) {
        const int seq = it.key().toInt();
        if (!seqs.count(seq))
            Refuse("initial: no block " + it.key().toStdString());
        m.initial[seq] = it.value().toDouble();
    }
    return m;
}

ModelRecordList::ModelRecordList(const TBloxRecCollection &records)
{
    for (int k = 0; k < records.Count(); ++k)
        bytes.insert(bytes.end(), records.Item(k).Data(), records.Item(k).Data() + LfModelRecordSize);
    list = {records.Count(), reinterpret_cast<uint8_t(*)[LfModelRecordSize]>(bytes.data())};
}

ModelCase ReadModelCase(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        Refuse("cannot read " + path);
    return ParseModelCase(file.readAll().toStdString());
}

std::vector<ModelRow> RunModelCase(const ModelCase &m, const ModelRunOptions &options)
{
    ControllerModel model("the model", m.records);
    model.stepByClasses(options.byClasses);
    // Every source is driven; an Output starts where the file says, or from its inputs.
    std::vector<std::pair<int, const TimeFunction *>> sources;
    for (const ControllerModel::SignalBlock &s : model.signalBlocks()) {
        if (s.kind == 11) {
            if (auto it = m.initial.find(s.seqNo); it != m.initial.end())
                model.setInitialOutput(s.seqNo, it->second);
            continue;
        }
        auto it = m.drive.find(s.seqNo);
        if (it == m.drive.end())
            throw model.error(s.seqNo, "no drive is given for this source");
        sources.emplace_back(s.seqNo, &it->second);
    }
    auto driveAt = [&](double t) {
        for (const auto &[seq, f] : sources)
            model.setSource(seq, TimeFunctionValue(*f, t));
    };
    std::vector<ModelRow> rows;
    auto record = [&](double t) {
        for (const ControllerBlockValue &v : model.values())
            rows.push_back({t, v.seqNo, v.value});
    };
    driveAt(0.0);
    model.initialise();
    record(0.0);
    const long steps = std::lround(m.end / m.step);
    const long every = std::max(1L, std::lround(m.outputStep / m.step));
    constexpr int MaxIterations = 100;
    constexpr double Tolerance = 1e-10;
    for (long n = 0; n < steps; ++n) {
        const double t = n * m.step, next = (n + 1) * m.step;
        if (options.refuseEvery > 0 && n % options.refuseEvery == 0) {
            model.beginStep(t, 2 * m.step, m.step);
            driveAt(t + 2 * m.step);
            model.iterate(t + 2 * m.step);
            model.iterate(t + 2 * m.step);
            model.reject(t);
        }
        model.beginStep(t, m.step, m.step);
        driveAt(next);
        int it = 0;
        while (model.iterate(next) > Tolerance)
            if (++it >= MaxIterations)
                throw model.error(0, "the blocks do not converge in the step to " + std::to_string(next) + " s");
        model.accept(m.step, m.step, next);
        if ((n + 1) % every == 0)
            record(next);
    }
    return rows;
}

} // namespace orvane::bench
