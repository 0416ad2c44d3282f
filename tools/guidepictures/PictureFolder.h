#pragma once

#include <QDir>
#include <QStringList>

class QImage;
class QRect;
class QWidget;

// The folder the guide's pictures go to. Each picture is a PNG that carries its print
// resolution, so that the layout prints every window at the same scale.
class PictureFolder
{
public:
    // Two thirds of the size on a 96-dpi screen: the 1024-pixel main window fills the width of
    // the guide's text, and every other window prints at the same scale.
    static constexpr double kPrintDpi = 144.0;

    explicit PictureFolder(const QString &path);

    // The widget as it shows, or a part of it (in its own coordinates).
    void save(QWidget *widget, const QString &name);
    void save(QWidget *widget, const QRect &part, const QString &name);
    void save(const QImage &image, const QString &name);

    // Lets layouts, style sheets and queued updates take effect.
    void settle();

    // The pictures that could not be written, with the reason.
    const QStringList &failures() const { return m_failures; }

private:
    QDir m_dir;
    QStringList m_failures;
};
