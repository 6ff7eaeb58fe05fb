#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zr {

// Every box of the program goes through here, so tests can answer boxes without a modal loop.
class MessageBox final
{
public:
    struct Call
    {
        QWidget* parent = nullptr;
        QString title;
        QString text;
        QStringList buttons;
    };
    using Hook = std::function<int(const Call&)>;

    MessageBox() = delete;

    // Shows an information box; returns the index of the pressed button (-1 when closed).
    // Without button texts the box has one standard OK button.
    static int information(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& buttons = {});

    // Tests install a hook that records each box and answers it; an empty hook restores boxes.
    static void setHook(Hook hook);
};

} // namespace zr
