#pragma once

#include <QString>

class QWidget;

// The program's file dialogs. A window's style sheet reaches every widget below it, a dialog
// opened over the window included, and the windows are dark; these dialogs carry a light
// sheet of their own so that every text in them reads. A platform's own dialog, where one is
// used, keeps its look.
namespace FileDialogs {

// The chosen existing file, empty when the user cancels.
QString chooseFileToOpen(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter);
// The chosen target, empty when the user cancels; an existing file is confirmed first. A
// name typed without the suffix (such as "db") gets it, so that the file shows under the
// filter where it is looked for again. Always the toolkit's own dialog, which adds the
// suffix before it asks about overwriting.
QString chooseFileToSave(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter, const QString &suffix);
const QString &styleSheet();

} // namespace FileDialogs
