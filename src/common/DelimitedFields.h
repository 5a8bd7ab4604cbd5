#pragma once

// Comma-delimited fields, the way the settings and tracked-station files are
// read: a field runs to the next comma or the end of its line; leading blanks
// are skipped; a field that begins with a double quote runs to the closing
// double quote (not part of the field, nor is anything after it up to the
// next comma). Inside quotes a comma is part of the field, and two double
// quotes stand for one.

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

std::vector<std::string> readDelimitedFields(const std::vector<std::string>& lines);

// A field as written so that it reads back as itself: plain when that reads
// back (no comma, no leading blank or double quote), else in double quotes
// with its double quotes doubled.
std::string writeDelimitedField(std::string_view field);

// The field always in double quotes, its double quotes doubled.
std::string quotedField(std::string_view field);

}  // namespace orvanta
