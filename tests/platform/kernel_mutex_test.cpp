// kernel_mutex_test.cpp -- mutexes: ownership and recursion within a process, named objects
// shared with a second process, and objects that end with a holder that crashed.
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

extern char** environ;

namespace {

// One name per test and process, so that parallel runs never meet.
std::string MutexName(const std::string& what) {
  return "zo-test:" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ":" +
         what + ":" + std::to_string(getpid());
}

// The other process (mutex_holder), talked to over its standard input and output.
class Holder {
 public:
  Holder(const std::string& name, bool initialOwner) {
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from[1], 1);
    std::string program = MUTEX_HOLDER, mutex = name, owner = initialOwner ? "1" : "0";
    char* argv[] = {program.data(), mutex.data(), owner.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(to[0]);
    close(from[1]);
    in_ = to[1];
    out_ = from[0];
  }
  ~Holder() {
    if (pid_ > 0) Kill();
    close(in_);
    close(out_);
  }

  void Send(const std::string& command) {
    std::string line = command + "\n";
    ASSERT_EQ(write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // The next line the holder wrote, or "(no answer)" after 10 s.
  std::string Reply() {
    std::string line;
    char c;
    while (true) {
      pollfd p = {out_, POLLIN, 0};
      if (poll(&p, 1, 10000) != 1 || read(out_, &c, 1) != 1) return "(no answer)";
      if (c == '\n') return line;
      line += c;
    }
  }
  std::string Ask(const std::string& command) {
    Send(command);
    return Reply();
  }
  // The ways a holder ends: _exit without closing, killed, or a normal return with its handle
  // still open and owned.
  void Exit() {
    Send("exit");
    Reap();
  }
  void Kill() {
    kill(pid_, SIGKILL);
    Reap();
  }
  void Return() {
    close(in_);
    in_ = -1;
    Reap();
  }
  bool Signal(int signal) { return kill(pid_, signal) == 0; }
  // The wait status once the holder has ended within `ms`, else -1 (it is still running).
  int EndedWithin(int ms) {
    for (int waited = 0; waited <= ms; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  void Reap() {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
};

TEST(KernelMutex, OwnerRecursesOthersWaitAndCannotRelease) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owned twice now
  std::thread([m] {
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // A waiting thread gets it as soon as the owner lets go.
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  std::atomic<bool> taken{false};
  std::thread waiter([m, &taken] {
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    taken = true;
    EXPECT_TRUE(ReleaseMutex(m));
  });
  Sleep(20);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(ReleaseMutex(m));
  waiter.join();
  EXPECT_TRUE(taken);
  EXPECT_TRUE(CloseHandle(m));
}

TEST(KernelMutex, StaleAndForeignHandlesFail) {
  HANDLE closed = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
  for (HANDLE h : {static_cast<HANDLE>(nullptr), closed, INVALID_HANDLE_VALUE, static_cast<HANDLE>(memory)}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(KernelMutex, SameNameInOneProcessIsOneObject) {
  std::string name = MutexName("one");
  SetLastError(1234);
  HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(second, first);
  std::thread([second] { EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT); }).join();
  // The second create took no ownership: one release through either handle frees it.
  EXPECT_TRUE(ReleaseMutex(second));
  EXPECT_FALSE(ReleaseMutex(first));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
  HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(again));
}

TEST(KernelMutex, NamesAreCaseSensitiveAndNeverPaths) {
  std::string base = MutexName("n");
  const std::string names[] = {base + "Name",           base + "name",    base + "/../../x",
                               base + "%2F..%2F..%2Fx", base + "\\..\\x", base + "\xE5\xA4"};
  std::vector<HANDLE> open;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    open.push_back(CreateMutexA(nullptr, FALSE, name.c_str()));
    EXPECT_NE(open.back(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(h);
  }
  for (HANDLE h : open) CloseHandle(h);

  std::string too_long(MAX_PATH, 'x');
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, too_long.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST(KernelMutex, SecondProcessGetsTheObjectButNotOwnership) {
  std::string name = MutexName("shared");
  HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  Holder other(name, true);
  EXPECT_EQ(other.Reply(), "created 1 183");
  EXPECT_EQ(other.Ask("wait 0"), "258");  // WAIT_TIMEOUT
  EXPECT_EQ(other.Ask("release"), "0 288");

  EXPECT_TRUE(ReleaseMutex(mine));
  EXPECT_EQ(other.Ask("wait 0"), "0");
  EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
  other.Send("release");
  EXPECT_EQ(WaitForSingleObject(mine, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(other.Reply(), "1");
  other.Return();
  EXPECT_TRUE(ReleaseMutex(mine));
  EXPECT_TRUE(CloseHandle(mine));
}

TEST(KernelMutex, ObjectEndsWithItsLastHolderEvenAfterACrash) {
  struct End {
    const char* how;
    void (Holder::*end)();
  } ends[] = {{"_exit", &Holder::Exit}, {"SIGKILL", &Holder::Kill}, {"return", &Holder::Return}};
  for (const End& e : ends) {
    SCOPED_TRACE(e.how);
    std::string name = MutexName(e.how);
    {
      // A waiter of this process finds the mutex abandoned by the holder that ended owning it.
      Holder other(name, true);
      ASSERT_EQ(other.Reply(), "created 1 0");
      HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
      EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
      EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
      (other.*e.end)();
      EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_ABANDONED);
      EXPECT_TRUE(ReleaseMutex(mine));
      EXPECT_TRUE(CloseHandle(mine));
    }
    {
      // With no other holder, the object goes with the process: no stale lock is left.
      Holder other(name, true);
      ASSERT_EQ(other.Reply(), "created 1 0");
      (other.*e.end)();
      HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
      EXPECT_NE(mine, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
      EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
      CloseHandle(mine);
    }
  }
}

// A new start that finds the object held only by a process that is ending (a stop signal came)
// waits for it to go, as an ending process's handles close with it on Windows; a holder that is
// not ending, or does not go within a moment, still makes the object one that exists.
TEST(KernelMutex, HolderThatIsEndingIsWaitedForBriefly) {
  {
    std::string name = MutexName("ends");
    Holder other(name, true);
    ASSERT_EQ(other.Reply(), "created 1 0");
    ASSERT_EQ(other.Ask("window"), "1");
    ASSERT_EQ(other.Ask("serve 300"), "1");
    HANDLE live = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "a holder that is not ending";
    CloseHandle(live);
    ASSERT_TRUE(other.Signal(SIGTERM));
    Sleep(50);  // the holder has taken the signal, and takes 300 ms to end
    HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    EXPECT_EQ(other.EndedWithin(2000), 0) << "the holder did not end with 0";
    CloseHandle(mine);
  }
  {
    std::string name = MutexName("hangs");
    Holder other(name, true);
    ASSERT_EQ(other.Reply(), "created 1 0");
    ASSERT_EQ(other.Ask("window"), "1");
    ASSERT_EQ(other.Ask("stall 30000"), "1");
    ASSERT_TRUE(other.Signal(SIGTERM));
    Sleep(50);
    HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "a holder that did not go within the wait";
    CloseHandle(mine);
  }
}

// A program that cannot reach its message loop still ends on a stop signal: on a second one that
// comes a moment after the first, or by itself a short time after the first (well before the
// 30 s it would otherwise hang).
TEST(KernelMutex, StopSignalEndsAProgramThatHangsBeforeItsLoop) {
  struct Case {
    const char* how;
    bool second;
    int within;
  } cases[] = {{"second signal", true, 1000}, {"time passing", false, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Holder other(MutexName(c.second ? "twice" : "once"), true);
    ASSERT_EQ(other.Reply(), "created 1 0");
    ASSERT_EQ(other.Ask("window"), "1");
    ASSERT_EQ(other.Ask("stall 30000"), "1");
    ASSERT_TRUE(other.Signal(SIGTERM));
    Sleep(400);
    EXPECT_EQ(other.EndedWithin(0), -1) << "one signal ends a hanging program only after a while";
    if (c.second) {
      ASSERT_TRUE(other.Signal(SIGTERM));
    }
    int status = other.EndedWithin(c.within);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  }
}

}  // namespace
