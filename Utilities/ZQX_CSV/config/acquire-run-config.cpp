// Obtaining the run configuration: from ZQX2CSV.CTL, from a control file the
// user names, or from the console dialogue.
#include "config/acquire-run-config.h"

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

}  // namespace

RunConfig acquireRunConfig() {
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
