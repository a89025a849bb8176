// The field reader and the escaping on arbitrary page texts: no crash, no read past the text, and a text
// value written by the host reads back unchanged for every text without control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/bridge/bridge_fields.h"
#include "host/bridge/bridge_messages.h"
#include "host/page/page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    for (const std::u16string_view key : {u"type", u"id", u"a", u"b", u"n", u""}) {
        (void)dj::ReadTextField(text, key);
        (void)dj::ReadBoolField(text, key, true);
        (void)dj::ReadIntField(text, key, 0);
    }
    (void)dj::ClassifyPageMessage(text);
    (void)dj::FileTypesFromFilter(text);
    (void)dj::PageTitle(text, u"t");
    (void)dj::PageCliName(text);

    std::u16string clean;
    for (char16_t c : text) clean += c < 0x20 ? u'x' : c;
    const std::u16string message = dj::ActionMessage(clean, true);
    if (dj::ReadTextField(message, u"id") != clean) std::abort();
    if (!dj::ReadBoolField(message, u"ok", false)) std::abort();
    return 0;
}
