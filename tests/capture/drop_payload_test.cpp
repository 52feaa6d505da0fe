#include "capture/drop_payload.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include "capture/text_links.h"

namespace vantrel {
namespace {

QByteArray utf16WithMark(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

TEST(DropPayload, ReadsWhatBrowsersAndOtherProgramsDrag) {
    const struct {
        const char* name;
        QList<std::pair<QString, QByteArray>> formats;
        int kind;
        QString text;
        QString referer;
        DropPayload::Effect effect;
    } cases[] = {
        {"a link from a page",
         {{"text/uri-list", "http://h/a.zip\r\n"}, {"text/plain", "http://h/a.zip"}},
         kSourceSingleAddress,
         "http://h/a.zip",
         "",
         DropPayload::Effect::kLink},
        {"Firefox's link with its title",
         {{"text/x-moz-url", utf16WithMark("http://h/b.zip\nB file")}},
         kSourceSingleAddress,
         "http://h/b.zip",
         "",
         DropPayload::Effect::kLink},
        {"a selection of a page",
         {{"text/html", utf16WithMark("<a href=\"c.zip\">C</a>")},
          {"text/plain", "C"},
          {"text/x-moz-url-priv", utf16WithMark("http://h/dir/page.html")}},
         kSourceSingleAddress | kSourceTextToScan,
         "<a href=\"c.zip\">C</a>",
         "http://h/dir/page.html",
         DropPayload::Effect::kCopy},
        {"UTF-8 HTML",
         {{"text/html", "<a href=\"\xc3\xa9.zip\">\xc3\xa9</a>"}},
         kSourceTextToScan,
         "<a href=\"\u00e9.zip\">\u00e9</a>",
         "",
         DropPayload::Effect::kCopy},
        {"an image", {{"image/png", "\x89PNG"}}, 0, "", "", DropPayload::Effect::kNone},
        {"empty text", {{"text/plain", "  "}}, 0, "  ", "", DropPayload::Effect::kNone},
    };
    for (const auto& c : cases) {
        QMimeData data;
        for (const auto& [format, bytes] : c.formats)
            data.setData(format, bytes);
        const DropPayload payload = DropPayload::read(data);
        EXPECT_EQ(payload.sourceKind, c.kind) << c.name;
        EXPECT_EQ(payload.text, c.text) << c.name;
        EXPECT_EQ(payload.referer, c.referer) << c.name;
        EXPECT_EQ(payload.effect(), c.effect) << c.name;
    }
}

TEST(DropPayload, SelectionsGiveTheirLinksAgainstTheirPage) {
    QMimeData data;
    data.setData("text/html",
                 utf16WithMark("<p><a href=\"one.zip\">One</a> <a href=\"/two.zip\">Two</a>"));
    data.setData("text/x-moz-url-priv", utf16WithMark("http://h/dir/page.html"));
    const DropPayload payload = DropPayload::read(data);
    const auto links = linksOfText({payload.text, payload.referer, payload.sourceKind});
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].address, "http://h/dir/one.zip");
    EXPECT_EQ(links[1].address, "http://h/two.zip");

    QMimeData mail;
    mail.setData("text/plain", "mailto:someone@example.org?subject=x");
    EXPECT_TRUE(DropPayload::read(mail).isMailAddress());
}

}  // namespace
}  // namespace vantrel
