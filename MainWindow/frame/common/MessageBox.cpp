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
                            const QStringList& buttons, int escape)
{
    const QString shown = readable(text);
    if (hook())
        return hook()({parent, title, shown, buttons, escape});

    QMessageBox box(QMessageBox::Information, title, shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons)
        added.append(box.addButton(label, QMessageBox::AcceptRole));
    if (added.isEmpty())
        added.append(box.addButton(QMessageBox::Ok));
    if (escape >= 0 && escape < added.size())
        box.setEscapeButton(added.at(escape));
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
