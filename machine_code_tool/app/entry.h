#pragma once

// Prepares the GUI library for the release form of the program: assertion reports off, log level
// Info (debug and trace messages dropped). Called by the process entry before wxEntry.
void PrepareReleaseRun();
