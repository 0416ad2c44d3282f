#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace FileDialogs {

namespace {

// A file dialog that gives a typed name its suffix before it takes it, so that it asks
// about overwriting the file it will write. A name with a point of its own, such as
// "Show 2024.03.31", gets the suffix too; a folder's name opens the folder.
class SuffixDialog : public QFileDialog
{
public:
    SuffixDialog(QWidget *parent, const QString &caption, const QString &folder,
                 const QString &filter, const QString &suffix)
        : QFileDialog(parent, caption, folder, filter), m_suffix(suffix)
    {
        // A desktop's own dialog would ask about the name as typed and never come here.
        if (!suffix.isEmpty())
            setOption(QFileDialog::DontUseNativeDialog);
    }

    void accept() override
    {
        QWidget *focused = focusWidget();
        const QStringList files = selectedFiles();
        if (!m_suffix.isEmpty() && files.size() == 1) {
            const QFileInfo chosen(files.first());
            if (!chosen.isDir() &&
                !chosen.fileName().endsWith(QLatin1Char('.') + m_suffix, Qt::CaseInsensitive)) {
                // The name field takes a selected file only while it has no focus.
                if (focused)
                    focused->clearFocus();
                QString path = chosen.filePath();
                if (!path.endsWith(QLatin1Char('.')))
                    path += QLatin1Char('.');
                selectFile(path + m_suffix);
            }
        }
        QFileDialog::accept();
        // Still open (No to the overwrite question, a folder entered): the name can be
        // typed again at once.
        if (isVisible() && focused)
            focused->setFocus(Qt::OtherFocusReason);
    }

private:
    const QString m_suffix;
};

QString run(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
            QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
            const QString &suffix = QString())
{
    SuffixDialog dialog(parent, caption, folder, filter, suffix);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setStyleSheet(styleSheet());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString chooseFileToOpen(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter)
{
    return run(parent, caption, folder, filter, QFileDialog::ExistingFile,
               QFileDialog::AcceptOpen);
}

QString chooseFileToSave(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter, const QString &suffix)
{
    return run(parent, caption, folder, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave,
               suffix);
}

const QString &styleSheet()
{
    // Dark text on light ground for every part; the window's sheet would give black on
    // black. The dialog's own sheet is nearer to its widgets, so it wins.
    static const QString sheet = QStringLiteral(
        "QFileDialog, QFileDialog QWidget { background-color: #efefef; color: #000000; }"
        "QFileDialog QAbstractItemView, QFileDialog QLineEdit, QFileDialog QComboBox {"
        " background-color: #ffffff; color: #000000;"
        " selection-background-color: #3874d8; selection-color: #ffffff; }"
        "QFileDialog QHeaderView::section { background-color: #e0e0e0; color: #000000;"
        " border: none; border-right: 1px solid #b8b8b8; padding: 2px 4px; }"
        "QFileDialog QPushButton { background-color: #e0e0e0; color: #000000;"
        " border: 1px solid #8c8c8c; border-radius: 3px; padding: 4px 14px; }"
        "QFileDialog QPushButton:hover, QFileDialog QToolButton:hover {"
        " background-color: #d4e4f7; }"
        "QFileDialog QPushButton:pressed, QFileDialog QToolButton:pressed {"
        " background-color: #bcd4f2; }"
        "QFileDialog QPushButton:disabled { color: #8c8c8c; }"
        "QFileDialog QMenu::item:selected { background-color: #3874d8; color: #ffffff; }");
    return sheet;
}

} // namespace FileDialogs
