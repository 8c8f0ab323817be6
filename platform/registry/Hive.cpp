/*
 * Keeps a tree of registry keys and values in memory and stores it as a line-based text file.
 * Lookups and changes work on the tree; a change is also queued in FPending until Flush writes the
 * file. Whenever the file turns out to differ from the stamp taken at the last load or write, it
 * is parsed again and the queued changes are replayed on top. Public operations of a hive take
 * FMutex, and methods ending in Locked expect it to be held already. The writing functions and
 * THiveReader are two halves of one format, so a change to one needs its match in the other.
 */
#include "platform/registry/Hive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char HeaderLine[] = "#registry-hive 1";
constexpr char EndLine[] = "#end";

// Key and value names are the same name whatever their case; lookups, deletions and the duplicate
// checks all depend on this one comparison.
bool SameHiveName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads errno, so call it before any other system call can overwrite it.
QString SystemError() { return QString::fromLocal8Bit(strerror(errno)); }

// ---- writing ----------------------------------------------------------------------

void AppendHex2(QByteArray &out, uchar c) {
  static const char digits[] = "0123456789abcdef";
  out += digits[c >> 4];
  out += digits[c & 15];
}

// Key names: '%' and control characters as %hh, so a name never breaks the line.
QByteArray EncodeKeyName(const QString &name) {
  QByteArray out;
  for (const char c : name.toUtf8()) {
    // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative and
    // pass for control characters. They go out unchanged.
    const auto u = static_cast<uchar>(c);
    // '%' is escaped too, or the reader would take it for an escape: "50%" becomes "50%25". A ']'
    // needs none, since the reader looks only at the last character of the line for the closing
    // bracket.
    if (u < 0x20 || u == 0x7f || c == '%') {
      out += '%';
      AppendHex2(out, u);
    } else {
      out += c;
    }
  }
  return out;
}

// Line breaks must be escaped because the reader splits the file into lines before it looks at
// quotes.
QByteArray Quote(const QString &text) {
  QByteArray out = "\"";
  for (const char c : text.toUtf8()) {
    const auto u = static_cast<uchar>(c);
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '"': out += "\\\""; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (u < 0x20 || u == 0x7f) {
        // Always two digits, so a digit that follows stays text: byte 1 and then "2" gives \x012,
        // read back as the same two characters.
        out += "\\x";
        AppendHex2(out, u);
      } else {
        out += c;
      }
    }
  }
  out += '"';
  return out;
}

// 17 significant digits are enough for any double to read back as exactly the same value.
QByteArray Number(double d) { return QByteArray::number(d, 'g', 17); }

// The prefix before the colon is what ParseValue uses to choose the type. Dates are stored as
// plain numbers like floats, and only the prefix keeps them apart.
QByteArray ValueText(const TRegValue &v) {
  switch (v.Type) {
  case TRegDataType::String: return "sz:" + Quote(v.Text);
  case TRegDataType::Integer: return "dword:" + QByteArray::number(v.Int);
  case TRegDataType::Float: return "float:" + Number(v.Real);
  case TRegDataType::Date: return "date:" + Number(v.Real);
  case TRegDataType::Binary: return "hex:" + v.Bytes.toHex();
  case TRegDataType::None: break;
  }
  return {};
}

void WriteKey(QByteArray &out, const TRegKeyNode &key, const QByteArray &path) {
  out += '[' + path + "]\n";
  // Values come before the subkeys because a value line belongs to the key line last read. The
  // root itself is written as "[]", and its children's paths have no leading backslash.
  for (const TRegValue &v : key.Values)
    out += Quote(v.Name) + '=' + ValueText(v) + '\n';
  for (const auto &sub : key.SubKeys)
    WriteKey(out, *sub, path.isEmpty() ? EncodeKeyName(sub->Name)
                                       : path + '\\' + EncodeKeyName(sub->Name));
}

// ---- reading ----------------------------------------------------------------------

class THiveReader {
public:
  // Both arguments are held by reference and must outlive the reader.
  THiveReader(const QByteArray &text, const QString &fileName) : FText(text), FFileName(fileName) {}
  std::unique_ptr<TRegKeyNode> Read();

private:
  [[noreturn]] void Fail(const QString &why) const;
  void ReadKeyLine(const QByteArray &line);
  void ReadValueLine(const QByteArray &line);
  QString ReadQuoted(const QByteArray &line, int &pos) const;
  int HexDigit(char c) const;
  TRegValue ParseValue(const QByteArray &type, const QByteArray &text) const;
  double ParseReal(const QByteArray &text) const;

  const QByteArray &FText;
  const QString &FFileName;
  int FLineNo = 0;
  std::unique_ptr<TRegKeyNode> FRoot = std::make_unique<TRegKeyNode>();
  // The key that value lines go to; null until the first key line.
  TRegKeyNode *FKey = nullptr;
  // Keys that had a line of their own. A parent created only on the way to a subkey is not listed,
  // so its own line may still follow.
  std::vector<const TRegKeyNode *> FSeen;
};

// Parsing fails before anything is written, and Flush parses a changed file before replacing it,
// which is why the message can say the file is untouched.
void THiveReader::Fail(const QString &why) const {
  throw ERegistryException(
      QStringLiteral("The registry file %1 is damaged (line %2: %3); it has been left as it is.")
          .arg(QDir::toNativeSeparators(FFileName))
          .arg(FLineNo)
          .arg(why));
}

std::unique_ptr<TRegKeyNode> THiveReader::Read() {
  // An empty file still yields one empty line and so fails the header check, unlike a missing
  // file, which loads as an empty tree.
  const QList<QByteArray> lines = FText.split('\n');
  bool ended = false;
  for (QByteArray line : lines) {
    ++FLineNo;
    if (line.endsWith('\r'))
      line.chop(1);
    if (ended) {
      // Text that ends in "#end\n" splits into the end line and one last empty item; only that
      // item may follow the end line.
      if (!line.isEmpty() || FLineNo != lines.size())
        Fail(QStringLiteral("text after the end line"));
      continue;
    }
    if (FLineNo == 1) {
      if (line != HeaderLine)
        Fail(QStringLiteral("not a registry file"));
    } else if (line == EndLine) {
      ended = true;
    } else if (line.startsWith('[')) {
      ReadKeyLine(line);
    } else if (line.startsWith('"')) {
      ReadValueLine(line);
    } else if (!line.isEmpty()) {
      Fail(QStringLiteral("unexpected text"));
    }
  }
  // The end line proves the file is complete; without this check a file cut off between two lines
  // would load as a smaller tree.
  if (!ended)
    Fail(QStringLiteral("the file ends before its end line"));
  // Moves the tree out, so a reader can be used only once.
  return std::move(FRoot);
}

int THiveReader::HexDigit(char c) const {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  Fail(QStringLiteral("bad hexadecimal digit"));
}

void THiveReader::ReadKeyLine(const QByteArray &line) {
  if (!line.endsWith(']'))
    Fail(QStringLiteral("key line without its closing bracket"));
  // Drops both brackets: "[a\b]" has 5 characters, and the 3 from index 1 are "a\b". An empty path
  // means the root.
  const QByteArray path = line.mid(1, line.size() - 2);
  TRegKeyNode *key = FRoot.get();
  if (!path.isEmpty()) {
    for (const QByteArray &part : path.split('\\')) {
      QByteArray name;
      for (int i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
          name += part[i];
          continue;
        }
        // Both digits must lie inside the part: in "%2" the index 0 + 2 reaches the size 2 and
        // fails, while "%25" passes and gives 2 * 16 + 5 = 37, the '%' itself.
        if (i + 2 >= part.size())
          Fail(QStringLiteral("cut-off escape in a key name"));
        name += static_cast<char>(HexDigit(part[i + 1]) * 16 + HexDigit(part[i + 2]));
        i += 2;
      }
      if (name.isEmpty())
        Fail(QStringLiteral("empty key name"));
      // Decoded only once all bytes are gathered, since one character may span several of them.
      // Missing parents are created on the way.
      key = key->SubKey(QString::fromUtf8(name));
    }
  }
  // Compares nodes, not text, so "[Abc]" and "[ABC]" count as the same key.
  if (std::find(FSeen.begin(), FSeen.end(), key) != FSeen.end())
    Fail(QStringLiteral("the key appears twice"));
  FSeen.push_back(key);
  FKey = key;
}

// Expects pos on the opening quote and leaves it just past the closing one, where the callers
// check what follows.
QString THiveReader::ReadQuoted(const QByteArray &line, int &pos) const {
  QByteArray out;
  ++pos; // opening quote
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == '"')
      return QString::fromUtf8(out);
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size())
      break;
    const char e = line[pos++];
    switch (e) {
    case '\\': out += '\\'; break;
    case '"': out += '"'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'x':
      if (pos + 1 >= line.size())
        Fail(QStringLiteral("cut-off escape"));
      out += static_cast<char>(HexDigit(line[pos]) * 16 + HexDigit(line[pos + 1]));
      pos += 2;
      break;
    default: Fail(QStringLiteral("unknown escape"));
    }
  }
  Fail(QStringLiteral("text without its closing quote"));
}

double THiveReader::ParseReal(const QByteArray &text) const {
  bool ok = false;
  const double d = text.toDouble(&ok);
  if (ok)
    return d;
  static const std::map<QByteArray, double> special = {
      {"inf", HUGE_VAL}, {"-inf", -HUGE_VAL}, {"nan", std::nan("")}};
  const auto it = special.find(text);
  if (it == special.end())
    Fail(QStringLiteral("bad number"));
  return it->second;
}

TRegValue THiveReader::ParseValue(const QByteArray &type, const QByteArray &text) const {
  TRegValue v;
  if (type == "sz") {
    int pos = 0;
    if (!text.startsWith('"'))
      Fail(QStringLiteral("string value without quotes"));
    v.Text = ReadQuoted(text, pos);
    if (pos != text.size())
      Fail(QStringLiteral("text after a string value"));
    v.Type = TRegDataType::String;
  } else if (type == "dword") {
    bool ok = false;
    // Parsed in 64 bits and then checked, so 4294967295 is refused instead of wrapping to -1.
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > INT32_MAX)
      Fail(QStringLiteral("bad integer"));
    v.Int = static_cast<qint32>(n);
    v.Type = TRegDataType::Integer;
  } else if (type == "float" || type == "date") {
    v.Real = ParseReal(text);
    v.Type = type == "float" ? TRegDataType::Float : TRegDataType::Date;
  } else if (type == "hex") {
    // Checked first because the loop reads digits in pairs. No digits at all is valid and gives an
    // empty value.
    if (text.size() % 2 != 0)
      Fail(QStringLiteral("odd number of hexadecimal digits"));
    for (int i = 0; i < text.size(); i += 2)
      v.Bytes += static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
    v.Type = TRegDataType::Binary;
  } else {
    Fail(QStringLiteral("unknown value type"));
  }
  return v;
}

void THiveReader::ReadValueLine(const QByteArray &line) {
  if (!FKey)
    Fail(QStringLiteral("value before the first key"));
  int pos = 0;
  const QString name = ReadQuoted(line, pos);
  if (pos >= line.size() || line[pos] != '=')
    Fail(QStringLiteral("value name without '='"));
  // Searching from the '=' skips colons in the name. In "a:b"=dword:5 with its quotes, pos is 5
  // and the colon found is at 11, which gives the type "dword" and the text "5".
  const int colon = line.indexOf(':', pos);
  if (colon < 0)
    Fail(QStringLiteral("value without its type"));
  TRegValue v = ParseValue(line.mid(pos + 1, colon - pos - 1), line.mid(colon + 1));
  if (FKey->FindValue(name))
    Fail(QStringLiteral("the value %1 appears twice").arg(name));
  v.Name = name;
  FKey->Values.push_back(std::move(v));
}

// ---- the tree ---------------------------------------------------------------------

TRegKeyNode *WalkTo(TRegKeyNode *key, const QStringList &path, bool create) {
  // An empty path returns the starting key. Without create, a missing step gives null; with it,
  // each missing key is added.
  for (const QString &name : path) {
    if (!key)
      return nullptr;
    key = create ? key->SubKey(name) : key->FindSubKey(name);
  }
  return key;
}

// Serves both the live tree and the replay after a reload. There another process may already have
// removed the key or value, so deleting something absent does nothing.
void ApplyTo(TRegKeyNode &root, const TRegChange &c) {
  switch (c.What) {
  case TRegChange::CreateKey: WalkTo(&root, c.Path, true); break;
  case TRegChange::SetValue: {
    TRegKeyNode *key = WalkTo(&root, c.Path, true);
    if (TRegValue *old = key->FindValue(c.Value.Name)) {
      // Overwriting a value keeps the spelling under which its name was first stored.
      const QString keptName = old->Name;
      *old = c.Value;
      old->Name = keptName;
    } else {
      key->Values.push_back(c.Value);
    }
    break;
  }
  case TRegChange::DeleteValue: {
    if (TRegKeyNode *key = WalkTo(&root, c.Path, false))
      std::erase_if(key->Values, [&](const TRegValue &v) { return SameHiveName(v.Name, c.Value.Name); });
    break;
  }
  case TRegChange::DeleteKey: {
    // The root has no parent to be removed from, so a request to delete it is ignored.
    if (c.Path.isEmpty())
      break;
    if (TRegKeyNode *parent = WalkTo(&root, c.Path.mid(0, c.Path.size() - 1), false))
      std::erase_if(parent->SubKeys,
                    [&](const auto &k) { return SameHiveName(k->Name, c.Path.last()); });
    break;
  }
  }
}

} // namespace

TRegKeyNode *TRegKeyNode::FindSubKey(const QString &name) const {
  for (const auto &k : SubKeys)
    if (SameHiveName(k->Name, name))
      return k.get();
  return nullptr;
}

// Nodes are held by pointer, so the result stays valid when more subkeys are added beside it.
TRegKeyNode *TRegKeyNode::SubKey(const QString &name) {
  if (TRegKeyNode *k = FindSubKey(name))
    return k;
  SubKeys.push_back(std::make_unique<TRegKeyNode>());
  SubKeys.back()->Name = name;
  return SubKeys.back().get();
}

// Points into the Values vector, so adding or erasing values can invalidate the result.
TRegValue *TRegKeyNode::FindValue(const QString &name) {
  for (TRegValue &v : Values)
    if (SameHiveName(v.Name, name))
      return &v;
  return nullptr;
}

QByteArray HiveFormat::Write(const TRegKeyNode &root) {
  QByteArray out = QByteArray(HeaderLine) + '\n';
  WriteKey(out, root, {});
  out += QByteArray(EndLine) + '\n';
  return out;
}

std::unique_ptr<TRegKeyNode> HiveFormat::Read(const QByteArray &text, const QString &fileName) {
  return THiveReader(text, fileName).Read();
}

// ---- the hive file ----------------------------------------------------------------

THive::THive(QString fileName) : FFileName(std::move(fileName)), FRoot(std::make_unique<TRegKeyNode>()) {}

THive::TStamp THive::CurrentStamp() const {
  struct stat st {};
  if (stat(QFile::encodeName(FFileName).constData(), &st) != 0) {
    // A missing file is a normal state, that of a hive not yet saved; other failures are raised.
    if (errno == ENOENT)
      return {};
    throw ERegistryException(QStringLiteral("Cannot read the registry file %1: %2")
                                 .arg(QDir::toNativeSeparators(FFileName), SystemError()));
  }
  // Size, time in nanoseconds and inode together identify the contents. WriteFileLocked puts a new
  // file in place, so the inode can reveal a rewrite that size and time do not.
  return {true, static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<quint64>(st.st_ino)};
}

void THive::ReloadLocked(const TStamp &stamp) {
  // Built aside and swapped in at the end, so a failed read leaves the old tree and stamp in
  // place.
  std::unique_ptr<TRegKeyNode> root = std::make_unique<TRegKeyNode>();
  if (stamp.Exists) {
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly))
      throw ERegistryException(QStringLiteral("Cannot read the registry file %1: %2")
                                   .arg(QDir::toNativeSeparators(FFileName), f.errorString()));
    root = HiveFormat::Read(f.readAll(), FFileName);
  }
  // Changes not yet flushed are repeated in their original order, so a reload does not lose them.
  for (const TRegChange &c : FPending)
    ApplyTo(*root, c);
  FRoot = std::move(root);
  FDiskStamp = stamp;
}

void THive::EnsureLoadedLocked() {
  // Loads only the first time. Later lookups do not check the disk; Refresh and Flush do.
  if (!FDiskStamp)
    ReloadLocked(CurrentStamp());
}

void THive::Refresh() {
  std::lock_guard lock(FMutex);
  const TStamp now = CurrentStamp();
  if (!FDiskStamp || !(*FDiskStamp == now))
    ReloadLocked(now);
}

void THive::Apply(const TRegChange &change) {
  std::lock_guard lock(FMutex);
  // Loading comes first: if it fails, the exception leaves before the change is applied or queued.
  EnsureLoadedLocked();
  ApplyTo(*FRoot, change);
  FPending.push_back(change);
}

void THive::WriteFileLocked() {
  const QFileInfo info(FFileName);
  const QByteArray text = HiveFormat::Write(*FRoot);
  // The temporary file is in the target's folder because rename cannot cross file systems. mkstemp
  // fills in the X's in place, so tmp then holds the real name.
  QByteArray tmp = QFile::encodeName(FFileName) + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  auto fail = [&](const QString &what) {
    // Taken before unlink, which may change errno.
    const QString why = SystemError();
    unlink(tmp.constData());
    throw ERegistryException(QStringLiteral("Cannot %1 the registry file %2: %3")
                                 .arg(what, QDir::toNativeSeparators(FFileName), why));
  };
  if (fd < 0)
    fail(QStringLiteral("write"));
  struct stat st {};
  // mkstemp creates the file for its owner alone; an existing hive file passes on its permissions,
  // and a new one stays at 0600.
  fchmod(fd, stat(QFile::encodeName(FFileName).constData(), &st) == 0 ? (st.st_mode & 0777) : 0600);
  qsizetype done = 0;
  while (done < text.size()) {
    // One call may write only part of the text, so the loop goes on from done; an interrupted call
    // is simply repeated.
    const ssize_t n = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      close(fd);
      fail(QStringLiteral("write"));
    }
    done += n;
  }
  // The data must reach the disk before the rename, or a crash could leave the hive's name on an
  // incomplete file.
  if (fsync(fd) != 0) {
    close(fd);
    fail(QStringLiteral("write"));
  }
  close(fd);
  if (rename(tmp.constData(), QFile::encodeName(FFileName).constData()) != 0)
    fail(QStringLiteral("replace"));
  // Syncing the folder makes the rename itself last through a crash. Failure here is ignored
  // because the new file is already in place.
  const int dir = open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

void THive::Flush() {
  std::lock_guard lock(FMutex);
  if (FPending.empty())
    return;
  // The folder must exist before the lock file can be created in it.
  if (!QDir().mkpath(QFileInfo(FFileName).absolutePath()))
    throw ERegistryException(QStringLiteral("Cannot create the folder of the registry file %1")
                                 .arg(QDir::toNativeSeparators(FFileName)));
  // The lock keeps two processes from writing at once; each lays its own changes over
  // what is on disk at that moment, so neither loses the other's.
  QLockFile fileLock(FFileName + ".lock");
  // Waits up to 10 seconds for another process to finish.
  if (!fileLock.tryLock(10000))
    throw ERegistryException(QStringLiteral("The registry file %1 is locked by another program")
                                 .arg(QDir::toNativeSeparators(FFileName)));
  // Taken under the file lock, so no other process that uses the lock can write between this check
  // and our own write.
  const TStamp now = CurrentStamp();
  if (!FDiskStamp || !(*FDiskStamp == now))
    ReloadLocked(now);
  WriteFileLocked();
  // Reached only after a successful write; if an exception came earlier, the changes stay queued
  // for the next Flush.
  FPending.clear();
  // Stamps our own write, so the next Refresh does not take it for a foreign change.
  FDiskStamp = CurrentStamp();
}

// The result points into the live tree, so use it only while FMutex is held.
const TRegKeyNode *THive::FindLocked(const QStringList &path) const {
  return WalkTo(FRoot.get(), path, false);
}

bool THive::KeyExists(const QStringList &path) {
  std::lock_guard lock(FMutex);
  EnsureLoadedLocked();
  return FindLocked(path) != nullptr;
}

std::optional<TRegValue> THive::Value(const QStringList &path, const QString &name) {
  std::lock_guard lock(FMutex);
  EnsureLoadedLocked();
  // The cast is needed because FindValue is not const; nothing is changed through it. The caller
  // gets a copy, which stays usable after the lock is released.
  auto *key = const_cast<TRegKeyNode *>(FindLocked(path));
  if (!key)
    return std::nullopt;
  if (const TRegValue *v = key->FindValue(name))
    return *v;
  return std::nullopt;
}

QStringList THive::ValueNames(const QStringList &path) {
  std::lock_guard lock(FMutex);
  EnsureLoadedLocked();
  QStringList names;
  // A missing key gives an empty list, the same as a key without values.
  if (const TRegKeyNode *key = FindLocked(path))
    for (const TRegValue &v : key->Values)
      names << v.Name;
  return names;
}

QStringList THive::SubKeyNames(const QStringList &path) {
  std::lock_guard lock(FMutex);
  EnsureLoadedLocked();
  QStringList names;
  if (const TRegKeyNode *key = FindLocked(path))
    for (const auto &k : key->SubKeys)
      names << k->Name;
  return names;
}

std::shared_ptr<THive> THive::ForFile(const QString &fileName) {
  // One hive per absolute path for the whole process, so all callers share its tree, queue and
  // mutex. The map keeps each hive alive until the program ends, and the file is first read when
  // the hive is used.
  static std::mutex mutex;
  static std::map<QString, std::shared_ptr<THive>> hives;
  const QString path = QFileInfo(fileName).absoluteFilePath();
  std::lock_guard lock(mutex);
  auto &hive = hives[path];
  if (!hive)
    hive = std::make_shared<THive>(path);
  return hive;
}
