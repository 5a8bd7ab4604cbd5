#pragma once

// Keys a person asked for just now (a Display pressed): they go at once,
// whatever was typed a moment before. Tests that drive a window as a person
// does activate it with this.

#include "services/Services.h"

namespace orvanta::testing {

inline const UserRequest* pressed() {
  static const UserRequest request{[](const std::string&) {}, [] { return true; }};
  return &request;
}

}  // namespace orvanta::testing
