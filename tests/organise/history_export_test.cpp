/*
 * Checks the HTML and CSV output of HistoryExport and the writing of the export file. The tests
 * parse the output back, HTML with htmlCells and CSV with csvRecords, and compare the recovered
 * texts and links with the records, so escaping is judged by its result rather than by exact
 * bytes. entry() makes a record with state 5, which the default export includes, and hostile()
 * makes one whose texts carry markup, quotes, separators and line breaks.
 */
#include "organise/history_export.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "common/display_formats.h"
#include "common/ole_date.h"
#include "organise/history_file.h"
#include "organise/history_format.h"
#include "support/file_size_limit.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// Defaults: state 5, date 45000.25 in OLE days, size 2000000 and speed 1000; the size and speed
// give the 00:33:20 elapsed text tested below.
THistoryRecord entry(int id, quint8 state = 5, double date = 45000.25) {
    THistoryRecord r;
    r.ID = id;
    r.State = state;
    r.Date = date;
    r.URL = QString("http://example.com/%1.zip").arg(id);
    r.Folder = "/home/u/Downloads/";
    r.FileName = QString("%1.zip").arg(id);
    r.FileSize = 2000000;
    r.AverageSpeed = 1000;
    return r;
}

// What a server or a page can put into an entry.
THistoryRecord hostile() {
    THistoryRecord r = entry(9);
    r.URL = "javascript:alert(\"x\")//<script>";
    r.FileName = QString::fromUtf8("a\"b<script>alert(1)</script>;c\n\xc3\xa9.zip");
    r.Comment = QString::fromUtf8("x;y \"q\" <b>&amp;\r\nz \xe2\x82\xac");
    return r;
}

// Reverses the escaping of the HTML output. &amp; is replaced last, so a text that literally held
// "&lt;" comes back as "&lt;" and not as "<".
QString unescaped(QString text) {
    text.replace("<BR>", "\n").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
    return text.replace("&amp;", "&");
}

// The cells of the HTML table, row by row: the text of each cell with entities decoded, and
// the link target when the cell holds a link. Fails the test on any tag it does not expect.
struct Cell {
    QString text;
    QString href;
};
// Rows run from "<TR>\r\n" to "</TR>", and each line must be one TD cell, optionally
// right-aligned. Bold wrapping is stripped, and a link filling the whole cell is split into its
// target and its text. Any < or > left over outside <BR> fails the test.
QList<QList<Cell>> htmlCells(const QString& html) {
    QList<QList<Cell>> rows;
    static const QRegularExpression tag("<[^>]*>");
    static const QRegularExpression row("<TR>\r\n(.*?)</TR>",
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell("^<TD(?: ALIGN=\"RIGHT\")?>(.*)</TD>$");
    static const QRegularExpression link("^<A HREF=\"([^\"<>]*)\">(.*)</A>$");
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QList<Cell> cells;
        for (const QString& line : r.next().captured(1).split("\r\n", Qt::SkipEmptyParts)) {
            const auto c = cell.match(line);
            EXPECT_TRUE(c.hasMatch()) << line.toStdString();
            QString inner = c.captured(1);
            if (inner.startsWith("<B>") && inner.endsWith("</B>")) inner = inner.mid(3).chopped(4);
            Cell parsed;
            if (const auto l = link.match(inner); l.hasMatch()) {
                parsed.href = unescaped(l.captured(1));
                inner = l.captured(2);
            }
            EXPECT_FALSE(QString(inner).remove("<BR>").contains(QRegularExpression("[<>]")))
                << line.toStdString();
            parsed.text = unescaped(inner);
            cells << parsed;
        }
        rows << cells;
    }
    return rows;
}

// Semicolon-separated records with quoted fields ("" for a quote), as spreadsheets read them.
QList<QStringList> csvRecords(const QString& text) {
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote; a single quote closes
            // the field.
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            fields << std::exchange(field, {});
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            fields << std::exchange(field, {});
            records << std::exchange(fields, {});
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

TEST(HistoryExport, DefaultsGiveLinksAndARightAlignedSize) {
    const QString html = QString::fromUtf8(HistoryExport::render({entry(1)}, {}));
    EXPECT_TRUE(html.contains("charset=utf-8"));
    EXPECT_TRUE(html.contains("<TD ALIGN=\"RIGHT\">2000000</TD>"));
    const auto rows = htmlCells(html);
    ASSERT_EQ(rows.size(), 2);
    QStringList titles;
    for (const Cell& c : rows[0])
        titles << c.text;
    EXPECT_EQ(titles, (QStringList{"Project URL", "File path", "File size"}));
    EXPECT_EQ(rows[1][0].href, "http://example.com/1.zip");
    EXPECT_EQ(rows[1][1].href, "file:///home/u/Downloads/1.zip");
    EXPECT_EQ(rows[1][1].text, "/home/u/Downloads/1.zip");
}

// Fields "1234" export the URL, path, comment and size. The javascript: address is shown as text
// with no link, the file link percent-encodes the quote and the angle brackets, and the line
// breaks in the name and the comment come back as line breaks.
TEST(HistoryExport, AHostileEntryStaysText) {
    HistoryExport::Options options;
    options.fields = "1234";
    const QString html = QString::fromUtf8(HistoryExport::render({hostile()}, options));
    EXPECT_FALSE(html.contains("<script>"));
    const auto rows = htmlCells(html);
    ASSERT_EQ(rows.size(), 2);
    const THistoryRecord h = hostile();
    // In the page a line break is a line break, whichever way it was written.
    const auto lines = [](QString text) { return text.replace("\r\n", "\n"); };
    EXPECT_EQ(rows[1][0].text, h.URL);
    EXPECT_EQ(rows[1][0].href, "");  // no link for a scheme the program does not know
    EXPECT_EQ(rows[1][1].text, lines(h.path()));
    EXPECT_TRUE(rows[1][1].href.startsWith("file:///home/u/Downloads/a%22b%3Cscript%3E"));
    EXPECT_EQ(rows[1][2].text, lines(h.Comment));

    options.format = HistoryExport::kCSV;
    // In CSV the semicolons of the comment become blanks, while quotes and line breaks survive
    // inside quoted fields.
    const auto records = csvRecords(QString::fromUtf8(HistoryExport::render({hostile()}, options)));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1],
              (QStringList{h.URL, h.path(), QString(h.Comment).replace(';', ' '), "2000000"}));
}

// By default only entries 2 and 3, with states 5 and 6, are exported and entry 1, with state 1, is
// left out; with completedOnly off, all three appear.
TEST(HistoryExport, FiltersByStatePeriodAndCompletion) {
    HistoryExport::Options options;
    options.format = HistoryExport::kCSV;
    options.fields = "1";
    const auto exported = [&](const std::vector<THistoryRecord>& records) {
        QStringList urls;
        const auto lines = csvRecords(QString::fromUtf8(HistoryExport::render(records, options)));
        for (qsizetype i = 1; i < lines.size(); ++i)
            urls << lines[i].value(0);
        return urls;
    };
    const std::vector<THistoryRecord> records{entry(1, 1), entry(2, 5), entry(3, 6)};
    EXPECT_EQ(exported(records),
              (QStringList{"http://example.com/2.zip", "http://example.com/3.zip"}));
    options.completedOnly = false;
    EXPECT_EQ(exported(records).size(), 3);

    // The range takes both ends, the last day to its end.
    options.period = true;
    options.since = 45001;
    options.to = 45003;
    const std::vector<THistoryRecord> dated{entry(1, 5, 45000.99), entry(2, 5, 45001.0),
                                            entry(3, 5, 45003.0), entry(4, 5, 45003.75),
                                            entry(5, 5, 45004.0)};
    EXPECT_EQ(exported(dated), (QStringList{"http://example.com/2.zip", "http://example.com/3.zip",
                                            "http://example.com/4.zip"}));
}

// elapsedText divides size by speed: 2000000 / 1000 = 2000 seconds, shown as 00:33:20. A zero
// speed, an unknown size of -1 or a zero size gives "-". TimeSpan(129600) is one and a half days,
// written with the day first.
TEST(HistoryExport, ElapsedTime) {
    EXPECT_EQ(HistoryExport::elapsedText(2000000, 1000), "00:33:20");
    EXPECT_EQ(HistoryExport::elapsedText(2000000, 0), "-");
    EXPECT_EQ(HistoryExport::elapsedText(-1, 1000), "-");  // unknown size: never negative
    EXPECT_EQ(HistoryExport::elapsedText(0, 1000), "-");
    EXPECT_EQ(DisplayFormats::TimeSpan(129600), "1:12:00:00");
    THistoryRecord unknown = entry(1);
    unknown.FileSize = -1;
    HistoryExport::Options options;
    // With fields "46", the right-aligned size cell and the cell after it both read "-" for the
    // unknown size.
    options.fields = "46";
    const QString html = QString::fromUtf8(HistoryExport::render({unknown}, options));
    EXPECT_TRUE(html.contains("<TD ALIGN=\"RIGHT\">-</TD>\r\n<TD>-</TD>"));
}

// A 100-byte write limit makes the export fail. The error must be set and out.htm must keep its
// old text; the same call without the limit then writes the entry.
TEST(HistoryExport, AFailedExportKeepsTheOldFileAndSaysWhy) {
    test::TempHome home;
    const QString history = home.path() + "/history.dat";
    const QString output = home.path() + "/out.htm";
    test::writeFile(history, *HistoryFormat::encode(entry(1)));
    test::writeFile(output, "old export");
    QString error;
    bool written = true;
    {
        test::ScopedFileSizeLimit full(100);
        written = HistoryExport::exportFile(history, output, {}, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(test::readFile(output), "old export");
    ASSERT_TRUE(HistoryExport::exportFile(history, output, {}, &error));
    EXPECT_TRUE(test::readFile(output).contains("1.zip"));
}

}  // namespace
}  // namespace vantrel
