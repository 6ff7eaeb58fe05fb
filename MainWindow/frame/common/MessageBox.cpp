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
    if (hook())
        return hook()({parent, title, text, buttons});

    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons)
        added.append(box.addButton(label, QMessageBox::AcceptRole));
    if (added.isEmpty())
        added.append(box.addButton(QMessageBox::Ok));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

void MessageBox::setHook(Hook installed)
{
    hook() = std::move(installed);
}

} // namespace zr
