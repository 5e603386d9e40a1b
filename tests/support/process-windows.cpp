// SPDX-License-Identifier: MIT
// Test support on Windows: a program started with CreateProcessW, its standard
// streams on pipes served by threads; names and arguments UTF-8 in our code,
// UTF-16 at the calls.
#ifdef _WIN32
#include "support/process.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

namespace zqxtest {

namespace {

// Runs a child program to its end, with its three standard streams on pipes, and collects its
// output and exit status. The program and its arguments are joined into one quoted UTF-16 command
// line, and each pipe leaves just the child's end inheritable. Once the child has started, three
// threads serve the pipes while the calling thread waits for the process, so a full pipe cannot
// stall either side. The threads are joined before the result they fill is returned.
std::wstring wide(const std::string& text) {
  // MultiByteToWideChar fails on a length of zero, so an empty argument must return before the
  // size check takes it for bad UTF-8.
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  if (size <= 0) throw std::runtime_error("not UTF-8: " + text);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

// One argument quoted so that the C runtime's parser gives it back unchanged:
// backslashes are literal except before a quote, where they are doubled.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
  // An empty argument needs the quotes too; without them it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // One backslash before a quote becomes three: two stand for the backslash, the third escapes
      // the quote.
      line.append(2 * backslashes + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  // Trailing backslashes are doubled because the closing quote follows: "my dir\" ends in two, or
  // the last would escape that quote.
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A pipe whose child end is inherited and whose parent end is not.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe makePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  // If the child inherited the write end of its own input, it would never see the end of that
  // input.
  SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

// Owns and closes the handle. The loop ends when ReadFile fails, which happens once every write
// end of the pipe is closed.
void readAll(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
  CloseHandle(from);
}

}  // namespace

namespace {

// Runs the program with `input` on a pipe as its standard input, or, when
// `childInput` is given, with that handle as its standard input.
ProgramResult runWith(const std::string& executable, const std::vector<std::string>& arguments,
                      const std::filesystem::path& workingDirectory, const std::string& input, int timeoutSeconds,
                      const HANDLE* childInput) {
  std::filesystem::path program(executable);
  if (program.extension().empty()) program += ".exe";
  std::wstring line;
  appendQuoted(line, program.wstring());
  for (const auto& argument : arguments) {
    line += L' ';
    appendQuoted(line, wide(argument));
  }
  Pipe in = makePipe(true), out = makePipe(false), err = makePipe(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput != nullptr ? *childInput : in.read;
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  PROCESS_INFORMATION process{};
  const std::wstring directory = workingDirectory.wstring();
  // Under Wine, with other test programs starting at the same moment, a start
  // has now and then failed; the program never ran, so it is started again. A
  // program or folder that is not there is not.
  const std::wstring programName = program.wstring();
  BOOL started = FALSE;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(200u << (attempt - 1));
    started = CreateProcessW(programName.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             directory.c_str(), &startup, &process);
    if (started) break;
    startError = GetLastError();
    if (startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND || startError == ERROR_DIRECTORY)
      break;
  }
  CloseHandle(in.read);
  CloseHandle(out.write);
  CloseHandle(err.write);
  ProgramResult result;
  if (!started) {
    CloseHandle(in.write);
    CloseHandle(out.read);
    CloseHandle(err.read);
    result.exitStatus = 127;
    result.err = "CreateProcessW failed with error " + std::to_string(startError);
    return result;
  }
  std::thread feeder([&] {
    std::size_t written = 0;
    while (written < input.size()) {
      DWORD put = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 1 << 20));
      if (!WriteFile(in.write, input.data() + written, chunk, &put, nullptr)) break;
      written += put;
    }
    CloseHandle(in.write);
  });
  std::thread outReader(readAll, out.read, std::ref(result.out));
  std::thread errReader(readAll, err.read, std::ref(result.err));
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000u) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 128 + 9);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  result.exitStatus = static_cast<int>(status);
  feeder.join();
  outReader.join();
  errReader.join();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace

ProgramResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, const std::string& input,
                         int timeoutSeconds, bool errorOnTerminal) {
  if (errorOnTerminal) throw std::runtime_error("no pseudo-terminal on Windows");
  return runWith(executable, arguments, workingDirectory, input, timeoutSeconds, nullptr);
}

ProgramResult runWithoutReadableInput(const std::string& executable, const std::vector<std::string>& arguments,
                                      const std::filesystem::path& workingDirectory, UnreadableInput kind) {
  HANDLE handle = nullptr;
  switch (kind) {
    case UnreadableInput::Invalid:
      handle = INVALID_HANDLE_VALUE;
      break;
    case UnreadableInput::WriteOnly: {
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      const std::filesystem::path file = workingDirectory / "write-only-input";
      handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileW");
      break;
    }
  }
  ProgramResult result = runWith(executable, arguments, workingDirectory, "", 120, &handle);
  if (kind == UnreadableInput::WriteOnly) {
    CloseHandle(handle);
    std::filesystem::remove(workingDirectory / "write-only-input");
  }
  return result;
}

bool terminalsAvailable() { return false; }

int processId() { return static_cast<int>(GetCurrentProcessId()); }

std::vector<std::string> commandWords(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{executable};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

}  // namespace zqxtest
#endif
