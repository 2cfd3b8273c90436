#pragma once

class QApplication;

// Runs the start-up sequence and then the application's event loop; returns the exit code.
int RunPelvarion(QApplication& app);
