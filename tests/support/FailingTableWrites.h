#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <csignal>
#include <new>
#include <sqlite3.h>

// A disk that fails as a broken disk or a lost network share would. Only the connections
// opened while an object of this class lives use it.
//  - Fail names a table file: every flush of it to the disk fails (its journal is flushed as
//    usual), until Fail names another or none.
//  - FailAt(n): the n-th step of a commit on any file fails, once: a write or truncation of
//    a table file or of the journal that ties the commits of several files together, a
//    flush, or the deletion of a journal (which commits a file). A table file is written
//    only as its changes are committed (or when they outgrow the cache), so counting n from 1
//    up to StepsTaken() of a run that met no failure fails each commit at each of its steps.
//    The writes of a file's own journal, made as the changes are made, are not counted.
//    How the step fails: instead of being done (a write that never reaches the disk), after
//    being done (the disk took it but the system reports an error, as a lost acknowledgement
//    or a failing flush of the folder does), or by the process being killed before it.
//  - FailAlsoAt(m): a second step that fails instead of being done, counted as n is (a
//    failure during the recovery from the first).
//  - WithoutFlushing(): flushes (of files and folders) are counted and fail as above, but
//    the disk is not waited for. A failing step or a killed process loses nothing the
//    system has taken (only a power cut would), so tests that fail or kill every step of
//    many saves run at the speed of the page cache.
class TFailingTableWrites {
public:
  enum class TFailure { Instead, AfterDoing, Kill };

  TFailingTableWrites() {
    Failing().clear();
    Steps() = 0;
    FailingStep() = 0;
    SecondStep() = 0;
    How() = TFailure::Instead;
    Flushing() = true;
    Real() = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs shim = [] {
      sqlite3_vfs v = *Real();
      v.zName = "kavro-failing-writes";
      v.szOsFile = int(sizeof(TFile)) + Real()->szOsFile;
      v.xOpen = &Open;
      v.xDelete = [](sqlite3_vfs *, const char *name, int syncDir) {
        return Step(SQLITE_IOERR_DELETE, [&] { return Real()->xDelete(Real(), name, Flushing() ? syncDir : 0); });
      };
      return v;
    }();
    sqlite3_vfs_register(&shim, 1);
    FShim = &shim;
  }
  ~TFailingTableWrites() {
    sqlite3_vfs_unregister(FShim);
    sqlite3_vfs_register(Real(), 1);
    Failing().clear();
    FailingStep() = 0;
    SecondStep() = 0;
    Flushing() = true;
  }
  void WithoutFlushing() { Flushing() = false; }
  void Fail(const QString &fileName) { Failing() = fileName.toUtf8(); }
  // Counts the writing steps from 0 again; the n-th from now fails (none for 0).
  void FailAt(int n, TFailure how = TFailure::Instead) {
    Steps() = 0;
    FailingStep() = n;
    SecondStep() = 0;
    How() = how;
  }
  void FailAlsoAt(int m) { SecondStep() = m; }
  // The writing steps counted since FailAt.
  int StepsTaken() const { return Steps(); }
  // Whether the step FailAt named has been reached (and failed).
  bool Failed() const { return FailingStep() > 0 && Steps() >= FailingStep(); }
  TFailingTableWrites(const TFailingTableWrites &) = delete;
  TFailingTableWrites &operator=(const TFailingTableWrites &) = delete;

private:
  struct TFile {
    sqlite3_file Base;
    sqlite3_file *Real;
    QByteArray Path; // a table file's, empty for a journal
    bool Counted;    // whether its writes are steps of a commit
  };
  static QByteArray &Failing() {
    static QByteArray name;
    return name;
  }
  static sqlite3_vfs *&Real() {
    static sqlite3_vfs *vfs = nullptr;
    return vfs;
  }
  // Written by the save thread as well as the test's.
  static std::atomic<int> &Steps() {
    static std::atomic<int> steps{0};
    return steps;
  }
  static std::atomic<int> &FailingStep() {
    static std::atomic<int> step{0};
    return step;
  }
  static std::atomic<int> &SecondStep() {
    static std::atomic<int> step{0};
    return step;
  }
  static std::atomic<bool> &Flushing() {
    static std::atomic<bool> flushing{true};
    return flushing;
  }
  static std::atomic<TFailure> &How() {
    static std::atomic<TFailure> how{TFailure::Instead};
    return how;
  }
  // Counts a step and does it (`doIt` gives the engine's code) unless it is one that fails.
  template <class TDo> static int Step(int failure, const TDo &doIt) {
    const int step = ++Steps();
    if (step == SecondStep())
      return failure;
    if (step != FailingStep())
      return doIt();
    switch (How().load()) {
    case TFailure::Instead: return failure;
    case TFailure::AfterDoing: {
      const int rc = doIt();
      return rc == SQLITE_OK ? failure : rc;
    }
    case TFailure::Kill: std::raise(SIGKILL); return failure;
    }
    return failure;
  }
  static sqlite3_file *R(sqlite3_file *f) { return reinterpret_cast<TFile *>(f)->Real; }
  static bool Counts(sqlite3_file *f) { return reinterpret_cast<TFile *>(f)->Counted; }

  static int Open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags) {
    auto *f = new (file) TFile();
    f->Real = reinterpret_cast<sqlite3_file *>(f + 1);
    const QByteArray path(name ? name : "");
    f->Path = (flags & SQLITE_OPEN_MAIN_DB) ? path : QByteArray();
    f->Counted = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_SUPER_JOURNAL)) != 0;
    f->Base.pMethods = nullptr;
    const int rc = Real()->xOpen(Real(), name, f->Real, flags, outFlags);
    if (rc == SQLITE_OK && f->Real->pMethods)
      f->Base.pMethods = Methods(f->Real->pMethods->iVersion);
    else
      f->Path.~QByteArray(); // closed only when opened
    return rc;
  }

  static const sqlite3_io_methods *Methods(int version) {
    static sqlite3_io_methods m[3];
    sqlite3_io_methods &io = m[version < 0 ? 0 : version > 2 ? 2 : version];
    // No memory mapping (the third version's xFetch): every page is read through the shim,
    // and closing a file unmaps nothing, which costs each of the many saves of a matrix a
    // flush of every processor's address cache.
    io.iVersion = version > 2 ? 2 : version;
    io.xClose = [](sqlite3_file *f) {
      reinterpret_cast<TFile *>(f)->Path.~QByteArray();
      return R(f)->pMethods->xClose(R(f));
    };
    io.xRead = [](sqlite3_file *f, void *p, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), p, n, o); };
    io.xWrite = [](sqlite3_file *f, const void *p, int n, sqlite3_int64 o) {
      const auto write = [&] { return R(f)->pMethods->xWrite(R(f), p, n, o); };
      return Counts(f) ? Step(SQLITE_IOERR_WRITE, write) : write();
    };
    io.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) {
      const auto truncate = [&] { return R(f)->pMethods->xTruncate(R(f), n); };
      return Counts(f) ? Step(SQLITE_IOERR_TRUNCATE, truncate) : truncate();
    };
    io.xSync = [](sqlite3_file *f, int flags) {
      const QByteArray &path = reinterpret_cast<TFile *>(f)->Path;
      return Step(SQLITE_IOERR_FSYNC, [&] {
        if (!Failing().isEmpty() && path.endsWith("/" + Failing()))
          return SQLITE_IOERR_FSYNC;
        return Flushing() ? R(f)->pMethods->xSync(R(f), flags) : SQLITE_OK;
      });
    };
    io.xFileSize = [](sqlite3_file *f, sqlite3_int64 *n) { return R(f)->pMethods->xFileSize(R(f), n); };
    io.xLock = [](sqlite3_file *f, int l) { return R(f)->pMethods->xLock(R(f), l); };
    io.xUnlock = [](sqlite3_file *f, int l) { return R(f)->pMethods->xUnlock(R(f), l); };
    io.xCheckReservedLock = [](sqlite3_file *f, int *r) { return R(f)->pMethods->xCheckReservedLock(R(f), r); };
    io.xFileControl = [](sqlite3_file *f, int op, void *a) { return R(f)->pMethods->xFileControl(R(f), op, a); };
    io.xSectorSize = [](sqlite3_file *f) { return R(f)->pMethods->xSectorSize(R(f)); };
    io.xDeviceCharacteristics = [](sqlite3_file *f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); };
    io.xShmMap = [](sqlite3_file *f, int i, int n, int e, void volatile **p) {
      return R(f)->pMethods->xShmMap(R(f), i, n, e, p);
    };
    io.xShmLock = [](sqlite3_file *f, int o, int n, int fl) { return R(f)->pMethods->xShmLock(R(f), o, n, fl); };
    io.xShmBarrier = [](sqlite3_file *f) { R(f)->pMethods->xShmBarrier(R(f)); };
    io.xShmUnmap = [](sqlite3_file *f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); };
    return &io;
  }

  sqlite3_vfs *FShim = nullptr;
};
