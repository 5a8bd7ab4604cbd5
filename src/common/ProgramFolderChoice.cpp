/*
 * Picks a program's folder by looking for the catalogue, first beside the program and then in the
 * shipped folder; the user's folder is returned without a check that it exists.
 */
#include "common/ProgramFolderChoice.h"

#include "common/DataFiles.h"
#include "common/TextFile.h"

namespace orvanta {

std::string chooseProgramFolder(const std::string& applicationDir, const std::string& shippedFolder,
                                const std::string& userFolder) {
  if (fileExists(joinPath(applicationDir, kCatalogueFile))) return applicationDir;
  if (shippedFolder.empty() || !fileExists(joinPath(shippedFolder, kCatalogueFile))) return applicationDir;
  return userFolder;
}

}  // namespace orvanta
