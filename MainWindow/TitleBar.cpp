#include "TitleBar.h"

#include <QHBoxLayout>
#include <QLabel>

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
{
    setObjectName("widget_title");
    m_title->setObjectName("label_title");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_title);
}

void TitleBar::set_title(const QString& title)
{
    m_title->setText(title);
}

QString TitleBar::title() const
{
    return m_title->text();
}
