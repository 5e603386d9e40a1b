// SPDX-License-Identifier: MIT
// Obtaining the run configuration: from ZQX2CSV.CTL, from a control file the
// user names, or from the console dialogue.
#include "config/acquire-run-config.h"

#include <algorithm>
#include <string_view>

#include "config/config-values.h"
#include "config/control-file-format.h"
#include "config/control-file.h"
#include "config/setup-dialogue.h"
#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/io-error.h"

namespace zqx2csv {

namespace {

void say(std::string_view message) { writeFreeForm(ConsoleOutputChannel, {message}); }

RunConfig readFoundControlFile() {
  say("Control File Found: Begin Processing of ZQXFile");
  return readControlFile();
}

// The console shows a name the way the prompt's text value holds it: blanks
// complete it to the field's width.
std::string_view asShownName(std::string_view name, NameField& shown) {
  if (name.size() >= shown.size()) return name;
  shown = blankNameField();
  std::copy(name.begin(), name.end(), shown.begin());
  return asText(shown);
}

}  // namespace

RunConfig acquireRunConfig(std::optional<std::string_view> namedControlFile) {
  if (namedControlFile) {
    if (!openChannelWithStatus(ControlFileChannel, *namedControlFile, OpenStatus::Old, ChannelUse::Input).opened()) {
      NameField shown;
      writeFreeForm(ConsoleOutputChannel, {"Error Opening Control File: ", asShownName(*namedControlFile, shown)});
      stopRun(1);
    }
    return readFoundControlFile();
  }
  // Whatever keeps ZQX2CSV.CTL from opening, the run goes on as if it were absent.
  if (openChannelWithStatus(ControlFileChannel, ControlFileName, OpenStatus::Old, ChannelUse::Input).opened())
    return readFoundControlFile();

  say("Would You Like to Read Previously Created Control File (Y or N)");
  if (!isYes(readAnswerValue(ConsoleInputChannel))) {
    say("User Will Be Prompted for Information");
    return runSetupDialogue();
  }

  say("Enter Control File Name");
  const NameField typedName = readTextValue(ConsoleInputChannel);
  if (!openChannelWithStatus(ControlFileChannel, asText(typedName), OpenStatus::Old, ChannelUse::Input).opened()) {
    writeFreeForm(ConsoleOutputChannel, {"Error Opening Control File: ", asText(typedName)});
    stopRun(1);
  }
  return readFoundControlFile();
}

}  // namespace zqx2csv
