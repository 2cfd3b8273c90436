// The floor under bench/startup's figures for a program built as ours: the bare window, linked with
// the libraries the program loads at exec (network, printing, picture metadata, font configuration)
// and sized to its text before it maps, as a window laid out from its captions must be.

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPrinterInfo>
#include <exiv2/exiv2.hpp>
#include <fontconfig/fontconfig.h>
#include <thread>

int main(int argc, char** argv)
{
    // The desktop's font configuration is read on a thread of its own while Qt connects, as the
    // program does.
    std::thread fonts([] { FcInit(); });
    QApplication app(argc, argv);
    // One use of each library, so that none is left out at link time.
    if (argc > 99) {
        QNetworkAccessManager manager;
        (void)QPrinterInfo::defaultPrinterName();
        (void)Exiv2::versionNumber();
        FcInit();
    }
    QLabel label(QStringLiteral("Une fenêtre Qt toute simple"));
    label.setWindowTitle(QStringLiteral("bare window sized to its text"));
    label.resize(label.sizeHint().expandedTo(QSize(320, 120)));
    label.show();
    const int code = app.exec();
    fonts.join();
    return code;
}
