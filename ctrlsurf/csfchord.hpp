// The one promise the control-surface checks make on curved outlines and
// waterlines: a curve may be cut into chords as coarse as ten to a circle.
// Every tolerance that lets chords of one curve meet, cut in different
// places, is derived from this turn.
#pragma once

namespace zorva {

// The most one chord of a smooth curve turns over its length (radians):
// ten chords to a circle.
inline constexpr double CHORDTURN = 0.62831853071795865;

}  // namespace zorva
