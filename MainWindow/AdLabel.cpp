#include "AdLabel.h"

#include "JsonFields.h"

#include <QColor>

AdLabel::AdLabel()
{
    setFixedHeight(40);
}

// The JSON comes from the platform: members of another type count as absent, and only a colour
// that Qt can name reaches the style sheet, so the text cannot add rules of its own.
void AdLabel::apply(const QString& json)
{
    if (json.isEmpty()) {
        hide();
        return;
    }
    const std::optional<Json::Value> ad = JsonFields::parse_object(json);
    if (!ad)
        return;
    if (JsonFields::member(*ad, "text").isString()) {
        const QString text = JsonFields::text(*ad, "text");
        setVisible(!text.isEmpty());
        setText("  " + text);
    }
    const int points = JsonFields::member(*ad, "font").isNumeric() ? JsonFields::integer(*ad, "font", 10) : 10;
    const QString colour = JsonFields::text(*ad, "color");
    if (QColor::isValidColorName(colour)) {
        setStyleSheet(QString("color:%1; font-size:%2pt; border-image: url(:/themes/images/center/ad_backimg.png);")
                          .arg(colour)
                          .arg(points));
    }
}
