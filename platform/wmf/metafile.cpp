#include "platform/wmf/metafile.h"

namespace platform {

bool LooksLikeMetafile(const QByteArray&) { return false; }
QImage PlayMetafile(const QByteArray&, double) { return {}; }

}  // namespace platform
