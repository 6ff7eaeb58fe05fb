#pragma once

#include <QLabel>

// The text advertisement strip at the bottom of the video view.
class AdLabel : public QLabel
{
    Q_OBJECT

public:
    AdLabel();

    // Members "text", "font" (points) and "color" of one JSON object; text that does not parse
    // changes nothing.
    void apply(const QString& json);
};
