#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// Interface texts looked up by number, translated by the catalogue installed at start.
class Language final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Language)

public:
    Language();

    // A null text for an id the table does not hold.
    QString text(int id) const;

private:
    QMap<int, QString> m_texts;
};
