// Draws the pictures of the user's guide from the program's own windows, filled with sample
// meters and loudness, without a display:
//
//   kiv_guidepictures <folder>
//
// Exit codes: 0 every picture is written; 1 wrong command line; 3 a picture cannot be
// written. Every failure leaves a line on stderr.
#include "AgViewPicture.h"
#include "DialogPictures.h"
#include "MainWindowPictures.h"
#include "PictureFolder.h"
#include "SettingsPictures.h"

#include <FakeSystem.h>
#include <System.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

enum ExitCode { Drawn = 0, BadCommandLine = 1, CannotWrite = 3 };

// Qt's notes on the offscreen platform (no window manager, no clipboard) say nothing about
// the pictures.
void dropQtNotes(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kiv_guidepictures: %s\n", qUtf8Printable(message));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropQtNotes);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing is meant to be written below HOME; should a window try, it finds an empty
    // folder of its own.
    QTemporaryDir home;
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: kiv_guidepictures <folder>\n");
        return BadCommandLine;
    }
    // The look every window of the running program shares.
    app.setStyleSheet(QString::fromLatin1(System::kMenuBarStyleSheet));
    // The windows ask the system for the configuration; nothing else reaches it.
    FakeSystem system;

    PictureFolder folder(app.arguments().at(1));
    MainWindowPictures::draw(folder);
    AgViewPicture::draw(folder);
    SettingsPictures::draw(folder);
    DialogPictures::draw(folder);
    for (const QString &failure : folder.failures())
        std::fprintf(stderr, "kiv_guidepictures: %s\n", qUtf8Printable(failure));
    return folder.failures().isEmpty() ? Drawn : CannotWrite;
}
