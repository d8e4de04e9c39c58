// GBK texts <-> Qt's strings, through the iconv conversion, with invalid bytes shown as U+FFFD.
#include "platform/linux/gbk.h"

#include "platform/linux/encoding.h"

namespace quorvel {

QString textToQString(const Text& text) {
    return QString::fromStdString(convertEncoding("UTF-8", "GB18030", text, "\xEF\xBF\xBD"));
}

Text qStringToText(const QString& string) {
    // Every character has a GB18030 form, so nothing is replaced here.
    return convertEncoding("GB18030", "UTF-8", string.toStdString(), "?");
}

}  // namespace quorvel
