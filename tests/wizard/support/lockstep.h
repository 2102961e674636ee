#pragma once
// Paces the convert page's run with the window: the run waits at the start
// of every page until the page has shown it (its FileStarted was handled,
// with whatever a test connected to it), so that a test can act between two
// pages. A run that is stopped or abandoned no longer waits.
class CPageConvert;

namespace lockstep {

// For the page's next run.
void Pace(CPageConvert* page);

}  // namespace lockstep
