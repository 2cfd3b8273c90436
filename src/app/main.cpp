#include "app/RegisterAllTools.h"
#include "shell/core/Language.h"
#include "shell/files/LinkedWork.h"
#include "shell/launcher/Startup.h"

#include <QApplication>

#ifdef PELVARION_FONTS_AHEAD
#include <fontconfig/fontconfig.h>
#include <thread>
#endif

int main(int argc, char** argv)
{
#ifdef PELVARION_FONTS_AHEAD
    // The desktop's font configuration is read (its files parsed, its font caches loaded) on a thread
    // of its own while Qt connects to the display: the launcher measures its captions as soon as it
    // is built, and that reading would otherwise stand before its first window.
    std::thread fonts([] { FcInit(); });
#endif
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Pelvarion"));
        QApplication::setApplicationName(QStringLiteral("Pelvarion"));
        LoadFrenchTranslations();
        RegisterAllTools();
        code = RunPelvarion(app);
    }
#ifdef PELVARION_FONTS_AHEAD
    fonts.join();
#endif
    // The windows are gone and every file written: what a share still holds aside ends with the
    // process, which destroys nothing under it.
    EndProcess(code);
}
