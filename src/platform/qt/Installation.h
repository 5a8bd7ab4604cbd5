#pragma once

// Where the programs find what ships with them. Built, everything sits beside
// the programs (build/bin). Installed, the programs are in <prefix>/bin and
// their files in <prefix>/share/orvanta, found from the program's own folder
// so that any prefix works.

#include <QString>

namespace orvanta {

// Help and version are text only: they must work where there is no display.
bool asksForTextOnly(int argc, char* argv[]);

// The files an installed add-on copies into a new user's program folder;
// empty when the programs are not installed.
QString shippedProgramFolder();

// A file shipped with the programs: beside them, else in the installed data
// folder; the path beside them when it is in neither.
QString shippedFile(const QString& name);

// A folder of the user's own for `program`: $XDG_DATA_HOME/program, by
// default ~/.local/share/program; empty when there is no home folder.
QString userDataFolder(const QString& program);

}  // namespace orvanta
