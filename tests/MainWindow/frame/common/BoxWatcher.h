#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>

// Watches the program's real message boxes: records each one as it is shown, then presses its
// button labelled `press` (the first button when there is none of that label), or answers it
// with Esc or the window's close button.
class BoxWatcher final : public QObject
{
public:
    static inline const QString kEscape = QStringLiteral("<Esc>");
    static inline const QString kClose = QStringLiteral("<close>");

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
    // Boxes that stayed open after Esc or the close button.
    int ignored = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (!box)
            return false;
        shown.append({box->windowTitle(), box->text(), box->textFormat()});
        QMetaObject::invokeMethod(box, [this, box = QPointer<QMessageBox>(box), press = m_press] {
            if (!box || box->buttons().isEmpty())
                return;
            if (press == kEscape || press == kClose) {
                if (press == kEscape) {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(box, &escape);
                } else {
                    box->close();
                }
                // A box that ignored it is ended unanswered and counted, so that the test sees it.
                QMetaObject::invokeMethod(box, [this, box] {
                    if (box && box->isVisible()) {
                        ++ignored;
                        box->done(-1);
                    }
                }, Qt::QueuedConnection);
                return;
            }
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
