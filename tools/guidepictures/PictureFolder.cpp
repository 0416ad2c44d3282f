/*
 * Writes widget grabs and images as PNG files into one folder, and records each failure as a line
 * in a list instead of stopping. The widget overloads first let pending events run, then grab the
 * given rectangle and pass the image on. The image overload flattens the image onto white and sets
 * the print resolution before writing.
 */
#include "PictureFolder.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>

PictureFolder::PictureFolder(const QString &path) : m_dir(path)
{
    if (!m_dir.mkpath(QStringLiteral(".")))
        m_failures << QStringLiteral("cannot make the folder %1").arg(path);
}

void PictureFolder::save(QWidget *widget, const QString &name)
{
    save(widget, QRect(QPoint(0, 0), widget->size()), name);
}

void PictureFolder::save(QWidget *widget, const QRect &part, const QString &name)
{
    settle();
    save(widget->grab(part).toImage(), name);
}

void PictureFolder::settle()
{
    // Several rounds, since events handled in one round may post further ones.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void PictureFolder::save(const QImage &image, const QString &name)
{
    // What a frameless box leaves see-through (its shadow, round corners) lies on the page.
    QImage picture(image.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, image);
    }
    // For example, 144 dpi / 0.0254 m per inch = 5669.29, which rounds to 5669 dots per metre.
    const int dotsPerMetre = int(std::lround(kPrintDpi / 0.0254));
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    const QString path = m_dir.filePath(name + QStringLiteral(".png"));
    QImageWriter writer(path, "png");
    if (!writer.write(picture))
        m_failures << QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
}
