Piston flap 2 x 1: one generalized mode, normal velocity 1 on each panel
Hydrostatic coefficients 0: the flap has no waterplane
  -1   1  16      ISX ISY NPAN
  1      NEWMDS
  1      ISYM (symmetric in y)
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
  1.
0. 0. 0. 0. 0. 0. 0.
0. 0. 0. 0. 0. 0. 0.
0. 0. 0. 0. 0. 0. 0.
0. 0. 0. 0. 0. 0. 0.
0. 0. 0. 0. 0. 0. 0.
0. 0. 0. 0. 0. 0. 0.
0. 0. 0. 0. 0. 0. 0.
