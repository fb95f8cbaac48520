// JPEG pictures, decoded with libjpeg(-turbo) directly into a QImage. The
// banner pictures of the vault dialogs are stored in the program as JPEG.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace murokey {

// Decodes a JPEG file's bytes. On failure returns a null image and, when
// error is given, the decoder's reason.
QImage DecodeJpeg(const QByteArray& data, QString* error = nullptr);

// A banner picture stored in the program (":/banners/<name>.jpg"), decoded.
// The English pictures are "<name>-en".
QImage Banner(const QString& name);

}  // namespace murokey
