// The yardstick of bench/startup: the least a Qt Widgets program does to put one window on screen.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Une fenêtre Qt toute simple"));
    label.setWindowTitle(QStringLiteral("bare window"));
    label.resize(320, 120);
    label.show();
    return app.exec();
}
