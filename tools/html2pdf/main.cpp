// The report converter: applies the XSL template to the report XML, lays the HTML out on A4
// pages and writes the PDF. The PDF is written to the temporary file first and renamed to
// its name once complete, so a failed run never leaves a partial PDF, nor loses an earlier one.
//
//   KivHtml2Pdf.exe --input <report.xml> <report.xsl> --output <temporary file> <report.pdf>
//
// The build lays the user's guide out of its Markdown source the same way, with the pictures
// it names taken from a folder of their own (by default the Markdown file's):
//
//   KivHtml2Pdf.exe --markdown <guide.md> [--images <folder>] --output <temporary file> <pdf>
//
// A picture prints at the size its own resolution gives, or at the share of the text width
// that its title names (![what it shows](picture.png "50%")), never wider than the text.
//
// Exit codes: 0 the PDF is written; 1 wrong command line; 2 the XML, the template, the
// Markdown or a picture cannot be read or applied; 3 the PDF cannot be written. Every failure
// leaves one line on stderr.
#include <QAbstractMessageHandler>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <QXmlQuery>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum ExitCode { Converted = 0, BadCommandLine = 1, BadInput = 2, CannotWrite = 3 };

struct Arguments
{
    QString xml;
    QString xsl;
    QString tmp;
    QString pdf;
    QString markdown; // set instead of xml and xsl for the user's guide
    QString images;   // where the guide's pictures lie; empty: beside the Markdown file
};

int fail(int code, const QString &reason)
{
    std::fprintf(stderr, "KivHtml2Pdf: %s\n", qUtf8Printable(reason));
    return code;
}

bool parse(const QStringList &args, Arguments *out)
{
    if (args.size() >= 6 && args.at(1) == QLatin1String("--markdown")) {
        Arguments guide;
        guide.markdown = args.at(2);
        int next = 3;
        if (args.at(next) == QLatin1String("--images") && args.size() == 8) {
            guide.images = args.at(next + 1);
            if (guide.images.isEmpty())
                return false;
            next += 2;
        }
        if (args.size() != next + 3 || args.at(next) != QLatin1String("--output"))
            return false;
        guide.tmp = args.at(next + 1);
        guide.pdf = args.at(next + 2);
        *out = guide;
        return !out->markdown.isEmpty() && !out->tmp.isEmpty() && !out->pdf.isEmpty();
    }
    if (args.size() != 7 || args.at(1) != QLatin1String("--input") ||
        args.at(4) != QLatin1String("--output"))
        return false;
    *out = {args.at(2), args.at(3), args.at(5), args.at(6), QString(), QString()};
    return !out->xml.isEmpty() && !out->xsl.isEmpty() && !out->tmp.isEmpty() &&
           !out->pdf.isEmpty();
}

// Keeps the first error the XSLT processor reports.
class FirstError : public QAbstractMessageHandler
{
public:
    QString text;

protected:
    void handleMessage(QtMsgType type, const QString &description, const QUrl &,
                       const QSourceLocation &location) override
    {
        if (type == QtDebugMsg || type == QtWarningMsg || !text.isEmpty())
            return;
        QTextDocument plain;
        plain.setHtml(description);
        text = QStringLiteral("%1 (line %2)").arg(plain.toPlainText()).arg(location.line());
    }
};

bool readFile(const QString &path, QByteArray *content, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *content = file.readAll();
    return true;
}

bool transform(const Arguments &args, QString *html, QString *error)
{
    QByteArray xml;
    QByteArray xsl;
    if (!readFile(args.xml, &xml, error) || !readFile(args.xsl, &xsl, error))
        return false;
    QBuffer xmlBuffer(&xml);
    QBuffer xslBuffer(&xsl);
    xmlBuffer.open(QIODevice::ReadOnly);
    xslBuffer.open(QIODevice::ReadOnly);

    FirstError messages;
    QXmlQuery query(QXmlQuery::XSLT20);
    query.setMessageHandler(&messages);
    if (!query.setFocus(&xmlBuffer)) {
        *error = QStringLiteral("%1 is no well-formed XML: %2").arg(args.xml, messages.text);
        return false;
    }
    query.setQuery(&xslBuffer, QUrl::fromLocalFile(QFileInfo(args.xsl).absoluteFilePath()));
    if (!query.isValid()) {
        *error = QStringLiteral("%1 is no usable template: %2").arg(args.xsl, messages.text);
        return false;
    }
    if (!query.evaluateTo(html)) {
        *error = QStringLiteral("the template failed on %1: %2").arg(args.xml, messages.text);
        return false;
    }
    return true;
}

// The pictures the text names, loaded from the folder and sized for the page: at the size
// their own resolution gives (96 dpi when they tell none), or at the share of the text width
// their title names ("50%"), never wider than the text. A picture that cannot be read fails
// the layout: a guide without it would say "see the picture" over an empty space.
bool placePictures(QTextDocument &doc, const QString &folder, qreal pageWidth, int dpi,
                   QString *error)
{
    // Qt scales a picture's width and height, and the document's margin, from the screen's
    // resolution to the page's (QTextImageHandler): they are given in screen pixels.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal screenDpi = screen ? qRound(screen->logicalDotsPerInchY()) : 100;
    const qreal toScreen = screenDpi / dpi;
    const qreal textWidth = pageWidth - 2 * doc.documentMargin() / toScreen;
    struct Placed
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Placed> placed;
    static const QRegularExpression share(QStringLiteral("^(\\d{1,3})%$"));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString name = format.name();
            const QString local = QUrl(name).toLocalFile();
            const QString path = QDir(folder).filePath(local.isEmpty() ? name : local);
            const QImage picture(path);
            if (picture.isNull()) {
                *error = QStringLiteral("cannot read the picture %1").arg(path);
                return false;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
            const QRegularExpressionMatch percent =
                share.match(format.property(QTextFormat::ImageTitle).toString());
            constexpr qreal kInchesPerMetre = 1 / 0.0254;
            const qreal picturesDpi =
                picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() / kInchesPerMetre : 96.0;
            qreal width = percent.hasMatch() ? textWidth * percent.captured(1).toInt() / 100.0
                                             : picture.width() * dpi / picturesDpi;
            width = std::min(width, textWidth) * toScreen;
            format.setWidth(width);
            format.setHeight(width * picture.height() / picture.width());
            placed.append({fragment.position(), fragment.length(), format});
        }
    }
    for (const Placed &picture : qAsConst(placed)) {
        QTextCursor cursor(&doc);
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
    return true;
}

// The guide's tables with thin grey rules and a grey header row, in place of the double
// black borders that Qt gives a Markdown table; file names and commands (`code`) in the
// monospaced face. Qt gives code the platform's fixed font, which without a display is no
// monospaced face; nothing else of a Markdown text has a font family of its own.
void styleMarkdown(QTextDocument &doc)
{
    QList<QPair<int, int>> code;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().hasProperty(QTextFormat::FontFamily))
                code.append({it.fragment().position(), it.fragment().length()});
        }
    }
    QTextCharFormat monospaced;
    monospaced.setFontFamily(QStringLiteral("DejaVu Sans Mono"));
    for (const auto &span : qAsConst(code)) {
        QTextCursor cursor(&doc);
        cursor.setPosition(span.first);
        cursor.setPosition(span.first + span.second, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(monospaced);
    }

    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderBrush(QColor(0xb0, 0xb0, 0xb0));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(3);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(0, column);
            QTextCharFormat header = cell.format();
            header.setBackground(QColor(0xe8, 0xe8, 0xe8));
            cell.setFormat(header);
        }
    }
}

// Where a block's first line lies: a line that does not fit at the foot of a page (a
// picture) is laid out at the top of the next one, below where its block begins.
qreal firstLineTop(const QTextDocument &doc, const QTextBlock &block)
{
    const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
    const QTextLayout *layout = block.layout();
    return layout && layout->lineCount() > 0 ? top + layout->lineAt(0).y() : top;
}

// A heading in the lowest quarter of a page, whose section goes on past that page, begins
// the next page instead, so that it stands over the first rows of what it introduces; so
// does a heading whose first paragraph (a picture) goes over to the next page. A table that
// goes on across pages repeats its header rows (<thead>) on every page.
void keepHeadingsWithTheirSections(QTextDocument &doc, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    QList<QTextBlock> headings;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0)
            headings << block;
    }
    for (int i = 0; i < headings.size(); ++i) {
        const qreal top = layout->blockBoundingRect(headings.at(i)).top();
        const qreal pageEnd = (std::floor(top / pageHeight) + 1) * pageHeight;
        const qreal sectionEnd = i + 1 < headings.size()
                                     ? layout->blockBoundingRect(headings.at(i + 1)).top()
                                     : layout->documentSize().height();
        const QTextBlock first = headings.at(i).next();
        const bool firstOnNextPage = first.isValid() && firstLineTop(doc, first) >= pageEnd;
        if (!firstOnNextPage && (top + pageHeight / 4 <= pageEnd || sectionEnd <= pageEnd))
            continue;
        QTextBlockFormat format = headings.at(i).blockFormat();
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(headings.at(i)).setBlockFormat(format);
    }
}

// Lays the HTML (or the Markdown text with its pictures) out on A4 pages and paints it with
// a page number under each page. False with the reason when a picture cannot be read;
// false with an empty reason when the PDF cannot be written.
bool render(const QString &text, bool markdown, const QString &baseFolder, QIODevice *target,
            QString *error)
{
    QPdfWriter writer(target);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("KIV"));
    writer.setTitle(markdown ? QStringLiteral("KIV user's guide")
                             : QStringLiteral("Loudness Report"));

    const QRect paintRect = writer.pageLayout().paintRectPixels(writer.resolution());
    const int footerHeight = writer.resolution() / 4;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    // Without ligatures the PDF's text reads back (copied, searched) as it was written.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(font);
    // The template's style sheet link is resolved beside the template.
    doc.setMetaInformation(QTextDocument::DocumentUrl,
                           QUrl::fromLocalFile(baseFolder + QLatin1Char('/')).toString());
    const QSizeF pageSize(paintRect.width(), paintRect.height() - footerHeight);
    if (markdown) {
        // Qt leaves a picture without words ("![](...)") out, without a trace.
        static const QRegularExpression wordless(QStringLiteral("!\\[\\s*\\]\\(([^)\\s]*)"));
        const QRegularExpressionMatch bare = wordless.match(text);
        if (bare.hasMatch()) {
            *error = QStringLiteral("the picture %1 has no words: ![what it shows](%1)")
                         .arg(bare.captured(1));
            return false;
        }
        doc.setMarkdown(text);
        styleMarkdown(doc);
        if (!placePictures(doc, baseFolder, pageSize.width(), writer.resolution(), error))
            return false;
    } else {
        doc.setHtml(text);
    }
    doc.setPageSize(pageSize);
    keepHeadingsWithTheirSections(doc, pageSize.height());
    // A page break set after the layout is laid out again only in part: what follows a
    // table may be left out of the page count, and so of the PDF.
    doc.markContentsDirty(0, doc.characterCount());

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const int pages = doc.pageCount();
    QFont footerFont(QStringLiteral("DejaVu Sans"));
    footerFont.setPointSizeF(7.5);
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        painter.save();
        painter.translate(0, -page * pageSize.height());
        doc.drawContents(&painter, QRectF(QPointF(0, page * pageSize.height()), pageSize));
        painter.restore();
        painter.setFont(footerFont);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRectF(0, pageSize.height(), pageSize.width(), footerHeight),
                         Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    return painter.end();
}

int convert(const Arguments &args)
{
    QString content;
    QString error;
    if (!args.markdown.isEmpty()) {
        QByteArray text;
        if (!readFile(args.markdown, &text, &error))
            return fail(BadInput, error);
        content = QString::fromUtf8(text);
    } else if (!transform(args, &content, &error)) {
        return fail(BadInput, error);
    }

    QFile tmp(args.tmp);
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(CannotWrite,
                    QStringLiteral("cannot write %1: %2").arg(args.tmp, tmp.errorString()));
    const QString baseFolder =
        !args.images.isEmpty()
            ? QFileInfo(args.images).absoluteFilePath()
            : QFileInfo(args.markdown.isEmpty() ? args.xsl : args.markdown).absolutePath();
    const bool rendered = render(content, !args.markdown.isEmpty(), baseFolder, &tmp, &error);
    // The PDF takes the report's name only once it is on the disk whole.
    const bool flushed = tmp.flush() && ::fsync(tmp.handle()) == 0;
    tmp.close();
    if (!rendered && !error.isEmpty()) {
        tmp.remove();
        return fail(BadInput, error);
    }
    if (!rendered || !flushed || tmp.error() != QFileDevice::NoError) {
        const QString reason = tmp.errorString();
        tmp.remove();
        return fail(CannotWrite, QStringLiteral("cannot write %1: %2").arg(args.tmp, reason));
    }
    // rename(2) replaces an earlier PDF in one step: until then it stays whole, and a run
    // killed before it leaves that one as it was.
    if (std::rename(QFile::encodeName(args.tmp).constData(),
                    QFile::encodeName(args.pdf).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        tmp.remove();
        return fail(CannotWrite, QStringLiteral("cannot write %1: %2").arg(args.pdf, reason));
    }
    return Converted;
}

// Qt's own notes (a missing runtime folder and the like) would bury the one line a failure
// leaves on stderr; the converter reports its failures itself.
void dropQtNotes(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "KivHtml2Pdf: %s\n", qUtf8Printable(message));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropQtNotes);
    // Nothing is shown: the pages are laid out without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Arguments args;
    if (!parse(app.arguments(), &args))
        return fail(BadCommandLine,
                    QStringLiteral("usage: KivHtml2Pdf.exe --input <xml> <xsl> --output "
                                   "<temporary file> <pdf>, or --markdown <md> [--images "
                                   "<folder>] --output <temporary file> <pdf>"));
    return convert(args);
}
