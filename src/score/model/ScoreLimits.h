#pragma once

// What the score's structure can hold: a voice key keeps the staff of its
// part and the voice of its staff in four bits each, so a part has at most 16
// staves and a staff at most 16 voices. Whatever adds staves or voices (the
// editing operations, dialogs, templates) stops at these.
namespace CvLimits {

constexpr int MaxStavesPerPart = 16;
constexpr int MaxVoicesPerStaff = 16;

} // namespace CvLimits
