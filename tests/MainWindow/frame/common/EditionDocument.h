#pragma once

#include <QMap>
#include <QString>

#include <optional>

// Builds edition documents for tests: a complete valid one, with elements changed or
// (mapped to nullopt) left out.
namespace EditionDocument {

using Changes = QMap<QString, std::optional<QString>>;

QString text(const Changes& changes = {});
// Writes the document to a file and returns its path.
QString write(const QString& path, const Changes& changes = {});

} // namespace EditionDocument
