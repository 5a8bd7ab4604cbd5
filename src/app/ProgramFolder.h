#pragma once

// Where the add-on keeps its files. Run from a folder that holds its
// catalogue (a build tree, a copied folder), it uses that folder, as it
// always has. Installed, its programs live in a folder it may not write, so
// it keeps a folder of the user's own, filled from the shipped files on first
// start; everything it reads and writes is there from then on.

#include "common/ProgramFolderChoice.h"

#include <optional>
#include <string>

namespace orvanta {

// Brings `userFolder` up to date with the files of `shippedFolder`, creating
// it first if need be. A file the user lacks is copied. A file the user has
// is replaced only where it is still the copy a release shipped (kept in
// ".shipped" for the comparison), so an edited macro is never overwritten.
// The catalogue is never replaced: the rows a new release brings are added
// at its end (catalogueWithNewRows). Nothing, or the problem in words.
std::optional<std::string> prepareProgramFolder(const std::string& shippedFolder, const std::string& userFolder);

// What the add-on says when no station host answers: `problem`, then the
// command that starts the host from where the add-on runs. `hostBeside` is
// the host program next to the add-on (a build tree, a copied folder), or
// empty when the host is on the PATH.
std::string hostNotRunningMessage(const std::string& problem, const std::string& hostBeside, bool localLink);

}  // namespace orvanta
