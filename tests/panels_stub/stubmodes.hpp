// A test-local user routine NEWMODES in place of the user library, shared
// by the tests of this folder.
#pragma once

namespace zorva::test::stubmodes {

// Panel (within the body) whose evaluation fails with IERR = 3; 0 none.
inline int FAILPOS = 0;
// Calls made since the test last set it to 0.
inline int CALLS = 0;
// Shape of every generalized mode: 0 unit normal velocity and unit
// vertical displacement at every point; 1..6 a copy of that rigid mode
// (normal velocity and vertical displacement); -1 surge plus heave, which
// is neither even nor odd about the plane x = 0; -2 unit vertical
// displacement and the normal velocity 1 + ODDPART x + POSPART IPOS (x the
// point's first coordinate from the body origin): even up to a part odd in
// x, and with POSPART not 0 a value looked up by panel number.
inline int SHAPE = 0;
inline float ODDPART = 0.0f;
inline float POSPART = 0.0f;

}  // namespace zorva::test::stubmodes
