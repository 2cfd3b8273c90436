/*
 * Builds the launcher window with one button per ToolTable entry and opens the matching tool on a
 * click. Closing the window runs Form_Unload before the event is accepted.
 */
#include "Main.h"

#include "ToolForm.h"
#include "ToolTable.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

Main::Main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Main"));
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    int row = 0;
    for (const ToolEntry& e : ToolTable()) {
        auto* button = new QPushButton(e.caption, central);
        // row counts buttons, not grid rows: the third button has row 2 and lands in grid row 1,
        // column 0.
        grid->addWidget(button, row / 2, row % 2);
        ++row;
        const int index = e.index;
        connect(button, &QPushButton::clicked, this, [this, index] { Programme_Click(index); });
    }
    setCentralWidget(central);
}

bool Main::Form_Load()
{
    setWindowTitle(LauncherCaption());
    show();
    return true;
}

void Main::Programme_Click(int index)
{
    if (ToolForm* tool = ToolWindow(index)) {
        tool->LoadForm();
        tool->HelpContextID = index;
    }
}

// Created on the first call, which must come after the QApplication exists, as for any widget.
Main& MainWindow()
{
    static Main* main = new Main;
    return *main;
}

void Main::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}
