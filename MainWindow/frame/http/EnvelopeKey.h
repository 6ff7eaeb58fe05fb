#pragma once

#include <QString>

// The request envelope's protocol version.
int envelopeVersion();

// The AES-128 key of a protocol version: for the current version the edition's setting
// "envelope_key" when it is 16 ASCII characters; null for any other version, when the
// setting is missing or when it is not such a key.
QString envelopeKey(int version);

// What an envelope without a key reports.
QString noEnvelopeKeyText();
