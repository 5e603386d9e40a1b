// SPDX-License-Identifier: MIT
// zqx: inspect, import, export and synthesise ZQX model-output files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "command-line.h"
#include "commands.h"
#include "platform/console.h"
#include "platform/interruptions.h"
#include "process-end.h"
#include "records/channels.h"
#include "run/run-end.h"

namespace {

constexpr const char* Usage =
    "Usage: zqx COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  info FILE                      counts, times and the numbered variables of a ZQX file\n"
#ifdef ZQX_NETCDF_ABSENT
    "  import INPUT -o FILE           build a ZQX file from a CSV table (time,segment,NAME1,...)\n"
    "                                 or from standard input ('-')\n"
    "  export FILE [-o OUT]           write a ZQX file, or a subset, as that CSV table\n"
#else
    "  import INPUT -o FILE           build a ZQX file from a CSV table (time,segment,NAME1,...),\n"
    "                                 from standard input ('-'), or from a CF netCDF file\n"
    "  export FILE [-o OUT]           write a ZQX file, or a subset, as that CSV table,\n"
    "                                 or as CF netCDF with --netcdf\n"
#endif
    "  synth -o FILE --segments S --variables V --steps N [--seed K]\n"
    "                                 write a synthetic model output\n"
    "  ctl -m FILE -v VARS -s SEGS [-z ZONES --volume VAR] [-o CTL]\n"
    "                                 write a control file for zqx2csv\n"
    "  check [CTL]                    report every problem a control file would meet\n"
    "  report [CTL] [-o FILE]         an HTML page of a run's series, zone averages and\n"
    "                                 statistics (or: report MODEL -v VARS -s SEGS ...)\n"
    "  compare [CTL] --observed FILE  statistics of a run against measurements (or:\n"
    "                                 compare CTL_A CTL_B, a run against a run)\n"
    "  workbook [CTL] [-o FILE.xlsx]  a finished run as one spreadsheet workbook\n"
    "\n"
    "'zqx COMMAND --help' describes a command; 'zqx --version' shows the version.\n";

struct Command {
  std::string_view name;
  int (*run)(std::span<const std::string>);
};

constexpr Command Commands[] = {
    {"info", zqxtool::runInfo},
    {"import", zqxtool::runImport},
    {"export", zqxtool::runExport},
    {"synth", zqxtool::runSynth},
    {"ctl", zqxtool::runCtl},
    {"check", zqxtool::runCheck},
    {"report", zqxtool::runReport},
    {"compare", zqxtool::runCompare},
    {"workbook", zqxtool::runWorkbook},
};

int runCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::cerr << Usage;
    return 2;
  }
  const std::string& name = arguments[0];
#ifdef _WIN32
  const bool windowsHelp = name == "/?";
#else
  const bool windowsHelp = false;
#endif
  if (name == "--help" || name == "-h" || name == "help" || windowsHelp) {
    std::cout << Usage;
    return 0;
  }
  if (name == "--version") {
    std::cout << "zqx " ZQX_VERSION "\n";
    return 0;
  }
  for (const Command& command : Commands) {
    if (command.name != name) continue;
    try {
      return command.run(std::span<const std::string>(arguments).subspan(1));
    } catch (const zqxtool::UsageError& error) {
      std::cerr << "zqx " << name << ": " << error.what() << "\nTry 'zqx " << name << " --help'.\n";
      return 2;
    } catch (const std::bad_alloc&) {
      // Storage refused on any of the command's threads: a plain sentence, and
      // the atomic writers leave no output behind.
      std::cerr << "zqx " << name << ": not enough memory for this command\n";
      return 1;
    } catch (const std::exception& error) {
      std::cerr << "zqx " << name << ": " << error.what() << "\n";
      return 1;
    }
  }
  std::cerr << "zqx: unknown command '" << name << "'\n" << Usage;
  return 2;
}

// Whatever a command wrote to standard output must have reached it: a full
// disk or a closed pipe there is a failure, not a success.
// (A command that failed has said why already.)
int checkStandardOutput(int status, const std::vector<std::string>& arguments) {
  if (status != 0) return status;
  // Cleared so that an older error is not reported as the cause.
  errno = 0;
  // std::cout goes first, because its text may pass through the buffer of stdout that is flushed
  // next.
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  // The stream states also remember earlier failures, even when the last flush succeeds. errno may
  // then be 0, and the message falls back to "write error".
  if (flushed && !std::ferror(stdout) && std::cout.good()) return status;
  const std::string who = arguments.empty() || arguments[0].starts_with("-") ? "zqx" : "zqx " + arguments[0];
  std::cerr << who << ": cannot write standard output: " << (error != 0 ? std::strerror(error) : "write error") << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, before any file is opened or created.
  zqx::platform::removeTemporariesOnInterruption();
  zqx::platform::prepareStandardStreams();
  // A failure in zqx2csv's own parts that no command takes up ends the
  // process with zqx2csv's error report, the channel table's files completed.
  const zqx2csv::RunEnd programEnd(&zqx2csv::channelFiles());
  const std::vector<std::string> arguments = zqx::platform::commandLineArguments(argc, argv);
  const int status = checkStandardOutput(runCommand(arguments), arguments);
  zqxtool::endProcess(status);
}
