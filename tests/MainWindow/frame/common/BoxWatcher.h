#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>

// Watches the program's real message boxes: records each one as it is shown, then presses its
// button labelled `press` (the first button when there is none of that label).
class BoxWatcher final : public QObject
{
public:
    struct Shown
    {
        QString title;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
    };

    explicit BoxWatcher(QString press = QString())
        : m_press(std::move(press))
    {
        qApp->installEventFilter(this);
    }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

    QList<Shown> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (!box)
            return false;
        shown.append({box->windowTitle(), box->text(), box->textFormat()});
        QMetaObject::invokeMethod(box, [box = QPointer<QMessageBox>(box), press = m_press] {
            if (!box || box->buttons().isEmpty())
                return;
            QAbstractButton* chosen = box->buttons().first();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == press)
                    chosen = button;
            }
            chosen->click();
        }, Qt::QueuedConnection);
        return false;
    }

private:
    QString m_press;
};
