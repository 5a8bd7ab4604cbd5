#pragma once

// The windows were laid out in twips (1/1440 inch) at 15 twips to the pixel.

namespace orvanta {

constexpr int twips(int value) { return value / 15; }

}  // namespace orvanta
