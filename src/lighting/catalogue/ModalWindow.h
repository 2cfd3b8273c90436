#pragma once

// The catalogue's two helper windows are tool windows shown modal over it: the caller fills them,
// loads them and waits here until the user closes them (scripted in tests as the modal window
// `name`, whose handler finds the loaded window in the call).

#include <QString>

class ToolForm;

void RunModalWindow(ToolForm& window, const QString& name);
