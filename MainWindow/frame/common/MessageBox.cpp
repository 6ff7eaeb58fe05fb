#include "MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace zr {

namespace {

MessageBox::Hook& hook()
{
    static MessageBox::Hook installed;
    return installed;
}

} // namespace

int MessageBox::information(QWidget* parent, const QString& title, const QString& text,
                            const QStringList& buttons)
{
    const QString shown = readable(text);
    if (hook())
        return hook()({parent, title, shown, buttons});

    QMessageBox box(QMessageBox::Information, title, shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons)
        added.append(box.addButton(label, QMessageBox::AcceptRole));
    if (added.isEmpty())
        added.append(box.addButton(QMessageBox::Ok));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

QString MessageBox::readable(const QString& text)
{
    if (text.size() <= kTextLimit)
        return text;
    qsizetype cut = kTextLimit;
    if (text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + QChar(0x2026);
}

void MessageBox::setHook(Hook installed)
{
    hook() = std::move(installed);
}

} // namespace zr
