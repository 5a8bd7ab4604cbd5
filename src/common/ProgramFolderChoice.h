#pragma once

// Which folder a program of Orvanta keeps its files in: the folder it runs
// from when that holds the shipped catalogue (a build tree, a copied folder)
// or nothing is shipped; else, installed, a folder of the user's own.

#include <string>

namespace orvanta {

// `applicationDir` when the catalogue sits beside the program or nothing is
// shipped; else `userFolder`.
std::string chooseProgramFolder(const std::string& applicationDir, const std::string& shippedFolder,
                                const std::string& userFolder);

}  // namespace orvanta
