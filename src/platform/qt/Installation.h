#pragma once

// Where the programs find what ships with them. Built, everything sits beside
// the programs (build/bin). Installed, the programs are in <prefix>/bin and
// their files in <prefix>/share/orvanta, found from the program's own folder
// so that any prefix works.

#include <QCoreApplication>
#include <QString>

#include <memory>

namespace orvanta {

// Help and version are text only: they must work where there is no display.
bool asksForTextOnly(int argc, char* argv[]);

// The application object of one of the programs: a windowless one for help
// and version, else one with windows that lives on when its last window
// hides. Named `program`, with the version and its desktop entry's name.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char* argv[], const QString& program,
                                                  const QString& desktopEntry);

// The files an installed add-on copies into a new user's program folder;
// empty when the programs are not installed.
QString shippedProgramFolder();

// A file shipped with the programs: beside them, else in the installed data
// folder; the path beside them when it is in neither.
QString shippedFile(const QString& name);

// A folder of the user's own for `program`: $XDG_DATA_HOME/program, by
// default ~/.local/share/program; on Windows %LOCALAPPDATA%\Orvanta for
// "orvanta", %LOCALAPPDATA%\Orvanta Host for "orvanta-host". Empty when
// there is no home folder.
QString userDataFolder(const QString& program);

}  // namespace orvanta
