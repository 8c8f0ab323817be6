#include "foundation/KavroFolders.h"
#include "platform/base/StartupPolicy.h"
#include "tests/support/SecondCopy.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QStyle>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <link.h>
#include <map>
#include <set>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the tests the filter chooses; a filter that names no test fails rather than passing with
// nothing run.
int RunChosenTests() {
  const int code = RUN_ALL_TESTS();
  if (code == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0 &&
      ::testing::GTEST_FLAG(filter) != "*") {
    std::fprintf(stderr, "no test is named %s\n", ::testing::GTEST_FLAG(filter).c_str());
    return 1;
  }
  return code;
}

// Runs the tests the arguments choose, as the program always runs them: with an application
// object, so widget and event-loop code behaves as in the program. A test may start the
// program again as a second copy that runs one body and no test.
int RunTests(int argc, char **argv) {
  QApplication app(argc, argv);
  if (const int code = RunSecondCopy(argc, argv); code >= 0)
    return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RunChosenTests();
}

constexpr const char EachOption[] = "--kavro-each=";

std::vector<std::string> Split(const char *names) {
  std::vector<std::string> parts;
  for (const char *start = names;;) {
    const char *end = std::strchr(start, ':');
    if (end != start)
      parts.emplace_back(start, end ? end : start + std::strlen(start));
    if (!end)
      return parts;
    start = end + 1;
  }
}

// Appends one line in one write, so the lines of batches running side by side never mix.
void RecordTime(const char *path, const std::string &name, double seconds) {
  if (!path || !*path)
    return;
  const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0)
    return;
  char line[1024];
  const int length = std::snprintf(line, sizeof line, "%s %lld\n", name.c_str(), static_cast<long long>(seconds * 1000));
  if (length > 0 && length < static_cast<int>(sizeof line))
    [[maybe_unused]] const auto written = ::write(file, line, length);
  ::close(file);
}

// The tests' temporary folders (their databases, work and configuration folders) lie in
// memory when the system offers a memory file system and the caller chose no folder: a test
// waits on no disk flush, and what a crashed test leaves goes with the batch's folder.
class TBatchTemporaryFolder {
public:
  TBatchTemporaryFolder() {
    // Tests run programs they write into their folders, and some write large files: a small
    // memory file system, or one that may not run programs, is no choice.
    struct statvfs memory {};
    if (std::getenv("TMPDIR") || ::access("/dev/shm", W_OK) != 0 || ::statvfs("/dev/shm", &memory) != 0 ||
        (memory.f_flag & ST_NOEXEC) || static_cast<double>(memory.f_bavail) * memory.f_frsize < 2e9)
      return;
    char path[] = "/dev/shm/kavro-tests-XXXXXX";
    if (!::mkdtemp(path))
      return;
    FPath = path;
    ::setenv("TMPDIR", path, 1);
  }
  ~TBatchTemporaryFolder() {
    if (!FPath.isEmpty())
      QDir(FPath).removeRecursively();
  }
  TBatchTemporaryFolder(const TBatchTemporaryFolder &) = delete;
  TBatchTemporaryFolder &operator=(const TBatchTemporaryFolder &) = delete;

private:
  QString FPath;
};

// Whether the leak checker runs when a process ends (an address-sanitized build).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LeaksCheckedAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LeaksCheckedAtExit = true;
#else
constexpr bool LeaksCheckedAtExit = false;
#endif
#else
constexpr bool LeaksCheckedAtExit = false;
#endif

// Ends a test's process once its test has run: the fixture has put back and removed what the
// test made, and the batch removes the temporary folders, so what the process still holds
// (the application, the libraries' objects) goes with it as the system takes the memory back,
// without a destructor run for each object, which would touch, and so copy, pages shared with
// the batch's process. A sanitized build ends as usual, so that its leak check runs.
[[noreturn]] void EndTestProcess(QApplication *app, int code) {
  if (LeaksCheckedAtExit) {
    delete app;
    std::exit(code);
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(code);
}

// Loads, once in the batch's process, what nearly every test's process would otherwise load for
// itself: the image format plugins, which the first icon made from a file loads to tell its
// format, the application's style with its standard icons, the font database, which the first
// text measured or drawn fills from the system's font configuration, with the application
// font's glyphs, the icon engine that the first icon made from a drawing loads, and what the
// fixtures of the program's tests read alike for each test (ReadForEveryTest). Each test's
// process finds them loaded, as it finds the libraries the program links.
void LoadWhatEveryTestLoads() {
  QImageReader::supportedImageFormats();
  QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  QFontDatabase::families();
  QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Kavro"));
  QTemporaryFile drawing(QDir::tempPath() + QStringLiteral("/icon-XXXXXX.svg"));
  if (drawing.open()) {
    drawing.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>)");
    drawing.close();
    QIcon(drawing.fileName()).pixmap(16);
  }
  RunReadingsForEveryTest();
}

// The libraries a test's process opened by their paths, whether still loaded or closed again
// when its test ends (the program closes a companion's library with the window that used it).
bool RecordOpenedLibraries = false;
std::vector<std::string> &OpenedLibraries() {
  static std::vector<std::string> paths;
  return paths;
}

// The libraries the batch's process loaded by the paths the program opens them by, with the
// file each was then (its device and inode).
std::map<std::string, std::pair<dev_t, ino_t>> &LoadedByTheBatch() {
  static std::map<std::string, std::pair<dev_t, ino_t>> loaded;
  return loaded;
}

} // namespace

// Every library the program and the libraries it links open by name comes through here. In a
// test's process, a library the batch's process loaded is found by its path at once, as when
// the program opens it a second time; where the test has since removed its file or put another
// in its place, it is asked for by a spelling of its path nothing has used ("folder/././name"),
// which makes the loader look at the file: the test finds it missing, or gets that file loaded.
extern "C" void *dlopen(const char *file, int mode) {
  using TOpen = void *(*)(const char *, int);
  static const auto open = reinterpret_cast<TOpen>(::dlsym(RTLD_NEXT, "dlopen"));
  if (!RecordOpenedLibraries || !file || *file != '/')
    return open(file, mode);
  OpenedLibraries().emplace_back(file);
  const auto loaded = LoadedByTheBatch().find(file);
  struct stat now {};
  if (loaded == LoadedByTheBatch().end() ||
      (::stat(file, &now) == 0 && std::make_pair(now.st_dev, now.st_ino) == loaded->second))
    return open(file, mode);
  std::string respelled = file;
  respelled.insert(respelled.rfind('/'), "/./.");
  return open(respelled.c_str(), mode);
}

namespace {

// The program folder's libraries that the program loads itself when it needs them (its engines
// and companions; not the stand-ins the tests build, named libkavro…), as a test's process
// loaded them, handed to the batch's process through a pipe; the batch's process loads them
// too, once, so that the later tests' processes find them loaded and bound, by the path the
// program opens them by: the loader finds a library it has by another spelling of its path only
// after reading the name of every library it has, and in a forked process each of those reads
// takes a fault. A test that hides a library, or puts another file in its place, still finds it
// missing or loads that file (dlopen above).
class TSharedLibraries {
public:
  TSharedLibraries() : FFolder(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toStdString()) {
    if (FFolder.empty() || ::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      FPipe[0] = FPipe[1] = -1;
  }
  ~TSharedLibraries() {
    for (int end : FPipe)
      if (end >= 0)
        ::close(end);
  }
  TSharedLibraries(const TSharedLibraries &) = delete;
  TSharedLibraries &operator=(const TSharedLibraries &) = delete;

  // In a test's process, once its test has run: the folder's libraries it loaded or opened that
  // the batch's process has not, a line each (a pipe takes a write this small whole).
  void Tell() const {
    if (FPipe[1] < 0)
      return;
    std::string names;
    const std::string prefix = FFolder + "/";
    const auto add = [&](const std::string &path) {
      if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
          path.find('/', prefix.size()) == std::string::npos && path.compare(prefix.size(), 8, "libkavro") != 0)
        names.append(path.substr(prefix.size())).push_back('\n');
    };
    const auto each = [](dl_phdr_info *info, size_t, void *data) {
      (*static_cast<decltype(add) *>(data))(info->dlpi_name ? info->dlpi_name : "");
      return 0;
    };
    ::dl_iterate_phdr(each, const_cast<void *>(static_cast<const void *>(&add)));
    for (const std::string &path : OpenedLibraries())
      add(path);
    if (!names.empty() && names.size() <= PIPE_BUF)
      [[maybe_unused]] const auto written = ::write(FPipe[1], names.data(), names.size());
  }
  // In the batch's process, after a test's process has ended: loads what it told.
  void LoadWhatWasTold() {
    if (FPipe[0] < 0)
      return;
    char buffer[PIPE_BUF];
    std::string told;
    for (ssize_t got; (got = ::read(FPipe[0], buffer, sizeof buffer)) > 0;)
      told.append(buffer, size_t(got));
    for (size_t start = 0, end; (end = told.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string name = told.substr(start, end - start);
      if (!FLoaded.insert(name).second)
        continue;
      // One that does not load is left to the tests that load it to find so.
      const std::string path = FFolder + "/" + name;
      struct stat file {};
      if (::stat(path.c_str(), &file) == 0 && ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        LoadedByTheBatch()[path] = {file.st_dev, file.st_ino};
    }
  }

private:
  std::string FFolder;
  int FPipe[2] = {-1, -1};
  std::set<std::string> FLoaded;
};

int ThreadCount() {
  return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Runs each named test in a process of its own, forked from this one once it has made its
// application object: every test starts from the same fresh state, as a start of the program
// per test would give it, without loading the program's libraries and making the application
// again for each. A process with a second thread by then cannot be forked safely: each test
// is then a start of the program of its own. A test that fails, crashes or hangs its process
// is reported by name and the next one runs. Each test's time goes to the file
// KAVRO_TEST_TIMES names, which the batches are planned from, and its processor time to the
// file KAVRO_TEST_CPU_TIMES names, when one is named. The fixtures keep the files they
// make alike for each test in a folder of the batch (MakeFixtureFiles).
int RunEachInItsOwnProcess(int argc, char **argv, const char *names) {
  const TBatchTemporaryFolder temporary;
  // The files the fixtures make alike for each test, made once for the batch.
  const QTemporaryDir fixtureFiles(QDir::tempPath() + QStringLiteral("/fixtures-XXXXXX"));
  if (fixtureFiles.isValid())
    qputenv(FixtureFilesVariable, fixtureFiles.path().toLocal8Bit());
  const std::vector<std::string> tests = Split(names);
  std::vector<std::string> failed;
  const char *timesPath = std::getenv("KAVRO_TEST_TIMES");
  const char *cpuTimesPath = std::getenv("KAVRO_TEST_CPU_TIMES");
  const std::string program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
  const pid_t parent = ::getpid();
  // The application sees the arguments a start for one test would give it, less the filter.
  std::vector<char *> arguments{argv[0]};
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], EachOption, sizeof EachOption - 1) != 0)
      arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  int count = static_cast<int>(arguments.size()) - 1;
  auto *app = new QApplication(count, arguments.data());
  ::testing::InitGoogleTest(&count, arguments.data());
  LoadWhatEveryTestLoads();
  TSharedLibraries libraries;
  const bool forkable = ThreadCount() == 1;
  if (!forkable)
    std::fprintf(stderr, "the application runs %d threads: each test starts the program again\n", ThreadCount());
  for (const std::string &test : tests) {
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::string filter = "--gtest_filter=" + test;
    std::vector<char *> again{argv[0], filter.data()};
    again.insert(again.end(), arguments.begin() + 1, arguments.begin() + count + 1);
    const pid_t child = ::fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) {
      // A test process never outlives its batch, which a time-out ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent)
        ::_exit(1);
      if (!forkable) {
        ::execv("/proc/self/exe", again.data());
        std::perror("execv");
        ::_exit(127);
      }
      RecordOpenedLibraries = true;
      ::testing::GTEST_FLAG(filter) = test;
      const int code = RunChosenTests();
      libraries.Tell();
      EndTestProcess(app, code);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0)
      if (errno != EINTR) {
        std::perror("wait4");
        return 1;
      }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    RecordTime(timesPath, test, seconds.count());
    // The processor time of the test's process and of those it waited for, which a loaded
    // machine does not stretch as it does the wall time: "program Suite.Test milliseconds".
    RecordTime(cpuTimesPath, program + " " + test,
               double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    if (forkable)
      libraries.LoadWhatWasTold();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      continue;
    failed.push_back(test + (WIFSIGNALED(status) ? " (ended by signal " + std::to_string(WTERMSIG(status)) + ")"
                                                 : " (exit code " + std::to_string(WEXITSTATUS(status)) + ")"));
  }
  delete app;
  std::printf("[==========] %zu tests, each in its own process: %zu passed, %zu failed\n", tests.size(),
              tests.size() - failed.size(), failed.size());
  for (const std::string &test : failed)
    std::printf("[  FAILED  ] %s\n", test.c_str());
  return failed.empty() ? 0 : 1;
}

} // namespace

// A run given --kavro-each=<Suite.Test>:<Suite.Test>... runs each of those tests in a process of
// its own; any other run runs as the test framework's arguments choose, in this process.
int main(int argc, char **argv) {
  // The allocator and SQLite set up as the program sets them up before anything else.
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], EachOption, sizeof EachOption - 1) == 0)
      return RunEachInItsOwnProcess(argc, argv, argv[i] + sizeof EachOption - 1);
  return RunTests(argc, argv);
}
