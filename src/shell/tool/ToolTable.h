#pragma once

#include "shell/core/Settings.h"

// The twenty-three tools behind the launcher's buttons. Each tool library registers its window
// here; a tool whose window is not registered opens as a bare frame with its design caption.

#include <QString>
#include <functional>
#include <vector>

class ToolForm;

struct ToolEntry {
    int index = 0;                     // 1 to 23: button index, help anchor
    QString formName;                  // "Salinite"
    QString caption;                   // button caption "Salinité"
    QString frame;                     // launcher frame caption
    QString statName;                  // statistics name = design caption of the window
    std::function<ToolForm*()> create; // makes the default instance (empty: frame only)
    bool belowFrame = false;           // the button stands under its frame rather than in it
};

// The fixed table, in index order (index 1 at [0]).
const std::vector<ToolEntry>& ToolTable();
// Installs the window factory of a tool (by form name). Later calls replace earlier ones.
void RegisterToolWindow(const QString& formName, std::function<ToolForm*()> create);
// The index of the tool of form name `formName` (0 for none).
int ToolIndex(const QString& formName);
// The default instance of a tool window, made on first use (nullptr for an unknown index).
ToolForm* ToolWindow(int index);
ToolForm* ToolWindowByName(const QString& formName);
// Forgets every default instance (tests).
void ResetToolWindows();

// The launcher's caption, which every tool window appends to its own.
// The caption of the launcher's "User" menu: the user's name as the statistics records give it.
QString LauncherUserName();
void SetLauncherUserName(const QString& name);
// Whether the keeper has an identifier, keeping its rule, to name server files after. Without one
// nothing may be published or restored (it would share a server file with other keepers, or name
// none): the keeper is told why, in a message titled `title`, and the answer is false.
bool KeeperIdentified(const QString& title);
