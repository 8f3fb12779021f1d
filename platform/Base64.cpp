/*
 * Encodes a byte block by writing it through OpenSSL's base64 filter BIO into a memory BIO, then
 * copies the collected text out.
 */
#include "platform/Base64.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

std::string Base64::encodeLines(const unsigned char* bytes, size_t length)
{
    if (!bytes || length == 0)
        return std::string();
    BIO* base64 = BIO_new(BIO_f_base64());
    BIO* memory = BIO_new(BIO_s_mem());
    if (!base64 || !memory) {
        BIO_free(base64);
        BIO_free(memory);
        return std::string();
    }
    BIO* chain = BIO_push(base64, memory);
    // Frees both BIOs on every return below, so the text has to be copied before the function
    // ends.
    std::unique_ptr<BIO, decltype(&BIO_free_all)> owner(chain, &BIO_free_all);
    // BIO_write takes an int: feed large inputs in pieces.
    size_t done = 0;
    while (done < length) {
        const size_t piece = std::min<size_t>(length - done, INT_MAX / 2);
        const int written = BIO_write(chain, bytes + done, static_cast<int>(piece));
        if (written <= 0)
            return std::string();
        done += static_cast<size_t>(written);
    }
    // The filter keeps a partial line back until this flush, which pads and ends it: a single byte
    // becomes two characters, == and a line feed.
    if (BIO_flush(chain) != 1)
        return std::string();
    BUF_MEM* buffer = nullptr;
    BIO_get_mem_ptr(memory, &buffer);
    if (!buffer)
        return std::string();
    return std::string(buffer->data, buffer->length);
}

} // namespace platform
