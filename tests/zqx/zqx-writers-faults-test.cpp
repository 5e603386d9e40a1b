// SPDX-License-Identifier: MIT
// The zqx writers (export, import, synth) from outside: a full disk, a
// reader that leaves, signals, kills and the temporary files they leave, the
// order of syncs and renames, and the permissions of a replaced file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/model-fixture.h"
#include "netcdf-fixture.h"
#include "support/process.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

#ifndef _WIN32
// A 1 MiB tmpfs: a disk that fills. Needs the right to mount (root).
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    // A failed mount is recorded instead of thrown, so the test can skip itself where it lacks the
    // right to mount.
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~SmallDisk() {
    // A detached unmount succeeds even while something still uses the disk. It has to come before
    // the folder around it is removed, which the test ensures by declaring the disk after the
    // TempDir, as locals are destroyed in reverse order.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same path a second time from its own destructor.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};
#endif

TEST(ZqxWritersFaults, AFullDiskEndsEveryWriterWithAMessageAndLeavesTheTargetAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "fills a 1 MiB tmpfs, which needs mount (Linux)";
#else
  TempDir dir;
  const SmallDisk disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
  // 3.2 MB of values: more than the disk holds.
  ASSERT_EQ(runZqx(dir, {"synth", "-o", "m.zqx", "--segments", "100", "--variables", "4", "--steps", "2000"}).exitStatus, 0);
  // The inputs are read from the roomy outer folder and the outputs go to the small disk, so it is
  // the writing that runs out of space.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool needsNetcdf;
  };
  const Case cases[] = {
      {"CSV export", {"export", "m.zqx", "-o", "disk/out"}, false},
      {"netCDF-4 export", {"export", "m.zqx", "--netcdf", "-o", "disk/out"}, true},
      {"classic netCDF export", {"export", "m.zqx", "--netcdf", "--classic", "-o", "disk/out"}, true},
      {"synth", {"synth", "-o", "disk/out", "--segments", "100", "--variables", "4", "--steps", "2000"}, false},
      {"CSV import", {"import", "m.csv", "-o", "disk/out"}, false},
      {"netCDF import", {"import", "m.nc", "-o", "disk/out"}, true},
  };
  // Both import cases need these inputs, so they are made before the loop; the netCDF one can be
  // made only by a build that has netCDF.
  ASSERT_EQ(runZqx(dir, {"export", "m.zqx", "-o", "m.csv"}).exitStatus, 0);
  const bool netcdf = netcdfBuiltIn();
  if (netcdf) {
    ASSERT_EQ(runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "m.nc"}).exitStatus, 0);
  }
  for (const Case& c : cases) {
    if (c.needsNetcdf && !netcdf) continue;
    SCOPED_TRACE(c.name);
    // Written anew for each case, so that a writer that touched the target before its own file was
    // complete would be caught.
    writeFile(dir / "disk" / "out", "the old file\n");
    const ProgramResult result = runZqx(dir, c.arguments);
    EXPECT_EQ(result.exitStatus, 1) << result.err;  // not a signal (139: SIGSEGV at exit)
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir / "disk" / "out"), "the old file\n");
    // The unfinished temporary file must be gone as well; left behind, it would also take up the
    // space that the next case starts with.
    EXPECT_EQ(folderEntries(dir / "disk"), std::vector<std::string>{"out"});
  }
#endif
}

// Standard output on /dev/full: every command that writes there says it could not.
TEST(ZqxWritersFaults, EveryCommandFailsWhenItsStandardOutputCannotBeWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "sends standard output to /dev/full, a Linux device, through /bin/sh";
#else
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 2, 4);
  // The check and report commands below read this control file.
  ASSERT_EQ(runZqx(dir, {"ctl", "-m", "m.zqx", "-v", "1", "-s", "1-3", "-o", "run.ctl"}).exitStatus, 0);
  // Both ways to the full device are covered: standard output redirected there, and /dev/full
  // named after -o. Short texts such as the --version answer matter because they can wait in a
  // buffer until the program ends, so the error may show only at the last flush.
  const std::vector<std::vector<std::string>> commands = {
      {"--version"},  {"--help"},          {"info", "m.zqx"},         {"info", "--help"},
      {"check", "run.ctl"}, {"check", "--help"}, {"export", "m.zqx"},  {"export", "--help"},
      {"export", "m.zqx", "-o", "/dev/full"}, {"import", "--help"}, {"synth", "--help"}, {"ctl", "--help"},
      {"ctl", "-m", "m.zqx", "-v", "1", "-s", "1-3", "-o", "-"},
      {"ctl", "-m", "m.zqx", "-v", "1", "-s", "1-3", "-o", "/dev/full"},
      {"report", "run.ctl", "-o", "-"}, {"report", "run.ctl", "-o", "/dev/full"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + (command.size() > 1 ? command[1] : ""));
    // The shell opens /dev/full and then exec puts the tool in its place, so the status is the
    // tool's own. Writing to that device fails with ENOSPC, hence the message about space.
    const ProgramResult result =
        runProgram("/bin/sh", {"-c", "exec " + shellCommand(ZQX_TOOL_EXE, command) + " >/dev/full"}, dir.path());
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
  }
  // zqx2csv's own answers too.
  for (const char* argument : {"--version", "--help"}) {
    SCOPED_TRACE(argument);
    const ProgramResult result =
        runProgram("/bin/sh", {"-c", "exec " + shellCommand(ZQX2CSV_PROGRAM, {argument}) + " >/dev/full"}, dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "zqx2csv: cannot write standard output: No space left on device\n");
  }
#endif
}

#ifndef _WIN32
// The process of a command started in the background, for signals and kills.
class Background {
 public:
  Background(const TempDir& dir, const std::vector<std::string>& arguments) {
    // The child moves to the folder, points its three standard streams at /dev/null and becomes
    // the tool. No shell stands between, so a signal sent to this pid reaches the tool itself.
    pid_ = fork();
    if (pid_ == 0) {
      // _exit leaves at once, without running the exit handlers or flushing the buffers that the
      // child copied from the test program.
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      // Opened for reading and writing because the one descriptor serves as input and as both
      // outputs.
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execProgram(ZQX_TOOL_EXE, arguments);
    }
  }
  ~Background() {
    // When an assertion leaves the test early, this still ends and reaps the child. The check
    // matters: pid_ is -1 after waitFor or a failed fork, and kill with -1 signals every process
    // the user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitFor();
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  pid_t pid() const { return pid_; }
  // The exit status, or 128 + the signal that ended it.
  int waitFor() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the pid may be given to another process, so it is forgotten here and the
    // destructor will not kill it.
    pid_ = -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
};

// Waits until a file whose name starts with `prefix` appears in the folder.
bool appears(const fs::path& folder, const std::string& prefix) {
  // At most 3000 looks with 5 ms between them, so about 15 seconds or more before it gives up. A
  // file that comes and goes between two looks is missed, so the writers watched here need to run
  // for a while.
  for (int i = 0; i < 3000; ++i) {
    for (const std::string& name : folderEntries(folder)) {
      if (name.starts_with(prefix)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// 2000 x 8 values of 4 bytes over 100000 steps come to 6.4 GB, enough for the writer to be still
// at work when the signal arrives.
const std::vector<std::string> LongSynth = {"synth", "-o", "out.zqx", "--segments", "2000", "--variables", "8",
                                            "--steps", "100000"};
#endif

TEST(ZqxWritersFaults, AnInterruptedWriterRemovesItsTemporaryFilesAndEndsAsTheSignalWould) {
#ifdef _WIN32
  GTEST_SKIP() << "sends SIGINT, SIGTERM and SIGHUP to forked writers (fork, kill)";
#else
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // The temporary file stands beside the target, and its name is a dot, the target's name and
    // ".partial-" with an ending that differs.
    std::string temporaryPrefix;
  };
  TempDir dir;
  // 6.4 million values, so that the CSV export also runs long enough to be interrupted.
  writeFixture(dir / "m.zqx", 2000, 8, 400);
  // The CSV export writes to out.zqx as well, so the same checks serve both cases.
  const Case cases[] = {
      {"synth", LongSynth, ".out.zqx.partial-"},
      {"CSV export", {"export", "m.zqx", "-o", "out.zqx"}, ".out.zqx.partial-"},
  };
  for (const Case& c : cases) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signalNumber));
      writeFile(dir / "out.zqx", "the old file\n");
      Background writer(dir, c.arguments);
      // The signal has to wait for the temporary file: sent earlier, it could end the writer
      // before there was anything to remove, and the test would prove nothing.
      ASSERT_TRUE(appears(dir.path(), c.temporaryPrefix));
      ::kill(writer.pid(), signalNumber);
      // SIGINT, for example, is signal 2 and gives 130.
      EXPECT_EQ(writer.waitFor(), 128 + signalNumber);
      EXPECT_EQ(readFile(dir / "out.zqx"), "the old file\n");
      // The hidden temporary file would be listed here too, so this shows that it was removed.
      EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"m.zqx", "out.zqx"}));
    }
  }
#endif
}

TEST(ZqxWritersFaults, TheNextWriterOfANameRemovesWhatKilledWritersLeftButNotWhatLiveOnesHold) {
#ifdef _WIN32
  GTEST_SKIP() << "kills forked writers (fork, SIGKILL)";
#else
  TempDir dir;
  writeFixture(dir / "m.zqx", 2000, 8, 400);
  // Two writers killed: each leaves its temporary file (the second already removed the first's).
  for (const std::vector<std::string>& arguments :
       {LongSynth, std::vector<std::string>{"export", "m.zqx", "-o", "out.zqx"}}) {
    // SIGKILL cannot be caught, so unlike the signals of the previous test it gives the writer no
    // chance to remove its file.
    Background writer(dir, arguments);
    ASSERT_TRUE(appears(dir.path(), ".out.zqx.partial-"));
    ::kill(writer.pid(), SIGKILL);
    // Waiting for the end also means that the killed writer's descriptors are closed and its locks
    // released, which is what sets its file apart from a live one.
    writer.waitFor();
  }
  // A live writer's temporary file, held as the ZQX writer holds it; and one of another name.
  writeFile(dir / ".out.zqx.partial-1", "live");
  const int held = ::open((dir / ".out.zqx.partial-1").c_str(), O_RDONLY);
  // The lock belongs to this open descriptor and lasts until it is closed at the end of the test,
  // so the next writer cannot take it and has to treat the file as in use. An flock does not need
  // the file to be open for writing.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  writeFile(dir / ".other.zqx.partial-2", "another name's");
  std::size_t abandoned = 0;
  // Checks the setting before the run: one file left by a killed writer and the locked one.
  for (const std::string& name : folderEntries(dir.path())) abandoned += name.starts_with(".out.zqx.partial-") ? 1u : 0u;
  EXPECT_EQ(abandoned, 2u) << ::testing::PrintToString(folderEntries(dir.path()));

  const ProgramResult result = runZqx(dir, {"synth", "-o", "out.zqx", "--segments", "2", "--variables", "1", "--steps", "3"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Only the unlocked leftover of the same target is gone; the locked file and the one that
  // belongs to other.zqx remain.
  EXPECT_EQ(folderEntries(dir.path()),
            (std::vector<std::string>{".other.zqx.partial-2", ".out.zqx.partial-1", "m.zqx", "out.zqx"}));
  ::close(held);
#endif
}

TEST(ZqxWritersFaults, AReaderThatLeavesIsReportedAndNothingIsLeftInTheTemporaryFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "a bash pipeline whose reader (head) leaves: SIGPIPE and EPIPE";
#else
  TempDir dir;
  fs::create_directory(dir / "tmp");
  // 240000 values make a table far larger than a pipe holds, so export is still writing when head
  // has gone.
  writeFixture(dir / "m.zqx", 200, 4, 300);
  struct Case {
    const char* name;
    bool netcdf;
  };
  const Case cases[] = {{"CSV", false}, {"netCDF", true}};
  for (const Case& c : cases) {
    if (c.netcdf && !netcdfBuiltIn()) continue;
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"export", "m.zqx"};
    // "-o -" sends the netCDF file to standard output, and so into the same pipe.
    if (c.netcdf) arguments.insert(arguments.end(), {"--netcdf", "-o", "-"});
    // TMPDIR is set for the tool alone and points to the empty folder, where leftovers are easy to
    // see. Bash is needed for PIPESTATUS: its first entry is the status of the tool, while the
    // pipeline's own status would be that of head.
    const ProgramResult result = runProgram(
        "/bin/bash",
        {"-c", "TMPDIR=tmp " + shellCommand(ZQX_TOOL_EXE, arguments) + " | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}"},
        dir.path());
    // Status 1 means that the tool saw the failed write and reported it; a death by SIGPIPE would
    // give 141, that is 128 + 13.
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.err, "zqx export: cannot write standard output: Broken pipe\n");
    EXPECT_TRUE(folderEntries(dir / "tmp").empty());
  }
#endif
}

// The sync of the complete file comes before the rename that gives it its
// name, and the sync of the folder after it.
TEST(ZqxWritersFaults, EachWriterSyncsTheFileBeforeTheRenameAndTheFolderAfter) {
#ifdef _WIN32
  GTEST_SKIP() << "traces the system calls with strace";
#else
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtime does not work under strace's ptrace";
#endif
  REQUIRE_PROGRAM("/usr/bin/strace");
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 2, 4);
  ASSERT_EQ(runZqx(dir, {"export", "m.zqx", "-o", "m.csv"}).exitStatus, 0);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool needsNetcdf;
  };
  const Case cases[] = {
      {"synth", {"synth", "-o", "out", "--segments", "2", "--variables", "1", "--steps", "3"}, false},
      {"import", {"import", "m.csv", "-o", "out"}, false},
      {"CSV export", {"export", "m.zqx", "-o", "out"}, false},
      {"netCDF export", {"export", "m.zqx", "--netcdf", "-o", "out"}, true},
      {"ctl", {"ctl", "-m", "m.zqx", "-v", "1", "-s", "1-3", "-o", "out"}, false},
  };
  for (const Case& c : cases) {
    if (c.needsNetcdf && !netcdfBuiltIn()) continue;
    SCOPED_TRACE(c.name);
    // Takes away the output of the case before, so each writer creates the name afresh.
    fs::remove(dir / "out");
    // -f also follows threads and child processes, and -qq keeps strace's own notices out. The
    // links are traced with the renames because a link can also give a finished file its name.
    std::vector<std::string> arguments = {"-f", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat",
                                          "-o", "trace.txt"};
    // Under a cross build's emulator, strace follows the emulator, whose calls
    // are the program's own.
    const std::vector<std::string> command = commandWords(ZQX_TOOL_EXE, c.arguments);
    arguments.insert(arguments.end(), command.begin(), command.end());
    const ProgramResult result = runProgram("/usr/bin/strace", arguments, dir.path());
    // strace ends with the status of the program it ran, so this checks the writer itself.
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string trace = readFile(dir / "trace.txt");
    // The quotes on both sides make this match the exact name: a temporary name such as
    // ".out.partial-" has other characters next to them. The command line is not in the trace, as
    // only syncs, renames and links are recorded.
    const std::size_t rename = trace.find("\"out\"");  // the rename to the final name
    ASSERT_NE(rename, std::string::npos) << trace;
    // Searches backwards from the rename for a sync that came earlier. The text "fsync(" does not
    // occur inside "fdatasync(", so only a full fsync counts here and in the search after the
    // rename.
    const std::size_t fileSync = trace.rfind("fsync(", rename);
    EXPECT_NE(fileSync, std::string::npos) << "no sync before the rename:\n" << trace;
    EXPECT_NE(trace.find("fsync(", rename), std::string::npos) << "no sync of the folder after the rename:\n" << trace;
  }
#endif
}

TEST(ZqxWritersFaults, AReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits: Windows keeps only a read-only attribute";
#else
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 2, 4);
  const std::vector<std::vector<std::string>> commands = {
      {"export", "m.zqx", "-o", "out"},
      {"synth", "-o", "out", "--segments", "2", "--variables", "1", "--steps", "3"},
  };
  for (const auto& command : commands) {
    // 0444 shows that a read-only file can be replaced, since a rename needs the right to write to
    // the folder, not to the file. 0664 is wider than a common umask of 022 lets a new file be, so
    // the writer has to set the mode itself.
    for (const fs::perms mode : {fs::perms(0444), fs::perms(0600), fs::perms(0664)}) {
      // The mode appears in decimal in the trace: 0444 is shown as 292.
      SCOPED_TRACE(command[0] + " over mode " + std::to_string(static_cast<int>(mode)));
      writeFile(dir / "out", "old");
      fs::permissions(dir / "out", mode);
      const ProgramResult result = runZqx(dir, command);
      ASSERT_EQ(result.exitStatus, 0) << result.err;
      // Makes sure the file really was replaced, as an untouched one would keep its mode too.
      EXPECT_NE(readFile(dir / "out"), "old");
      EXPECT_EQ(fs::status(dir / "out").permissions() & fs::perms::mask, mode);
      // Makes the file writable again; otherwise the next writeFile could not open the 0444 one,
      // unless the test runs as root.
      fs::permissions(dir / "out", fs::perms(0644));
    }
  }
#endif
}

// /dev/stdout, a link to the pipe here, is written in place as standard
// output is: by export, and by ctl, which never takes it for an existing file.
TEST(ZqxWritersFaults, DevStdoutToAPipeIsWrittenLikeStandardOutput) {
#ifdef _WIN32
  GTEST_SKIP() << "names /dev/stdout, a POSIX device path";
#else
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 2, 4);
  const std::vector<std::vector<std::string>> commands = {
      {"export", "m.zqx"},
      {"ctl", "-m", "m.zqx", "-v", "1", "-s", "1-3"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    // The two runs differ only in how they name standard output, so their bytes must agree.
    std::vector<std::string> toDash = command, toDevice = command;
    toDash.insert(toDash.end(), {"-o", "-"});
    toDevice.insert(toDevice.end(), {"-o", "/dev/stdout"});
    const ProgramResult dash = runZqx(dir, toDash);
    ASSERT_EQ(dash.exitStatus, 0) << dash.err;
    const ProgramResult named = runZqx(dir, toDevice);
    ASSERT_EQ(named.exitStatus, 0) << named.err;
    EXPECT_EQ(named.out, dash.out);
    // Two empty outputs would also be equal, so this rules them out.
    EXPECT_FALSE(named.out.empty());
  }
  // ctl must not have put its result in a file of this name in the working folder instead.
  EXPECT_FALSE(fs::exists(dir / "ZQX2CSV.CTL"));
#endif
}

// A FIFO that no process reads: every writer says so at once, as zqx2csv
// does, instead of waiting for a reader that never comes.
TEST(ZqxWritersFaults, AFifoWithoutAReaderIsRefusedAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "makes a FIFO, a POSIX file kind";
#else
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 2, 4);
  ASSERT_EQ(runZqx(dir, {"ctl", "-m", "m.zqx", "-v", "1", "-s", "1-3", "-o", "run.ctl"}).exitStatus, 0);
  // Opening a FIFO for writing normally blocks until a process opens it for reading, and none does
  // here. The writers therefore need an open that returns at once with an error.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::vector<std::vector<std::string>> commands = {
      {"export", "m.zqx", "-o", "fifo"},
      {"report", "run.ctl", "-o", "fifo"},
      {"ctl", "-m", "m.zqx", "-v", "1", "-s", "1-3", "-o", "fifo"},
  };
  // The netCDF export is added only where the build has it; elsewhere it would fail with another
  // message.
  if (netcdfBuiltIn()) commands.push_back({"export", "m.zqx", "--netcdf", "-o", "fifo"});
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
    // timeout ends a command that hangs after 60 seconds, so a blocked open fails this test
    // instead of stopping the whole run.
    const ProgramResult result =
        runProgram("/bin/sh", {"-c", "exec timeout 60 " + shellCommand(ZQX_TOOL_EXE, command)}, dir.path());
    EXPECT_EQ(result.exitStatus, 1) << result.err;  // 124 when it waited for the reader
    EXPECT_NE(result.err.find("fifo: No process is reading the pipe."), std::string::npos) << result.err;
  }
#endif
}

}  // namespace
