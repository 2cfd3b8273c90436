#pragma once

// The launcher window: its menus, the five frames of tool buttons, the disclaimer.

#include <QMainWindow>

class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(QWidget* parent = nullptr);
    // Builds and shows the launcher, then the disclaimer. False when the user refused it.
    bool Form_Load();
    void Programme_Click(int index);
    // The closing sequence: closes the open tools, may invite to the forum, sends the statistics
    // and the log. Run once when the launcher closes.
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The launcher's single instance.
Main& MainWindow();
