#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a piece of work again and again, each time in a process of its own that the work ends
// (by _exit, or killed), as a program started anew for each run would. The processes are
// forked from a server process forked once, when this object is made: made early, before the
// test builds up the state of its own runs (caches, idle connections, a heap grown and cut up
// by earlier work), the server is small and stays untouched, so that each run's process
// copies only the pages it writes of a small process, and the test's own process, forked from
// once, does not copy its pages again after every run. Runs are one at a time.
class TForkedRuns {
public:
  explicit TForkedRuns(std::function<void(int)> work) {
    int request[2], reply[2];
    if (::pipe(request) != 0)
      return;
    if (::pipe(reply) != 0) {
      ::close(request[0]);
      ::close(request[1]);
      return;
    }
    const pid_t parent = ::getpid();
    const pid_t server = ::fork();
    if (server == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent)
        ::_exit(1);
      ::close(request[1]);
      ::close(reply[0]);
      Serve(request[0], reply[1], work);
    }
    ::close(request[0]);
    ::close(reply[1]);
    if (server < 0) {
      ::close(request[1]);
      ::close(reply[0]);
      return;
    }
    FServer = server;
    FRequest = request[1];
    FReply = reply[0];
  }
  ~TForkedRuns() {
    if (FServer <= 0)
      return;
    ::close(FRequest); // the server ends at the end of its requests
    ::close(FReply);
    int status = 0;
    Wait(FServer, status);
  }
  TForkedRuns(const TForkedRuns &) = delete;
  TForkedRuns &operator=(const TForkedRuns &) = delete;

  // Runs work(arg) in a process of its own; its wait status, or -1 when it could not be run.
  int Run(int arg) {
    int status = -1;
    if (FServer <= 0 || !WriteAll(FRequest, &arg, sizeof arg) || !ReadAll(FReply, &status, sizeof status))
      return -1;
    return status;
  }

private:
  [[noreturn]] static void Serve(int request, int reply, const std::function<void(int)> &work) {
    const pid_t server = ::getpid();
    int arg = 0;
    while (ReadAll(request, &arg, sizeof arg)) {
      int status = -1;
      const pid_t run = ::fork();
      if (run == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != server)
          ::_exit(1);
        ::close(request);
        ::close(reply);
        work(arg);
        ::_exit(0);
      }
      if (run > 0 && Wait(run, status) != run)
        status = -1;
      if (!WriteAll(reply, &status, sizeof status))
        break;
    }
    ::_exit(0);
  }
  static pid_t Wait(pid_t pid, int &status) {
    pid_t got;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return got;
  }
  static bool ReadAll(int fd, void *data, size_t size) {
    auto *p = static_cast<char *>(data);
    while (size > 0) {
      const ssize_t n = ::read(fd, p, size);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      p += n;
      size -= size_t(n);
    }
    return true;
  }
  static bool WriteAll(int fd, const void *data, size_t size) {
    const auto *p = static_cast<const char *>(data);
    while (size > 0) {
      const ssize_t n = ::write(fd, p, size);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      p += n;
      size -= size_t(n);
    }
    return true;
  }

  pid_t FServer = -1;
  int FRequest = -1;
  int FReply = -1;
};
