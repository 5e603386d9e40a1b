// SPDX-License-Identifier: MIT
// The entry point: answers --help and --version, takes a control file's name,
// refuses any other argument, sets the standard streams and the floating-point
// environment, then runs the job.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/floating-point-environment.h"
#include "parallel/run-threads.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/interruptions.h"
#include "run-driver.h"

namespace {

// The text differs by platform where the platforms differ: how a run is
// interrupted and where the documentation is.
constexpr const char* Usage =
    "Usage: zqx2csv [CONTROL_FILE | --help | --version]\n"
    "\n"
    "Run without arguments in a working directory. zqx2csv reads the control file\n"
    "ZQX2CSV.CTL there; without one it offers to read a control file you name, or\n"
    "asks for every setting and writes the answers to a new ZQX2CSV.CTL. Given\n"
    "CONTROL_FILE, it reads that control file without asking anything. It reads\n"
    "the model file (ZQX file) the control file names and writes, in the working\n"
    "directory, one CSV file per selected variable, a Zone- file per variable when\n"
    "zones are defined, and SummaryStats.csv.\n"
    "\n"
#ifdef _WIN32
    "  -h, --help, /?   show this text\n"
    "  --version        show the version\n"
    "\n"
    "Exit status: 0 done; 1 the control file or the model file could not be opened;\n"
    "2 a wrong argument; 255 a failure, reported on standard error; 130 interrupted\n"
    "by Ctrl+C, 143 by Ctrl+Break or the closing of the console, also reported on\n"
    "standard error.\n"
    "\n"
    "zqx info FILE lists a model file's variables; zqx ctl writes a control file;\n"
    "zqx check tests one before a run.\n"
    "Documentation: README.txt in the folder the package was unpacked to, and the\n"
    "files in its share\\doc\\zqx2csv folder.\n";
#else
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 done; 1 the control file or the model file could not be opened;\n"
    "2 a wrong argument; 255 a failure, reported on standard error; 130, 143 or 129\n"
    "interrupted by SIGINT, SIGTERM or SIGHUP, also reported on standard error.\n"
    "\n"
    "zqx info FILE lists a model file's variables; zqx ctl writes a control file;\n"
    "zqx check tests one before a run.\n"
    "Documentation: man zqx2csv, and the files in " ZQX_DOC_DIR "\n";
#endif

// Asks for the usage text: --help, -h, and on Windows its own /? as well.
bool asksForHelp(std::string_view argument) {
#ifdef _WIN32
  if (argument == "/?") return true;
#endif
  return argument == "--help" || argument == "-h";
}

// The arguments are answered or refused before any file is opened. Returns
// the control file named on the command line, if any.
std::optional<std::string_view> handleArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view argument = arguments[0];
  const bool one = arguments.size() == 1;
  if (one && asksForHelp(argument)) {
    std::fputs(Usage, stdout);
  } else if (one && !argument.empty() && !argument.starts_with('-')) {
    return argument;
  } else if (one && argument == "--version") {
    std::fputs("zqx2csv " ZQX_VERSION "\n", stdout);
  } else {
    if (one) {
      std::fprintf(stderr, "zqx2csv: unknown argument '%s'\n\n%s", arguments[0].c_str(), Usage);
    } else {
      std::fprintf(stderr, "zqx2csv: takes at most one argument\n\n%s", Usage);
    }
    std::exit(2);
  }
  // The text must have reached standard output: a full disk or a closed pipe
  // there is a failure, and says why.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "zqx2csv: cannot write standard output: %s\n",
                 error != 0 ? zqx::platform::errorText(error).c_str() : "write error");
    std::exit(1);
  }
  if (zqx::platform::interruption() != 0) std::exit(zqx::platform::interruptedExitStatus());
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, before any file is opened: a signal from now on interrupts
  // the run as a run is interrupted, never by the default action.
  zqx::platform::catchInterruptions();
  zqx::platform::prepareStandardStreams();
  // Kept for the whole run: the control file's name points into it.
  static const std::vector<std::string> arguments = zqx::platform::commandLineArguments(argc, argv);
  const std::optional<std::string_view> controlFile = handleArguments(arguments);
  zqx2csv::setFloatingPointEnvironment();
#ifdef ZQX_PROGRAM_THREADS
  zqx2csv::setRunThreads(ZQX_PROGRAM_THREADS);  // fixed when built
#endif
  zqx2csv::runJob(controlFile);
}
