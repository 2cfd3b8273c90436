#pragma once

// Installs the window of every tool that has one into the launcher's table. The program calls it
// once at start; the typing robot calls it too, so that each new tool is exercised as soon as the
// program can open it.
void RegisterAllTools();
