// The shared library has no code of its own: it is frc_core linked whole, with only the six
// functions of the public header exported. Loading and unloading it does no work.
