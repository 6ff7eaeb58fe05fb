#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zr {

// Every box of the program goes through here, so tests can answer boxes without a modal loop.
// Many texts come from outside (the platform, media files), so a box shows its text as plain
// text, never as markup with links or pictures, and cut to a readable length: a huge text would
// keep the window busy laying it out for minutes.
class MessageBox final
{
public:
    struct Call
    {
        QWidget* parent = nullptr;
        QString title;
        QString text;
        QStringList buttons;
        int escape = -1;
    };
    using Hook = std::function<int(const Call&)>;

    // Characters of a text that a box shows; a longer text ends in "…" after them.
    static constexpr int kTextLimit = 400;

    MessageBox() = delete;

    // Shows an information box; returns the index of the pressed button. Esc and the close
    // button press the button `escape` (a box of one button: that one; -1 when none was pressed).
    // Without button texts the box has one standard OK button. The hook sees the cut text.
    static int information(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& buttons = {}, int escape = -1);

    // The text as a box shows it.
    static QString readable(const QString& text);

    // Tests install a hook that records each box and answers it; an empty hook restores boxes.
    static void setHook(Hook hook);
};

} // namespace zr
