// The text strip under the video takes its text, size and colour from the course's JSON, which
// comes from the platform.
#include "AdLabel.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

QString styleFor(const QString& colour, int points)
{
    // Compared character for character with the strip's style sheet, so spacing and order have to
    // match what the strip builds.
    return QString("color:%1; font-size:%2pt; border-image: url(:/themes/images/center/ad_backimg.png);")
        .arg(colour)
        .arg(points);
}

// Its colour and its size of 12 differ from a fresh strip's empty style and from the fallback size
// of 10, so a kept value cannot be mistaken for a default.
const QString kEarlier = R"({"text":"earlier","color":"green","font":12})";

} // namespace

// Each case starts from a fresh strip or from one that shows an earlier JSON.
TEST(TextStrip, ShowsWhatItsJsonSaysAndKeepsWhatDoesNotFit)
{
    const QString earlierStyle = styleFor("green", 12);
    // `before` is applied first, unless empty, and `json` second. The shown text carries two
    // leading spaces. An unusable size beside a good colour becomes 10, while a refused colour
    // leaves the whole style as it was: the earlier one, or none on a fresh strip.
    const struct {
        const char* name;
        QString before;
        QString json;
        bool shown;
        QString text;
        QString style;
    } cases[] = {
        {"only a text", "", R"({"text":"abc"})", true, "  abc", ""},
        {"an empty text with a colour", "", R"({"text":"","color":"red"})", false, "  ", styleFor("red", 10)},
        {"text, colour and size", "", R"({"text":"sale","color":"#ffcc00","font":14})", true, "  sale",
         styleFor("#ffcc00", 14)},
        {"an empty JSON text", kEarlier, "", false, "  earlier", earlierStyle},
        {"a text that is not JSON", kEarlier, "not json", true, "  earlier", earlierStyle},
        {"a root that is not an object", kEarlier, R"(["text","abc"])", true, "  earlier", earlierStyle},
        {"members of the wrong type", kEarlier, R"({"text":5,"color":["red"],"font":"big"})", true, "  earlier",
         earlierStyle},
        {"a size that is not a number", "", R"({"text":"x","color":"red","font":"14"})", true, "  x",
         styleFor("red", 10)},
        {"a size that is true", "", R"({"text":"x","color":"blue","font":true})", true, "  x", styleFor("blue", 10)},
        {"a colour with rules of its own", kEarlier, R"j({"text":"x","color":"red; background: url(/tmp/a.png)"})j",
         true, "  x", earlierStyle},
        {"a colour that closes the rule", "", R"j({"text":"x","color":"red}QLabel{border-image:url(/tmp/a.png)"})j",
         true, "  x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdLabel strip;
        // An empty `before` is not applied, since an empty JSON has an effect of its own: it hides
        // the strip.
        if (!c.before.isEmpty())
            strip.apply(c.before);
        strip.apply(c.json);
        // isHidden() speaks of the strip's own state, whereas isVisible() would also depend on its
        // parents.
        EXPECT_EQ(!strip.isHidden(), c.shown);
        // Converted to std::string so that a failure prints readable text.
        EXPECT_EQ(strip.text().toStdString(), c.text.toStdString());
        EXPECT_EQ(strip.styleSheet().toStdString(), c.style.toStdString());
    }
}
