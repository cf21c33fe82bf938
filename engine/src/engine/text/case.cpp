/*
 * Upper-cases UTF-8 through ICU's case map, handing the input back unchanged when ICU reports a
 * failure.
 */
#include "engine/text/case.hpp"

#include <unicode/ucasemap.h>

#include <memory>

namespace engine {

std::string to_upper_unicode(std::string_view utf8, const char* locale) {
    if (utf8.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open(locale, 0, &status), &ucasemap_close);
    if (U_FAILURE(status)) return std::string(utf8);
    std::string out(utf8.size() * 3 + 4, '\0');  // one-to-many mappings grow the text
    for (int attempt = 0; attempt < 2; ++attempt) {
        // ICU calls do nothing when entered with a failure status, so the retry needs a clean one.
        status = U_ZERO_ERROR;
        const int32_t length = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                                    static_cast<int32_t>(utf8.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU still returns the full length needed, so the second attempt fits.
            // The usual case needs one: "ß" is 2 bytes, gets a 10-byte buffer and shrinks to the 2
            // of "SS".
            out.resize(static_cast<size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) return std::string(utf8);
        out.resize(static_cast<size_t>(length));
        return out;
    }
    return std::string(utf8);
}

}  // namespace engine
