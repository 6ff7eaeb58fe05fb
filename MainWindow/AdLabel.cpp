#include "AdLabel.h"

#include <QJsonDocument>
#include <QJsonObject>

AdLabel::AdLabel()
{
    setFixedHeight(40);
}

void AdLabel::apply(const QString& json)
{
    if (json.isEmpty()) {
        hide();
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject ad = document.object();
    if (ad.contains("text")) {
        const QString text = ad.value("text").toString();
        setVisible(!text.isEmpty());
        setText("  " + text);
    }
    if (ad.contains("color")) {
        const int points = ad.value("font").toInt(10);
        setStyleSheet(QString("color:%1; font-size:%2pt; border-image: url(:/themes/images/center/ad_backimg.png);")
                          .arg(ad.value("color").toString())
                          .arg(points));
    }
}
