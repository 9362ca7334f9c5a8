// program.cpp -- starting the program under test and stopping what a test left running.
#include "program.h"

#include <csignal>

namespace itest {

Process& ProgramTest::Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  Process::Options options;
  options.env = env;
  return Launch(args, options);
}

Process& ProgramTest::StartReading(const std::vector<std::string>& args, std::vector<std::string> env) {
  Process::Options options;
  options.env = std::move(env);
  options.pipeStdout = true;
  options.stderrToStdout = true;
  return Launch(args, options);
}

Process& ProgramTest::Launch(const std::vector<std::string>& args, Process::Options options) {
  std::vector<std::string> argv = {PROGRAM_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  // The x11 host, whatever the caller's environment chose for the unit tests.
  options.env.insert(options.env.begin(), "ZO_HOST=x11");
  started_.push_back(std::make_unique<Process>(argv, options));
  return *started_.back();
}

void ProgramTest::TearDown() {
  // A stop the program can clean up after, so that the next test finds no leftover instance.
  for (auto& process : started_)
    if (process->Wait(Ms(0)) == Outcome::StillRunning()) {
      process->Signal(SIGTERM);
      process->Wait(kPrompt);
    }
  started_.clear();
}

}  // namespace itest
